/*
 * Keeps running sums of each frame's phase times and, with a file open, also writes a CSV row per
 * frame; MeansJson divides the sums by the frame count.
 */
#include "app/FrameLog.h"

#include <algorithm>
#include <cstdio>

namespace tg::app {

bool FrameLog::Open(const std::string& path, std::string& error) {
    if (path.empty()) return true;
    m_File.open(path, std::ios::out | std::ios::trunc);
    if (!m_File) {
        error = "--frame-log file \"" + path + "\" cannot be written";
        return false;
    }
    m_File << "frame,sim_time_s,frame_ms,update_ms,physics_ms,physics_steps,culling_ms,draw_ms,present_ms\n";
    return true;
}

void FrameLog::Add(double simTime, double frameMs, const FramePhases& p) {
    // Clamped at zero because separately timed phases can add up to slightly more than the frame.
    // A 16 ms frame with phases of 2, 1, 4 and 5 ms leaves 4 ms.
    const double update = std::max(0.0, frameMs - p.physicsMs - p.cullingMs - p.drawMs - p.presentMs);
    ++m_Frames;
    m_Frame += frameMs;
    m_Update += update;
    m_Physics += p.physicsMs;
    m_Culling += p.cullingMs;
    m_Draw += p.drawMs;
    m_Present += p.presentMs;
    // The sums are already updated here, so a failed stream costs rows but not the means.
    if (!m_File) return;
    char row[256];
    std::snprintf(row, sizeof row, "%d,%.4f,%.4f,%.4f,%.4f,%d,%.4f,%.4f,%.4f\n", m_Frames - 1, simTime, frameMs, update,
                  p.physicsMs, p.physicsSteps, p.cullingMs, p.drawMs, p.presentMs);
    m_File << row;
}

std::string FrameLog::MeansJson() const {
    // With no frames, dividing by 1 yields zeros.
    const double n = m_Frames > 0 ? m_Frames : 1;
    char out[320];
    std::snprintf(out, sizeof out,
                  "{\"frames\": %d, \"frame\": %.4f, \"update\": %.4f, \"physics\": %.4f, \"culling\": %.4f, "
                  "\"draw\": %.4f, \"present\": %.4f}",
                  m_Frames, m_Frame / n, m_Update / n, m_Physics / n, m_Culling / n, m_Draw / n, m_Present / n);
    return out;
}

} // namespace tg::app
