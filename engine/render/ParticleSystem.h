#pragma once
// Particle systems: camera-facing quads simulated each frame (also headless, so counts and
// lifetimes are the same in both runners), drawn alpha-blended or additive. The number of live
// particles per system is limited by `maxParticles` and by the quality level's particle budget.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Curve.h"
#include "engine/math/Geometry.h"

namespace tg {

enum class ParticleBlend { Alpha = 0, Additive = 1 };
enum class ParticleShape { Point = 0, Sphere = 1, Cone = 2, Box = 3 };
enum class ParticleSimulationSpace { World = 0, Local = 1 };
// The look of one particle: a soft round puff (smoke, dust), a hard round dot, a streak along
// its velocity (sparks), or a flame tongue.
enum class ParticleSprite { Puff = 0, Dot = 1, Spark = 2, Flame = 3 };

struct ParticleMainConfig {
    float duration = 1.0f;            // s, one cycle of emission
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0.0f;          // s
    float startLifetime = 1.0f;       // s
    float startLifetimeRandom = 0.0f; // s, ± around startLifetime
    float startSpeed = 1.0f;          // m/s along the shape's direction
    float startSpeedRandom = 0.0f;    // m/s, ±
    float startSize = 0.5f;           // m
    float startSizeRandom = 0.0f;     // m, ±
    Color startColor = Color::White();
    float gravityModifier = 0.0f;     // multiple of world gravity (9.81 m/s² down)
    float drag = 0.0f;                // 1/s, velocity lost per second as a fraction
    int maxParticles = 200;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::World;
    void Reflect(Reflector& r);
};

struct ParticleEmissionConfig {
    float rateOverTime = 10.0f;       // particles per second while playing
    float rateOverDistance = 0.0f;    // particles per metre the emitter moves
    int burstCount = 0;               // particles at the start of each cycle
    void Reflect(Reflector& r);
};

struct ParticleShapeConfig {
    ParticleShape shape = ParticleShape::Cone;
    float angle = 25.0f;              // deg, cone half angle around local +z
    float radius = 0.1f;              // m (sphere, cone base)
    Vector3 boxSize{1, 1, 1};         // m
    void Reflect(Reflector& r);
};

struct ParticleLookConfig {
    ParticleBlend blend = ParticleBlend::Alpha;
    ParticleSprite sprite = ParticleSprite::Puff;
    Color endColor{1, 1, 1, 0};       // colour multiplier at the end of life (start is white)
    float endSize = 1.0f;             // size multiplier at the end of life
    bool stretchWithVelocity = false; // billboards stretched along the velocity
    float velocityScale = 0.05f;      // s, stretch length per m/s
    void Reflect(Reflector& r);
};

// Per-particle overrides for Emit; unset values come from the system's configuration.
struct EmitParams {
    bool hasPosition = false;  Vector3 position;        // world space
    bool hasVelocity = false;  Vector3 velocity;        // m/s, world space
    bool hasStartSize = false; float startSize = 0;     // m
    bool hasStartLifetime = false; float startLifetime = 0;  // s
    bool hasStartColor = false; Color startColor;
    void SetPosition(Vector3 p) { hasPosition = true; position = p; }
    void SetVelocity(Vector3 v) { hasVelocity = true; velocity = v; }
    void SetStartSize(float s) { hasStartSize = true; startSize = s; }
    void SetStartLifetime(float s) { hasStartLifetime = true; startLifetime = s; }
    void SetStartColor(Color c) { hasStartColor = true; startColor = c; }
};

struct Particle {
    Vector3 position;      // world (or local in local simulation space)
    Vector3 velocity;      // m/s
    float size = 1;        // m, at birth
    float lifetime = 1;    // s, total
    float age = 0;         // s
    Color color;           // at birth
    float rotation = 0;    // deg, billboard roll
};

class ParticleSystem final : public Behaviour {
    TG_COMPONENT(ParticleSystem)
public:
    ParticleMainConfig main;
    ParticleEmissionConfig emission;
    ParticleShapeConfig shape;
    ParticleLookConfig look;

    // Plays (and restarts a stopped cycle); with children, every system below this object too.
    void Play(bool withChildren = true);
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool withChildren = true, bool clear = false);
    // Plays from the start of a cycle with the cycle's burst emitted now, where the system is
    // (an impact effect moved to each contact point in turn bursts at every one of them).
    void PlayBurst(bool withChildren = true);
    void Clear(bool withChildren = true);
    bool isPlaying() const { return m_Playing; }
    // Live particles, also while not playing.
    int particleCount() const { return static_cast<int>(m_Live.list.size()); }
    const std::vector<Particle>& particles() const { return m_Live.list; }
    // Live particles of every system together (what the quality level's budget caps).
    static int liveParticlesOverall();

    // Emits now, whether playing or not.
    void Emit(int count);
    void Emit(const EmitParams& params, int count);

    // Advances the simulation by `dt` seconds (the engine calls it from Update with the frame
    // time; tests may call it directly).
    void Simulate(float dt);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    void EmitOne(const EmitParams* params);
    float Random01();

    // The live particles count against the quality level's budget for as long as they exist: a
    // destroyed system gives its share back, and a copy (an instantiated template) starts empty.
    struct LiveParticles {
        std::vector<Particle> list;
        LiveParticles() = default;
        LiveParticles(const LiveParticles&) {}
        LiveParticles& operator=(const LiveParticles&) = delete;
        ~LiveParticles();
    };
    LiveParticles m_Live;
    bool m_Playing = false;
    float m_Time = 0;          // s into the current cycle
    float m_EmitCarry = 0;     // fractional particles owed by the rate
    Vector3 m_LastPosition;
    bool m_HasLastPosition = false;
    bool m_BurstDone = false;
    uint32_t m_Seed = 0x9e3779b9u;
};

} // namespace tg
