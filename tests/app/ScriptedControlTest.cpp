/*
 * Exercises a timed driving script from its text to playback. Parse turns each line that holds
 * more than a comment into a step: a time, a mask of the values it sets, those values and its
 * commands in written order. When a line is bad, it returns false with a message and leaves no
 * steps. ScriptedControl plays the parsed steps: AdvanceTo, or a read when a clock is set, applies
 * what has come due, after which values hold and commands wait for TakeCommands. Load runs the
 * same checks on a file and puts its path before the message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/ScriptedControl.h"

namespace tg {
namespace {

// One rejected script. `name` becomes the suffix of the generated test's name, so it must be
// unique and made of letters, digits and underscores.
struct BadScript {
    const char* name;
    const char* text;
    const char* expectedInError;  // the line number and the cause must both be named
};

class ControlScriptRejects : public ::testing::TestWithParam<BadScript> {};

TEST_P(ControlScriptRejects, NamesTheLineAndTheCause) {
    ControlScript script;
    std::string error;
    // The expected text is searched for as a substring, so a row may stop before the end of the
    // message, as "is out of range" does without its limits.
    EXPECT_FALSE(ControlScript::Parse(GetParam().text, script, error));
    EXPECT_NE(error.find(GetParam().expectedInError), std::string::npos) << error;
    EXPECT_TRUE(script.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, ControlScriptRejects,
    ::testing::Values(
        BadScript{"unknown_name", "0 Acceleration=1\n1 Throttle=1\n", "line 2: unknown name 'Throttle'"},
        BadScript{"names_are_case_sensitive", "0 acceleration=1\n", "line 1: unknown name 'acceleration'"},
        BadScript{"unknown_command", "# start\n\n0 ShiftUp\n", "line 3: unknown word 'ShiftUp'"},
        BadScript{"time_not_a_number", "soon Acceleration=1\n", "line 1: 'soon' is not a time"},
        BadScript{"negative_time", "-1 Acceleration=1\n", "line 1: '-1' is not a time"},
        BadScript{"time_goes_backwards", "0 Acceleration=1\n2 Boost=1\n1.5 Boost=0\n",
                  "line 3: time 1.5 goes back before 2 of line 2"},
        BadScript{"value_not_finite", "0 Horizontal=nan\n", "line 1: Horizontal=nan is not a finite number"},
        BadScript{"value_infinite", "0 Pitch=inf\n", "line 1: Pitch=inf is not a finite number"},
        BadScript{"value_with_junk", "0 Acceleration=0.5x\n", "line 1: Acceleration=0.5x is not a finite"},
        BadScript{"value_missing", "0 Acceleration=\n", "line 1: Acceleration= is not a finite number"},
        BadScript{"throttle_above_one", "0 Acceleration=1.5\n", "line 1: Acceleration=1.5 is out of range (expected 0 to 1)"},
        BadScript{"brake_negative", "0 BrakeReverse=-0.1\n", "line 1: BrakeReverse=-0.1 is out of range"},
        BadScript{"steering_beyond_lock", "0 Horizontal=-1.01\n", "line 1: Horizontal=-1.01 is out of range (expected -1 to 1)"},
        BadScript{"switch_not_boolean", "0 HandBrake=0.5\n", "line 1: HandBrake=0.5 is not a switch"},
        BadScript{"set_twice", "0 Boost=1 Boost=0\n", "line 1: Boost is set twice"},
        BadScript{"time_alone", "0 Acceleration=1\n3   # nothing to do\n", "line 2: nothing after the time"}),
    [](const auto& info) { return std::string(info.param.name); });

// One script mixes the accepted forms: spaces around "=", "true" for a switch, a comment after the
// values and a CRLF line end. Six lines give four steps, since the comment line and the blank line
// make none.
TEST(ControlScript, ParsesValuesCommandsCommentsAndSpacing) {
    ControlScript script;
    std::string error;
    ASSERT_TRUE(ControlScript::Parse("# warm up\n"
                                     "\n"
                                     "0   Acceleration = 1   HandBrake=true  # launch\n"
                                     "1.5 NextGear Horizontal=-0.25\r\n"
                                     "1.5 ResetCar Trailer\n"
                                     "2 SwitchLights LeftTurn RightTurn AlarmTurn\n",
                                     script, error))
        << error;
    ASSERT_EQ(script.steps.size(), 4u);
    const auto& a = script.steps[0];
    // The step keeps its line in the text, 3, not its index among the steps, 0.
    EXPECT_EQ(a.line, 3);
    EXPECT_FLOAT_EQ(a.time, 0);
    // The mask tells a value written as 0 from one not mentioned. It is compared whole, so a stray
    // extra bit fails too.
    EXPECT_EQ(a.set, unsigned(ControlScriptStep::kAcceleration | ControlScriptStep::kHandBrake));
    EXPECT_FLOAT_EQ(a.values.acceleration, 1);
    EXPECT_TRUE(a.values.handBrake);
    const auto& b = script.steps[1];
    EXPECT_EQ(b.line, 4);
    // NextGear stands before Horizontal on this line: commands and values may be mixed, and a
    // command leaves no bit in the mask.
    EXPECT_EQ(b.set, unsigned(ControlScriptStep::kHorizontal));
    EXPECT_FLOAT_EQ(b.values.horizontal, -0.25f);
    ASSERT_EQ(b.commands.size(), 1u);
    EXPECT_EQ(b.commands[0], ControlCommand::NextGear);
    // This step has the same time, 1.5, as the one before it and still stays a step of its own.
    EXPECT_EQ(script.steps[2].commands, (std::vector<ControlCommand>{ControlCommand::ResetCar, ControlCommand::Trailer}));
    EXPECT_EQ(script.steps[3].commands, (std::vector<ControlCommand>{ControlCommand::SwitchLights, ControlCommand::LeftTurn,
                                                                     ControlCommand::RightTurn, ControlCommand::AlarmTurn}));
}

TEST(ScriptedControl, ValuesHoldUntilChangedAndCommandsComeOnceInOrder) {
    ControlScript script;
    std::string error;
    ASSERT_TRUE(ControlScript::Parse("0 Acceleration=1 Boost=1\n"
                                     "1 Horizontal=0.5 NextGear\n"
                                     "1 PrevGear\n"
                                     "2 Acceleration=0 BrakeReverse=0.75 Boost=0\n",
                                     script, error))
        << error;
    // Building the control applies nothing, not even the step at time 0; that waits for the first
    // advance.
    ScriptedControl control(script);
    // Before the scene starts nothing is applied: all zero.
    EXPECT_EQ(control.Acceleration(), 0);
    EXPECT_FALSE(control.Boost());

    control.AdvanceTo(0.02f);
    EXPECT_EQ(control.Acceleration(), 1);
    EXPECT_TRUE(control.Boost());
    EXPECT_EQ(control.Horizontal(), 0);
    EXPECT_TRUE(control.TakeCommands().empty());

    // A float clock that lands a hair before the written time still applies the step.
    control.AdvanceTo(0.99999f);
    EXPECT_EQ(control.Acceleration(), 1) << "unchanged values hold";
    EXPECT_EQ(control.Horizontal(), 0.5f);
    // Both steps at time 1 came due in the same advance, so their commands arrive in one list, in
    // file order. Taking the list empties it.
    EXPECT_EQ(control.TakeCommands(), (std::vector<ControlCommand>{ControlCommand::NextGear, ControlCommand::PrevGear}));
    control.AdvanceTo(1.5f);
    EXPECT_TRUE(control.TakeCommands().empty()) << "a command is given once";

    // A jump far past the end applies the step at 2 as a small advance would. Horizontal is not
    // named there and keeps its 0.5 from time 1, even once the script has finished.
    control.AdvanceTo(100);
    EXPECT_EQ(control.Acceleration(), 0);
    EXPECT_EQ(control.BrakeReverse(), 0.75f);
    EXPECT_EQ(control.Horizontal(), 0.5f);
    EXPECT_FALSE(control.Boost());
    EXPECT_TRUE(control.Finished());
}

TEST(ScriptedControl, ReadsFollowTheClockWhenOneIsSet) {
    ControlScript script;
    std::string error;
    ASSERT_TRUE(ControlScript::Parse("0.5 Acceleration=0.3 ResetCar\n", script, error)) << error;
    ScriptedControl control(script);
    float now = 0.4f;
    // The lambda holds `now` by reference, so changing the variable moves the clock, and the
    // variable must outlive the reads. AdvanceTo is not called in this test.
    control.SetClock([&] { return now; });
    EXPECT_EQ(control.Acceleration(), 0);
    now = 0.5f;
    EXPECT_FLOAT_EQ(control.Acceleration(), 0.3f) << "a read applies the step that came due";
    // The read of Acceleration applied the whole step, so its command is waiting here although
    // nobody asked for it at that moment.
    EXPECT_EQ(control.TakeCommands(), std::vector<ControlCommand>{ControlCommand::ResetCar});
}

TEST(ControlScript, LoadNamesTheFileAndLine) {
    std::string path = ::testing::TempDir() + "/tg_bad_control.txt";
    {
        // The inner block closes the stream, which flushes the text to disk before Load opens the
        // file.
        std::ofstream f(path);
        f << "0 Acceleration=1\n0.5 Horizontal=3\n";
    }
    ControlScript script;
    std::string error;
    EXPECT_FALSE(ControlScript::Load(path, script, error));
    // rfind with position 0 can match only at the very start, so this checks that the message
    // begins with path and line.
    EXPECT_EQ(error.rfind(path + ":2: Horizontal=3 is out of range", 0), 0u) << error;
    // Removing the file also sets up the next case, a path that no longer exists.
    std::remove(path.c_str());

    EXPECT_FALSE(ControlScript::Load(path, script, error));
    EXPECT_EQ(error, path + ": file not found (the control script)");
    // An endless device or a folder is refused, never read.
    for (const std::string& odd : {std::string("/dev/zero"), ::testing::TempDir()}) {
        EXPECT_FALSE(ControlScript::Load(odd, script, error));
        // Either wording will do, since the loop tries both a device and a folder.
        EXPECT_TRUE(error.find("not a regular file") != std::string::npos || error.find("is a folder") != std::string::npos) << error;
    }
}

// An offending token is shown short and escaped: a huge or binary script cannot flood or garble
// the terminal, and a NUL does not cut the message.
TEST(ControlScript, ErrorsShowTheOffendingTokenShortAndEscaped) {
    // 10 × 2^20 = 10485760 characters, the count that the shortened messages must report.
    const std::string huge(10u << 20, 'x');
    // The NUL is added as a separate char because a C string literal converted to std::string
    // would end at it and lose "tail".
    const std::string binary = std::string("\x01\x1b[2J\xff") + '\0' + "tail";
    struct Case {
        std::string text;
        std::string shown;
    };
    // Of an overlong token 80 characters are kept, then its full length is given. The binary token
    // is short enough to be shown whole, with each unprintable byte as \x and two hex digits.
    const Case cases[] = {
        {huge + " Acceleration=1\n", "'" + std::string(80, 'x') + "... (10485760 characters)' is not a time"},
        {"0 " + binary + "\n", "unknown word '\\x01\\x1b[2J\\xff\\x00tail'"},
        {"0 Acceleration=" + huge + "\n", "Acceleration=" + std::string(80, 'x') + "... (10485760 characters) is not a finite number"},
    };
    for (const Case& c : cases) {
        ControlScript script;
        std::string error;
        EXPECT_FALSE(ControlScript::Parse(c.text, script, error));
        // The printed error is cut to 300 characters so that a failure here does not itself flood
        // the output.
        EXPECT_NE(error.find(c.shown), std::string::npos) << error.substr(0, 300);
        EXPECT_LT(error.size(), 400u);
        // The cast matters where char is signed: byte 0xff would otherwise compare as -1. The
        // accepted range, 0x20 to 0x7e, also rules out line breaks.
        for (char ch : error) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x7f) << error;
    }
}

} // namespace
} // namespace tg
