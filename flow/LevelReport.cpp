/*
 * Collects what happens in a run into one shared record and writes it out as JSON. BeginRun resets
 * the record, LevelStarted sets the time base, and the event calls then set flags that stay set
 * until the next BeginRun. Json combines the record with the preferences as they are when it is
 * called, while Ended is a query that changes nothing.
 */
#include "flow/LevelReport.h"

#include <cmath>
#include <cstdio>

#include "ads/AdService.h"
#include "engine/core/Prefs.h"
#include "engine/core/RunReport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "flow/CoinEffect.h"
#include "flow/SavedProgress.h"

namespace tg::LevelReport {

namespace {

struct Record {
    bool finished = false;
    bool gameOver = false;
    bool finishScreens = false;
    double levelStart = 0;
    double finishTime = -1;
    int coinsBefore = 0;
};

Record s_Record;

std::string Seconds(double s) {
    // JSON has no infinity or NaN, and a negative time stands for no finish, so both are written
    // as null.
    if (!std::isfinite(s) || s < 0) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}

} // namespace

void BeginRun() {
    // Replaces the whole record, start time included, so a LevelStarted that came earlier would be
    // lost. The coins are read here, before the run can add to them.
    s_Record = Record{};
    s_Record.coinsBefore = Prefs::GetInt(SavedKeys::TotalCoin);
    RunReport::AddSection("level", [] { return Json(); });
}

void LevelStarted() { s_Record.levelStart = Time::Internal_TimeD(); }

void Finished() {
    // Only the first finish sets the time: a start at 2.00 and a finish at 23.44 give 21.44, and a
    // second call at 30.00 leaves that as it is.
    if (!s_Record.finished) s_Record.finishTime = Time::Internal_TimeD() - s_Record.levelStart;
    s_Record.finished = true;
}

void GameOver() { s_Record.gameOver = true; }

// Copies the finished flag, so screens shown without a finish do not count as an ending.
void FinishScreensShown() { s_Record.finishScreens = s_Record.finished; }

bool Ended() {
    if (!s_Record.finishScreens && !s_Record.gameOver) return false;
    // The flags alone are not enough: coins still pending or still animating may yet change the
    // total that Json reports.
    for (const CollectingEffectController* burst : GameObject::FindObjectsOfType<CollectingEffectController>()) {
        if (burst->PendingCoins() > 0) return false;
        for (const Ref<CollectingAnimation>& coin : burst->_itemList)
            if (const CollectingAnimation* c = coin.Get(); c && c->_animationRunning) return false;
    }
    return true;
}

std::string Json() {
    return std::string("{\"finished\": ") + (s_Record.finished ? "true" : "false") +
           ", \"game_over\": " + (s_Record.gameOver ? "true" : "false") +
           ", \"time_s\": " + Seconds(s_Record.finished ? s_Record.finishTime : -1) +
           ", \"coins_before\": " + std::to_string(s_Record.coinsBefore) +
           ", \"coins_after\": " + std::to_string(Prefs::GetInt(SavedKeys::TotalCoin)) +
           ", \"level_number_after\": " + std::to_string(Prefs::GetInt(SavedKeys::CurrentLevelNumber)) +
           ", \"ads_shown\": " + AdService::ShownJson() + "}";
}

} // namespace tg::LevelReport
