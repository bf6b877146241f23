// Bodies: force modes, centre of mass, kinematic moves, compound shapes, friction on a slope and
// drawing between steps.

#include <cmath>

#include "PhysicsFixture.h"

namespace tg::test {
namespace {

// Checks body motion through the engine's public calls, against numbers worked out from mechanics
// or against a twin body. The tests build their objects with the fixture's helpers, let the engine
// step, then read poses and velocities back from the transform and the Rigidbody. A push or move
// is made between steps and takes effect in the steps that follow, so the order of change, step
// and read matters. Cases from a table share one world and sit 10 m apart so that they can't
// touch.
constexpr float kG = 9.81f;

class Bodies : public PhysicsFixture {};

struct ModeCase { const char* name; ForceMode mode; Vector3 input; Vector3 expectedVelocity; };

// Mass counts only for Force and Impulse: 100·0.02/4 = 0.5 and 8/4 = 2. Acceleration gives
// 100·0.02 = 2 and VelocityChange adds its 3 as it stands.
TEST_F(Bodies, ForceModesChangeVelocityByTheirDefinitions) {
    // A 4 kg body without gravity, one 0.02 s step.
    const ModeCase rows[] = {
        {"force: F·dt/m", ForceMode::Force, {100, 0, 0}, {0.5f, 0, 0}},
        {"acceleration: a·dt", ForceMode::Acceleration, {100, 0, 0}, {2.0f, 0, 0}},
        {"impulse: J/m", ForceMode::Impulse, {8, 0, 0}, {2.0f, 0, 0}},
        {"velocity change: Δv", ForceMode::VelocityChange, {0, 0, 3}, {0, 0, 3}},
    };
    std::vector<Rigidbody*> bodies;
    for (size_t i = 0; i < std::size(rows); ++i) {
        GameObject* go = Box(rows[i].name, {10.0f * i, 50, 0}, {1, 1, 1}, 4);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        bodies.push_back(rb);
    }
    Simulate(0.02f);
    for (size_t i = 0; i < std::size(rows); ++i) bodies[i]->AddForce(rows[i].input, rows[i].mode);
    // Exactly one step may run between the push and the read, because the expected values for
    // Force and Acceleration hold a single dt.
    Simulate(0.02f);
    for (size_t i = 0; i < std::size(rows); ++i) {
        Vector3 v = bodies[i]->velocity();
        EXPECT_NEAR(Vector3::Distance(v, rows[i].expectedVelocity), 0.0f, 1e-3f) << rows[i].name;
    }
}

TEST_F(Bodies, ForceAtAPointSpinsAndPointVelocityFollows) {
    GameObject* go = Box("Spinner", {0, 50, 0}, {2, 2, 2}, 6);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetAngularDrag(0);
    Simulate(0.02f);
    // An impulse along +z at +x off the centre turns the body about −y (x × z = −y).
    rb->AddForceAtPosition({0, 0, 6}, {1, 50, 0}, ForceMode::Impulse);
    Simulate(0.02f);
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-3f);
    // The bound tests the direction of spin, not its size. A solid 2 m cube of 6 kg has inertia
    // 6·2²/6 = 4, so the angular impulse of 6 gives about −1.5 rad/s.
    EXPECT_LT(rb->angularVelocity().y, -0.1f);
    Vector3 w = rb->angularVelocity();
    Vector3 com = rb->worldCenterOfMass();
    Vector3 p = com + Vector3(0, 0, 1);
    // Rigid motion is v + ω × r. With ω near (0, −1.5, 0) and r = (0, 0, 1), the turning part is
    // about −1.5 along x, on top of the 1 m/s along z.
    Vector3 expected = rb->velocity() + Vector3::Cross(w, p - com);
    EXPECT_NEAR(Vector3::Distance(rb->GetPointVelocity(p), expected), 0.0f, 1e-4f);
}

// With gravity off and no push, a shift of the object can only come from how the offset is
// applied. The 30° turn keeps local and world axes apart, so mixing them up would show.
TEST_F(Bodies, MovingTheCentreOfMassKeepsTheObjectWhereItIs) {
    GameObject* go = Box("Crate", {3, 20, 1}, {1, 1, 1}, 10, Quaternion::Euler(0, 30, 0));
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    Simulate(0.1f);
    Vector3 before = go->transform().position();
    for (int i = 0; i < 10; ++i) {
        rb->SetCenterOfMass({0.1f * i, -0.05f * i, 0.02f * i});
        Simulate(0.02f);
        EXPECT_NEAR(Vector3::Distance(go->transform().position(), before), 0.0f, 1e-4f);
    }
    EXPECT_NEAR(Vector3::Distance(rb->worldCenterOfMass(), go->transform().TransformPoint(rb->centerOfMass())), 0.0f, 1e-4f);
}

TEST_F(Bodies, CollidersOnDescendantsFormOneCompoundBody) {
    Ground();
    GameObject* root = GameObject::Create("Dumbbell");
    root->transform().SetPosition({0, 2, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    rb->SetMass(10);
    for (float x : {-1.0f, 1.0f}) {
        GameObject* end = GameObject::Create("End", &root->transform());
        end->transform().SetLocalPosition({x, 0, 0});
        end->AddComponent<SphereCollider>()->radius = 0.25f;
    }
    // The fall of 1.75 m takes about 0.6 s, which leaves some 1.4 s to settle.
    Simulate(2.0f);
    // It rests on both spheres, level, with the centre of mass between them.
    EXPECT_NEAR(root->transform().position().y, 0.25f, 0.02f);
    EXPECT_NEAR(Vector3::Angle(root->transform().up(), Vector3::Up()), 0.0f, 1.0f);
    EXPECT_NEAR(rb->centerOfMass().x, 0.0f, 1e-4f);
    // The sphere sits on a child without a Rigidbody of its own, so it must report the one on the
    // root.
    EXPECT_EQ(root->transform().GetChild(0)->gameObject().GetComponent<SphereCollider>()->attachedRigidbody(), rb);
}

TEST_F(Bodies, KinematicBodyFollowsMovePositionAndPushesOthers) {
    Ground();
    GameObject* pusher = Box("Pusher", {0, 0.5f, 0}, {1, 1, 1}, 50);
    auto* prb = pusher->GetComponent<Rigidbody>();
    prb->SetIsKinematic(true);
    GameObject* crate = Box("Crate", {1.2f, 0.5f, 0}, {1, 1, 1}, 5);
    Simulate(0.2f);
    for (int i = 1; i <= 50; ++i) {
        // A new target is given before each step, 0.02 m further on, so the pusher travels at 1
        // m/s and ends at x = 1.
        prb->MovePosition({0.02f * i, 0.5f, 0});
        Simulate(0.02f);
    }
    EXPECT_NEAR(pusher->transform().position().x, 1.0f, 1e-3f);
    // The faces start 0.2 m apart. The pusher's front face ends at 1.5, which puts the crate's
    // centre near 2.0 or beyond; 1.6 leaves slack but still needs a real push.
    EXPECT_GT(crate->transform().position().x, 1.6f);
}

struct SlopeCase { const char* name; float friction; bool holds; };

// A block holds when its friction is at least tan 30° = 0.577, which lies between the two rows.
// Slab and block get the same value, and the formula takes it as the coefficient of the pair.
TEST_F(Bodies, BoxOnAThirtyDegreeSlopeFollowsCoulombFriction) {
    const SlopeCase rows[] = {{"friction 0.7 holds", 0.7f, true}, {"friction 0.4 slides", 0.4f, false}};
    const float theta = 30.0f * Mathf::Deg2Rad;
    Quaternion slope = Quaternion::AngleAxis(30.0f, Vector3::Right());  // falls towards +z
    std::vector<GameObject*> boxes;
    for (size_t i = 0; i < std::size(rows); ++i) {
        Vector3 base(10.0f * i, 0, 0);
        Box("Slope", base, {4, 1, 60}, 0, slope, rows[i].friction);
        // Half the slab plus half the block, 0.5 + 0.25, starts the block touching the surface. At
        // −20 it is near the upper end, with plenty of slope below it.
        boxes.push_back(Box("Block", base + slope * Vector3(0, 0.5f + 0.25f, -20), {1, 0.5f, 1}, 2, slope, rows[i].friction));
    }
    Simulate(0.3f);
    // Baselines are taken after 0.3 s, so settling into contact doesn't count as sliding.
    std::vector<Vector3> start, v0;
    for (auto* b : boxes) {
        start.push_back(b->transform().position());
        v0.push_back(b->GetComponent<Rigidbody>()->velocity());
    }
    Simulate(1.0f);
    for (size_t i = 0; i < std::size(rows); ++i) {
        Vector3 downSlope = slope * Vector3::Forward();
        float moved = Vector3::Dot(boxes[i]->transform().position() - start[i], downSlope);
        if (rows[i].holds) {
            EXPECT_LT(std::fabs(moved), 0.01f) << rows[i].name;
        } else {
            // The speed gained over the 1 s between the two reads is the mean acceleration; the
            // speed already reached while settling cancels out. For friction 0.4 the expected
            // value is 9.81·(0.5 − 0.4·0.866) ≈ 1.51 m/s².
            float a = Vector3::Dot(boxes[i]->GetComponent<Rigidbody>()->velocity() - v0[i], downSlope) / 1.0f;
            float expected = kG * (std::sin(theta) - rows[i].friction * std::cos(theta));
            EXPECT_NEAR(a, expected, 0.05f * expected) << rows[i].name;
        }
    }
}

// At 60 frames a second against 50 steps, an interpolated body is shown a step behind, moving
// every frame; its true pose (and so the physics) is the same as an uninterpolated twin's, and a
// move made while it is shown stands.
TEST_F(Bodies, InterpolatedBodyIsShownBetweenStepsWithoutChangingThePhysics) {
    constexpr float kSpeed = 10.0f;
    GameObject* shown = Box("Interpolated", {0, 10, 0}, {1, 1, 1}, 1);
    GameObject* plain = Box("Plain", {0, 10, 5}, {1, 1, 1}, 1);
    Rigidbody* a = shown->GetComponent<Rigidbody>();
    Rigidbody* b = plain->GetComponent<Rigidbody>();
    a->SetInterpolation(RigidbodyInterpolation::Interpolate);
    for (Rigidbody* rb : {a, b}) {
        rb->SetUseGravity(false);
        rb->SetVelocity({kSpeed, 0, 0});
    }
    const float frame = 1.0f / 60.0f;
    // Two frames bring game time to 1/30 s, past the first step of 0.02 s. After a single frame,
    // time less one step is still negative, and the formula in the loop would put the body behind
    // its start.
    engine->Frame(frame);
    engine->Frame(frame);
    float lastShown = shown->transform().position().x, lastPlain = plain->transform().position().x;
    int plainStalls = 0;
    for (int i = 0; i < 60; ++i) {
        engine->Frame(frame);
        const float x = shown->transform().position().x;
        EXPECT_GT(x, lastShown + 0.5f * kSpeed * frame) << "frame " << i << ": the shown body moves every frame";
        EXPECT_NEAR(x, kSpeed * (Time::time() - Time::fixedDeltaTime()), 1e-3f) << "a step behind game time";
        // The Rigidbody gives the stepped pose while the transform gives the drawn one, so the two
        // differ for the interpolated body.
        EXPECT_NEAR(a->position().x, plain->transform().position().x, 1e-5f) << "true pose as its twin's";
        if (plain->transform().position().x == lastPlain) ++plainStalls;
        lastShown = x;
        lastPlain = plain->transform().position().x;
    }
    // Sixty frames cover 1 s and so about 50 steps, which leaves about 10 frames without one; 8
    // allows for rounding.
    EXPECT_GE(plainStalls, 8) << "the step pose stands still on frames without a step";

    // A move between frames (as from an Update) is where the body goes next.
    shown->transform().SetPosition({0, 20, 0});
    engine->Frame(frame);
    engine->Frame(frame);
    EXPECT_NEAR(a->position().y, 20.0f, 1e-4f);
    // The velocity survives the move, and two frames hold at most two steps, so x stays within
    // 2·10·0.02 = 0.4 m. The old place was about 10 m along, so any blend with it would break the
    // bound.
    EXPECT_LT(a->position().x, 2 * kSpeed * Time::fixedDeltaTime() + 1e-3f);
    EXPECT_NEAR(shown->transform().position().y, 20.0f, 1e-4f);
    EXPECT_LT(shown->transform().position().x, 2 * kSpeed * Time::fixedDeltaTime() + 1e-3f) << "no blend from the old place";
}

} // namespace
} // namespace tg::test
