#pragma once
// The floor under the world. A vehicle whose body sinks below `Height` (it drove off the edge of
// the ground, or was rammed over it) is put back on the road at rest: at the last place where it
// stood on all its wheels on the road (layer "Road"; on any ground when the scene has no road
// under it), a moment before it left it, upright and facing the way it faced there, the car's
// own reset run (engine idle, neutral, a bike's crash cleared). Without such a place it goes back
// to where it was when the plane first saw it.
//
// One per scene: place it in the scene to choose the height, or let the game controller add one
// with the height worked out from the scene's static colliders (their lowest point minus
// `Margin`). See docs/game.md.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"

namespace tg {

class VehicleController;

class KillPlane : public Behaviour {
    TG_COMPONENT(KillPlane)
public:
    // Designer-set.
    bool AutoHeight = true;     // work Height out from the scene on start (below its lowest ground)
    float Height = -50;         // world y, m; used as set when AutoHeight is off
    float Margin = 10;          // m below the lowest static collider, for AutoHeight
    float SampleInterval = 0.25f; // s of game time between two remembered road places
    float RewindSeconds = 1.0f; // how long before leaving the road the chosen place lies

    // Times a vehicle was put back since the scene started.
    int Returns() const { return m_Returns; }

    // Puts `v` back now, as if it had fallen (also for a vehicle the plane does not know yet).
    void Return(VehicleController& v);

    void Start() override;
    void FixedUpdate() override;
    void Reflect(Reflector& r) override;

private:
    struct Place {
        Vector3 position;
        float yaw = 0;      // degrees about world up
        float time = 0;     // game time it was taken
    };
    struct Tracked {
        Ref<VehicleController> vehicle;
        std::vector<Place> places;  // oldest first, a few seconds' worth
        Place first;                // where the plane first saw it
        float nextSample = 0;
    };
    Tracked& Track(VehicleController& v);
    void Refresh();
    static bool OnTheRoad(VehicleController& v, bool anyGround);

    std::vector<Tracked> m_Tracked;
    float m_Height = -50;
    float m_NextRefresh = 0;
    bool m_SceneHasRoad = false;
    int m_Returns = 0;
};

} // namespace tg
