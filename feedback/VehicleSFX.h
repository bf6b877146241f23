#pragma once
// Vehicle sound. VehicleSFX, usable on any vehicle, plays the tyres' rolling and skidding sounds per
// ground surface under the wheels, scraping while the body rubs along something and impacts chosen
// by the struck layer and the force. CarSFX adds the engine (pitch following the revolutions), the
// turbo whistle and blow-off, the boost hiss and backfire bangs. Both sit on a child object of the
// vehicle and only listen and read.

#include <map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Event.h"
#include "engine/core/Component.h"
#include "engine/math/Mathf.h"

namespace tg {

class AudioSource;
class CarController;
class GroundConfig;
class VehicleController;
struct Collision;

// An impact or scraping sound for contacts with some layers within a band of relative speed.
struct ColissionEvent {
    AudioClipRef AudioClip;
    int CollisionMask = 0;                          // layers the event answers
    float MinMagnitudeCollision = 0;                // m/s, inclusive
    float MaxMagnitudeCollision = Mathf::Infinity;  // m/s, exclusive; infinity: no upper limit
    void Reflect(Reflector& r);
};

struct WheelSoundData {
    AudioSource* Source = nullptr;
    float Slip = 0;       // largest SlipNormalized of this frame's wheels on the ground
    int WheelsCount = 0;  // wheels on the ground this frame
};

struct FrictionSoundData {
    AudioSource* Source = nullptr;
    float LastFrictionTime = 0;  // s of game time of the last contact that fed it
};

class VehicleSFX : public Behaviour {
    TG_COMPONENT(VehicleSFX)
public:
    // ---- designer data ------------------------------------------------------------------
    Ref<AudioSource> WheelsEffectSourceRef;   // template of the per-surface tyre sources
    float MinTimeBetweenCollisions = 0.1f;    // s between two impact sounds
    float DefaultMagnitudeDivider = 20;       // m/s of impact speed for full volume
    AudioClipRef DefaultCollisionClip;
    std::vector<ColissionEvent> CollisionEvents;
    Ref<AudioSource> FrictionEffectSourceRef; // template of the scraping sources, and the first one
    float PlayFrictionTime = 0.5f;            // s a scrape keeps sounding after its last contact
    AudioClipRef DefaultFrictionClip;
    std::vector<ColissionEvent> FrictionEvents;

    // ---- live state ----------------------------------------------------------------------
    VehicleController* Vehicle() const { return m_Vehicle.Get(); }
    std::map<GroundConfig*, WheelSoundData> WheelSounds;
    std::map<AudioClip*, FrictionSoundData> FrictionSounds;
    AudioClip* CurrentFrictionClip = nullptr;
    float LastCollisionTime = -1e9f;          // s of game time

    void PlayCollisionSound(VehicleController* vehicle, const Collision& collision);
    void PlayCollisionStayAction(VehicleController* vehicle, const Collision& collision);
    void PlayFrictionSound(const Collision& collision, float magnitude);
    // The impact clip and its volume divider (m/s) for a contact with `layer` at `magnitude` m/s.
    AudioClipRef GetClipForCollision(int layer, float magnitude, float& divider) const;
    AudioClipRef GetClipForFriction(int layer, float magnitude) const;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

protected:
    // Returns false when the component found no vehicle and switched itself off.
    bool StartBase();
    // A component that failed to bind is wholly silent: it lets go of the vehicle's contact
    // events (no impacts, no scrape that never stops) and stops every source it drives.
    virtual void Silence();
    void UpdateWheels();
    void UpdateFriction();
    AudioSource* AddSourceLike(const AudioSource* ref, const AudioClipRef& clip);

    Ref<VehicleController> m_Vehicle;
    Subscription m_OnCollision, m_OnCollisionStay;
    // Ground configs can be unloaded; the map keys are guarded by these references.
    std::map<GroundConfig*, Ref<GroundConfig>> m_GroundRefs;
};

class CarSFX final : public VehicleSFX {
    TG_COMPONENT(CarSFX)
public:
    Ref<AudioSource> EngineSource;
    float MinEnginePitch = 0.5f;
    float MaxEnginePitch = 1.5f;
    Ref<AudioSource> TurboSource;             // optional
    AudioClipRef TurboBlowOffClip;
    float MaxBlowOffVolume = 0.5f;
    float MinTimeBetweenBlowOffSounds = 1;    // s of real time
    float MaxTurboVolume = 0.5f;
    float MinTurboPith = 0.5f;
    float MaxTurboPith = 1.5f;
    Ref<AudioSource> BoostSource;             // optional
    std::vector<AudioClipRef> BackFireClips;
    Ref<AudioSource> OtherEffectsSource;      // plays blow-offs and backfires as one-shots

    CarController* Car() const { return m_Car.Get(); }
    float LastBlowOffTime = -1e9f;            // s of real time

    void OnBackFire();
    // Engine pitch for these revolutions: MinEnginePitch at MinRPM up to MaxEnginePitch at MaxRPM.
    static float EnginePitch(float rpm, float minRpm, float maxRpm, float minPitch, float maxPitch);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

protected:
    void Silence() override;

private:
    void UpdateTurbo();
    void UpdateBoost();
    Ref<CarController> m_Car;
    Subscription m_OnBackFire;
};

} // namespace tg
