#pragma once
// Running one of the game's programs from a test: a shell command's exit code and its standard
// output, and the summary line (the last line of the output that parses as a JSON object); and a
// program of the build run from the source folder with its standard error kept apart.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

struct SimResult {
    int exitCode = -1;
    std::string out, err;
    nlohmann::json summary;  // last stdout line, null when it does not parse
};

// A path of this test process's own in the test temp folder.
inline std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "/tg_runner_" + std::to_string(getpid()) + "_" + name;
}

// Runs build/<preset>/PROGRAM with `args` from the source folder.
inline SimResult RunProgram(const std::string& program, const std::string& args) {
    const std::string path = std::string(TG_BINARY_DIR) + "/" + program;
    SimResult r;
    if (!std::filesystem::exists(path)) {
        ADD_FAILURE() << program << " is not built at " << path;
        return r;
    }
    std::string errPath = TempPath("stderr.txt");
    std::string cmd = "cd '" TG_SOURCE_DIR "' && '" + path + "' " + args + " 2>'" + errPath + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(errPath);
    std::ostringstream s;
    s << e.rdbuf();
    r.err = s.str();
    std::string last = r.out;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    if (size_t nl = last.rfind('\n'); nl != std::string::npos) last = last.substr(nl + 1);
    r.summary = nlohmann::json::parse(last, nullptr, false);
    if (r.summary.is_discarded()) r.summary = nullptr;
    return r;
}

inline SimResult Sim(const std::string& args) { return RunProgram("tengates-sim", args); }

}  // namespace tg::testing
