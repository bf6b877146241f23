#include "game/KillPlane.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/VehicleController.h"
#include "vehicle/Wheel.h"

namespace tg {

TG_REGISTER_COMPONENT(KillPlane);

namespace {
constexpr int kRoadLayer = 9;
constexpr float kMaxTiltForPlace = 25.0f;  // degrees from upright
constexpr float kLift = 0.25f;             // m above the remembered place, so no wheel starts in the ground
constexpr float kRefreshInterval = 1.0f;   // s between two looks for new vehicles
constexpr float kKeepSeconds = 4.0f;       // remembered places older than this are dropped

float HeadingOf(const Transform& t) {
    const Vector3 f = t.forward();
    if (f.x * f.x + f.z * f.z > 1e-6f) return Mathf::Atan2(f.x, f.z) * Mathf::Rad2Deg;
    return t.eulerAngles().y;
}
}  // namespace

void KillPlane::Start() {
    m_Height = Height;
    float lowest = std::numeric_limits<float>::infinity();
    for (Collider* c : GameObject::FindObjectsOfType<Collider>()) {
        if (c->isTrigger() || c->attachedRigidbody()) continue;  // vehicles, loose parts, volumes
        if (c->gameObject().layer() == kRoadLayer) m_SceneHasRoad = true;
        const float bottom = c->bounds().Min().y;
        if (std::isfinite(bottom)) lowest = std::min(lowest, bottom);
    }
    if (AutoHeight) {
        if (std::isfinite(lowest)) m_Height = lowest - std::max(0.0f, Margin);
        else Debug::Log("[{0}] KillPlane: the scene has no static ground; the plane stays at {1} m", gameObject().Name(), m_Height);
    }
    Refresh();
}

void KillPlane::Refresh() {
    std::erase_if(m_Tracked, [](const Tracked& t) { return !t.vehicle; });
    for (VehicleController* v : GameObject::FindObjectsOfType<VehicleController>()) Track(*v);
    m_NextRefresh = Time::time() + kRefreshInterval;
}

KillPlane::Tracked& KillPlane::Track(VehicleController& v) {
    for (Tracked& t : m_Tracked)
        if (t.vehicle.Get() == &v) return t;
    Tracked t;
    t.vehicle = Ref<VehicleController>(&v);
    t.first = Place{v.transform().position(), HeadingOf(v.transform()), Time::time()};
    m_Tracked.push_back(t);
    return m_Tracked.back();
}

bool KillPlane::OnTheRoad(VehicleController& v, bool anyGround) {
    int grounded = 0;
    for (const Ref<Wheel>& w : v.Wheels) {
        const Wheel* wheel = w.Get();
        if (!wheel || !wheel->enabled()) continue;  // knocked off: the others carry the car
        if (!wheel->IsGrounded()) return false;
        const Collider* ground = wheel->GetHit().collider;
        if (!anyGround && (!ground || ground->gameObject().layer() != kRoadLayer)) return false;
        ++grounded;
    }
    return grounded > 0 && Vector3::Angle(v.transform().up(), Vector3::Up()) < kMaxTiltForPlace;
}

void KillPlane::FixedUpdate() {
    const float now = Time::time();
    if (now >= m_NextRefresh) Refresh();
    for (size_t i = 0; i < m_Tracked.size(); ++i) {
        VehicleController* v = m_Tracked[i].vehicle.Get();
        if (!v || !v->gameObject().activeInHierarchy()) continue;
        const Vector3 at = v->transform().position();
        if (!(at.y >= m_Height)) {  // below the plane, or a position that is no number any more
            Return(*v);
            continue;
        }
        Tracked& t = m_Tracked[i];
        if (now < t.nextSample || !OnTheRoad(*v, !m_SceneHasRoad)) continue;
        t.nextSample = now + std::max(0.02f, SampleInterval);
        t.places.push_back(Place{at, HeadingOf(v->transform()), now});
        std::erase_if(t.places, [&](const Place& p) { return p.time < now - std::max(kKeepSeconds, RewindSeconds + 1); });
    }
}

void KillPlane::Return(VehicleController& v) {
    Tracked& t = Track(v);
    // The last place on the road, wound back a little: the very last one is often the kerb the
    // vehicle went over.
    Place chosen = t.first;
    if (!t.places.empty()) {
        chosen = t.places.front();
        const float before = t.places.back().time - RewindSeconds;
        for (const Place& p : t.places)
            if (p.time <= before) chosen = p;
    }
    const Vector3 target = chosen.position + Vector3::Up() * kLift;
    Debug::Log("KillPlane: {0} fell below {1} m; back on the road at ({2}, {3}, {4})", v.gameObject().Name(),
               m_Height, target.x, target.y, target.z);
    // The vehicle's own reset stops it, sets it upright on its heading and idles it, 2 m above
    // where it stands: stand it that much lower first.
    v.transform().SetPositionAndRotation(target - Vector3::Up() * 2.0f, Quaternion::AngleAxis(chosen.yaw, Vector3::Up()));
    v.ResetVehicle();
    if (Rigidbody* rb = v.RB()) {
        rb->SetVelocity(Vector3::Zero());
        rb->SetAngularVelocity(Vector3::Zero());
    }
    chosen.time = Time::time();
    t.places.assign(1, chosen);
    t.nextSample = Time::time() + std::max(0.02f, SampleInterval);
    ++m_Returns;
}

void KillPlane::Reflect(Reflector& r) {
    r.Field("AutoHeight", AutoHeight);
    r.Field("Height", Height);
    r.Field("Margin", Margin);
    r.Field("SampleInterval", SampleInterval);
    r.Field("RewindSeconds", RewindSeconds);
}

} // namespace tg
