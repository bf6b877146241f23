#include "flow/LevelReport.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "flow/SavedProgress.h"

namespace tg::LevelReport {

namespace {

struct Record {
    bool finished = false;
    bool gameOver = false;
    double levelStart = 0;
    double finishTime = -1;
    int coinsBefore = 0;
    std::vector<std::pair<std::string, double>> ads;
};

Record s_Record;
int s_Sink = -1;

// The texts the advert controller logs when an advert comes on screen.
const char* AdvertShown(const std::string& line) {
    if (line == "HandleAdOpening event received") return "interstitial";
    if (line == "Rewarded Interstitial ad presented.") return "rewarded_interstitial";
    if (line == "Displayed app open ad") return "app_open";
    return nullptr;
}

std::string Seconds(double s) {
    if (!std::isfinite(s) || s < 0) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}

} // namespace

void BeginRun() {
    EndRun();
    s_Record = Record{};
    s_Record.coinsBefore = Prefs::GetInt(SavedKeys::TotalCoin);
    s_Sink = Debug::AddSink([](LogLevel, const std::string& line) {
        if (const char* kind = AdvertShown(line)) s_Record.ads.emplace_back(kind, Time::Internal_TimeD());
    });
    RunReport::AddSection("level", [] { return Json(); });
}

void EndRun() {
    if (s_Sink >= 0) Debug::RemoveSink(s_Sink);
    s_Sink = -1;
}

void LevelStarted() { s_Record.levelStart = Time::Internal_TimeD(); }

void Finished() {
    if (!s_Record.finished) s_Record.finishTime = Time::Internal_TimeD() - s_Record.levelStart;
    s_Record.finished = true;
}

void GameOver() { s_Record.gameOver = true; }

std::string Json() {
    std::string ads;
    for (const auto& [kind, t] : s_Record.ads) {
        if (!ads.empty()) ads += ", ";
        ads += std::string("{\"kind\": \"") + kind + "\", \"time_s\": " + Seconds(t) + "}";
    }
    return std::string("{\"finished\": ") + (s_Record.finished ? "true" : "false") +
           ", \"game_over\": " + (s_Record.gameOver ? "true" : "false") +
           ", \"time_s\": " + Seconds(s_Record.finished ? s_Record.finishTime : -1) +
           ", \"coins_before\": " + std::to_string(s_Record.coinsBefore) +
           ", \"coins_after\": " + std::to_string(Prefs::GetInt(SavedKeys::TotalCoin)) +
           ", \"level_number_after\": " + std::to_string(Prefs::GetInt(SavedKeys::CurrentLevelNumber)) +
           ", \"ads_shown\": [" + ads + "]}";
}

} // namespace tg::LevelReport
