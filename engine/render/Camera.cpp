/*
 * Keeps the list of enabled cameras and derives each one's view from its transform, lens fields
 * and viewport. The view and projection matrices are the base: point projection and the frustum
 * planes are built from them, and the box test from the planes. Nothing is cached, so a moved
 * camera, a changed field or a resized screen counts from the next call, and a caller with many
 * boxes should fetch the planes once.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Screen.h"

namespace tg {

TG_REGISTER_COMPONENT(Camera);

namespace {
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> v;
    return v;
}
} // namespace

const std::vector<Camera*>& Camera::Internal_Enabled() { return Enabled(); }

void Camera::OnEnable() {
    auto& v = Enabled();
    // Enabling twice must not add a second entry, or the camera would be gathered twice in a
    // frame.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}
void Camera::OnDisable() {
    auto& v = Enabled();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
// The list holds raw pointers, so a destroyed camera has to leave it. Removing one that OnDisable
// already took out does nothing.
void Camera::OnDestroy() { OnDisable(); }

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Enabled()) {
        if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

int Camera::pixelWidth() const {
    // At least one pixel, which also gives aspect() a divisor other than zero. A viewport from 0
    // to 0.5 on a 1280 pixel screen gives 640.
    return std::max(1, static_cast<int>(std::lround((viewportMax.x - viewportMin.x) * Screen::width())));
}
int Camera::pixelHeight() const {
    return std::max(1, static_cast<int>(std::lround((viewportMax.y - viewportMin.y) * Screen::height())));
}
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    return Matrix4x4::LookAt(t.position(), t.forward(), t.up());
}

Matrix4x4 Camera::projectionMatrix() const {
    // The tangent of half the angle grows without limit toward 180 degrees, hence the clamp; a NaN
    // or infinite angle is replaced by 60 before it, since clamping cannot be relied on to remove
    // a NaN.
    float fov = Mathf::Clamp(std::isfinite(fieldOfView) ? fieldOfView : 60.0f, 1.0f, 179.0f);
    // The far plane stays at least 0.01 m beyond the near one, so the depth range is never empty
    // or inverted.
    float n = std::max(0.001f, nearClipPlane), f = std::max(n + 0.01f, farClipPlane);
    return Matrix4x4::Perspective(fov, aspect(), n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Matrix4x4 v = worldToCameraMatrix();
    Vector3 local = v.MultiplyPoint3x4(world);
    Vector4 clip = projectionMatrix() * Vector4{local.x, local.y, local.z, 1};
    // For a point level with the camera w is close to zero, and the substitute keeps the division
    // finite. The returned z is the view-space distance rather than clip depth, so callers can
    // check its sign before they trust x and y.
    float w = std::fabs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 vp = WorldToViewportPoint(world);
    float x0 = viewportMin.x * Screen::width(), y0 = viewportMin.y * Screen::height();
    return {x0 + vp.x * pixelWidth(), y0 + vp.y * pixelHeight(), vp.z};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    float x0 = viewportMin.x * Screen::width(), y0 = viewportMin.y * Screen::height();
    // Maps the pixel to −1 … 1 across the viewport: with a full 1280 pixel width, x = 960 gives
    // 0.75 · 2 − 1 = 0.5.
    float nx = ((screen.x - x0) / pixelWidth()) * 2 - 1, ny = ((screen.y - y0) / pixelHeight()) * 2 - 1;
    float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    // One metre ahead of the camera the view is tanHalf high and tanHalf · aspect wide on either
    // side of the axis, so scaling by nx and ny gives the point the ray passes through.
    Vector3 dirLocal{nx * tanHalf * aspect(), ny * tanHalf, 1};
    const Transform& t = transform();
    return {t.position(), t.TransformDirection(dirLocal).Normalized()};
}

void Camera::GetFrustumPlanes(Vector4 out[6]) const {
    Matrix4x4 pv = projectionMatrix() * worldToCameraMatrix();
    // Planes from the rows of the combined matrix (column-major m[col][row]).
    auto row = [&](int i) { return Vector4{pv.m[0][i], pv.m[1][i], pv.m[2][i], pv.m[3][i]}; };
    Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A clip-space point is inside when −w ≤ x ≤ w, and likewise for y and z, so each pair of
    // planes is row 3 plus and minus one other row. The planes are not normalised: the sign of a
    // result is meaningful, but its size is not a distance in metres.
    out[0] = {r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w};
    out[1] = {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w};
    out[2] = {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w};
    out[3] = {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w};
    out[4] = {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w};
    out[5] = {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w};
}

bool Camera::CanSee(const Bounds& b) const {
    Vector4 planes[6];
    GetFrustumPlanes(planes);
    for (const Vector4& p : planes) {
        float d = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
        // r is the most that any corner of the box can add to the centre's value d, so a negative
        // d + r puts the whole box outside this plane. For the plane (1, 0, 0, 0), a centre at x =
        // −3 with extent 2 gives −1 and is rejected. A box beyond an edge of the volume can still
        // pass all six tests, so the answer errs toward visible.
        float r = std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
        if (d + r < 0) return false;
    }
    return true;
}

void Camera::Reflect(Reflector& r) {
    r.Field("fieldOfView", fieldOfView);
    r.Field("nearClipPlane", nearClipPlane);
    r.Field("farClipPlane", farClipPlane);
    r.Field("depth", depth);
    r.Field("cullingMask", cullingMask);
    r.Field("clearSky", clearSky);
    r.Field("viewportMin", viewportMin);
    r.Field("viewportMax", viewportMax);
}

} // namespace tg
