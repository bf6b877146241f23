#pragma once
// Running one of the game's programs from a test: a shell command's exit code and its standard
// output, and the summary line (the last line of the output that parses as a JSON object).

#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace tg::testing {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

inline RunResult RunShell(const std::string& command) {
    RunResult r;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline nlohmann::json SummaryLine(const std::string& out) {
    std::istringstream lines(out);
    std::string line;
    nlohmann::json last;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] != '{') continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.is_object()) last = j;
    }
    return last;
}

}  // namespace tg::testing
