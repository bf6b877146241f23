// The runner's drive tools (--control, --telemetry and the summary's "player" section), carried
// out by the game's run session.

#include "app/AppCommon.h"
#include "app/RunSession.h"

namespace tg::app {
namespace {

struct RegisterRunSession {
    RegisterRunSession() {
        AddHook({"run session",
                 [](AppContext& ctx, std::string& error) {
                     RunOptions o;
                     o.controlFile = ctx.options.controlFile;
                     o.telemetryFile = ctx.options.telemetryFile;
                     o.autopilot = ctx.options.autopilot;
                     // Headless, the player's car holds still without a script; in the window
                     // the player's own input drives it.
                     o.zeroControlWithoutScript = !ctx.options.playerInputDrives;
                     return RunSession::Begin(o, error);
                 },
                 [](AppContext& ctx) {
                     std::string error;
                     if (!RunSession::End(error)) ctx.endErrors.push_back(error);
                 }});
    }
} s_RegisterRunSession;

} // namespace
} // namespace tg::app
