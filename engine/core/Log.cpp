// The debug log: "{0}"-style formatting, sinks, and the stderr echo the programs print.

#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace tg {

namespace detail {

std::string FormatLog(const std::string& fmt, const std::vector<std::string>& args) {
    // "{N}" is replaced by argument N; "{{" and "}}" write a single brace. A placeholder with no
    // matching argument stays as written, so a wrong format shows up in the log rather than
    // crashing or silently dropping text.
    std::string out;
    out.reserve(fmt.size() + 16);
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c == '{' && i + 1 < fmt.size() && fmt[i + 1] == '{') { out += '{'; ++i; continue; }
        if (c == '}' && i + 1 < fmt.size() && fmt[i + 1] == '}') { out += '}'; ++i; continue; }
        if (c == '{') {
            size_t j = i + 1;
            size_t index = 0;
            bool digits = false;
            while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9' && j - i < 6) {
                index = index * 10 + static_cast<size_t>(fmt[j] - '0');
                digits = true;
                ++j;
            }
            if (digits && j < fmt.size() && fmt[j] == '}' && index < args.size()) {
                out += args[index];
                i = j;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace detail

namespace {
struct LogState {
    std::map<int, Debug::Sink> sinks;
    int nextId = 1;
    bool echo = true;
    bool writing = false;
};
LogState& State() {
    static LogState s;
    return s;
}
} // namespace

void Debug::Write(LogLevel level, const std::string& message) {
    LogState& s = State();
    if (s.echo) {
        std::fprintf(stderr, "%s%s\n", level == LogLevel::Error ? "[error] " : "", message.c_str());
    }
    // A sink that logs would recurse forever; its own lines are dropped instead.
    if (s.writing) return;
    s.writing = true;
    auto snapshot = s.sinks;
    for (auto& [id, sink] : snapshot) sink(level, message);
    s.writing = false;
}

int Debug::AddSink(Sink sink) {
    LogState& s = State();
    int id = s.nextId++;
    s.sinks[id] = std::move(sink);
    return id;
}

void Debug::RemoveSink(int id) { State().sinks.erase(id); }

void Debug::SetEcho(bool echo) { State().echo = echo; }

LogRecorder::LogRecorder() {
    m_Id = Debug::AddSink([this](LogLevel level, const std::string& text) { lines.emplace_back(level, text); });
}

LogRecorder::~LogRecorder() { Debug::RemoveSink(m_Id); }

int LogRecorder::Count(LogLevel level) const {
    int n = 0;
    for (auto& l : lines) n += l.first == level ? 1 : 0;
    return n;
}

bool LogRecorder::Contains(const std::string& text) const {
    for (auto& l : lines)
        if (l.second.find(text) != std::string::npos) return true;
    return false;
}

} // namespace tg
