// tengates-sim: plays a scene headless for a number of game seconds, prints the log, and ends
// with the summary line, one JSON object, as the last line on stdout.

#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/AppCommon.h"
#include "engine/backends/Backends.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    using namespace tg;
    app::AppOptions options;
    int rc = app::ParseCommandLine(argc, argv, app::Program::Sim, options, std::cerr);
    if (rc >= 0) return rc;

    // The log goes to stdout in order with everything else, so the summary is always last.
    Debug::SetEcho(false);
    if (!options.quiet)
        Debug::AddSink([](LogLevel level, const std::string& text) {
            std::fprintf(stdout, "%s%s\n", level == LogLevel::Error ? "[error] " : "", text.c_str());
        });

    std::string line;
    {
        app::AppContext run(options);
        HeadlessBackends backends(*run.engine);
        std::string error;
        if (!run.LoadStartScene(error)) {
            std::fprintf(stderr, "tengates-sim: %s\n", error.c_str());
            return app::kExitBadInput;
        }
        if (!run.RunStartHooks(error)) {
            std::fprintf(stderr, "tengates-sim: %s\n", error.c_str());
            return app::kExitBadInput;
        }
        auto wallStart = std::chrono::steady_clock::now();
        run.engine->Simulate(options.seconds, options.frameDt);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        run.RunEndHooks();
        line = run.SummaryLine(wall);
        // The scene unloads here; its destroy calls may still log, and the summary stays last.
    }
    std::fflush(stdout);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    return app::kExitOk;
}
