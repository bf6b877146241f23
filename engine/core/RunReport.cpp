// The summary line. Sections are checked with the JSON parser so one faulty section cannot
// make the whole line unreadable for the scripts that read it.

#include "engine/core/RunReport.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "engine/core/EngineState.h"

namespace tg {

namespace {
// The running engine's sections: they belong to its objects, so they end with it.
const EngineState<std::vector<std::pair<std::string, RunReport::Section>>> s_Sections;
std::vector<std::pair<std::string, RunReport::Section>>& Sections() { return s_Sections.Get(); }
} // namespace

void RunReport::AddSection(const std::string& name, Section json) {
    for (auto& s : Sections())
        if (s.first == name) { s.second = std::move(json); return; }
    Sections().emplace_back(name, std::move(json));
}

void RunReport::Clear() { Sections().clear(); }

std::vector<std::string> RunReport::SectionNames() {
    std::vector<std::string> out;
    for (auto& s : Sections()) out.push_back(s.first);
    return out;
}

std::string RunReport::BuildLine(const std::vector<std::pair<std::string, std::string>>& base) {
    std::string line = "{";
    bool first = true;
    auto add = [&](const std::string& name, const std::string& raw) {
        if (!first) line += ", ";
        first = false;
        line += nlohmann::json(name).dump() + ": " + raw;
    };
    for (auto& [name, raw] : base) add(name, raw);
    auto snapshot = Sections();
    for (auto& [name, fn] : snapshot) {
        std::string raw;
        try {
            raw = fn ? fn() : "null";
            // One line: re-dump compactly (also rejects invalid text).
            raw = nlohmann::json::parse(raw).dump();
        } catch (const std::exception& e) {
            raw = nlohmann::json("invalid section: " + std::string(e.what())).dump();
        }
        add(name, raw);
    }
    return line + "}";
}

} // namespace tg
