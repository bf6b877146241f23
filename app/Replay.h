#pragma once
// Replays: a recorded run played again frame for frame, checked against the physical state it had.
//
// A recording holds what decides a run: the build and content it ran on, the scene, the seed,
// the platform switches, the saved progress at the start, the control script (headless runs),
// every frame's time step and every device event of every frame (window runs). Once per game
// second (every 50 physics steps) it also holds a hash of the whole physical state, one per body
// and wheel. Played again, the same inputs on the same build and content give the same bits, so
// each hash must match; the first that does not stops the replay with its game time and the
// first body that differs.
//
// The file is JSON ("format": "tengates-replay"), written in one go at the end of a run
// (--record FILE) or when the player keeps the last minute (F5 in the window).

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/AppCommon.h"
#include "engine/input/Input.h"
#include "engine/physics/StateHash.h"

namespace tg::app {

// This build's identity: a hash of the sources, the build type and the compiler.
const char* BuildIdentity();
// Every file under the content folder with a hash of its bytes, by path below the folder.
std::map<std::string, std::string> ContentIdentity(const std::string& contentRoot);

struct ReplayEvent {
    uint32_t frame = 0;  // index of the frame whose input poll delivered it
    InputEvent event;
};

struct ReplayCheck {
    uint32_t frame = 0;  // taken after this frame
    uint64_t step = 0;   // physics steps since the start scene
    double time = 0;     // s of game time since the start scene
    uint64_t hash = 0;   // over every body
    std::vector<BodyStateHash> bodies;
};

struct ReplayData {
    std::string build;
    std::map<std::string, std::string> content;
    std::string program;  // "tengates-sim" or "tengates"
    std::string scene;    // as loaded
    uint64_t seed = 1;
    bool mobile = false;
    Network network = Network::Default;
    int width = 1280, height = 720;  // the window's size (pointer positions depend on it)
    std::vector<std::pair<std::string, int>> prefs;  // saved progress at the start
    bool hasControl = false;
    std::string control;  // the control script's text
    bool autopilot = false;  // --autopilot drove the player's car (absent in older files: false)
    std::vector<float> frames;  // each frame's time step, s
    std::vector<ReplayEvent> events;
    std::vector<ReplayCheck> checks;
    double showFrom = 0;  // s of game time: the window plays what comes before without pacing
};

bool WriteReplay(const std::string& path, const ReplayData& data, std::string& error);
// False with `error` for a file that cannot be read, is not a replay, or is damaged.
bool ReadReplay(const std::string& path, ReplayData& data, std::string& error);

// What differs between the recording and this program's build and content (one sentence that
// names the build or the files), or empty when both are the same.
std::string IdentityDifference(const ReplayData& recorded, const std::string& contentRoot);

// Takes the recording of a run: frame steps, input events and the state checks.
class ReplayRecorder {
public:
    // Captures the options, the identity and the saved progress; call before the start scene.
    ReplayRecorder(const AppOptions& options, const std::string& controlText);
    void BeginFrame(float dt);
    void RecordInput(std::vector<InputEvent>& events);
    // After each frame: a check when another 50 physics steps have passed.
    void EndFrame(const AppContext& run);
    void SetScene(const std::string& scene) { m_Data.scene = scene; }
    // The run so far; `showFrom` s of game time where a window replay starts to show it.
    bool Write(const std::string& path, double showFrom, std::string& error) const;
    const ReplayData& data() const { return m_Data; }

private:
    ReplayData m_Data;
    uint64_t m_NextCheckStep;
};

// Plays a recording back: gives the frame steps and the input of each frame, and compares the
// state after the frames where the recording took its checks.
class ReplayPlayer {
public:
    explicit ReplayPlayer(ReplayData data);
    bool done() const { return m_Frame >= m_Data.frames.size() || !m_Failure.empty(); }
    float NextFrameDt() const { return m_Data.frames[m_Frame]; }
    // Puts the recorded events of the current frame in place of `events`.
    void PlayInput(std::vector<InputEvent>& events);
    // After each frame; false (and failure()) at the first check that does not match.
    bool EndFrame(const AppContext& run);
    const std::string& failure() const { return m_Failure; }
    double gameTime() const { return m_Time; }
    const ReplayData& data() const { return m_Data; }
    // The summary's "replay" section.
    std::string ReportJson() const;

private:
    ReplayData m_Data;
    size_t m_Frame = 0, m_NextEvent = 0, m_NextCheck = 0;
    int m_Matched = 0;
    double m_Time = 0;
    std::string m_Failure;
};

// Reads a replay for --replay and turns it into the run's options (scene, seed, switches, a
// control script file of its own). Exit code 2 with a message on `err` for a file that is not a
// replay or was recorded on other content or another build (unless `force`); -1 to go on.
int PrepareReplay(AppOptions& options, ReplayData& data, std::ostream& err);
// Puts the recorded saved progress in place (the run keeps it in memory); call before the
// start scene.
void RestoreReplayProgress(const ReplayData& data);

// The window's folder for replays kept with F5, below the user's data folder.
std::string ReplayFolder(const std::string& dataDir);

} // namespace tg::app
