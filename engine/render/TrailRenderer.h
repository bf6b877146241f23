#pragma once
// Ribbons laid by a moving point (skid marks, light streaks): while emitting, the object's world
// position adds a point whenever it has moved `minVertexDistance` from the last one; each point
// fades out over `time` seconds after it was laid. Points are in world space, so a trail stays
// where it was laid when its object moves on.

#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/math/Geometry.h"
#include "engine/render/Renderer.h"

namespace tg {

struct TrailPoint {
    Vector3 position;   // world
    Vector3 up;         // world up of the emitter when laid (the ribbon lies across it)
    float time = 0;     // game seconds when laid
};

class TrailRenderer final : public Behaviour {
    TG_COMPONENT(TrailRenderer)
public:
    float time = 5.0f;               // s a point lives (the fade time)
    float startWidth = 0.2f;         // m at the newest point
    float endWidth = 0.2f;           // m at the oldest point
    Color startColor{0.05f, 0.05f, 0.05f, 0.8f};
    Color endColor{0.05f, 0.05f, 0.05f, 0.0f};
    float minVertexDistance = 0.1f;  // m
    bool emitting = true;
    bool flatOnGround = true;        // the ribbon lies across the laid `up` (skid marks), else faces the camera
    std::shared_ptr<Material> material;  // optional; alpha-blended unlit by default

    void Clear();
    int positionCount() const { return static_cast<int>(m_Points.size()); }
    Vector3 GetPosition(int i) const {
        TG_ASSERT(i >= 0 && i < positionCount(), "trail point index out of range: read points 0 to positionCount() - 1");
        return m_Points[static_cast<size_t>(i)].position;
    }
    const std::vector<TrailPoint>& points() const { return m_Points; }
    // Points laid no longer than `time` ago, kept each frame.
    void LateUpdate() override;
    void OnEnable() override;
    void Reflect(Reflector& r) override;

    // World bounds of the live points (empty box at the object when none).
    Bounds bounds() const;

private:
    std::vector<TrailPoint> m_Points;
};

} // namespace tg
