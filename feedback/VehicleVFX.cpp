/*
 * Emits wheel particles, skid marks, impact bursts and engine effects for a vehicle. Awake binds
 * to the vehicle; from then on events drive impacts, resets, backfires and engine smoke, while
 * Update emits the wheel particles and moves the marks. A skid mark passes through three stages:
 * held by a slipping wheel in ActiveTrails, fading under a coroutine, and waiting in FreeTrails
 * for reuse. Particle templates are replaced by live copies from a static map that the vehicles
 * share.
 */
#include "feedback/VehicleVFX.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/RunReport.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/TrailRenderer.h"
#include "game/common/Extensions.h"
#include "vehicle/CarController.h"
#include "vehicle/GroundConfig.h"
#include "vehicle/Wheel.h"

namespace tg {

TG_REGISTER_COMPONENT(VehicleVFX);
TG_REGISTER_COMPONENT(CarVFX);

void CollissionParticles::Reflect(Reflector& r) {
    r.Field("Particles", Particles);
    r.Field("CollisionLayer", CollisionLayer);
    r.Field("MinMagnitudeCollision", MinMagnitudeCollision);
    r.Field("MaxMagnitudeCollision", MaxMagnitudeCollision);
}

namespace {

// Ground surfaces are settings assets shared by every scene, so their particle systems are
// templates ("template:effects/asphalt_smoke"). The first wheel that needs one in a scene makes
// one live copy there, which every vehicle of the scene then emits into.
struct GroundEffect {
    // Kept beside the raw map key to tell whether the address still belongs to the same template.
    Ref<ParticleSystem> source;
    Ref<ParticleSystem> live;
};

// A system already in a live scene is returned as it is; any other is treated as a template and
// copied.
ParticleSystem* LiveSystem(ParticleSystem* system) {
    if (!system) return nullptr;
    const Scene* scene = system->gameObject().scene();
    if (scene && scene->Internal_Live()) return system;
    static std::unordered_map<const ParticleSystem*, GroundEffect> copies;
    GroundEffect& e = copies[system];
    // An address can be reused after a template is unloaded, so an entry whose source no longer
    // matches starts over.
    if (e.source.Get() != system) e = {Ref<ParticleSystem>(system), {}};
    // Also true once the copy has been destroyed, for example together with its scene; a new one
    // is made then.
    if (!e.live) {
        GameObject* copy = Instantiate(system->gameObject());
        copy->SetName("Ground effect " + system->gameObject().Name());
        e.live = Ref<ParticleSystem>(copy->GetComponent<ParticleSystem>());
    }
    return e.live.Get();
}

// The runner's "vehicle_effects" section: what the effects of every live vehicle hold now, and the
// most particles seen alive at once, so a long scripted run shows whether the pools stay bounded.
std::vector<Ref<VehicleVFX>>& LiveEffects() {
    static std::vector<Ref<VehicleVFX>> all;
    return all;
}
int g_MostParticles = 0;

void RegisterReportSection() {
    RunReport::AddSection("vehicle_effects", [] {
        int trails = 0, laid = 0, idle = 0, most = 0;
        // Counted when the section is called, with destroyed vehicles skipped. The particle peak
        // cannot be found this way, so Update gathers it in g_MostParticles.
        for (const Ref<VehicleVFX>& v : LiveEffects()) {
            if (!v) continue;
            trails += v->TrailsCreated();
            most = std::max(most, v->TrailsCreated());
            idle += static_cast<int>(v->FreeTrails.size());
            for (const auto& [wheel, trail] : v->ActiveTrails) laid += trail ? 1 : 0;
        }
        return "{\"particles\": " + std::to_string(ParticleSystem::liveParticlesOverall()) +
               ", \"particles_most\": " + std::to_string(g_MostParticles) +
               ", \"particle_budget\": " + std::to_string(QualitySettings::current().particleBudget) +
               ", \"trails\": " + std::to_string(trails) + ", \"trails_most_one_vehicle\": " + std::to_string(most) +
               ", \"trails_laid\": " + std::to_string(laid) + ", \"trails_idle\": " + std::to_string(idle) + "}";
    });
}

// Calls SetActive only on a real change, so a system already showing is left alone at further
// health events.
void Show(ParticleSystem* system, bool visible) {
    if (system && system->gameObject().activeSelf() != visible) system->gameObject().SetActive(visible);
}

}  // namespace

// ---- creation ----------------------------------------------------------------------------------

void VehicleVFX::Awake() {
    // The template is only there to be copied and must not draw itself; GetTrail switches each
    // copy on.
    if (TrailRenderer* ref = TrailRef.Get()) ref->gameObject().SetActive(false);
    m_Vehicle = Ref<VehicleController>(GetComponentInParent<VehicleController>());
    VehicleController* vehicle = m_Vehicle.Get();
    if (!vehicle) {
        Debug::LogError("[{0}] VehicleVFX without VehicleController in parent", gameObject().Name());
        SetEnabled(false);
        return;
    }
    m_OnReset = vehicle->ResetVehicleAction.Subscribe([this] { ResetAllTrails(); });
    m_OnCollision = vehicle->CollisionAction.Subscribe([this](VehicleController* v, const Collision& c) { PlayCollisionParticles(v, &c); });
    m_OnCollisionStay = vehicle->CollisionStayAction.Subscribe([this](VehicleController* v, const Collision& c) { CollisionStay(v, c); });
    // Fading marks need a parent that does not move with the vehicle, so they get an object of
    // their own.
    GameObject* effects = GameObject::Create(detail::FormatLog("Effects for {0}", {vehicle->gameObject().Name()}));
    m_ParentForEffects = Ref<Transform>(&effects->transform());
    for (const Ref<Wheel>& wheel : vehicle->Wheels)
        if (wheel) ActiveTrails[wheel.Get()] = {};
    auto& live = LiveEffects();
    // Drops the entries of destroyed vehicles, so the static list does not grow from scene to
    // scene.
    std::erase_if(live, [](const Ref<VehicleVFX>& v) { return !v; });
    live.emplace_back(this);
    RegisterReportSection();
}

void VehicleVFX::OnDestroy() {
    m_OnReset.Reset();
    m_OnCollision.Reset();
    m_OnCollisionStay.Reset();
    // The marks already laid fade out where they lie; then the effects object goes too.
    Transform* effects = m_ParentForEffects.Get();
    // Empty when Awake found no vehicle or the object has already gone.
    if (!effects) return;
    float longest = 0;
    for (auto& [wheel, trail] : ActiveTrails)
        if (TrailRenderer* t = trail.Get()) {
            t->transform().SetParent(effects);
            longest = std::max(longest, t->time);
        }
    // Covers marks that are still fading and pooled ones, which are inactive. With times of 3 s
    // and 5 s the object goes after 5 s.
    for (TrailRenderer* t : effects->gameObject().GetComponentsInChildren<TrailRenderer>(true))
        longest = std::max(longest, t->time);
    Destroy(&effects->gameObject(), longest);
}

// ---- wheels ------------------------------------------------------------------------------------

float VehicleVFX::NextRandom() {
    // A value of 0 or more replaces the generator, which makes the particles repeatable.
    if (Internal_FixedRandom >= 0) return Internal_FixedRandom;
    // A private generator: effects never draw from the game's random stream, so a run plays the
    // same with or without them.
    m_Seed ^= m_Seed << 13;
    // Together the three shifts are one xorshift step. The seed must not be 0, which would map to
    // itself for ever. The low 24 bits fit a float exactly and give 0 to 1, both ends included.
    m_Seed ^= m_Seed >> 17;
    m_Seed ^= m_Seed << 5;
    return static_cast<float>(m_Seed & 0xffffff) / static_cast<float>(0xffffff);
}

EmitParams VehicleVFX::GroundParticle(const ParticleSystem& system, Vector3 hitPoint, Vector3 velocity, float r,
                                      float temperature, float speedFactor) {
    // One factor scales size and lifetime. With r 0.5, temperature 0.8 and speed factor 0.5, k is
    // 0.2: a start size of 4 gives 0.8 and is raised to 1, while a lifetime of 2 s becomes 0.4 s,
    // with no lower limit.
    const float k = r * temperature * speedFactor;
    EmitParams p;
    p.SetPosition(hitPoint);
    p.SetVelocity(velocity);
    p.SetStartSize(Mathf::Max(1.0f, k * system.main.startSize));
    p.SetStartLifetime(k * system.main.startLifetime);
    p.SetStartColor(system.main.startColor);
    return p;
}

void VehicleVFX::Update() {
    if (!m_Vehicle) return;
    UpdateWheels();
    g_MostParticles = std::max(g_MostParticles, ParticleSystem::liveParticlesOverall());
}

void VehicleVFX::UpdateWheels() {
    VehicleController* vehicle = m_Vehicle.Get();
    // Drawn once per frame, so the vehicle's wheels share one value.
    const float r = NextRandom();
    const bool visible = vehicle->VehicleIsVisible();
    for (const Ref<Wheel>& wheelRef : vehicle->Wheels) {
        Wheel* wheel = wheelRef.Get();
        if (!wheel) continue;
        const bool hasSlip = wheel->HasForwardSlip() || wheel->HasSideSlip();
        GroundConfig* ground = wheel->CurrentGroundConfig();
        if (!wheel->IsDead() && visible && ground) {
            ParticleSystem* system = LiveSystem(hasSlip ? ground->SlipParticles.Get() : ground->IdleParticles.Get());
            if (system) {
                const WheelHit& hit = wheel->GetHit();
                // Particles leave along the sideways slip and, for a positive forward slip,
                // against the wheel's forward direction.
                const Vector3 velocity = hit.sidewaysDir * hit.sidewaysSlip - hit.forwardDir * hit.forwardSlip;
                const float t = ground->TemperatureDependent ? wheel->WheelTemperature() : 1.0f;
                // Only the idle particles of a speed-dependent surface shrink with speed, 15 m/s
                // giving 0.5. Slip particles keep 1, so a wheel spinning at a standstill is not
                // weakened.
                const float s = !hasSlip && ground->SpeedDependent ? Mathf::Clamp01(vehicle->CurrentSpeed() / 30.0f) : 1.0f;
                system->Emit(GroundParticle(*system, wheel->HitPoint(), velocity, r, t, s), 1);
            }
        }
        // Stands outside the visibility test, so marks are laid and released for an unseen vehicle
        // too. Dead and airborne wheels must also reach this call, because passing false is what
        // ends their mark.
        UpdateTrail(*wheel, !wheel->IsDead() && !wheel->StopEmitFX && wheel->IsGrounded() && hasSlip);
    }
}

// ---- skid marks --------------------------------------------------------------------------------

void VehicleVFX::UpdateTrail(Wheel& wheel, bool hasSlip) {
    Ref<TrailRenderer>& active = ActiveTrails[&wheel];
    if (hasSlip) {
        const Transform* view = wheel.WheelView.Get();
        const Vector3 centre = view ? view->position() : wheel.transform().position();
        // The height is taken from the wheel's centre, not from the physics hit: with a radius of
        // 0.35 and an offset of 0.05, the mark lies 0.30 below the centre along the wheel's up
        // axis.
        const Vector3 p = centre + wheel.transform().up() * (OffsetHitHeightForTrail - wheel.Radius());
        if (!active) {
            TrailRenderer* trail = GetTrail(p);
            if (!trail) return;
            trail->transform().SetParent(&wheel.transform());
            active = Ref<TrailRenderer>(trail);
        }
        // Set every frame although the mark is a child of the wheel, because the position follows
        // WheelView, which can move apart from that parent.
        active->transform().SetPositionAndRotation(p, wheel.transform().rotation());
    } else if (TrailRenderer* trail = active.Get()) {
        SetTrailAsFree(trail);
        // With the slot empty, the next slip takes another mark, so two separate skids are not
        // joined by a line.
        active = {};
    }
}

TrailRenderer* VehicleVFX::GetTrail(Vector3 startPos) {
    TrailRenderer* trail = nullptr;
    // A pooled mark may have been destroyed meanwhile; its empty reference is dropped and the next
    // one tried.
    while (!trail && !FreeTrails.empty()) {
        trail = FreeTrails.front().Get();
        FreeTrails.pop_front();
    }
    if (!trail) {
        const TrailRenderer* ref = TrailRef.Get();
        Transform* parent = m_ParentForEffects.Get();
        if (!ref || !parent) return nullptr;
        GameObject* copy = Instantiate(ref->gameObject(), parent);
        trail = copy->GetComponent<TrailRenderer>();
        if (!trail) return nullptr;
        ++m_TrailsCreated;
    }
    // The move comes before Clear, so that no line is left from the mark's last place to the new
    // one.
    trail->transform().SetPosition(startPos);
    trail->gameObject().SetActive(true);
    trail->Clear();
    return trail;
}

void VehicleVFX::SetTrailAsFree(TrailRenderer* trail) {
    if (trail) StartCoroutine(WaitVisibleTrail(Ref<TrailRenderer>(trail)));
}

// Takes the reference by value, because the coroutine outlives the call that started it. The mark
// leaves the wheel before the wait, so it lies still while fading. It joins the pool only after
// its full time; sooner, GetTrail could clear a mark still in view.
Coroutine VehicleVFX::WaitVisibleTrail(Ref<TrailRenderer> trail) {
    if (!trail) co_return;
    if (Transform* parent = m_ParentForEffects.Get()) trail->transform().SetParent(parent);
    co_await WaitForSeconds(trail->time);
    // The mark can be destroyed during the wait, so it is checked again.
    if (!trail) co_return;
    trail->Clear();
    trail->gameObject().SetActive(false);
    FreeTrails.push_back(trail);
}

// Empties the slots but keeps their keys. A wheel still slipping then starts a new mark, so a
// vehicle moved by the reset draws no line across the jump.
void VehicleVFX::ResetAllTrails() {
    for (auto& [wheel, trail] : ActiveTrails) {
        if (TrailRenderer* t = trail.Get()) SetTrailAsFree(t);
        trail = {};
    }
}

// ---- impacts -----------------------------------------------------------------------------------

ParticleSystem* VehicleVFX::GetParticlesForCollision(int layer, float magnitude) const {
    // The first fitting entry wins, even if it has no particles set; the default is used only when
    // no entry fits.
    for (const CollissionParticles& entry : CollisionParticlesList)
        if (LayerInMask(entry.CollisionLayer, layer) && entry.MinMagnitudeCollision <= magnitude &&
            magnitude < entry.MaxMagnitudeCollision)
            return entry.Particles.Get();
    return DefaultCollisionParticles.Get();
}

// Lasting contacts share the impacts' interval. The speed limit keeps a vehicle at rest against
// something from emitting on and on.
void VehicleVFX::CollisionStay(VehicleController* vehicle, const Collision& collision) {
    if (vehicle && vehicle->CurrentSpeed() >= 1) PlayCollisionParticles(vehicle, &collision);
}

void VehicleVFX::PlayCollisionParticles(VehicleController* vehicle, const Collision* collision) {
    if (!vehicle || !vehicle->VehicleIsVisible() || !collision) return;
    if (Time::time() - LastCollisionTime < MinTimeBetweenCollisions) return;
    // Stamped before the contacts are checked, so a collision without contact points uses up the
    // interval as well.
    LastCollisionTime = Time::time();
    if (collision->contacts.empty()) return;
    // The part of the impact along the contact normal: a scrape along a wall is weak however fast.
    const Vector3 rel = collision->relativeVelocity;
    // At 20 m/s with a dot product of 0.1 this gives 2 m/s. The absolute value makes it irrelevant
    // which way the normal points.
    const float m = rel.Magnitude() * Mathf::Abs(Vector3::Dot(rel.Normalized(), collision->contacts[0].normal));
    const int layer = collision->gameObject ? collision->gameObject->layer() : 0;
    ParticleSystem* system = LiveSystem(GetParticlesForCollision(layer, m));
    if (!system) return;
    for (const ContactPoint& contact : collision->contacts) {
        // One system serves all the contact points, so it has to be moved before each burst.
        system->transform().SetPosition(contact.point);
        system->PlayBurst(true);
    }
}

void VehicleVFX::Reflect(Reflector& r) {
    r.Field("MinTimeBetweenCollisions", MinTimeBetweenCollisions);
    r.Field("DefaultCollisionParticles", DefaultCollisionParticles);
    r.Field("CollisionParticlesList", CollisionParticlesList);
    r.Field("TrailRef", TrailRef);
}

// ---- car effects -------------------------------------------------------------------------------

void CarVFX::Awake() {
    VehicleVFX::Awake();
    // Empty when the base found no vehicle, which it has already logged.
    if (!m_Vehicle) return;
    m_Car = Ref<CarController>(dynamic_cast<CarController*>(m_Vehicle.Get()));
    CarController* car = m_Car.Get();
    if (!car) {
        Debug::LogError("[{0}] VehicleVFX without VehicleController in parent", gameObject().Name());
        SetEnabled(false);
        return;
    }
    // Hidden until the first health event, since only OnChangeHealthEngine shows them.
    for (ParticleSystem* smoke : {EngineHealth75Particles.Get(), EngineHealth50Particles.Get(), EngineHealth25Particles.Get()})
        Show(smoke, false);
    if (DamageableObject* engine = car->EngineDamageableObject.Get()) {
        m_OnEngineHealth = engine->OnChangeHealthAction.Subscribe([this](float change) { OnChangeHealthEngine(change); });
    }
    m_OnBackFire = car->BackFireAction.Subscribe([this] { OnBackFire(); });
}

// Both handlers capture this, so they are released before the base cleans up.
void CarVFX::OnDestroy() {
    m_OnBackFire.Reset();
    m_OnEngineHealth.Reset();
    VehicleVFX::OnDestroy();
}

void CarVFX::Update() {
    VehicleVFX::Update();
    CarController* car = m_Car.Get();
    if (!car) return;
    if (car->EngineLoad >= 0.1f)
        for (const Ref<ParticleSystem>& ps : ExhaustParticles)
            if (ps) ps->Emit(1);
    // Boost alone is not enough: without a positive CurrentAcceleration nothing is emitted.
    if (car->InBoost && car->CurrentAcceleration > 0)
        for (const Ref<ParticleSystem>& ps : BoostParticles)
            if (ps) ps->Emit(1);
}

void CarVFX::OnBackFire() {
    for (const Ref<ParticleSystem>& ps : BackFireParticles)
        if (ps) ps->Emit(1);
}

void CarVFX::OnChangeHealthEngine(float changeValue) {
    (void)changeValue;
    const CarController* car = m_Car.Get();
    const DamageableObject* engine = car ? car->EngineDamageableObject.Get() : nullptr;
    if (!engine) return;
    // The state follows from the current health, not from the change, so a repaired engine loses
    // its smoke again.
    const float h = engine->HealthPercent();
    // At 0.6 only the first system shows, at 0.4 only the second, and at 0.2 the second and third
    // together, because the last two conditions overlap.
    Show(EngineHealth75Particles.Get(), h > 0.5f && h <= 0.75f);
    Show(EngineHealth50Particles.Get(), h <= 0.5f);
    Show(EngineHealth25Particles.Get(), h <= 0.25f);
}

void CarVFX::Reflect(Reflector& r) {
    VehicleVFX::Reflect(r);
    r.Field("ExhaustParticles", ExhaustParticles);
    r.Field("BackFireParticles", BackFireParticles);
    r.Field("BoostParticles", BoostParticles);
    r.Field("EngineHealth75Particles", EngineHealth75Particles);
    r.Field("EngineHealth50Particles", EngineHealth50Particles);
    r.Field("EngineHealth25Particles", EngineHealth25Particles);
}

} // namespace tg
