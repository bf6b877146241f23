#pragma once
// Vehicle particles. VehicleVFX, usable on any vehicle, throws dust or smoke at every wheel's
// contact from the particle systems of the ground under it, lays skid marks behind slipping
// wheels from a pool of trail renderers, and plays sparks or debris where the body hits
// something. CarVFX adds exhaust, boost flames, backfire bursts and engine smoke that thickens as
// the engine loses health. Both sit on a child object of the vehicle and only listen and read.
//
// Skid marks: a wheel that starts slipping takes the oldest idle trail (or a new copy of
// TrailRef) and drags it along; when the slip ends the trail is left lying under "Effects for
// <vehicle>", fades for its own time and goes back to the idle queue.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"
#include "engine/render/ParticleSystem.h"

namespace tg {

class CarController;
class GroundConfig;
class TrailRenderer;
class Transform;
class VehicleController;
class Wheel;
struct Collision;

// An impact effect for contacts with some layers within a band of impact strength.
struct CollissionParticles {
    Ref<ParticleSystem> Particles;
    int CollisionLayer = 0;                          // layer mask
    float MinMagnitudeCollision = 0;                 // m/s along the normal, inclusive
    float MaxMagnitudeCollision = Mathf::Infinity;   // m/s, exclusive
    void Reflect(Reflector& r);
};

// What a designer sets on a VehicleVFX: content fills it, a clone copies it; live state
// stays in the component.
struct VehicleVFXSettings {
    float MinTimeBetweenCollisions = 0.1f;            // s between two impact effects
    Ref<ParticleSystem> DefaultCollisionParticles;    // impact effect when no entry matches
    std::vector<CollissionParticles> CollisionParticlesList;
    Ref<TrailRenderer> TrailRef;                      // skid-mark template; hidden, copied on demand
};

class VehicleVFX : public Behaviour, public VehicleVFXSettings {
    TG_COMPONENT(VehicleVFX)
public:
    VehicleVFX() = default;
    // Clones copy the designer values only; trails, subscriptions and the effects object start fresh.
    VehicleVFX(const VehicleVFX& o) : Behaviour(o), VehicleVFXSettings(o) {}

    static constexpr float OffsetHitHeightForTrail = 0.05f;  // m a skid mark floats above the ground

    // ---- live state ----------------------------------------------------------------------
    VehicleController* Vehicle() const { return m_Vehicle.Get(); }
    std::map<const Wheel*, Ref<TrailRenderer>> ActiveTrails;   // none: an absent reference
    std::deque<Ref<TrailRenderer>> FreeTrails;
    Transform* ParentForEffects() const { return m_ParentForEffects.Get(); }
    float LastCollisionTime = -1e9f;   // s of game time
    // Every trail this component has made (live ones), laid, fading or idle.
    int TrailsCreated() const { return m_TrailsCreated; }

    void ResetAllTrails();
    void PlayCollisionParticles(VehicleController* vehicle, const Collision* collision);
    void CollisionStay(VehicleController* vehicle, const Collision& collision);
    void UpdateTrail(Wheel& wheel, bool hasSlip);
    TrailRenderer* GetTrail(Vector3 startPos);
    void SetTrailAsFree(TrailRenderer* trail);
    // The impact effect for a contact with `layer` at strength `magnitude`.
    ParticleSystem* GetParticlesForCollision(int layer, float magnitude) const;

    // The overrides of one ground particle: r is the frame's random draw, `temperature` the
    // wheel's (or 1), `speedFactor` CurrentSpeed / 30 limited to 0 … 1 (or 1).
    static EmitParams GroundParticle(const ParticleSystem& system, Vector3 hitPoint, Vector3 velocity, float r,
                                     float temperature, float speedFactor);
    // Tests fix the frame's random draw; negative (the default) draws it.
    float Internal_FixedRandom = -1;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

protected:
    void UpdateWheels();
    float NextRandom();
    Coroutine WaitVisibleTrail(Ref<TrailRenderer> trail);

    Ref<VehicleController> m_Vehicle;
    Ref<Transform> m_ParentForEffects;
    Subscription m_OnReset, m_OnCollision, m_OnCollisionStay;
    int m_TrailsCreated = 0;
    uint32_t m_Seed = 0x2545f491u;
};

// What a designer sets on a CarVFX: content fills it, a clone copies it; live state
// stays in the component.
struct CarVFXSettings {
    std::vector<Ref<ParticleSystem>> ExhaustParticles;
    std::vector<Ref<ParticleSystem>> BackFireParticles;
    std::vector<Ref<ParticleSystem>> BoostParticles;
    Ref<ParticleSystem> EngineHealth75Particles;   // optional
    Ref<ParticleSystem> EngineHealth50Particles;   // optional
    Ref<ParticleSystem> EngineHealth25Particles;   // optional
};

class CarVFX final : public VehicleVFX, public CarVFXSettings {
    TG_COMPONENT(CarVFX)
public:
    CarVFX() = default;
    CarVFX(const CarVFX& o) : VehicleVFX(o), CarVFXSettings(o) {}

    CarController* Car() const { return m_Car.Get(); }

    void OnChangeHealthEngine(float changeValue);
    void OnBackFire();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    Ref<CarController> m_Car;
    Subscription m_OnBackFire, m_OnEngineHealth;
};

} // namespace tg
