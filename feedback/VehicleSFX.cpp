/*
 * Turns a vehicle's motion and contacts into sound. Binding comes first: StartBase finds the
 * vehicle and subscribes to its contact events, and a failed start silences and disables the
 * component. After that, contact events start a scraping source and stamp its time, while the
 * frame update fades those sources and mixes one tyre source per ground surface. Impacts bypass
 * these kept sources and play once at the contact point. The car version runs the base steps
 * first, then drives its engine, turbo and boost sources from the car's live values.
 */
#include "feedback/VehicleSFX.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/math/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/common/Extensions.h"
#include "vehicle/CarController.h"
#include "vehicle/GroundConfig.h"
#include "vehicle/Wheel.h"

namespace tg {

TG_REGISTER_COMPONENT(VehicleSFX);
TG_REGISTER_COMPONENT(CarSFX);

void ColissionEvent::Reflect(Reflector& r) {
    r.Field("AudioClip", AudioClip.name);
    r.Field("CollisionMask", CollisionMask);
    r.Field("MinMagnitudeCollision", MinMagnitudeCollision);
    r.Field("MaxMagnitudeCollision", MaxMagnitudeCollision);
}

namespace {
// Layer of the object a contact touched (0 when unknown).
int OtherLayer(const Collision& c) {
    if (c.gameObject) return c.gameObject->layer();
    return 0;
}

// The first entry that fits wins, so list order decides between overlapping bands. With bands 0 to
// 5 and 5 to 10, a contact at exactly 5 takes the second. The result points into the list and
// holds only while the list is unchanged; on null the caller uses its default.
const ColissionEvent* FirstMatch(const std::vector<ColissionEvent>& events, int layer, float m) {
    for (const ColissionEvent& e : events)
        if (LayerInMask(e.CollisionMask, layer) && e.MinMagnitudeCollision <= m && m < e.MaxMagnitudeCollision)
            return &e;
    return nullptr;
}
}  // namespace

// ---- start -----------------------------------------------------------------------------------

bool VehicleSFX::StartBase() {
    m_Vehicle = GetComponentInParent<VehicleController>();
    if (!m_Vehicle) {
        Debug::LogError("[{0}] VehicleSFX without VehicleController in parent", gameObject().Name());
        Silence();
        return false;
    }
    // Both handlers capture this, so the subscriptions must be reset before the component goes;
    // Silence and OnDestroy do that.
    m_OnCollision = m_Vehicle->CollisionAction.Subscribe([this](VehicleController* v, const Collision& c) { PlayCollisionSound(v, c); });
    m_OnCollisionStay = m_Vehicle->CollisionStayAction.Subscribe([this](VehicleController* v, const Collision& c) { PlayCollisionStayAction(v, c); });
    if (AudioSource* w = WheelsEffectSourceRef.Get()) w->volume = 0;
    if (AudioSource* f = FrictionEffectSourceRef.Get()) {
        f->volume = 0;
        // The template is also the scraping source of its own clip.
        if (AudioClip* clip = f->clip.get()) FrictionSounds[clip] = {f, Time::time()};
        f->Stop();
    }
    return true;
}

// Start has no result, so the work sits in StartBase, which tells CarSFX whether to go on.
void VehicleSFX::Start() { StartBase(); }

// The events go first, so that no contact can start a source after the stops below. Clearing the
// vehicle also makes Update and PlayFrictionSound return at once.
void VehicleSFX::Silence() {
    m_OnCollision.Reset();
    m_OnCollisionStay.Reset();
    m_Vehicle.Reset();
    for (AudioSource* s : {WheelsEffectSourceRef.Get(), FrictionEffectSourceRef.Get()})
        if (s) s->Stop();
    for (auto& [g, data] : WheelSounds)
        if (data.Source && data.Source->IsAlive()) data.Source->Stop();
    for (auto& [c, data] : FrictionSounds)
        if (data.Source && data.Source->IsAlive()) data.Source->Stop();
    SetEnabled(false);
}

// Adds a source to the template's own object, so it sounds from the same place. Volume and pitch
// are not copied, as the update steps set them; any other template setting that should carry over
// has to be added here.
AudioSource* VehicleSFX::AddSourceLike(const AudioSource* ref, const AudioClipRef& clip) {
    if (!ref) return nullptr;
    AudioSource* s = ref->gameObject().AddComponent<AudioSource>();
    s->playOnAwake = ref->playOnAwake;
    s->spatialBlend = ref->spatialBlend;
    // Tyre and scraping clips are loops; a source that stopped at the clip's end would gap.
    s->loop = ref->loop;
    s->minDistance = ref->minDistance;
    s->maxDistance = ref->maxDistance;
    s->group = ref->group;
    s->clip = clip;
    return s;
}

// ---- every frame -----------------------------------------------------------------------------

void VehicleSFX::Update() {
    if (!m_Vehicle) return;
    UpdateWheels();
    UpdateFriction();
}

// Works in two passes: wheels first add their slip and count to the entry of the surface under
// them, then each entry is mixed once. Two wheels on one surface and two on another drive two
// sources side by side.
void VehicleSFX::UpdateWheels() {
    VehicleController* v = m_Vehicle.Get();
    for (auto& wheelRef : v->Wheels) {
        Wheel* wheel = wheelRef.Get();
        if (!wheel || wheel->IsDead()) continue;
        GroundConfig* ground = wheel->CurrentGroundConfig();
        if (!ground) continue;
        auto it = WheelSounds.find(ground);
        // The map is keyed by address, so a found entry counts only while its guarding reference
        // holds. A new config at the address of an unloaded one gets a fresh source.
        if (it == WheelSounds.end() || !m_GroundRefs[ground]) {
            AudioSource* s = AddSourceLike(WheelsEffectSourceRef.Get(), ground->IdleAudioClip);
            if (!s) continue;
            s->Stop();
            s->volume = 0;
            m_GroundRefs[ground] = Ref<GroundConfig>(ground);
            it = WheelSounds.insert_or_assign(ground, WheelSoundData{s, 0, 0}).first;
        }
        it->second.WheelsCount += 1;
        // The largest slip is kept, not the average, so one skidding wheel is enough to bring up
        // the skid sound.
        it->second.Slip = Mathf::Max(it->second.Slip, wheel->SlipNormalized());
    }

    const float s = Mathf::Clamp01(v->CurrentSpeed() / 30.0f);
    // Share of the gap to the target closed this frame: 0.16 for a frame of 0.016 s, and the whole
    // gap from 0.1 s up, so a long frame cannot overshoot.
    const float blend = Mathf::Clamp01(Time::deltaTime() * 10);
    for (auto& [ground, data] : WheelSounds) {
        AudioSource* src = data.Source;
        if (!src || !src->IsAlive()) continue;
        // The key of an unloaded config must not be dereferenced. Its entry gets no clip below and
        // so fades to silence.
        const bool alive = static_cast<bool>(m_GroundRefs[ground]);
        const AudioClipRef* clip = nullptr;
        float target;
        // From a slip of 0.4 the skid clip takes over, as loud as the slip; below that the rolling
        // clip follows the speed, 15 m/s giving 0.5.
        if (alive && data.Slip >= 0.4f) {
            clip = &ground->SlipAudioClip;
            target = Mathf::Clamp01(data.Slip);
        } else {
            clip = alive ? &ground->IdleAudioClip : nullptr;
            target = s;
        }
        const bool hasClip = clip && static_cast<bool>(*clip);
        if (hasClip && !(src->clip == *clip)) src->clip = *clip;
        if (s == 0 || data.WheelsCount == 0 || !hasClip) target = 0;
        src->volume = src->volume + (target - src->volume) * blend;
        src->pitch = 0.7f + 0.5f * src->volume;
        // Cleared for the next frame. Otherwise the maximum could never fall, and a surface the
        // wheels have left would keep sounding.
        data.Slip = 0;
        data.WheelsCount = 0;
        // The fade only creeps towards zero, so a volume close to it counts as silent and stops
        // the source.
        const bool silent = Mathf::Approximately(src->volume, 0);
        if (silent && src->isPlaying()) src->Stop();
        else if (!silent && !src->isPlaying()) src->Play();
    }
}

// Fades each scrape by the age of its last contact. With the default 0.5 s, at 15 m/s and 0.25 s
// after the contact, pitch is 0.4 + 0.8 * 0.5 = 0.8 and volume 0.5 * (1 - 0.5) = 0.25.
void VehicleSFX::UpdateFriction() {
    const float s = Mathf::Clamp01(m_Vehicle->CurrentSpeed() / 30.0f);
    const float now = Time::time();
    for (auto& [clip, data] : FrictionSounds) {
        AudioSource* src = data.Source;
        if (!src || !src->IsAlive() || !src->isPlaying()) continue;
        const float e = now - data.LastFrictionTime;
        if (e > PlayFrictionTime) {
            src->pitch = 0;
            src->volume = 0;
            src->Stop();
        } else {
            src->pitch = 0.4f + 0.8f * s;
            src->volume = s * (1 - e / PlayFrictionTime);
        }
    }
}

// ---- contacts --------------------------------------------------------------------------------

void VehicleSFX::PlayCollisionStayAction(VehicleController*, const Collision& collision) {
    PlayFrictionSound(collision, collision.relativeVelocity.Magnitude());
}

// Only starts the source and stamps the time; UpdateFriction sets the loudness. Contacts below a
// speed of 1 are ignored, so a vehicle resting against a wall lets its scrape run out.
void VehicleSFX::PlayFrictionSound(const Collision& collision, float magnitude) {
    if (!m_Vehicle || m_Vehicle->CurrentSpeed() < 1) return;
    const AudioClipRef clipRef = GetClipForFriction(OtherLayer(collision), magnitude);
    AudioClip* clip = clipRef.get();
    CurrentFrictionClip = clip;
    if (!clip) return;
    auto it = FrictionSounds.find(clip);
    if (it == FrictionSounds.end() || !it->second.Source || !it->second.Source->IsAlive()) {
        AudioSource* s = AddSourceLike(FrictionEffectSourceRef.Get(), clipRef);
        if (!s) return;
        it = FrictionSounds.insert_or_assign(clip, FrictionSoundData{s, Time::time()}).first;
    }
    if (!it->second.Source->isPlaying()) it->second.Source->Play();
    it->second.LastFrictionTime = Time::time();
}

void VehicleSFX::PlayCollisionSound(VehicleController* vehicle, const Collision& collision) {
    if (!vehicle || !vehicle->VehicleIsVisible()) return;
    const float now = Time::time();
    if (now - LastCollisionTime < MinTimeBetweenCollisions) return;
    // The interval is spent before the contact is judged, so a glancing contact also delays the
    // next impact sound.
    LastCollisionTime = now;

    const float m = collision.relativeVelocity.Magnitude();
    const Vector3 n = collision.contacts.empty() ? Vector3::Up() : collision.contacts[0].normal;
    // Share of the speed along the normal: 1 is head-on, and 0.2 is about 78 degrees away from the
    // normal. The sign counts, so a negative value is treated as a scrape too.
    const float d = Vector3::Dot(collision.relativeVelocity.Normalized(), n);
    if (d < 0.2f) {
        PlayFrictionSound(collision, m);  // a glancing contact scrapes
        return;
    }
    float divider = DefaultMagnitudeDivider;
    const AudioClipRef clip = GetClipForCollision(OtherLayer(collision), m, divider);
    if (!clip) return;
    const Vector3 point = collision.contacts.empty() ? vehicle->transform().position() : collision.contacts[0].point;
    // A divider above 40 is cut to 40: in a band that ends at 60, an impact at 20 m/s plays at 20
    // / 40 = 0.5.
    const float limited = Mathf::Clamp(divider, 0.0f, 40.0f);
    // A divider of 0 would be a division by zero: such an impact plays at full volume.
    const float volume = limited > 0 ? Mathf::Clamp01(m / limited) : 1.0f;
    AudioSource::PlayClipAtPoint(clip, point, volume);
}

// The matching band's upper bound doubles as the divider, so the volume grows across the band:
// with an upper bound of 10, an impact at 6 plays at 0.6. An open band has no end to divide by and
// takes the default.
AudioClipRef VehicleSFX::GetClipForCollision(int layer, float magnitude, float& divider) const {
    if (const ColissionEvent* e = FirstMatch(CollisionEvents, layer, magnitude)) {
        divider = std::isinf(e->MaxMagnitudeCollision) ? DefaultMagnitudeDivider : e->MaxMagnitudeCollision;
        return e->AudioClip;
    }
    divider = DefaultMagnitudeDivider;
    return DefaultCollisionClip;
}

AudioClipRef VehicleSFX::GetClipForFriction(int layer, float magnitude) const {
    if (const ColissionEvent* e = FirstMatch(FrictionEvents, layer, magnitude)) return e->AudioClip;
    return DefaultFrictionClip;
}

// The sources sit on the templates' objects, which may outlive this component, so they are stopped
// here.
void VehicleSFX::OnDestroy() {
    m_OnCollision.Reset();
    m_OnCollisionStay.Reset();
    for (auto& [g, data] : WheelSounds)
        if (data.Source && data.Source->IsAlive()) data.Source->Stop();
    for (auto& [c, data] : FrictionSounds)
        if (data.Source && data.Source->IsAlive()) data.Source->Stop();
}

void VehicleSFX::Reflect(Reflector& r) {
    r.Field("WheelsEffectSourceRef", WheelsEffectSourceRef);
    r.Field("MinTimeBetweenCollisions", MinTimeBetweenCollisions);
    r.Field("DefaultMagnitudeDivider", DefaultMagnitudeDivider);
    r.Field("DefaultCollisionClip", DefaultCollisionClip.name);
    r.Field("CollisionEvents", CollisionEvents);
    r.Field("FrictionEffectSourceRef", FrictionEffectSourceRef);
    r.Field("PlayFrictionTime", PlayFrictionTime);
    r.Field("DefaultFrictionClip", DefaultFrictionClip.name);
    r.Field("FrictionEvents", FrictionEvents);
}

// ---- the car ---------------------------------------------------------------------------------

float CarSFX::EnginePitch(float rpm, float minRpm, float maxRpm, float minPitch, float maxPitch) {
    const float span = maxRpm - minRpm;
    // From 1000 to 7000 rpm with pitches 0.5 to 1.5, 4000 rpm gives t = 0.5 and a pitch of 1.0. An
    // empty or reversed range gives the minimum pitch.
    const float t = span > 0 ? Mathf::Clamp01((rpm - minRpm) / span) : 0.0f;
    return minPitch + (maxPitch - minPitch) * t;
}

void CarSFX::Start() {
    // On false, the virtual Silence has already stopped this class's sources as well.
    if (!StartBase()) return;
    m_Car = dynamic_cast<CarController*>(m_Vehicle.Get());
    if (!m_Car) {
        Debug::LogError("[{0}] CarSFX without CarController in parent", gameObject().Name());
        Silence();
        return;
    }
    if (!m_Car->Engine.EnableBoost)
        if (AudioSource* b = BoostSource.Get()) b->Stop();
    if (!m_Car->Engine.EnableTurbo)
        if (AudioSource* t = TurboSource.Get()) t->Stop();
    // Needs m_Car. Run once here so the turbo does not sound at its preset volume until the first
    // Update.
    UpdateTurbo();
    UpdateBoost();
    m_OnBackFire = m_Car->BackFireAction.Subscribe([this] { OnBackFire(); });
}

void CarSFX::Update() {
    VehicleSFX::Update();
    CarController* car = m_Car.Get();
    if (!car) return;
    UpdateTurbo();
    UpdateBoost();
    if (AudioSource* engine = EngineSource.Get())
        engine->pitch = EnginePitch(car->EngineRPM, car->MinRPM(), car->MaxRPM(), MinEnginePitch, MaxEnginePitch);
}

void CarSFX::UpdateTurbo() {
    CarController* car = m_Car.Get();
    AudioSource* turbo = TurboSource.Get();
    if (!car || !turbo || !car->Engine.EnableTurbo) return;
    const float t = Mathf::Clamp01(car->CurrentTurbo);
    turbo->volume = MaxTurboVolume * t;
    turbo->pitch = MinTurboPith + (MaxTurboPith - MinTurboPith) * t;
    if (!turbo->isPlaying() && turbo->loop) turbo->Play();
    const float now = Time::realtimeSinceStartup();
    // These conditions can hold for many frames during one lift or gear change, so the interval
    // keeps the blow-off from repeating on each of them.
    if (car->CurrentTurbo > 0.2f && (car->CurrentAcceleration < 0.2f || car->ChangeGearTimer > 0) &&
        now - LastBlowOffTime > MinTimeBetweenBlowOffSounds) {
        if (AudioSource* other = OtherEffectsSource.Get())
            other->PlayOneShot(TurboBlowOffClip, MaxBlowOffVolume * car->CurrentTurbo);
        LastBlowOffTime = now;
    }
}

void CarSFX::UpdateBoost() {
    CarController* car = m_Car.Get();
    AudioSource* boost = BoostSource.Get();
    if (!car || !boost || !car->Engine.EnableBoost) return;
    // Acts only when the wanted and the playing state differ, so a hiss already running is not
    // started again.
    if (car->InBoost && !boost->isPlaying()) boost->Play();
    else if (!car->InBoost && boost->isPlaying()) boost->Stop();
}

void CarSFX::OnBackFire() {
    AudioSource* other = OtherEffectsSource.Get();
    if (BackFireClips.empty() || !other) return;
    // The upper bound has to be exclusive: with 3 clips the index runs from 0 to 2.
    const int i = Random::Range(0, static_cast<int>(BackFireClips.size()));
    other->PlayOneShot(BackFireClips[static_cast<size_t>(i)]);
}

// Can run from StartBase before m_Car is set, so it relies only on the sources and the
// subscription. The base call comes last and disables the component.
void CarSFX::Silence() {
    m_OnBackFire.Reset();
    for (AudioSource* s : {EngineSource.Get(), TurboSource.Get(), BoostSource.Get(), OtherEffectsSource.Get()})
        if (s) s->Stop();
    VehicleSFX::Silence();
}

void CarSFX::OnDestroy() {
    m_OnBackFire.Reset();
    VehicleSFX::OnDestroy();
}

void CarSFX::Reflect(Reflector& r) {
    VehicleSFX::Reflect(r);
    r.Field("EngineSource", EngineSource);
    r.Field("MinEnginePitch", MinEnginePitch);
    r.Field("MaxEnginePitch", MaxEnginePitch);
    r.Field("TurboSource", TurboSource);
    r.Field("TurboBlowOffClip", TurboBlowOffClip.name);
    r.Field("MaxBlowOffVolume", MaxBlowOffVolume);
    r.Field("MinTimeBetweenBlowOffSounds", MinTimeBetweenBlowOffSounds);
    r.Field("MaxTurboVolume", MaxTurboVolume);
    r.Field("MinTurboPith", MinTurboPith);
    r.Field("MaxTurboPith", MaxTurboPith);
    r.Field("BoostSource", BoostSource);
    r.Field("BackFireClips", BackFireClips);
    r.Field("OtherEffectsSource", OtherEffectsSource);
}

} // namespace tg
