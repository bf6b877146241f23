/*
 * Holds the installed advert service and the process-wide list of adverts shown, both as
 * function-local statics built on first use. A service calls RecordShown when an advert appears,
 * keeps the index it gets back, and hands it to RecordClosed to complete that entry. ShownJson
 * turns the list into text. No lock guards the shared list.
 */
#include "ads/AdService.h"

#include <cstdio>
#include <utility>

#include "engine/core/Json.h"

namespace tg {

namespace {
std::shared_ptr<IAdService>& Installed() {
    static std::shared_ptr<IAdService> service;
    return service;
}
std::vector<ShownAd>& ShownList() {
    static std::vector<ShownAd> shown;
    return shown;
}
std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}
} // namespace

const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Interstitial: return "interstitial";
        case AdKind::Rewarded: return "rewarded";
        case AdKind::AppOpen: return "app_open";
    }
    // Reached only by a value outside the enumeration, since the switch returns for each named
    // kind.
    return "interstitial";
}

IAdService* AdService::Current() { return Installed().get(); }

void AdService::Install(std::shared_ptr<IAdService> service) { Installed() = std::move(service); }

bool AdService::AdOnScreen() { return Current() && Current()->AdOnScreen(); }

const std::vector<ShownAd>& AdService::Shown() { return ShownList(); }

size_t AdService::RecordShown(ShownAd ad) {
    ShownList().push_back(std::move(ad));
    return ShownList().size() - 1;
}

void AdService::RecordClosed(size_t index, double onScreenSeconds, bool watchedToEnd) {
    // An index past the end, such as one kept from before ClearShown emptied the list, is ignored.
    if (index >= ShownList().size()) return;
    ShownList()[index].onScreenSeconds = onScreenSeconds;
    ShownList()[index].watchedToEnd = watchedToEnd;
}

void AdService::ClearShown() { ShownList().clear(); }

std::string AdService::ShownJson() {
    std::string out = "[";
    for (const ShownAd& a : ShownList()) {
        // More than the opening bracket means an entry precedes this one, so an empty list stays
        // [].
        if (out.size() > 1) out += ", ";
        out += "{\"kind\": " + JsonQuote(AdKindName(a.kind)) + ", \"subject\": " + JsonQuote(a.subject) +
               ", \"scene\": " + std::to_string(a.scene) + ", \"at_s\": " + Seconds(a.atSeconds) +
               ", \"on_screen_s\": " + (a.onScreenSeconds < 0 ? std::string("null") : Seconds(a.onScreenSeconds)) +
               ", \"watched_to_end\": " + (a.watchedToEnd ? "true" : "false") + "}";
    }
    return out + "]";
}

} // namespace tg
