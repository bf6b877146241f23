#pragma once
// A computer driver that follows an AIPath and keeps track of how far along it its car has got.
// The race and drift drivers build on it.

#include "ai/AIPath.h"
#include "ai/BaseAIControl.h"

namespace tg {

class PositioningAIControl : public BaseAIControl {
public:
    // Its car keeps it when the player's rig binds: the player only watches.
    bool FollowsPath() const override { return true; }

    // Designer field; empty means the scene's FirstPath.
    Ref<tg::AIPath> AIPath;

    float SpeedLimit = 0;          // m/s, the path's limit at the progress point
    float ProgressDistance = 0;    // m along the path; only ever grows (wraps on a looped path)
    RoutePoint ProgressPoint;      // the path point at ProgressDistance
    // An open path whose end has been reached.
    bool Finished() const;

    // Path, tuning and car binding, then the starting progress: the 0.5 m sample of the path
    // nearest to the car. Returns false (and the driver stays off) when the path or the tuning is
    // missing; derived drivers then do nothing more.
    void Start() override;
    // Progress tracking; derived drivers call it first.
    void FixedUpdate() override;
    void Reflect(Reflector& r) override;

    std::string SummaryJson() const override;

    // The nearest 0.5 m sample of `path` to a world position (m along the path).
    static float FindStartingProgress(tg::AIPath& path, Vector3 worldPosition);

protected:
    bool StartedOk() const { return m_StartedOk; }

private:
    void UpdateStats();

    bool m_StartedOk = false;
    float m_StartProgress = 0;     // m, ProgressDistance at the start
};

} // namespace tg
