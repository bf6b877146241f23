// Pause, the music and sound switches, the connectivity check and the two display switches, in
// samples/gate.

#include <gtest/gtest.h>

#include "LevelFlowWorld.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "flow/Check_Internet.h"
#include "flow/DisplaySwitches.h"
#include "flow/Pause_Panel.h"
#include "flow/Sound_Halndler.h"

namespace tg::testing {
namespace {

using Pause = LevelFlowWorld;

// One way of opening the pause panel. The field is a plain function pointer, so the lambdas given
// to it can capture nothing and get the fixture as an argument instead.
struct Opener {
    const char* name;
    void (*open)(LevelFlowWorld&);
};

// The using declarations make these helpers public, because the lambdas in the instantiation are
// not members of the fixture and could not call protected ones.
class PauseOpeners : public LevelFlowWorld, public ::testing::WithParamInterface<Opener> {
public:
    using LevelFlowWorld::PressKey;
    using LevelFlowWorld::PressPad;
    using LevelFlowWorld::Tap;
};

TEST_P(PauseOpeners, StopTimeAndSoundAndResumeGivesThemBack) {
    engine->Frame(0.02f);
    Time::SetTimeScale(1.5f);   // the debug keys' game speed survives a pause
    // The opener gets this fixture as a LevelFlowWorld, and the casts back to PauseOpeners in the
    // lambdas are valid only because the object passed here really is one.
    GetParam().open(*this);
    EXPECT_TRUE(Shown("FlowUI/Pause_panel"));
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(AudioListener::pause());
    // With a time scale of 0 a frame adds nothing to the clock, so the two readings can be
    // compared exactly, without a tolerance.
    const double t = Time::Internal_TimeD();
    Run(1);
    EXPECT_EQ(Time::Internal_TimeD(), t) << "game time stands still";
    Tap("FlowUI/Pause_panel/Card/Resume");
    EXPECT_FALSE(Shown("FlowUI/Pause_panel"));
    // A resume that simply wrote 1 would fail here: the speed from before the pause has to come
    // back.
    EXPECT_EQ(Time::timeScale(), 1.5f);
    EXPECT_FALSE(AudioListener::pause());
}

// The name of each opener becomes the suffix of its test case, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PauseOpeners,
    ::testing::Values(Opener{"escape", [](LevelFlowWorld& w) { static_cast<PauseOpeners&>(w).PressKey(KeyCode::Escape); }},
                      Opener{"p", [](LevelFlowWorld& w) { static_cast<PauseOpeners&>(w).PressKey(KeyCode::P); }},
                      Opener{"gamepad_start",
                             [](LevelFlowWorld& w) { static_cast<PauseOpeners&>(w).PressPad(GamepadButton::Start); }},
                      Opener{"menu_button_tap", [](LevelFlowWorld& w) { static_cast<PauseOpeners&>(w).Tap("FlowUI/HUD/MenuButton"); }},
                      Opener{"menu_button_finger_tap", [](LevelFlowWorld& w) {
                                 // The test's first frame has already run, so the platform turns
                                 // mobile in the running level, just before the tap.
                                 Application::SetMobilePlatform(true);
                                 static_cast<PauseOpeners&>(w).Tap("FlowUI/HUD/MenuButton");
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// P opens the panel and Escape closes it, so either key works as the toggle. The second half stops
// time with the panel closed: the key must then neither open the panel nor start time again.
TEST_F(Pause, TheKeyTogglesAndDoesNothingWhileSomethingElseHoldsTime) {
    engine->Frame(0.02f);
    PressKey(KeyCode::P);
    ASSERT_TRUE(Shown("FlowUI/Pause_panel"));
    PressKey(KeyCode::Escape);
    EXPECT_FALSE(Shown("FlowUI/Pause_panel"));
    EXPECT_EQ(Time::timeScale(), 1);

    Time::SetTimeScale(0);   // an advert, or the no-connection panel
    PressKey(KeyCode::Escape);
    EXPECT_FALSE(Shown("FlowUI/Pause_panel"));
    EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(Pause, RestartAndHomeAskForAnAdvertAndLoadAtOnce) {
    engine->Frame(0.02f);
    auto* pause = Obj("FlowUI")->GetComponent<Pause_Panel>();
    // The restart loads the same scene, so its name cannot show that anything happened. The gate
    // object's address is kept to recognise the new scene by its different gate.
    GameObject* gate = &Gate()->gameObject();
    pause->Showpause_panel();
    pause->restart();
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(AdsController::adcounter, 1);
    ASSERT_TRUE(RunUntil([&] { return Gate() && &Gate()->gameObject() != gate; }, 0.5f)) << "no reload";
    EXPECT_EQ(ActiveScene(), "samples/gate");

    // The counter is static and keeps the restart's request across the reload; without the reset
    // the 1 expected after Home would read 2.
    AdsController::adcounter = 0;
    engine->Frame(0.02f);
    // The earlier pointer belongs to the scene that was unloaded, so the component has to be
    // looked up again.
    pause = Obj("FlowUI")->GetComponent<Pause_Panel>();
    pause->Showpause_panel();
    pause->Home();
    EXPECT_EQ(AdsController::adcounter, 1);
    EXPECT_FALSE(Shown("FlowUI/Pause_panel"));
    ASSERT_TRUE(RunUntil([] { return ActiveScene() == "menu"; }, 0.5f));
}

// The two switches mute in different ways: Music disables its own audio source, while Sound sets
// the listener's volume to 0. All the taps happen with the pause panel up, so the switches must
// work while time stands still.
TEST_F(Pause, TheSwitchesMuteMusicAndSoundAndShowIt) {
    engine->Frame(0.02f);
    AudioSource* music = Sound_Halndler::Music();
    ASSERT_NE(music, nullptr) << "the level has a music loop";
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->loop);
    auto label = [](const char* name) { return Obj(std::string("FlowUI/Pause_panel/Card/") + name + "/Label")->GetComponent<Text>()->text; };
    PressKey(KeyCode::P);
    EXPECT_EQ(label("Music"), "MUSIC: ON");
    Tap("FlowUI/Pause_panel/Card/Music");
    EXPECT_FALSE(music->enabled());
    EXPECT_FALSE(music->isPlaying());
    Tap("FlowUI/Pause_panel/Card/Sound");
    EXPECT_EQ(AudioListener::volume(), 0);
    engine->Frame(0.02f);
    EXPECT_EQ(label("Music"), "MUSIC: OFF");
    EXPECT_EQ(label("Sound"), "SOUND: OFF");
    Tap("FlowUI/Pause_panel/Card/Music");
    Tap("FlowUI/Pause_panel/Card/Sound");
    // The game is still paused here, so the source has to report that it is playing even though
    // the listener is on pause.
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(AudioListener::volume(), 1);
    EXPECT_EQ(label("Sound"), "SOUND: ON");
}

// ---- connectivity ------------------------------------------------------------------------------------
using Connectivity = LevelFlowWorld;

// Covers three states in turn: offline at the start, a retry while still offline, and a retry once
// online. The controller is fetched through Instance() for each speed check, since a retry loads
// the scene again and replaces the car.
TEST_F(Connectivity, OfflineAtTheStartFreezesTheLevelUntilARetryWithTheConnectionBack) {
    // The override goes in before the load, so the level is already offline when it starts.
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
    Load("samples/gate");
    // Full throttle gives the speed checks their meaning: a car without input would stand still
    // whether or not the level was frozen.
    drive.acceleration = 1;
    engine->Frame(0.02f);
    EXPECT_TRUE(Shown("FlowUI/Internet_connection_Panel"));
    EXPECT_EQ(Time::timeScale(), 0);
    Run(1);
    EXPECT_LT(GameController::Instance()->PlayerCar1->CurrentSpeed(), 0.01f) << "the level is frozen";

    Tap("FlowUI/Internet_connection_Panel/Retry");   // still offline: the scene comes back frozen
    engine->Frame(0.02f);
    EXPECT_TRUE(Shown("FlowUI/Internet_connection_Panel"));
    EXPECT_EQ(Time::timeScale(), 0);

    Application::SetReachabilityOverride(Application::ReachabilityOverride::Online);
    Tap("FlowUI/Internet_connection_Panel/Retry");
    engine->Frame(0.02f);
    EXPECT_FALSE(Shown("FlowUI/Internet_connection_Panel"));
    EXPECT_EQ(Time::timeScale(), 1);
    Run(1);
    EXPECT_GT(GameController::Instance()->PlayerCar1->CurrentSpeed(), 1.0f) << "play starts normally";
}

// Here the level starts online and runs for a second before the connection goes, so the check has
// to keep working during play and not just at the start.
TEST_F(Connectivity, AConnectionLostInPlayFreezesTheGameAndRetryResumesIt) {
    drive.acceleration = 1;
    Run(1);
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
    engine->Frame(0.02f);
    EXPECT_TRUE(Shown("FlowUI/Internet_connection_Panel"));
    EXPECT_EQ(Time::timeScale(), 0);
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Online);
    Run(0.5f);
    EXPECT_TRUE(Shown("FlowUI/Internet_connection_Panel")) << "the panel waits for the player";
    Obj("FlowUI")->GetComponent<Check_Internet>()->Try_Again();
    engine->Frame(0.02f);
    engine->Frame(0.02f);
    EXPECT_FALSE(Shown("FlowUI/Internet_connection_Panel"));
    EXPECT_EQ(Time::timeScale(), 1);
}

// ---- display switches ---------------------------------------------------------------------------------
struct QualityCase {
    const char* name;
    int saved;       // -1: no key
    int platform;    // the level the platform runs at
    // A saved level inside the list wins; with no key, or a number outside the list such as 7 with
    // three levels, the platform's level is used.
    int shown;       // applied before the first click
    // One step on from the shown level, round the three: 0 gives 1, 1 gives 2 and 2 gives 0.
    int afterClick;
};

class Quality : public EngineWorld, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(Quality, AppliesTheSavedLevelAndStepsRound) {
    const QualityCase q = GetParam();
    // Starts from an empty store, so the case without a saved key really has none.
    Prefs::UseMemory();
    // The levels have to be set before the first frame, when the switch applies the saved one and
    // writes its label.
    QualitySettings::SetLevels({{"Low"}, {"Medium"}, {"High"}}, q.platform);
    if (q.saved >= 0) Prefs::SetInt("Quality", q.saved);
    GameObject* go = GameObject::Create("Switch");
    go->AddComponent<Button>();
    auto* label = go->AddComponent<Text>();
    auto* sw = go->AddComponent<QualitySwitch>();
    sw->CurrentFpsText = Ref<Text>(label);
    engine->Frame(0.02f);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), q.shown);
    EXPECT_EQ(label->text, "Quality: " + QualitySettings::names()[static_cast<size_t>(q.shown)]);
    // The test never connects the two components: the switch has to hook itself to the button on
    // its own object.
    go->GetComponent<Button>()->Click();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), q.afterClick);
    EXPECT_EQ(Prefs::GetInt("Quality"), q.afterClick);
    Prefs::UseMemory();
    // The level list is static and outlives the test, so it is set again for the tests that
    // follow.
    QualitySettings::SetLevels({{"Low"}, {"Medium"}, {"High"}}, 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, Quality,
                         ::testing::Values(QualityCase{"saved_last_wraps_to_first", 2, 1, 2, 0},
                                           QualityCase{"absent_keeps_the_platforms_level", -1, 1, 1, 2},
                                           QualityCase{"outside_the_list_reads_as_the_platforms", 7, 0, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

using TargetFrame = EngineWorld;

// The first frame must apply 30 and show it without a click. Two clicks then go to 60 and back to
// 30, so the switch has two states and no third step.
TEST_F(TargetFrame, APhoneStartsAt30AndEachClickToggles) {
    Application::SetMobilePlatform(true);
    GameObject* go = GameObject::Create("Fps");
    go->AddComponent<Button>();
    auto* label = go->AddComponent<Text>();
    go->AddComponent<TargetFrameSwitch>()->CurrentFpsText = Ref<Text>(label);
    engine->Frame(0.02f);
    EXPECT_EQ(Application::targetFrameRate(), 30);
    EXPECT_EQ(label->text, "Max FPS: 30");
    go->GetComponent<Button>()->Click();
    EXPECT_EQ(Application::targetFrameRate(), 60) << "the first click on a phone";
    go->GetComponent<Button>()->Click();
    EXPECT_EQ(Application::targetFrameRate(), 30);
    EXPECT_EQ(label->text, "Max FPS: 30");
    // The frame rate is global, so it is put back to -1 to keep 30 from carrying over into later
    // tests.
    Application::SetTargetFrameRate(-1);
}

} // namespace
} // namespace tg::testing
