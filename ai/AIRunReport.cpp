// The "ai" section of the runner's summary line: one entry per computer driver still alive.
#include <string>

#include "engine/core/RunReport.h"
#include "ai/BaseAIControl.h"

namespace tg {

void RegisterAIRunReportSection() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RunReport::AddSection("ai", [] {
        std::string json = "[";
        bool first = true;
        for (BaseAIControl* d : BaseAIControl::LiveDrivers()) {
            if (!first) json += ", ";
            first = false;
            json += d->SummaryJson();
        }
        return json + "]";
    });
}

} // namespace tg
