/*
 * Turns the text of a control script into timed steps and plays them back as a car's control
 * source. Load reads the file and Parse checks it line by line, giving either a complete list of
 * steps or an error and no steps. ScriptedControl walks that list once, forwards only: whenever a
 * value or the commands are asked for, it first applies the steps that have come due by its clock.
 * Values hold until a later step sets them, while commands queue up until TakeCommands hands them
 * over.
 */
#include "app/ScriptedControl.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/Files.h"
#include "engine/core/TextParse.h"

namespace tg {

namespace {

// One named control value. Exactly one of the two member pointers is set, and the code tests
// `flag` to tell a switch from an analogue value.
struct AxisName {
    const char* name;
    unsigned bit;
    float min, max;  // allowed range of an analogue value; a bool field has min == max == 0
    float PlainCarControl::*analogue;
    bool PlainCarControl::*flag;
};

// Both Parse and AdvanceTo loop over this table, so a row here is enough for a value to be read
// and played back. Each row needs a bit of its own, since the bits are combined in
// ControlScriptStep::set.
const AxisName kAxes[] = {
    {"Acceleration", ControlScriptStep::kAcceleration, 0, 1, &PlainCarControl::acceleration, nullptr},
    {"BrakeReverse", ControlScriptStep::kBrakeReverse, 0, 1, &PlainCarControl::brakeReverse, nullptr},
    {"Horizontal", ControlScriptStep::kHorizontal, -1, 1, &PlainCarControl::horizontal, nullptr},
    {"Pitch", ControlScriptStep::kPitch, -1, 1, &PlainCarControl::pitch, nullptr},
    {"HandBrake", ControlScriptStep::kHandBrake, 0, 0, nullptr, &PlainCarControl::handBrake},
    {"Boost", ControlScriptStep::kBoost, 0, 0, nullptr, &PlainCarControl::boost},
};

const struct { const char* name; ControlCommand command; } kCommands[] = {
    {"NextGear", ControlCommand::NextGear},
    {"PrevGear", ControlCommand::PrevGear},
    {"ResetCar", ControlCommand::ResetCar},
    {"Trailer", ControlCommand::Trailer},
    {"SwitchLights", ControlCommand::SwitchLights},
    {"LeftTurn", ControlCommand::LeftTurn},
    {"RightTurn", ControlCommand::RightTurn},
    {"AlarmTurn", ControlCommand::AlarmTurn},
};

// Written by hand, so a name added to kAxes or kCommands must be added here too for the messages
// to list it.
const char* kExpectedWords =
    "expected NAME=VALUE with NAME one of Acceleration, BrakeReverse, Horizontal, Pitch, HandBrake, "
    "Boost, or one of the commands NextGear, PrevGear, ResetCar, Trailer, SwitchLights, LeftTurn, RightTurn, AlarmTurn";

// A token from the script as an error message shows it: at most 80 characters, with control
// characters, bytes outside ASCII, quotes and backslashes escaped, so a binary or huge file
// cannot flood or garble the terminal.
std::string Shown(const std::string& token) {
    constexpr size_t kMax = 80;
    std::string out;
    for (size_t i = 0; i < token.size() && i < kMax; ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large numbers and get escaped, rather
        // than as negative ones where char is signed.
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (token.size() > kMax) out += "... (" + std::to_string(token.size()) + " characters)";
    return out;
}

// Case matters, and `out` is left alone when the word is none of the four.
bool ParseBool(const std::string& s, bool& out) {
    if (s == "1" || s == "true") { out = true; return true; }
    if (s == "0" || s == "false") { out = false; return true; }
    return false;
}

// "Acceleration = 1" reads as "Acceleration=1": spaces around '=' are dropped before splitting.
std::string JoinAssignments(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            size_t j = line.find_first_not_of(" \t\r", i);
            // In "Boost = 1" the first space finds '=' ahead; i goes to just before it and the
            // loop's ++i lands on it. The second space is dropped by the next test, because `out`
            // then ends in '='.
            if (j != std::string::npos && line[j] == '=') { i = j - 1; continue; }
            if (!out.empty() && out.back() == '=') continue;
        }
        out.push_back(c);
    }
    return out;
}

// Stream formatting keeps messages short: 1 prints as "1", where std::to_string would give
// "1.000000".
std::string Fmt(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

} // namespace

// Stops at the first bad line. A text with only blank lines and comments is valid and gives no
// steps, so every control then stays at zero.
bool ControlScript::Parse(const std::string& text, ControlScript& out, std::string& error) {
    out.steps.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    float lastTime = 0;
    int lastLine = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // The comment is cut before the line is split, so a '#' inside a word ends it too:
        // "NextGear#up" reads as NextGear.
        if (size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(JoinAssignments(raw));
        std::string word;
        if (!(words >> word)) continue;  // blank or comment-only line

        // Clearing the steps here means a caller never sees the good lines that came before a bad
        // one. Returning false lets each check report and leave in one statement.
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            out.steps.clear();
            return false;
        };

        ControlScriptStep step;
        step.line = lineNo;
        if (!ParseFloat(word, step.time) || step.time < 0)
            return fail("'" + Shown(word) + "' is not a time (expected seconds, a finite number >= 0, first on the line)");
        // lastLine is 0 until a step has been stored, so the first one has nothing to be compared
        // with. Equal times pass.
        if (lastLine > 0 && step.time < lastTime)
            return fail("time " + Fmt(step.time) + " goes back before " + Fmt(lastTime) + " of line " +
                        std::to_string(lastLine) + " (times must never decrease)");

        int count = 0;
        while (words >> word) {
            ++count;
            size_t eq = word.find('=');
            if (eq == std::string::npos) {
                bool found = false;
                // Unlike a value, a command may be repeated on a line; NextGear written twice is
                // queued twice.
                for (auto& c : kCommands)
                    if (word == c.name) { step.commands.push_back(c.command); found = true; }
                if (!found) return fail("unknown word '" + Shown(word) + "' (" + kExpectedWords + ")");
                continue;
            }
            std::string name = word.substr(0, eq), value = word.substr(eq + 1);
            const AxisName* axis = nullptr;
            for (auto& a : kAxes)
                if (name == a.name) axis = &a;
            if (!axis) return fail("unknown name '" + Shown(name) + "' (" + kExpectedWords + ")");
            // The bits gathered so far show a repeat: after Horizontal (4) and Boost (32) `set` is
            // 36, and a second Boost finds its bit already there.
            if (step.set & axis->bit) return fail(name + " is set twice on one line");
            if (axis->flag) {
                bool b = false;
                if (!ParseBool(value, b))
                    return fail(name + "=" + Shown(value) + " is not a switch (expected 0, 1, true or false)");
                step.values.*(axis->flag) = b;
            } else {
                float v = 0;
                if (!ParseFloat(value, v))
                    return fail(name + "=" + Shown(value) + " is not a finite number (expected " + Fmt(axis->min) +
                                " to " + Fmt(axis->max) + ")");
                // NaN compares false both ways and would pass this test, so non-finite numbers
                // have to be turned down by ParseFloat above.
                if (v < axis->min || v > axis->max)
                    return fail(name + "=" + Shown(value) + " is out of range (expected " + Fmt(axis->min) + " to " +
                                Fmt(axis->max) + ")");
                step.values.*(axis->analogue) = v;
            }
            step.set |= axis->bit;
        }
        if (count == 0) return fail("nothing after the time (" + std::string(kExpectedWords) + ")");
        lastTime = step.time;
        lastLine = lineNo;
        out.steps.push_back(std::move(step));
    }
    error.clear();
    return true;
}

bool ControlScript::Load(const std::string& path, ControlScript& out, std::string& error) {
    std::string text;
    if (!files::ReadCapped(path, files::kMaxScriptBytes, text, error)) {
        error += " (the control script)";
        return false;
    }
    if (!Parse(text, out, error)) {
        // "line N: ..." becomes "path:N: ..." so editors can jump to it.
        if (error.rfind("line ", 0) == 0) error = path + ":" + error.substr(5);
        else error = path + ": " + error;
        return false;
    }
    return true;
}

void ScriptedControl::AdvanceTo(float t) {
    // The game clock adds float steps (0.02 s each), so a step written at 1.0 s may come due at
    // 0.99999 s; a 0.1 ms allowance is far below one physics step.
    constexpr float kAllowance = 1e-4f;
    // With the clock at 0.99999 the limit is 1.00009, so a step at 1.0 is applied now and not one
    // physics step late. After a long gap several steps apply in one call, the later ones
    // overwriting the earlier. m_Next never goes back, so a clock that does undoes nothing.
    while (m_Next < m_Script.steps.size() && m_Script.steps[m_Next].time <= t + kAllowance) {
        const ControlScriptStep& s = m_Script.steps[m_Next++];
        for (const AxisName& a : kAxes) {
            if (!(s.set & a.bit)) continue;
            if (a.flag) m_Values.*(a.flag) = s.values.*(a.flag);
            else m_Values.*(a.analogue) = s.values.*(a.analogue);
        }
        // Appended rather than assigned, because reading a control value also advances the script,
        // and commands that came due then must wait for TakeCommands.
        m_Pending.insert(m_Pending.end(), s.commands.begin(), s.commands.end());
    }
}

std::vector<ControlCommand> ScriptedControl::TakeCommands() {
    // Advancing first lets a command be delivered in the very step it falls due, even if no
    // control value has been read yet.
    if (m_Clock) AdvanceTo(m_Clock());
    std::vector<ControlCommand> out;
    out.swap(m_Pending);
    return out;
}

// The getters of ICarControl are const but have to move the script on, hence the cast; a
// ScriptedControl must therefore not itself be defined const. Without a clock, reads change
// nothing and the owner has to call AdvanceTo.
void ScriptedControl::Sync() const {
    if (m_Clock) const_cast<ScriptedControl*>(this)->AdvanceTo(m_Clock());
}

} // namespace tg
