/*
 * Spawns and moves particles for effects. Update hands the frame time to Simulate, which ages,
 * moves and compacts the live list and then, while the system plays, works out how many particles
 * are due; EmitOne builds each of them from the shape, the main settings and any overrides. All
 * systems of an engine share one live count, so whatever adds to or removes from a system's list
 * has to change that count by the same amount. Each system draws from its own random generator,
 * which Awake seeds before it may start playing.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/EngineState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/QualitySettings.h"

namespace tg {

TG_REGISTER_COMPONENT(ParticleSystem);

namespace {
// The running engine's particles: the live ones over all systems (for the quality level's
// budget), and where the systems' seeds have got to (the same systems get the same seeds in
// every engine).
struct Particles {
    int live = 0;
    uint32_t seed = 0x1234567u;
};
const EngineState<Particles> s_Particles;
int& LiveCount() { return s_Particles.Get().live; }
} // namespace

// Returns a list's share of the count if it still holds particles when it dies. After Clear the
// list is empty, so nothing is subtracted twice.
ParticleSystem::LiveParticles::~LiveParticles() { LiveCount() -= static_cast<int>(list.size()); }

int ParticleSystem::liveParticlesOverall() { return LiveCount(); }

void ParticleMainConfig::Reflect(Reflector& r) {
    r.Field("duration", duration);
    r.Field("loop", loop);
    r.Field("playOnAwake", playOnAwake);
    r.Field("startDelay", startDelay);
    r.Field("startLifetime", startLifetime);
    r.Field("startLifetimeRandom", startLifetimeRandom);
    r.Field("startSpeed", startSpeed);
    r.Field("startSpeedRandom", startSpeedRandom);
    r.Field("startSize", startSize);
    r.Field("startSizeRandom", startSizeRandom);
    r.Field("startColor", startColor);
    r.Field("gravityModifier", gravityModifier);
    r.Field("drag", drag);
    r.Field("maxParticles", maxParticles);
    static const char* const kSpace[] = {"World", "Local", nullptr};
    r.Field("simulationSpace", simulationSpace, kSpace);
}

void ParticleEmissionConfig::Reflect(Reflector& r) {
    r.Field("rateOverTime", rateOverTime);
    r.Field("rateOverDistance", rateOverDistance);
    r.Field("burstCount", burstCount);
}

void ParticleShapeConfig::Reflect(Reflector& r) {
    static const char* const kShape[] = {"Point", "Sphere", "Cone", "Box", nullptr};
    r.Field("shape", shape, kShape);
    r.Field("angle", angle);
    r.Field("radius", radius);
    r.Field("boxSize", boxSize);
}

void ParticleLookConfig::Reflect(Reflector& r) {
    static const char* const kBlend[] = {"Alpha", "Additive", nullptr};
    static const char* const kSprite[] = {"Puff", "Dot", "Spark", "Flame", nullptr};
    r.Field("blend", blend, kBlend);
    r.Field("sprite", sprite, kSprite);
    r.Field("endColor", endColor);
    r.Field("endSize", endSize);
    r.Field("stretchWithVelocity", stretchWithVelocity);
    r.Field("velocityScale", velocityScale);
}

void ParticleSystem::Reflect(Reflector& r) {
    r.Field("main", main);
    r.Field("emission", emission);
    r.Field("shape", shape);
    r.Field("look", look);
}

float ParticleSystem::Random01() {
    // A private generator per system: effects never draw from the game's random stream, so the
    // game plays the same whether effects are drawn or not.
    m_Seed ^= m_Seed << 13;
    m_Seed ^= m_Seed >> 17;
    m_Seed ^= m_Seed << 5;
    return static_cast<float>(m_Seed & 0xffffff) / static_cast<float>(0xffffff);
}

void ParticleSystem::Awake() {
    uint32_t& seed = s_Particles.Get().seed;
    // Advances the shared seed, with unsigned overflow as the wrap, so each system that wakes gets
    // its own start and the result depends on the order of waking. The low bit is then set because
    // the generator must not start from 0.
    seed = seed * 1664525u + 1013904223u;
    m_Seed = seed | 1u;
    if (main.playOnAwake) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
    // Playing a system that already plays does not restart it; its clock and burst state are reset
    // only after a stop.
    if (!m_Playing) {
        m_Playing = true;
        m_Time = 0;
        m_EmitCarry = 0;
        m_BurstDone = false;
        m_HasLastPosition = false;
    }
    // The children are called with false, so the walk happens once from here and is not repeated
    // by each child.
    if (withChildren)
        for (auto* ps : gameObject().GetComponentsInChildren<ParticleSystem>(false))
            if (ps != this) ps->Play(false);
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    m_Playing = false;
    // Without a clear, the particles already out keep moving and fade by age, since Simulate still
    // updates them while stopped.
    if (clear) Clear(false);
    if (withChildren)
        for (auto* ps : gameObject().GetComponentsInChildren<ParticleSystem>(false))
            if (ps != this) ps->Stop(false, clear);
}

void ParticleSystem::PlayBurst(bool withChildren) {
    m_Playing = true;
    // Putting the clock at the end of the delay makes the system emit from now on. The next
    // Simulate would still see the clock at the start of the burst, so the flag set after the loop
    // is what prevents a second one.
    m_Time = main.startDelay;
    m_EmitCarry = 0;
    m_HasLastPosition = false;
    for (int i = 0; i < emission.burstCount; ++i) EmitOne(nullptr);
    m_BurstDone = true;
    if (withChildren)
        for (auto* ps : gameObject().GetComponentsInChildren<ParticleSystem>(false))
            if (ps != this) ps->PlayBurst(false);
}

void ParticleSystem::Clear(bool withChildren) {
    // The count has to be lowered while the list still knows its size.
    LiveCount() -= static_cast<int>(m_Live.list.size());
    m_Live.list.clear();
    if (withChildren)
        for (auto* ps : gameObject().GetComponentsInChildren<ParticleSystem>(false))
            if (ps != this) ps->Clear(false);
}

void ParticleSystem::Emit(int count) { Emit(EmitParams{}, count); }

void ParticleSystem::Emit(const EmitParams& params, int count) {
    for (int i = 0; i < count; ++i) EmitOne(&params);
}

void ParticleSystem::EmitOne(const EmitParams* p) {
    int budget = QualitySettings::current().particleBudget;
    // Two limits apply, the system's own maximum and the quality level's budget over all systems,
    // and a particle beyond either is dropped silently. A negative maximum counts as 0.
    if (static_cast<int>(m_Live.list.size()) >= std::max(0, main.maxParticles) || LiveCount() >= budget) return;
    const Transform& t = transform();
    Particle q;
    // Direction and offset from the shape, in the emitter's axes (+z is the cone's axis).
    Vector3 dir{0, 0, 1}, off{};
    switch (shape.shape) {
    // The direction is not of unit length yet; it is normalised after the switch.
    case ParticleShape::Point: dir = {Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1}; break;
    case ParticleShape::Sphere: {
        dir = Vector3{Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1}.Normalized();
        // The cube root spreads particles evenly through the volume. Half the radius encloses an
        // eighth of it, and a draw of 0.125 gives just that half; without the root they would
        // crowd at the centre.
        off = dir * (shape.radius * std::cbrt(Random01()));
        break;
    }
    case ParticleShape::Cone: {
        // The clamp to 89 degrees keeps the tangent finite, and the square root spreads directions
        // evenly over the cone's disc instead of bunching them at the axis. The same angle serves
        // the offset below, so particles fan outward from where they start.
        float a = Random01() * 2 * Mathf::PI, spread = std::tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad) * std::sqrt(Random01());
        dir = Vector3{std::cos(a) * spread, std::sin(a) * spread, 1}.Normalized();
        float rr = shape.radius * std::sqrt(Random01());
        off = {std::cos(a) * rr, std::sin(a) * rr, 0};
        break;
    }
    case ParticleShape::Box:
        off = {(Random01() - 0.5f) * shape.boxSize.x, (Random01() - 0.5f) * shape.boxSize.y, (Random01() - 0.5f) * shape.boxSize.z};
        dir = {0, 0, 1};
        break;
    }
    // A direction this short cannot be normalised usefully, so it becomes the emitter's forward
    // axis.
    if (dir.SqrMagnitude() < 1e-6f) dir = {0, 0, 1};
    dir = dir.Normalized();
    float speed = main.startSpeed + (Random01() * 2 - 1) * main.startSpeedRandom;
    // Local particles are stored in the emitter's axes and follow it when it moves. World
    // particles are transformed once, at birth, and stay behind.
    bool local = main.simulationSpace == ParticleSimulationSpace::Local;
    q.position = local ? off : t.TransformPoint(off);
    q.velocity = local ? dir * speed : t.TransformDirection(dir) * speed;
    q.size = std::max(0.0f, main.startSize + (Random01() * 2 - 1) * main.startSizeRandom);
    q.lifetime = std::max(0.0f, main.startLifetime + (Random01() * 2 - 1) * main.startLifetimeRandom);
    q.color = main.startColor;
    q.rotation = Random01() * 360.0f;
    if (p) {
        // Overrides for position and velocity are given in world space, so a local system converts
        // them first.
        if (p->hasPosition) q.position = local ? t.InverseTransformPoint(p->position) : p->position;
        if (p->hasVelocity) q.velocity = local ? t.InverseTransformDirection(p->velocity) : p->velocity;
        if (p->hasStartSize) q.size = p->startSize;
        if (p->hasStartLifetime) q.lifetime = p->startLifetime;
        if (p->hasStartColor) q.color = p->startColor;
    }
    // This check comes before the lifetime test because a NaN lifetime would pass that one and
    // then never count as reached by age, leaving a particle that holds its place in the budget.
    if (!q.position.IsFinite() || !q.velocity.IsFinite() || !std::isfinite(q.size) || !std::isfinite(q.lifetime)) return;
    if (q.lifetime <= 0) return;  // a particle with no life is never seen
    m_Live.list.push_back(q);
    ++LiveCount();
}

void ParticleSystem::Simulate(float dt) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(dt > 0)) return;
    // Age and move.
    Vector3 g{0, -9.81f * main.gravityModifier, 0};
    // The share of speed kept in this step: drag 2 over 0.1 s keeps 0.8. The floor at 0 stops a
    // long step from turning particles round.
    float dragF = std::max(0.0f, 1.0f - main.drag * dt);
    size_t w = 0;
    for (size_t i = 0; i < m_Live.list.size(); ++i) {
        Particle& p = m_Live.list[i];
        p.age += dt;
        // Expired particles are skipped and the survivors moved down to slot w in their old order.
        // If the second of three expires, the third lands in slot 1 and w ends at 2, so the list
        // shrinks in one pass.
        if (p.age >= p.lifetime) continue;
        // Velocity is updated first and the new value moves the particle, so gravity acts from the
        // first step.
        p.velocity = (p.velocity + g * dt) * dragF;
        p.position += p.velocity * dt;
        m_Live.list[w++] = p;
    }
    LiveCount() -= static_cast<int>(m_Live.list.size() - w);
    m_Live.list.resize(w);
    // Emit.
    if (!m_Playing) return;
    float prev = m_Time;
    m_Time += dt;
    float start = main.startDelay;
    if (m_Time < start) return;
    float cycle = std::max(0.01f, main.duration);
    if (!m_BurstDone && prev <= start + 1e-6f) {
        for (int i = 0; i < emission.burstCount; ++i) EmitOne(nullptr);
        m_BurstDone = true;
    }
    // Only the part of the step after the delay emits. With a delay of 0.5, a clock going from
    // 0.45 to 0.55 counts for 0.05 s.
    float active = std::min(dt, m_Time - start);
    if (!main.loop && m_Time - start > cycle) {
        // The last step of a one-shot system emits only for what is left of its duration: with no
        // delay, a duration of 1 and a clock that stood at 0.95, that is 0.05 s.
        active = std::max(0.0f, cycle - (prev - start));
        if (active <= 0) { m_Playing = m_Live.list.empty() ? false : m_Playing; if (m_Live.list.empty()) m_Playing = false; return; }
    }
    if (main.loop && m_Time - start > cycle) {
        // Subtracting the cycle rather than resetting to zero keeps the overshoot, so 1.03 becomes
        // 0.03 in a cycle of 1 and loops do not drift. The clock stays past the delay, which is
        // therefore waited out only once.
        m_Time -= cycle;
        m_BurstDone = false;
    }
    // Fractions of a particle carry over between steps. At a rate of 10 and steps of 0.016 s the
    // carry grows by 0.16, reaches 1.12 on the seventh step, emits one and keeps 0.12.
    m_EmitCarry += emission.rateOverTime * active;
    Vector3 pos = transform().position();
    // Distance counts only once a position from this run is known, so a system moved while stopped
    // does not emit a trail for the jump when it starts again.
    if (emission.rateOverDistance > 0 && m_HasLastPosition) m_EmitCarry += Vector3::Distance(pos, m_LastPosition) * emission.rateOverDistance;
    m_LastPosition = pos;
    m_HasLastPosition = true;
    int n = static_cast<int>(m_EmitCarry);
    m_EmitCarry -= n;
    for (int i = 0; i < n; ++i) EmitOne(nullptr);
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

// Frees this system's share of the budget on destruction, without waiting for the list's
// destructor.
void ParticleSystem::OnDestroy() { Clear(false); }

} // namespace tg
