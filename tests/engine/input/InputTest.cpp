// Named axes and buttons, keys and touches as the frame sees them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace tg {
namespace {

// Feeds hand-made events to Input and reads back axes, buttons, keys and touches, with no window
// involved. Small builders make the events, and the fixture's Frame passes them through
// BeginFrame, Apply and EndFrame in that order, after which the assertions look at the result.
// Input's state is static, so SetUp puts the layout and the state back before each test, and some
// table tests call it again between rows. The settings tests at the end cover parsing a layout
// file and falling back to the built-in one.
InputEvent Key(KeyCode k, bool down) {
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = k;
    return e;
}
InputEvent PadAxis(GamepadAxis a, float v) {
    InputEvent e;
    e.kind = InputEvent::Kind::GamepadAxisMotion;
    e.axis = a;
    e.value = v;
    return e;
}
InputEvent Finger(InputEvent::Kind k, int id, float x, float y) {
    InputEvent e;
    e.kind = k;
    e.fingerId = id;
    e.position = {x, y};
    return e;
}

class InputTest : public ::testing::Test {
protected:
    // The mobile-mode test switches mouse-as-touch on and never off again, so it has to be cleared
    // here along with the held keys. Calling this twice in one test is fine, and table tests do so
    // to start each row from rest.
    void SetUp() override {
        Input::SetSettings(InputSettings::DefaultLayout());
        Input::SetMouseAsTouch(false);
        Input::Reset();
    }
    // One frame of `dt` seconds with these events.
    void Frame(std::initializer_list<InputEvent> events = {}, float dt = 0.1f) {
        // Events belong between BeginFrame and EndFrame, and only EndFrame receives the time step.
        // With the default 0.1 s, an axis moving at 3 per second changes by 0.3 per call.
        Input::BeginFrame();
        for (auto& e : events) Input::Apply(e);
        Input::EndFrame(dt);
    }
};

// Keys push "Horizontal" at the sensitivity (3/s) and gravity (3/s) brings it back.
TEST_F(InputTest, KeyAxisRisesWithSensitivityAndFallsWithGravity) {
    // heldFrames includes the frame that carries the press, and releasedFrames the one that
    // carries the release, which is why both loops below start at 1.
    struct Row { const char* name; int heldFrames; int releasedFrames; float expected; };
    const Row rows[] = {
        {"one frame held gives 0.3", 1, 0, 0.3f},
        {"three frames held gives 0.9", 3, 0, 0.9f},
        {"five frames held stops at 1", 5, 0, 1.0f},
        {"released for two frames falls by 0.6", 5, 2, 0.4f},
        {"released long enough comes back to 0", 5, 6, 0.0f},
    };
    // Traced for five held and two released frames: 0.3, 0.6, 0.9, then limited to 1 and staying
    // there, then 0.7 and 0.4. With six released frames the axis reaches 0 in the fourth and must
    // not go below it.
    for (const Row& r : rows) {
        SetUp();
        Frame({Key(KeyCode::RightArrow, true)});
        for (int i = 1; i < r.heldFrames; ++i) Frame();
        if (r.releasedFrames) Frame({Key(KeyCode::RightArrow, false)});
        for (int i = 1; i < r.releasedFrames; ++i) Frame();
        EXPECT_NEAR(Input::GetAxis("Horizontal"), r.expected, 1e-4f) << r.name;
        // The raw reading skips the smoothing: it is 1 while the key is held and 0 from the
        // release frame on, even where the smoothed axis still reads 0.4.
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), r.releasedFrames ? 0.0f : 1.0f) << r.name;
    }
}

TEST_F(InputTest, PressingTheOtherWaySnapsThroughZero) {
    Frame({Key(KeyCode::D, true)});
    Frame();
    ASSERT_NEAR(Input::GetAxis("Horizontal"), 0.6f, 1e-4f);
    // The release and the opposite press share one frame. Without the snap the axis would only
    // step down from 0.6 to 0.3 and still point the old way.
    Frame({Key(KeyCode::D, false), Key(KeyCode::A, true)});
    // From 0 at once, then one step of sensitivity the other way.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-4f);
}

// What is left beyond the dead zone of 0.19 is stretched over the full range, so the axis starts
// from 0 at the edge instead of jumping. For the third row: (0.595 - 0.19) / (1 - 0.19) = 0.405 /
// 0.81 = 0.5.
TEST_F(InputTest, ControllerAxisLosesItsDeadZoneAndRescales) {
    struct Row { const char* name; float stick; float expected; };
    const Row rows[] = {
        {"inside the dead zone reads 0", 0.15f, 0.0f},
        {"the dead zone's edge reads 0", 0.19f, 0.0f},
        {"half way past the dead zone reads 0.5", 0.595f, 0.5f},
        {"full left reads -1", -1.0f, -1.0f},
    };
    for (const Row& r : rows) {
        SetUp();
        Frame({PadAxis(GamepadAxis::LeftX, r.stick)});
        EXPECT_NEAR(Input::GetAxis("Horizontal"), r.expected, 1e-3f) << r.name;
    }
}

TEST_F(InputTest, TriggersMakeThrottleAndBrakeOnOneAxis) {
    Frame({PadAxis(GamepadAxis::TriggerRight, 1.0f)});
    EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-4f);
    // The right trigger goes back to 0 in the same frame as the left one is pressed, so the -1
    // comes from the left trigger alone.
    Frame({PadAxis(GamepadAxis::TriggerRight, 0.0f), PadAxis(GamepadAxis::TriggerLeft, 1.0f)});
    EXPECT_NEAR(Input::GetAxis("Vertical"), -1.0f, 1e-4f);
}

TEST_F(InputTest, ButtonEdgesLastOneFrame) {
    Frame({Key(KeyCode::Space, true)});
    EXPECT_TRUE(Input::GetButtonDown("HandBrake"));
    EXPECT_TRUE(Input::GetButton("HandBrake"));
    Frame();
    EXPECT_FALSE(Input::GetButtonDown("HandBrake"));
    EXPECT_TRUE(Input::GetButton("HandBrake"));
    Frame({Key(KeyCode::Space, false)});
    EXPECT_TRUE(Input::GetButtonUp("HandBrake"));
    EXPECT_FALSE(Input::GetButton("HandBrake"));
    // A tap inside one frame still counts as pressed that frame.
    Frame({Key(KeyCode::C, true), Key(KeyCode::C, false)});
    // The tap is reported as a press although the key is already up again, so code that polls only
    // GetKey would miss it.
    EXPECT_TRUE(Input::GetButtonDown("ChangeView"));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
    EXPECT_FALSE(Input::GetKey(KeyCode::C));
    // Unknown names read as not pressed and as 0; asking for them is not an error.
    EXPECT_FALSE(Input::GetButton("NoSuchButton"));
    EXPECT_EQ(Input::GetAxis("NoSuchAxis"), 0.0f);
}

TEST_F(InputTest, EveryPressBetweenTwoFramesCountsOnce) {
    // Three quick presses of the view key: one lands in a frame of its own, two between the same
    // two frames. Each is a press of its own, shown in successive frames.
    struct Row { const char* name; std::vector<std::vector<InputEvent>> frames; int presses; };
    const InputEvent down = Key(KeyCode::C, true), up = Key(KeyCode::C, false);
    const Row rows[] = {
        {"one, then two in a frame", {{down, up}, {}, {down, up, down, up}, {}, {}, {}}, 3},
        {"three in one frame", {{down, up, down, up, down, up}, {}, {}, {}, {}}, 3},
        {"held across frames", {{down}, {}, {up}, {}}, 1},
        {"released and pressed again, still held", {{down}, {up, down}, {}, {up}, {}}, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Reset is enough here, as the rows change the state but not the layout.
        Input::Reset();
        int presses = 0, releases = 0;
        for (const auto& events : r.frames) {
            Input::BeginFrame();
            for (const auto& e : events) Input::Apply(e);
            Input::EndFrame(0.016f);
            // GetButtonDown is a yes or no per frame, so three presses in one frame can only add
            // up to 3 if they are spread over three frames. Merged into one, they would count as
            // 1.
            presses += Input::GetButtonDown("ChangeView") ? 1 : 0;
            releases += Input::GetKeyUp(KeyCode::C) ? 1 : 0;
        }
        EXPECT_EQ(presses, r.presses);
        // Every row ends with the key up, so each press must have one matching release. In the
        // last row the pairs are down/up in the first two frames and down/up in the second and
        // fourth.
        EXPECT_EQ(releases, r.presses);
        EXPECT_FALSE(Input::GetKey(KeyCode::C));
    }
}

TEST_F(InputTest, LosingFocusLetsGoOfHeldKeys) {
    Frame({Key(KeyCode::W, true)});
    // Once the window has lost focus, the key-up event may never arrive. The loss itself therefore
    // has to release the key, and it has to show as a normal GetKeyUp so that code waiting for the
    // release sees one.
    InputEvent lost;
    lost.kind = InputEvent::Kind::FocusLost;
    Frame({lost});
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
}

TEST_F(InputTest, TouchPhasesFollowTheFinger) {
    using K = InputEvent::Kind;
    Frame({Finger(K::FingerDown, 7, 100, 100)});
    ASSERT_EQ(Input::touchCount(), 1);
#ifndef NDEBUG
    EXPECT_DEATH(Input::GetTouch(1), "touch index out of range");  // a caller's mistake: checked builds stop
#endif
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // The argument of GetTouch is a place in the current list, while fingerId is the number the
    // event carried: finger 7 is touch 0 here.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    // A new touch has no earlier position to compare with, so its delta is zero and not its
    // distance from the origin.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Frame({Finger(K::FingerMove, 7, 130, 90)});
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the new position minus that of the previous frame: 130 - 100 = 30 and 90 - 100
    // = -10.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, -10));
    // A lifted finger stays in the list for this one frame, so callers can see Ended; it is gone
    // in the next.
    Frame({Finger(K::FingerUp, 7, 130, 90)});
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, QuickTapShowsBeganThenEnded) {
    using K = InputEvent::Kind;
    // Both events arrive in one frame, but a touch has only one phase per frame. Began is shown
    // first and Ended is held over to the next frame, so code that waits for either phase sees the
    // tap.
    Frame({Finger(K::FingerDown, 1, 10, 10), Finger(K::FingerUp, 1, 10, 10)});
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, MobileModeMakesTheMouseOneFinger) {
    Input::SetMouseAsTouch(true);
    InputEvent down;
    down.kind = InputEvent::Kind::MouseDown;
    down.mouseButton = 0;
    down.position = {50, 60};
    Frame({down});
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(50, 60));
    // The press was taken as a finger and does not also count as a mouse button, so code that
    // handles both does not react twice.
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// Each row needs a false return and a message containing the given fragment. Only the fragment is
// compared, so the wording around it may change.
TEST(InputSettingsTest, MalformedFilesSayWhatIsWrong) {
    struct Row { const char* name; const char* json; const char* mentions; };
    const Row rows[] = {
        {"not JSON", "{\"axes\": [", "not valid JSON"},
        {"axes not a list", "{\"axes\": 3}", "\"axes\" must be a list"},
        {"unknown key", "{\"axes\": [{\"name\": \"H\", \"positive\": [\"nokey\"]}]}", "unknown key"},
        {"dead zone out of range", "{\"axes\": [{\"name\": \"H\", \"dead\": 2}]}", "\"dead\""},
        {"button without a name", "{\"buttons\": [{\"keys\": [\"a\"]}]}", "needs a \"name\""},
        {"unknown controller button", "{\"buttons\": [{\"name\": \"B\", \"gamepad\": [\"zz\"]}]}", "controller button"},
    };
    for (const Row& r : rows) {
        // Settings and message are new for each row, so text left by an earlier row cannot satisfy
        // the check.
        InputSettings s;
        std::string err;
        EXPECT_FALSE(InputSettings::Parse(r.json, s, &err)) << r.name;
        EXPECT_NE(err.find(r.mentions), std::string::npos) << r.name << ": " << err;
    }
    // A valid layout must still parse, or a parser that refuses everything would pass the rows
    // above.
    InputSettings ok;
    std::string err;
    ASSERT_TRUE(InputSettings::Parse(R"({"axes": [{"name": "Steer", "negative": ["a"], "positive": ["d"], "gamepadAxis": "leftx"}],
                                        "buttons": [{"name": "Jump", "keys": ["space"], "gamepad": ["a"]}]})", ok, &err)) << err;
    EXPECT_EQ(ok.axes.size(), 1u);
    EXPECT_EQ(ok.buttons[0].keys[0], KeyCode::Space);
}

// A content folder without input.json is normal (the built-in layout, nothing logged); a broken
// one is the designer's to fix (one error naming the file, and the built-in layout).
TEST(InputSettingsTest, AMissingLayoutFileIsQuietABrokenOneIsNamed) {
    const std::filesystem::path root = std::filesystem::path(TG_BINARY_DIR) / "test_content" / "InputLayoutFile";
    // Removed first because an input.json left by an interrupted run would spoil the case without
    // a file.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    Debug::SetEcho(false);
    {
        LogRecorder log;
        Input::LoadSettings(root.string());
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        EXPECT_EQ(Input::settings().axes.size(), InputSettings::DefaultLayout().axes.size());
    }
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadSettings reads it. The JSON breaks off inside the list on purpose.
    std::ofstream(root / "input.json") << R"({"axes": [)";
    {
        // A recorder of its own keeps this count to the second load.
        LogRecorder log;
        Input::LoadSettings(root.string());
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains("input.json")) << "the error names the file";
        EXPECT_EQ(Input::settings().axes.size(), InputSettings::DefaultLayout().axes.size());
    }
    Debug::SetEcho(true);
    std::filesystem::remove_all(root);
}

TEST(InputSettingsTest, TheShippedLayoutParses) {
    InputSettings s;
    std::string err;
    std::string path = std::string(TG_SOURCE_DIR) + "/content/input.json";
    if (!InputSettings::LoadFile(path, s, &err)) {
        // Only a missing file skips the test; any other error fails it. The distinction rests on
        // this piece of the message, so rewording the message in LoadFile would turn the skip into
        // a failure.
        if (err.find(": file not found") != std::string::npos) GTEST_SKIP() << "no content/input.json";
        FAIL() << err;
    }
    for (const char* name : {"Horizontal", "Vertical", "Pitch"}) {
        bool found = false;
        for (auto& a : s.axes) found |= a.name == name;
        EXPECT_TRUE(found) << name;
    }
}

} // namespace
} // namespace tg
