#pragma once
// Sections of the runner's summary line. The headless runner ends with one JSON object on
// stdout; game code adds its own parts to it:
//
//   RunReport::AddSection("player", [this] { return "{\"speed_kmh\": " + std::to_string(kmh) + "}"; });
//
// The function returns raw JSON text (an object, number, string or list) and is called once,
// when the line is written at the end of the run. Adding a section under a name already taken
// replaces it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tg {

class RunReport {
public:
    using Section = std::function<std::string()>;

    static void AddSection(const std::string& name, Section json);
    static void Clear();
    static std::vector<std::string> SectionNames();

    // The summary line: `base` (name, raw JSON) pairs first, then every section in the order
    // added. A section whose text is not valid JSON is written as a string holding an error, so
    // the line always parses.
    static std::string BuildLine(const std::vector<std::pair<std::string, std::string>>& base);
};

} // namespace tg
