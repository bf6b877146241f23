// The physics wheel solver. The model and its derivation are in docs/physics.md; in short:
//
// * One ray per wheel per step, cast from where the wheel will be at the end of the step (its
//   attachment point moved by the body's predicted velocity), reused by every sub-step.
// * The suspension pushes only. It is preloaded with the wheel's share of the body's weight, so
//   F = W·share + k·(x − x_target) + c·ẋ is exactly the share at the target compression: the
//   target position is the rest pose for any spring rate.
// * Tyre forces are velocity impulses: each sub-step computes the impulse that would cancel the
//   slip velocity at the contact (through the body's effective mass and, lengthwise, the wheel's
//   inertia) and caps it at μ(slip) × load × h, with μ read from the friction curve at the slip,
//   never below its extremum (so a slow tyre grips up to its peak instead of creeping along the
//   curve's rising flank). Lengthwise and sideways caps meet in a friction ellipse. An explicit
//   force = μ × load overshoots the slip at low speed with a 0.02 s step and oscillates; the
//   capped impulse never pushes past zero slip.
// * The brake removes up to T_b·h of angular momentum per sub-step and holds the wheel locked
//   while the tyre's torque stays within that.
// * Whatever the wheel pushes on the body it pushes back on a dynamic body under it.
//
// The wheels run in Bullet's pre-tick, after gravity and the step's forces have been folded into
// the body's velocity, so the impulses cancel the velocity the body would reach this step and a
// braked car on a slope does not creep by g·sin θ·dt² every step.

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

namespace {

// Speed floor of the slip denominators (m/s): below it slips are measured against this speed so
// they stay finite and small when the car stands.
constexpr float kSlipSpeedFloor = 1.0f;
// Share of a bump-stop penetration removed per step, and the fastest it may be pushed out (m/s):
// the stop stops the approach like a contact and only eases the overlap out, so a hard landing
// does not fling the body back up.
constexpr float kBumpStopBias = 0.3f;
constexpr float kBumpStopMaxSpeed = 1.0f;

float Sanitize(float v, bool& bad) {
    if (std::isfinite(v)) return v;
    bad = true;
    return 0.0f;
}

int BuildChainTo(const Transform& from, const Transform* stop, std::vector<ChainLink>& chain) {
    chain.clear();
    for (const Transform* t = &from; t && t != stop; t = t->parent())
        chain.push_back({const_cast<Transform*>(t), {}, {}, {}});
    return static_cast<int>(chain.size());
}

bool ChainStill(const Transform& from, const Transform* stop, const std::vector<ChainLink>& chain) {
    const Transform* t = &from;
    for (const ChainLink& l : chain) {
        if (t != l.transform) return false;
        t = t->parent();
    }
    return t == stop;
}

} // namespace

void PhysicsWorld::SyncWheels() {
    auto& reg = PhysicsRegistry::Get();
    for (size_t i = 0; i < reg.wheels.size(); ++i) {
        WheelCollider* w = reg.wheels[i];
        WheelHandle* wh = w->Internal_Handle();
        if (wh && wh->world != this) continue;
        bool wanted = w->IsAlive() && w->enabled() && InWorldScene(w->gameObject());
        bool paramsOk = std::isfinite(w->radius) && w->radius > 0 && std::isfinite(w->suspensionDistance) &&
                        w->suspensionDistance >= 0 && std::isfinite(w->mass) && w->mass > 0 && w->center.IsFinite();
        if (wanted && !paramsOk) {
            ReportOnce(w, "[" + w->gameObject().Name() +
                              "] WheelCollider needs a positive radius and mass and a suspension distance ≥ 0: the wheel is left out");
            wanted = false;
        }
        if (wh && wanted) {
            const Transform* stop = wh->body->rb ? &wh->body->rb->transform() : nullptr;
            if (ChainStill(w->transform(), stop, wh->chain) && wh->body->rb->Internal_Handle() == wh->body) continue;
        }
        if (wh) RemoveWheel(*w);
        if (!wanted) continue;
        Rigidbody* rb = w->gameObject().GetComponentInParent<Rigidbody>();
        BodyHandle* bh = rb ? rb->Internal_Handle() : nullptr;
        if (!bh || bh->world != this) continue;
        auto nw = std::make_unique<WheelHandle>();
        nw->world = this;
        nw->wheel = w;
        nw->body = bh;
        BuildChainTo(w->transform(), &rb->transform(), nw->chain);
        w->Internal_SetHandle(nw.get());
        bh->wheels.push_back(w);
        bh->sharesDirty = true;
        if (!rb->isKinematic()) bh->body->forceActivationState(DISABLE_DEACTIVATION);
        m_Wheels.push_back(std::move(nw));
    }
}

void PhysicsWorld::RemoveWheel(WheelCollider& w) {
    WheelHandle* wh = w.Internal_Handle();
    if (!wh || wh->world != this) return;
    if (BodyHandle* b = wh->body) {
        auto& ws = b->wheels;
        ws.erase(std::remove(ws.begin(), ws.end(), &w), ws.end());
        b->sharesDirty = true;
        if (ws.empty() && b->body && !b->rb->isKinematic()) b->body->forceActivationState(ACTIVE_TAG);
    }
    w.m_Grounded = false;
    w.m_Hit = WheelHit{};
    w.m_Compression = 0;
    w.Internal_SetHandle(nullptr);
    for (auto it = m_Wheels.begin(); it != m_Wheels.end(); ++it)
        if (it->get() == wh) { m_Wheels.erase(it); break; }
}

// Static load shares: the least-norm shares w with Σw = 1 and Σw·x = Σw·z = 0 about the centre of
// mass (x, z in the body frame), i.e. w = Aᵀ(AAᵀ)⁻¹·(1, 0, 0). Exact for any wheel layout that
// can carry the body level (four wheels at the corners, a bike's two in line), and the symmetric
// choice where several can.
//
// Every wheel of the body takes part, disabled ones too: a spring's preload is part of the car, so
// a wheel that stops working leaves its corner to sink instead of the others quietly taking over.
void PhysicsWorld::ComputeWheelShares(BodyHandle& h) {
    h.sharesDirty = false;
    // The body's own wheels: those below its object (inactive ones too) with no nearer body.
    std::vector<WheelCollider*> all;
    for (WheelCollider* w : h.rb->gameObject().GetComponentsInChildren<WheelCollider>(true))
        if (w->IsAlive() && w->gameObject().IsAlive() && w->gameObject().GetComponentInParent<Rigidbody>() == h.rb)
            all.push_back(w);
    for (WheelCollider* w : h.wheels)
        if (std::find(all.begin(), all.end(), w) == all.end()) all.push_back(w);
    std::vector<float> shares;
    ComputeShares(h, all, shares);
    h.wheelShares.assign(h.wheels.size(), 0.0f);
    for (size_t i = 0; i < h.wheels.size(); ++i)
        for (size_t k = 0; k < all.size(); ++k)
            if (all[k] == h.wheels[i]) h.wheelShares[i] = shares[k];
}

void PhysicsWorld::ComputeShares(BodyHandle& h, const std::vector<WheelCollider*>& wheels, std::vector<float>& out) {
    size_t n = wheels.size();
    out.assign(n, n ? 1.0f / n : 0.0f);
    if (n < 2) return;
    btTransform bodyPose = h.body->getWorldTransform();
    std::vector<double> xs(n), zs(n);
    double s[3][3] = {{0}};
    for (size_t i = 0; i < n; ++i) {
        WheelCollider* w = wheels[i];
        btVector3 local = bodyPose.invXform(ToBt(w->transform().TransformPoint(w->center)));
        xs[i] = local.x();
        zs[i] = local.z();
        double row[3] = {1.0, xs[i], zs[i]};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) s[a][b] += row[a] * row[b];
    }
    // A small ridge keeps collinear layouts (a bike) solvable: the unreachable moment is dropped.
    double scale = s[0][0] + s[1][1] + s[2][2];
    for (int a = 0; a < 3; ++a) s[a][a] += 1e-9 * scale + 1e-12;
    // Solve S·λ = (1, 0, 0) by Cramer's rule.
    auto det3 = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    double d = det3(s);
    if (std::fabs(d) < 1e-18) return;
    double lambda[3];
    for (int c = 0; c < 3; ++c) {
        double m[3][3];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) m[a][b] = (b == c) ? (a == 0 ? 1.0 : 0.0) : s[a][b];
        lambda[c] = det3(m) / d;
    }
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        double w = lambda[0] + lambda[1] * xs[i] + lambda[2] * zs[i];
        out[i] = static_cast<float>(std::max(0.0, w));  // a wheel cannot pull
        total += out[i];
    }
    if (total > 1e-9)
        for (float& w : out) w = static_cast<float>(w / total);
    else out.assign(n, 1.0f / n);
}

// A body's wheels run in four phases each step: the body takes in the step's forces
// (BeginWheelStep); each wheel reads its commands, casts for the ground and pushes the suspension
// (ReadWheelCommands, AimWheel, one group cast, SuspendWheel); the tyres share the step's
// sub-steps (PrepareTyres, then SolveStillTyres or SolveTyresThroughBodies, one SolveTyre per
// wheel and sub-step); and the wheels publish what they found (PublishWheel).

namespace {

// The body's state at the start of a step, shared by its wheels.
struct WheelStepStart {
    btVector3 vStart, wStart;   // velocity before gravity and the step's forces
    btVector3 com;              // centre of mass, world
    float mass = 0;
    float speed = 0;            // m/s at the start of the step
};

// Velocity at the start of the step: the suspension's damper and the cast's look-ahead use it,
// so a body at rest measures no compression rate from the gravity folded in here. Gravity and
// this step's forces then go into the velocity (and are cleared), so the tyres act on the
// velocity the body would reach by the end of the step.
WheelStepStart BeginWheelStep(BodyHandle& h, float dt) {
    btRigidBody& body = *h.body;
    WheelStepStart s;
    s.vStart = body.getLinearVelocity();
    s.wStart = body.getAngularVelocity();
    body.setLinearVelocity(body.getLinearVelocity() + body.getTotalForce() * body.getInvMass() * dt);
    body.setAngularVelocity(body.getAngularVelocity() + body.getInvInertiaTensorWorld() * body.getTotalTorque() * dt);
    body.clearForces();
    s.mass = h.rb->mass();
    s.com = body.getCenterOfMassPosition();
    s.speed = s.vStart.length();
    return s;
}

// The wheel's commands, not-finite ones read as 0 (and said once per wheel). Returns the steer
// angle; the wheel's sub-step wish for this speed goes into `substeps`.
float ReadWheelCommands(WheelCollider& w, WheelContact& c, float speed, int& substeps) {
    c.w = &w;
    c.wh = w.Internal_Handle();
    bool bad = false;
    c.motor = Sanitize(w.motorTorque, bad);
    c.brake = Mathf::Max(0.0f, Sanitize(w.brakeTorque, bad));
    float steer = Sanitize(w.steerAngle, bad);
    if (bad && !c.wh->reportedBadInput) {
        c.wh->reportedBadInput = true;
        Debug::LogError("[{0}] WheelCollider command is not finite: treated as 0", w.gameObject().Name());
    }
    substeps = std::max(substeps, speed < w.m_SubstepThreshold ? w.m_StepsBelow : w.m_StepsAbove);
    c.radius = w.radius;
    c.inertia = Mathf::Max(1e-3f, 0.5f * w.mass * w.radius * w.radius);
    return steer;
}

// One ray from where the wheel will be at the end of the step finds the ground (AimWheel sets
// it up; the body's rays are cast together); the suspension pushes the body (and a dynamic
// ground back) with a push-only spring and damper preloaded with the wheel's share of the weight,
// plus a hard stop past full compression (SuspendWheel). Fills the contact frame and the tyre's
// effective-mass denominators for the sub-steps.
void AimWheel(PhysicsWorld& world, WheelContact& c, const WheelStepStart& start, float steer, float dt, GroupRay& ray) {
    WheelCollider& w = *c.w;
    const Transform& t = w.transform();
    c.steer = steer;
    c.rot = t.rotation();
    c.up = ToBt(c.rot * Vector3::Up());
    c.attach = ToBt(t.TransformPoint(w.center));  // wheel centre at full extension
    const float travel = w.suspensionDistance;
    // Where the attachment will be at the end of the step.
    c.predicted = c.attach + (start.vStart + start.wStart.cross(c.attach - start.com)) * dt;
    const btVector3 top = c.predicted + c.up * (travel + c.radius);   // wheel top at full compression
    c.wh->patch.lead = c.predicted - c.attach;
    ray.origin = FromBt(top);
    ray.dir = FromBt(-c.up);
    ray.maxDistance = travel + 2.0f * c.radius;
    ray.layerMask = world.CollisionMaskFor(w.gameObject().layer());
    ray.patch = &c.wh->patch;
}

void SuspendWheel(PhysicsWorld& world, BodyHandle& h, size_t index, WheelContact& c, const WheelStepStart& start,
                  const GroupRay& ray, float dt) {
    btRigidBody& body = *h.body;
    WheelCollider& w = *c.w;
    const btVector3& vStart = start.vStart;
    const btVector3& wStart = start.wStart;
    const btVector3& com = start.com;
    const float g = world.gravity().Magnitude();
    const Quaternion rot = c.rot;
    const btVector3 up = c.up, attach = c.attach, predicted = c.predicted;
    const float steer = c.steer;
    const float travel = w.suspensionDistance;
    const RaycastHit& hit = ray.hit;
    if (!ray.got) {
        c.grounded = false;
        c.wh->compression = 0;
        c.wh->load = 0;
        return;
    }
    float compression = travel + 2.0f * c.radius - hit.distance;  // m from full extension
    float penetration = Mathf::Max(0.0f, compression - travel);
    compression = Mathf::Clamp(compression, 0.0f, travel);
    c.grounded = true;
    c.collider = hit.collider;
    c.hitPoint = ToBt(hit.point);
    // Forces act where the contact is now, not where the look-ahead found it: applied a
    // step ahead, they would lever the body nose-up at speed.
    c.point = c.hitPoint - (predicted - attach);
    c.normal = ToBt(hit.normal);
    if (c.normal.dot(up) < 0) c.normal = -c.normal;
    if (hit.rigidbody && hit.rigidbody->Internal_Handle() && hit.rigidbody->Internal_Handle()->body)
        c.ground = hit.rigidbody->Internal_Handle()->body.get();
    auto groundVelocity = [&](const btVector3& p) {
        return c.ground ? c.ground->getVelocityInLocalPoint(p - c.ground->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    };
    // Contact frame: forward is the steered rolling direction laid on the ground plane.
    if (!(c.wh->steeredFor == steer)) {
        c.wh->steered = Quaternion::AngleAxis(steer, Vector3::Up()) * Vector3::Forward();
        c.wh->steeredFor = steer;
    }
    btVector3 rolling = ToBt(rot * c.wh->steered);
    btVector3 fwd = rolling - c.normal * rolling.dot(c.normal);
    if (fwd.length2() < 1e-8f) fwd = ToBt(rot * Vector3::Forward()) - c.normal * ToBt(rot * Vector3::Forward()).dot(c.normal);
    fwd.normalize();
    c.fwd = fwd;
    c.side = c.normal.cross(fwd);  // to the wheel's right (x right, y up, z forward)
    c.forcePoint = c.point + c.normal * w.forceAppPointDistance;
    // Suspension: push-only spring and damper, preloaded with the wheel's share of the weight.
    btVector3 relPoint = c.point - com;
    btVector3 vRel = body.getVelocityInLocalPoint(relPoint) - groundVelocity(c.point);
    btVector3 vRelStart = vStart + wStart.cross(relPoint) - groundVelocity(c.point);
    float compressionRate = -vRelStart.dot(up);  // m/s, positive while compressing
    float share = index < h.wheelShares.size() ? h.wheelShares[index] : 0.0f;
    c.wh->share = share;
    const JointSpring& spring = w.suspensionSpring;
    float target = Mathf::Clamp01(std::isfinite(spring.targetPosition) ? spring.targetPosition : 0.5f) * travel;
    float k = std::isfinite(spring.spring) ? Mathf::Max(0.0f, spring.spring) : 0.0f;
    float damper = std::isfinite(spring.damper) ? Mathf::Max(0.0f, spring.damper) : 0.0f;
    float kNormal = body.computeImpulseDenominator(c.point, c.normal);
    if (c.ground && c.ground->getInvMass() > 0) kNormal += c.ground->computeImpulseDenominator(c.point, c.normal);
    if (kNormal > 0) {
        // A rate too stiff for the step overshoots further every step and flings the body (an
        // absurd one beyond any number): spring and damper are held to what one step can carry
        // for the mass this wheel pushes (m/dt² and m/dt). Real suspensions stay far below.
        const float pushed = 1.0f / kNormal;
        k = Mathf::Min(k, pushed / (dt * dt));
        damper = Mathf::Min(damper, pushed / dt);
    }
    float force = share * start.mass * g + k * (compression - target) + damper * compressionRate;
    force = Mathf::Max(0.0f, force);
    // Hard stop past full compression: remove part of the overlap this step, as a contact would.
    float bump = 0;
    if (penetration > 0 && kNormal > 0) {
        float vn = vRel.dot(c.normal);
        bump = Mathf::Max(0.0f, (Mathf::Min(kBumpStopBias * penetration / dt, kBumpStopMaxSpeed) - vn) / kNormal);
    }
    float impulse = force * dt + bump;
    body.applyImpulse(c.normal * impulse, relPoint);
    if (c.ground && c.ground->getInvMass() > 0) {
        c.ground->applyImpulse(-c.normal * impulse, c.point - c.ground->getCenterOfMassPosition());
        c.ground->activate(true);
    }
    c.load = impulse / dt;
    c.wh->compression = compression;
    c.wh->load = c.load;
    c.kFwd = body.computeImpulseDenominator(c.forcePoint, c.fwd);
    c.kSide = body.computeImpulseDenominator(c.forcePoint, c.side);
    if (c.ground && c.ground->getInvMass() > 0) {
        c.kFwd += c.ground->computeImpulseDenominator(c.point, c.fwd);
        c.kSide += c.ground->computeImpulseDenominator(c.point, c.side);
    }
}

// One sub-step of one tyre: drive, rolling resistance and brake on the wheel's spin, then the
// tyre's impulses within the friction ellipse. `measure(vLong, vLat)` reads the contact's
// velocity along and across the tyre now; `apply(jF, jS)` gives the body (and a dynamic ground)
// the impulses along `fwd` and `side`.
template <class Measure, class Apply>
void SolveTyre(WheelContact& c, float hstep, Measure&& measure, Apply&& apply) {
    WheelCollider& w = *c.w;
    // The spin is held in a local for the sub-step (nothing else reads it meanwhile); divisions
    // by the step's constants are multiplications by their reciprocals (PrepareTyres sets them).
    float omega = c.wh->omega;
    const float I = c.inertia, invI = c.invInertia, r = c.radius;
    // Drive torque, then rolling resistance (implicit, so any damping rate is stable).
    omega += c.motor * hstep * invI;
    omega *= c.invDamping;
    // Brake: up to T_b·h of angular momentum per sub-step; what is left can hold the wheel.
    float brakeImpulse = c.brake * hstep;
    float brakeLeft = 0;
    bool held = false;
    if (brakeImpulse > 0) {
        if (std::fabs(omega) * I <= brakeImpulse) {
            brakeLeft = brakeImpulse - std::fabs(omega) * I;
            omega = 0;
            held = true;
        } else {
            omega -= Mathf::Sign(omega) * brakeImpulse * invI;
        }
    }
    if (!c.grounded) {
        c.wh->omega = omega;
        return;
    }
    float vLong, vLat;
    measure(vLong, vLat);
    const float invDenom = 1.0f / Mathf::Max(std::fabs(vLong), kSlipSpeedFloor);
    c.fwdSlip = (omega * r - vLong) * invDenom;
    c.sideSlip = vLat * invDenom;
    // Impulses that would cancel the slip velocities.
    float jF;
    if (held) jF = -vLong * c.invHeld;                 // wheel held by the brake
    else jF = (omega * r - vLong) * c.invFree;        // wheel free to spin
    float jS = -vLat * c.invSide;
    // Well inside the ellipse of the least grip the curves can give, the impulses are inside the
    // tyre's own ellipse whatever the slip: they stand, and the curves need not be read. (A
    // non-finite impulse fails the test and is dealt with below.)
    if (!held) {
        const float a = jF * c.leastS, b = jS * c.leastF;
        if (a * a + b * b <= c.leastInside) {
            omega -= jF * r * invI;
            c.wh->omega = omega;
            apply(jF, jS);
            return;
        }
    }
    const WheelFrictionCurve& ff = w.forwardFriction;
    const WheelFrictionCurve& sf = w.sidewaysFriction;
    float muF = ff.Evaluate(Mathf::Max(std::fabs(c.fwdSlip), ff.extremumSlip)) * w.groundStiffness;
    float muS = sf.Evaluate(Mathf::Max(std::fabs(c.sideSlip), sf.extremumSlip)) * w.groundStiffness;
    float maxF = Mathf::Max(0.0f, muF) * c.load * hstep;
    float maxS = Mathf::Max(0.0f, muS) * c.load * hstep;
    // Friction ellipse: (jF/maxF)² + (jS/maxS)² ≤ 1, scaled back onto it when outside. With both
    // caps open it is measured without dividing: (jF·maxS)² + (jS·maxF)² against (maxF·maxS)².
    if (maxF > 0 && maxS > 0) {
        const float a = jF * maxS, b = jS * maxF, cap = maxF * maxS;
        const float e2 = a * a + b * b;
        if (e2 > cap * cap) {
            const float inv = cap / std::sqrt(e2);
            jF *= inv;
            jS *= inv;
        }
    } else {
        float qF = maxF > 0 ? jF / maxF : (jF != 0 ? 1e9f : 0.0f);
        float qS = maxS > 0 ? jS / maxS : (jS != 0 ? 1e9f : 0.0f);
        float q = std::sqrt(qF * qF + qS * qS);
        if (q > 1.0f) {
            jF /= q;
            jS /= q;
        }
    }
    if (!std::isfinite(jF) || !std::isfinite(jS)) jF = jS = 0;
    // The tyre's reaction turns the wheel.
    if (held) {
        float tyreAngular = -jF * r;  // angular impulse the tyre gives the wheel
        if (std::fabs(tyreAngular) > brakeLeft) {
            // The brake cannot hold it: the wheel turns with what the brake cannot take,
            // solved again with the wheel free and the brake's impulse against it.
            float dir = Mathf::Sign(tyreAngular);
            float omega0 = -dir * brakeLeft * invI;
            float jFree = (omega0 * r - vLong) * c.invFree;
            // The room the sideways impulse leaves lengthwise in the friction ellipse.
            // (Not maxF / q: q measures the impulse that would stop the locked wheel
            // dead, which on a slide is far beyond the ellipse and would leave no room.)
            float sideUsed = maxS > 0 ? jS / maxS : 0.0f;
            float capF = maxF > 0 ? maxF * std::sqrt(Mathf::Max(0.0f, 1.0f - sideUsed * sideUsed)) : 0.0f;
            jF = Mathf::Clamp(jFree, -capF, capF);
            omega = omega0 - jF * r * invI;
            if (Mathf::Sign(omega) != dir) omega = 0;
        }
    } else {
        omega -= jF * r * invI;
    }
    c.wh->omega = omega;
    apply(jF, jS);
}

// The tyres share the step in `substeps` equal sub-steps, every wheel once per sub-step, each
// seeing the impulses of the wheels before it. Sets the sub-steps' constants and says whether the
// body is on still ground (no body under any wheel): then its velocity can be held outside the
// body for the sub-steps (SolveStillTyres), else every impulse goes through the bodies
// (SolveTyresThroughBodies).
bool PrepareTyres(WheelStep& step, float dt) {
    btRigidBody& body = *step.body->body;
    step.hstep = dt / static_cast<float>(step.substeps);
    const float hstep = step.hstep;
    bool stillGround = body.getInvMass() > 0;
    for (WheelContact& c : step.contacts) {
        const float rate = c.w->wheelDampingRate;
        const float damping = std::isfinite(rate) ? Mathf::Max(0.0f, rate) : 0.0f;
        c.dampingDivisor = 1.0f + damping * hstep / c.inertia;
        c.invDamping = 1.0f / c.dampingDivisor;
        c.invInertia = 1.0f / c.inertia;
        const float rr = c.radius * c.radius;
        c.invFree = 1.0f / (c.kFwd + rr / c.inertia);
        c.invHeld = 1.0f / c.kFwd;
        c.invSide = c.kSide > 0 ? 1.0f / c.kSide : 0.0f;
        // Over any slip a curve gives at least the lesser of its extremum and asymptote values
        // (it runs flat-ended between them and stays flat beyond).
        const WheelFrictionCurve& ff = c.w->forwardFriction;
        const WheelFrictionCurve& sf = c.w->sidewaysFriction;
        const float ground = c.w->groundStiffness;
        const float leastValueF = Mathf::Min(ff.extremumValue, ff.asymptoteValue);
        const float leastValueS = Mathf::Min(sf.extremumValue, sf.asymptoteValue);
        c.leastF = leastValueF > 0 && ff.stiffness > 0 && ground > 0 ? leastValueF * ff.stiffness * ground * c.load * hstep : 0.0f;
        c.leastS = leastValueS > 0 && sf.stiffness > 0 && ground > 0 ? leastValueS * sf.stiffness * ground * c.load * hstep : 0.0f;
        const float leastCap = c.leastF * c.leastS;
        c.leastInside = c.leastF > 0 && c.leastS > 0 && std::isfinite(leastCap * leastCap) ? 0.99f * leastCap * leastCap : -1.0f;
        stillGround = stillGround && !(c.grounded && c.ground);
    }
    if (!stillGround) return false;
    const btVector3& com = step.com;
    const btVector3 linear = body.getLinearFactor() * body.getInvMass();
    const btVector3& angular = body.getAngularFactor();
    const btMatrix3x3& invInertia = body.getInvInertiaTensorWorld();
    step.rows.resize(step.contacts.size());
    for (size_t i = 0; i < step.contacts.size(); ++i) {
        const WheelContact& c = step.contacts[i];
        if (!c.grounded) continue;
        TyreRow& row = step.rows[i];
        row.fwd = c.fwd;
        row.side = c.side;
        const btVector3 arm = c.point - com, lever = c.forcePoint - com;
        row.armF = arm.cross(c.fwd);
        row.armS = arm.cross(c.side);
        row.dvF = c.fwd * linear;
        row.dvS = c.side * linear;
        row.dwF = (invInertia * lever.cross(c.fwd * body.getLinearFactor())) * angular;
        row.dwS = (invInertia * lever.cross(c.side * body.getLinearFactor())) * angular;
    }
    return true;
}

void SolveTyresThroughBodies(WheelStep& step) {
    btRigidBody& body = *step.body->body;
    const btVector3& com = step.com;
    for (int s = 0; s < step.substeps; ++s)
        for (WheelContact& c : step.contacts)
            SolveTyre(
                c, step.hstep,
                [&](float& vLong, float& vLat) {
                    btVector3 vPoint = body.getVelocityInLocalPoint(c.point - com);
                    if (c.ground) vPoint -= c.ground->getVelocityInLocalPoint(c.point - c.ground->getCenterOfMassPosition());
                    vLong = vPoint.dot(c.fwd);
                    vLat = vPoint.dot(c.side);
                },
                [&](float jF, float jS) {
                    btVector3 j = c.fwd * jF + c.side * jS;
                    body.applyImpulse(j, c.forcePoint - com);
                    if (c.ground && c.ground->getInvMass() > 0) {
                        c.ground->applyImpulse(-j, c.point - c.ground->getCenterOfMassPosition());
                        c.ground->activate(true);
                    }
                });
}

// Bodies on still ground solved side by side: each body's sub-steps and wheels run in their own
// order, exactly as alone, but one body's tyre waits on the tyre before it while the next body's
// is independent of it, so taking one tyre of each body in turn lets the processor work on
// several at once. The velocities are held here and written back once.
// The lane count is a template argument so the loops over lanes unroll and a lone body's velocity
// stays in registers instead of going through memory between its tyres.
template <int Lanes>
void SolveStillTyres(WheelStep* steps) {
    btVector3 v[Lanes], w[Lanes];
    int substeps = 0;
    size_t wheels = 0;
    for (int k = 0; k < Lanes; ++k) {
        v[k] = steps[k].body->body->getLinearVelocity();
        w[k] = steps[k].body->body->getAngularVelocity();
        substeps = std::max(substeps, steps[k].substeps);
        wheels = std::max(wheels, steps[k].contacts.size());
    }
    for (int s = 0; s < substeps; ++s)
        for (size_t i = 0; i < wheels; ++i)
            for (int k = 0; k < Lanes; ++k) {
                WheelStep& step = steps[k];
                if (s >= step.substeps || i >= step.contacts.size()) continue;
                const TyreRow& row = step.rows[i];
                btVector3& vk = v[k];
                btVector3& wk = w[k];
                SolveTyre(
                    step.contacts[i], step.hstep,
                    [&](float& vLong, float& vLat) {
                        vLong = vk.dot(row.fwd) + wk.dot(row.armF);
                        vLat = vk.dot(row.side) + wk.dot(row.armS);
                    },
                    [&](float jF, float jS) {
                        vk += row.dvF * jF + row.dvS * jS;
                        wk += row.dwF * jF + row.dwS * jS;
                    });
            }
    for (int k = 0; k < Lanes; ++k) {
        steps[k].body->body->setLinearVelocity(v[k]);
        steps[k].body->body->setAngularVelocity(w[k]);
    }
}

void SolveStillTyres(WheelStep* steps, int count) {
    static_assert(PhysicsWorld::kMostTyreLanes == 4, "one case per lane count");
    switch (count) {
    case 1: SolveStillTyres<1>(steps); break;
    case 2: SolveStillTyres<2>(steps); break;
    case 3: SolveStillTyres<3>(steps); break;
    default: SolveStillTyres<4>(steps); break;
    }
}

// What the wheel found this step, for the game to read.
void PublishWheel(WheelContact& c, float dt) {
    WheelCollider& w = *c.w;
    float omega = c.wh->omega;
    if (!std::isfinite(omega)) omega = c.wh->omega = 0;
    w.m_Rpm = omega * 60.0f / (2.0f * Mathf::PI);
    w.m_SpinAngle = Mathf::Repeat(w.m_SpinAngle + omega * dt * Mathf::Rad2Deg, 360.0f);
    w.m_Grounded = c.grounded;
    w.m_Compression = w.suspensionDistance > 0 ? c.wh->compression / w.suspensionDistance : 0.0f;
    if (c.grounded) {
        w.m_Hit.point = FromBt(c.hitPoint);
        w.m_Hit.normal = FromBt(c.normal);
        w.m_Hit.forwardDir = FromBt(c.fwd);
        w.m_Hit.sidewaysDir = FromBt(c.side);
        w.m_Hit.force = c.load;
        w.m_Hit.forwardSlip = c.fwdSlip;
        w.m_Hit.sidewaysSlip = c.sideSlip;
        w.m_Hit.collider = c.collider;
    } else {
        w.m_Hit = WheelHit{};
    }
}

} // namespace

void PhysicsWorld::RunWheels(float dt) {
    for (auto& hp : m_Bodies) {
        BodyHandle& h = *hp;
        if (h.wheels.empty() || !h.inWorld || h.rb->isKinematic()) continue;
        if (h.sharesDirty) ComputeWheelShares(h);
        const WheelStepStart start = BeginWheelStep(h, dt);
        // Every wheel of the body takes part, however many.
        WheelStep& step = m_WheelStep;
        step.body = &h;
        step.com = start.com;
        step.substeps = 1;
        step.contacts.assign(h.wheels.size(), WheelContact{});
        step.rays.resize(h.wheels.size());
        for (size_t i = 0; i < step.contacts.size(); ++i) {
            const float steer = ReadWheelCommands(*h.wheels[i], step.contacts[i], start.speed, step.substeps);
            AimWheel(*this, step.contacts[i], start, steer, dt, step.rays[i]);
        }
        RaycastGroup(step.rays.data(), step.rays.size(), h.body.get());
        // A waiting body under one of these wheels takes this body's push: its tyres go first,
        // as they would have before this body was cast.
        for (const GroupRay& ray : step.rays)
            if (ray.got && ray.hit.rigidbody && ray.hit.rigidbody->Internal_Handle() &&
                ray.hit.rigidbody->Internal_Handle()->tyresPending) {
                SolvePendingTyres(dt);
                break;
            }
        for (size_t i = 0; i < step.contacts.size(); ++i) SuspendWheel(*this, h, i, step.contacts[i], start, step.rays[i], dt);
        if (!PrepareTyres(step, dt)) {
            SolveTyresThroughBodies(step);
            for (WheelContact& c : step.contacts) PublishWheel(c, dt);
            continue;
        }
        if (m_PendingCount == m_PendingSteps.size()) m_PendingSteps.emplace_back();
        std::swap(step, m_PendingSteps[m_PendingCount++]);
        h.tyresPending = true;
        if (m_TyreLanes == 1) SolvePendingTyres(dt);
    }
    SolvePendingTyres(dt);
}

void PhysicsWorld::SolvePendingTyres(float dt) {
    const size_t lanes = static_cast<size_t>(m_TyreLanes);
    for (size_t first = 0; first < m_PendingCount; first += lanes) {
        const int count = static_cast<int>(std::min(lanes, m_PendingCount - first));
        SolveStillTyres(&m_PendingSteps[first], count);
        for (int k = 0; k < count; ++k) {
            WheelStep& step = m_PendingSteps[first + k];
            for (WheelContact& c : step.contacts) PublishWheel(c, dt);
            step.body->tyresPending = false;
        }
    }
    m_PendingCount = 0;
}

} // namespace tg
