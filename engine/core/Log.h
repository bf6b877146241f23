#pragma once
// The debug log: information and error levels, "{0}"-style formatting.
//   Debug::Log("[{0}] VehicleSFX without VehicleController in parent", name);

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tg {

enum class LogLevel { Info, Error };

namespace detail {
template <class T>
std::string LogArg(const T& v) {
    if constexpr (std::is_convertible_v<T, std::string>) {
        return std::string(v);
    } else {
        std::ostringstream s;
        s << v;
        return s.str();
    }
}
std::string FormatLog(const std::string& fmt, const std::vector<std::string>& args);
} // namespace detail

class Debug {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    template <class... A>
    static void Log(const std::string& fmt, const A&... args) { Write(LogLevel::Info, detail::FormatLog(fmt, {detail::LogArg(args)...})); }
    template <class... A>
    static void LogError(const std::string& fmt, const A&... args) { Write(LogLevel::Error, detail::FormatLog(fmt, {detail::LogArg(args)...})); }

    static void Write(LogLevel level, const std::string& message);
    // Adds a sink (tests record, the runner prints); returns an id for RemoveSink.
    static int AddSink(Sink s);
    static void RemoveSink(int id);
    // Silences the default stderr printer (the runner's --quiet).
    static void SetEcho(bool echo);
};

// Records every log line while it lives (tests).
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    std::vector<std::pair<LogLevel, std::string>> lines;
    int Count(LogLevel level) const;
    bool Contains(const std::string& text) const;
private:
    int m_Id;
};

} // namespace tg
