#pragma once
// The window program's frame log: with --frame-log FILE.csv one row per presented frame with the
// wall time of its phases, and their means for the summary line.
//
//   frame,sim_time_s,frame_ms,update_ms,physics_ms,physics_steps,culling_ms,draw_ms,present_ms
//
// frame_ms is the whole engine frame; update_ms what is left of it after the other phases (input,
// the game's fixed, frame and late updates, sound state); physics_ms the physics steps; culling_ms
// the traversal and culling; draw_ms draw submission of the scene and the user interface;
// present_ms the buffer swap. Pacing (waiting for the next frame) is in none of them.

#include <fstream>
#include <string>

#include "engine/backends/Backends.h"

namespace tg::app {

class FrameLog {
public:
    // Opens the CSV file when a path is given (false with `error` when it cannot be written);
    // without a path only the means are kept.
    bool Open(const std::string& path, std::string& error);
    void Add(double simTime, double frameMs, const FramePhases& phases);
    // The means as a JSON object: {"frames": N, "frame": ms, "update": ms, ...}.
    std::string MeansJson() const;
    int frames() const { return m_Frames; }

private:
    std::ofstream m_File;
    int m_Frames = 0;
    double m_Frame = 0, m_Update = 0, m_Physics = 0, m_Culling = 0, m_Draw = 0, m_Present = 0;
};

} // namespace tg::app
