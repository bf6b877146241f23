#pragma once
// Cameras: a perspective view from the object's transform (looking along its local +z). Each frame
// every enabled camera on an active object gets its pre-cull and pre-render notices, culls (which
// sets each renderer's visibility, also headless) and draws, in order of `depth`.

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Geometry.h"

namespace tg {

class Camera final : public Behaviour {
    TG_COMPONENT(Camera)
public:
    float fieldOfView = 60.0f;      // deg, vertical
    float nearClipPlane = 0.3f;     // m
    float farClipPlane = 1000.0f;   // m
    float depth = 0.0f;             // drawing order: lower first; the last one drawn is on top
    int cullingMask = -1;           // layers drawn (bit per layer)
    bool clearSky = true;           // draw the sky gradient first (false: keep what is there)
    Vector2 viewportMin{0, 0};      // normalised viewport rectangle, 0 … 1 from the bottom left
    Vector2 viewportMax{1, 1};

    // The enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* main();

    // Pixels of the screen this camera draws into (its viewport part).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Matrix4x4 worldToCameraMatrix() const;   // view matrix (camera looks along +z)
    Matrix4x4 projectionMatrix() const;      // clip space with depth −1 … 1
    // Screen pixels from the bottom left (x, y) and the distance in metres in front of the
    // camera (z; negative behind it).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;   // 0 … 1 across the viewport
    Ray ScreenPointToRay(Vector2 screen) const;
    // True when the world box is at least partly inside the view volume.
    bool CanSee(const Bounds& worldBounds) const;
    // The six planes of the view volume (a·x + b·y + c·z + d ≥ 0 inside), for testing many boxes.
    void GetFrustumPlanes(Vector4 out[6]) const;

    // The cameras whose OnEnable has run and whose OnDisable has not, in order of enabling.
    static const std::vector<Camera*>& Internal_Enabled();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
