// Every button of the level's screens taken by the pointer, as a player's thumb or mouse takes it
// (a short tap or click, never a press held down), in samples/gate: the finish, its claim offer,
// the game over and its claim offer, the pause menu with its sound switches and the no-connection
// panel. The keyboard and the gamepad are tested in LevelFinishTest and PauseSettingsTest.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "LevelFlowWorld.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "flow/Pause_Panel.h"
#include "flow/Sound_Halndler.h"

namespace tg::testing {
namespace {

enum class Screen { Info, Finish, FinishClaim, GameOver, GameOverClaim, Pause, NoConnection };

struct PanelButton {
    const char* name;
    Screen screen;
    const char* button;   // its path
    float within;         // s of game time the action may take (a delayed call, a load's wait)
    std::function<bool()> done;
};

struct Pointer {
    const char* name;
    bool finger;
    bool sameFrame;
};

// The object at `path` (its root found by name) is showing.
bool Up(const std::string& path) {
    const size_t slash = path.find('/');
    GameObject* root = GameObject::Find(path.substr(0, slash));
    Transform* t = root ? root->transform().Find(path.substr(slash + 1)) : nullptr;
    return t && t->gameObject().activeInHierarchy();
}

bool Loading() { return Up("FlowUI/LoadingScreen"); }

class PanelButtonTaps : public LevelFlowWorld, public ::testing::WithParamInterface<std::tuple<PanelButton, Pointer>> {
protected:
    // Brings the screen up the way a player meets it.
    void Open(Screen screen) {
        if (screen == Screen::NoConnection) {
            Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
            Load("samples/gate");
        }
        engine->Frame(0.02f);
        switch (screen) {
            case Screen::Info: Run(0.6f); break;
            case Screen::Finish:
            case Screen::FinishClaim:
                Gate()->OnContact(*Obj("Car_0"));
                Run(2.6f);
                if (screen == Screen::FinishClaim) {
                    Gate()->Call_Claim_cars();
                    Run(2.1f);
                }
                break;
            case Screen::GameOver:
            case Screen::GameOverClaim:
                gameover_script::gameover_panel_var = 1;
                Run(2.1f);
                if (screen == Screen::GameOverClaim) GameOver()->Retry();
                break;
            case Screen::Pause: Obj("FlowUI")->GetComponent<Pause_Panel>()->Showpause_panel(); break;
            case Screen::NoConnection:
                Run(0.2f);
                Application::SetReachabilityOverride(Application::ReachabilityOverride::Online);
                break;
        }
        engine->Frame(0.02f);
        AdsController::adcounter = 0;   // the finish's own request, which no advert serves here
        AudioListener::SetVolume(1);    // the listener's volume outlives the scenes
    }
};

TEST_P(PanelButtonTaps, TheButtonDoesItsWork) {
    const auto& [b, pointer] = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // Ten times slower there: the fingers, which take the same buttons by the same actions, only.
    if (!pointer.finger) GTEST_SKIP() << "the sanitizer build taps with fingers only";
#endif
    Prefs::SetInt("PrchasedVehicle0", 1);
    if (pointer.finger) Application::SetMobilePlatform(true);
    Open(b.screen);
    ASSERT_TRUE(Shown(b.button)) << "the screen does not show the button";
    ASSERT_FALSE(b.done()) << "done before the tap";
    TapWith(b.button, pointer.finger, pointer.sameFrame);
    EXPECT_TRUE(RunUntil(b.done, b.within)) << b.button << " did nothing within " << b.within << " s";
}

const PanelButton kButtons[] = {
    {"info_go", Screen::Info, "FlowUI/Race_info_panel/Go", 0.1f, [] { return !Up("FlowUI/Race_info_panel"); }},
    {"finish_claim_a_car", Screen::Finish, "FlowUI/Complete_Panel/Coin_panel/Continue", 2.2f,
     [] { return Up("FlowUI/Car_Claim_panel"); }},
    {"finish_next_level", Screen::Finish, "FlowUI/Complete_Panel/Coin_panel/NextLevel", 1.2f, Loading},
    {"finish_replay", Screen::Finish, "FlowUI/Complete_Panel/Coin_panel/Replay", 1.2f,
     [] { return AdsController::adcounter == 1 && Loading(); }},
    {"finish_watch_an_ad", Screen::Finish, "FlowUI/Complete_Panel/Coin_panel/WatchAd", 0.1f,
     [] { return AdsController::adcounter == 2; }},
    {"finish_claim_it", Screen::FinishClaim, "FlowUI/Car_Claim_panel/Claim", 0.1f,
     [] { return Up("FlowUI/Car_Unlocked_panel") && Prefs::GetInt("Current_Car") == 1; }},
    {"finish_no_thanks", Screen::FinishClaim, "FlowUI/Car_Claim_panel/NoThanks", 1.2f, Loading},
    {"gameover_new_car_and_retry", Screen::GameOver, "FlowUI/Gameover_panel/Failed_img/ClaimRetry", 0.1f,
     [] { return Up("FlowUI/Over_Claim_panel"); }},
    {"gameover_retry", Screen::GameOver, "FlowUI/Gameover_panel/Failed_img/Replay", 0.7f, Loading},
    {"gameover_skip_level", Screen::GameOver, "FlowUI/Gameover_panel/Failed_img/Skip", 0.1f,
     [] { return Prefs::GetInt("Current_Level_number") == 1; }},
    {"gameover_home", Screen::GameOver, "FlowUI/Gameover_panel/Failed_img/Home", 0.7f, Loading},
    {"gameover_claim_and_retry", Screen::GameOverClaim, "FlowUI/Over_Claim_panel/Claim", 0.1f,
     [] { return Up("FlowUI/Over_Unlocked_panel") && AdsController::adcounter == 1; }},
    {"gameover_just_retry", Screen::GameOverClaim, "FlowUI/Over_Claim_panel/NoThanks", 0.7f, Loading},
    {"pause_resume", Screen::Pause, "FlowUI/Pause_panel/Card/Resume", 0.1f,
     [] { return !Up("FlowUI/Pause_panel") && Time::timeScale() == 1; }},
    {"pause_restart", Screen::Pause, "FlowUI/Pause_panel/Card/Restart", 0.1f,
     [] { return AdsController::adcounter == 1 && Time::timeScale() == 1; }},
    {"pause_home", Screen::Pause, "FlowUI/Pause_panel/Card/Home", 0.1f,
     [] { return AdsController::adcounter == 1 && !Up("FlowUI/Pause_panel"); }},
    {"sound_music", Screen::Pause, "FlowUI/Pause_panel/Card/Music", 0.1f,
     [] { return Sound_Halndler::Music() && !Sound_Halndler::Music()->enabled(); }},
    {"sound_sound", Screen::Pause, "FlowUI/Pause_panel/Card/Sound", 0.1f, [] { return AudioListener::volume() == 0; }},
    {"pause_quality", Screen::Pause, "FlowUI/Pause_panel/Card/Quality", 0.1f,
     [] { return Prefs::HasKey("Quality"); }},
    {"pause_max_fps", Screen::Pause, "FlowUI/Pause_panel/Card/Fps", 0.1f,
     [] { return Application::targetFrameRate() != (Application::isMobilePlatform() ? 30 : 60); }},
    {"pause_exit", Screen::Pause, "FlowUI/Pause_panel/Card/Exit", 0.1f, [] { return Engine::Get()->quitRequested(); }},
    {"no_connection_try_again", Screen::NoConnection, "FlowUI/Internet_connection_Panel/Retry", 0.2f,
     [] { return Time::timeScale() == 1 && !Up("FlowUI/Internet_connection_Panel"); }},
};

// A finger that goes down and up within one frame (a quick tap, or a slow frame) taps as well;
// the pointers take every button alike, so a button of each kind of screen shows it.
const PanelButton kQuickTapped[] = {kButtons[0], kButtons[4], kButtons[8], kButtons[13], kButtons[21]};

// Case names for the test's output.
void PrintTo(const PanelButton& b, std::ostream* os) { *os << b.name; }
void PrintTo(const Pointer& p, std::ostream* os) { *os << p.name; }

std::string CaseName(const ::testing::TestParamInfo<std::tuple<PanelButton, Pointer>>& info) {
    return std::string(std::get<0>(info.param).name) + "_by_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelButtonTaps,
                         ::testing::Combine(::testing::ValuesIn(kButtons),
                                            ::testing::Values(Pointer{"click", false, false}, Pointer{"finger_tap", true, false})),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(QuickTaps, PanelButtonTaps,
                         ::testing::Combine(::testing::ValuesIn(kQuickTapped),
                                            ::testing::Values(Pointer{"finger_tap_in_one_frame", true, true})),
                         CaseName);

} // namespace
} // namespace tg::testing
