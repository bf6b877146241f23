#pragma once
// A timed control script for the runner's --control FILE: the player's car is driven by it the
// way a test or a replay drives a car, through the same six control values.
//
//   # time  values (held until changed) or a command
//   0     Acceleration=1
//   2.5   Horizontal=-0.4 Boost=1
//   4     NextGear
//   6     Acceleration=0 BrakeReverse=1 HandBrake=true
//
// One step per line: a time in seconds of game time since the scene started, then one or more
// words, each either NAME=VALUE (NAME one of Acceleration, BrakeReverse, Horizontal, Pitch,
// HandBrake, Boost) or a command (NextGear, PrevGear, ResetCar, Trailer to hitch or unhitch as the
// T key does, and the lights: SwitchLights, LeftTurn, RightTurn, AlarmTurn). "#" starts a comment. Times never
// go backwards; several lines may share a time and then apply in file order.

#include <functional>
#include <string>
#include <vector>

#include "game/common/ICarControl.h"

namespace tg {

enum class ControlCommand { NextGear, PrevGear, ResetCar, Trailer, SwitchLights, LeftTurn, RightTurn, AlarmTurn };

// One line of a script: the values it sets (the others hold) and the commands it gives.
struct ControlScriptStep {
    float time = 0;    // s of game time since the scene started, >= 0
    int line = 0;      // 1-based line in the file, for messages
    enum Field : unsigned { kAcceleration = 1, kBrakeReverse = 2, kHorizontal = 4, kPitch = 8,
                            kHandBrake = 16, kBoost = 32 };
    unsigned set = 0;  // which of the values below this step sets
    PlainCarControl values;
    std::vector<ControlCommand> commands;  // in the order written
};

struct ControlScript {
    std::vector<ControlScriptStep> steps;  // in file order, times never decreasing

    // Parses script text. On a bad line returns false and sets `error` to
    // "line N: what is wrong (what was expected)".
    static bool Parse(const std::string& text, ControlScript& out, std::string& error);
    // Reads and parses a file; errors are prefixed with the path ("drive.txt:3: ...").
    static bool Load(const std::string& path, ControlScript& out, std::string& error);
};

// The script as a control source. Values start at zero and hold until a step changes them.
class ScriptedControl final : public ICarControl {
public:
    explicit ScriptedControl(ControlScript script) : m_Script(std::move(script)) {}

    // Applies every step whose time is at or before `t` (s, with a 0.1 ms allowance for the
    // float clock) that has not been applied yet; their commands wait in TakeCommands().
    void AdvanceTo(float t);
    // The commands of the applied steps since the last call, in script order.
    std::vector<ControlCommand> TakeCommands();
    // When set, every read first advances the script to this clock, so a car that reads its
    // control before the script's own step in a frame still sees the values of that moment.
    void SetClock(std::function<float()> clock) { m_Clock = std::move(clock); }

    // True when every step has been applied.
    bool Finished() const { return m_Next >= m_Script.steps.size(); }
    const ControlScript& script() const { return m_Script; }

    float Acceleration() const override { Sync(); return m_Values.acceleration; }
    float BrakeReverse() const override { Sync(); return m_Values.brakeReverse; }
    float Horizontal() const override { Sync(); return m_Values.horizontal; }
    float Pitch() const override { Sync(); return m_Values.pitch; }
    bool HandBrake() const override { Sync(); return m_Values.handBrake; }
    bool Boost() const override { Sync(); return m_Values.boost; }

private:
    void Sync() const;

    ControlScript m_Script;
    size_t m_Next = 0;
    PlainCarControl m_Values;
    std::vector<ControlCommand> m_Pending;
    std::function<float()> m_Clock;
};

} // namespace tg
