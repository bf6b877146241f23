// The "ai" section of the runner's summary line: one entry per computer driver still alive.
#include <string>

#include "engine/core/RunReport.h"
#include "ai/BaseAIControl.h"

namespace tg {

// Called by every driver as it starts: adding under the same name replaces the section, so it
// comes back after the runner clears the report for a new run.
void RegisterAIRunReportSection() {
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
