#pragma once
// The "level" section of the runner's summary line: how the run's levels went, so a level can be
// checked headless.
//
//   "level": {"finished": true, "game_over": false, "time_s": 21.44, "coins_before": 0,
//             "coins_after": 550, "level_number_after": 1,
//             "ads_shown": [{"kind": "interstitial", "subject": "Coupe", "scene": 11, ...}]}
//
// finished: the player reached a finish gate; game_over: a game-over panel opened; time_s: game
// seconds from the start of the level (its gate's first frame) to the first finish, null without
// one; coins_before: "Total_Coin" when the run began, coins_after: at the end; level_number_after:
// "Current_Level_number" at the end; ads_shown: every advert put on screen in the run, in order
// (the advertising service's list, docs/ads.md).

#include <string>

namespace tg::LevelReport {

// Starts the record (the runner, once the first scene has loaded) and adds the section.
void BeginRun();
// A level's gate begins (its time counts from here).
void LevelStarted();
void Finished();
void GameOver();
// The finish gate's last timed screen (the coin panel) is up.
void FinishScreensShown();
// The level's ending has come to rest: its finish screens are up or a game-over panel opened, and
// no coin is in flight or waiting to be paid. From here on nothing changes without the player.
bool Ended();
// The section as JSON text.
std::string Json();

} // namespace tg::LevelReport
