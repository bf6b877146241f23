// Contacts, triggers, ray casts and the layer table.

#include <algorithm>
#include <cmath>

#include "PhysicsFixture.h"

namespace tg::test {
namespace {

// Builds small scenes, advances them with `Simulate`, and checks what the physics reports:
// collision and trigger callbacks, query hits and the effect of the layer table. Recorder
// components count the callbacks and keep the last one, so a test reads them after the simulated
// time has passed. Ray, sphere and overlap queries are asked directly and some run before any
// step. The ground's top face lies at y = 0, which is the base for the heights and distances
// expected here.
class Contacts : public PhysicsFixture {};

TEST_F(Contacts, BeginContinueEndWithARecordOnBothObjects) {
    GameObject* ground = Ground();
    auto* groundRec = ground->AddComponent<ContactRecorder>();
    // The collider sits on a child; the body and its recorder on the root.
    GameObject* root = GameObject::Create("Crate");
    root->transform().SetPosition({0, 1.0f, 0});
    root->AddComponent<Rigidbody>()->SetMass(10);
    auto* bodyRec = root->AddComponent<ContactRecorder>();
    GameObject* shell = GameObject::Create("Shell", &root->transform());
    shell->AddComponent<BoxCollider>();
    auto* shellRec = shell->AddComponent<ContactRecorder>();
    Simulate(1.0f);
    // The hit on the child's collider must reach the child and the body's root alike. One enter
    // and no exit also show that the resting contact doesn't flicker.
    for (auto* r : {groundRec, bodyRec, shellRec}) {
        EXPECT_EQ(r->enters, 1);
        EXPECT_GT(r->stays, 10);
        EXPECT_EQ(r->exits, 0);
    }
    const Collision& c = bodyRec->lastStay;
    EXPECT_EQ(c.collider, ground->GetComponent<BoxCollider>());
    // `collider`, `rigidbody` and `gameObject` describe the other side, and the ground has no
    // body. `thisCollider` is the one on the receiver's side, here on the child.
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.gameObject, ground);
    EXPECT_EQ(c.thisCollider, shell->GetComponent<BoxCollider>());
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_GT(c.contacts[0].normal.y, 0.99f);  // from the ground towards the crate
    // Impulse over the 0.02 s step is the force, and at rest that is the crate's weight of 98.1 N,
    // or about 1.96 N·s in each step.
    EXPECT_NEAR(c.impulse.y / 0.02f, 10 * 9.81f, 2.0f);
    // Each side sees the push it receives itself, so the two impulses are opposite.
    EXPECT_NEAR(groundRec->lastStay.impulse.y, -c.impulse.y, 1e-4f);
    EXPECT_EQ(groundRec->lastStay.rigidbody, root->GetComponent<Rigidbody>());
    // The first touch carries the falling speed.
    EXPECT_GT(bodyRec->lastEnter.relativeVelocity.y, 2.0f);

    root->transform().SetPosition({0, 5, 0});
    // Two steps are enough for the lost contact to be noticed and reported.
    Simulate(0.04f);
    EXPECT_EQ(bodyRec->exits, 1);
    EXPECT_EQ(groundRec->exits, 1);
}

// What a contact handler reads of its own body: the motion the hit met, and what the step left.
class HitMotion : public Behaviour {
    TG_COMPONENT(HitMotion)
public:
    Vector3 point, before, after, relative;
    bool hit = false;
    void OnCollisionEnter(const Collision& c) override {
        // Only the first hit is kept, as later ones would overwrite the motion of the impact. The
        // empty check must come before `contacts[0]` is read.
        if (hit || c.contacts.empty()) return;
        hit = true;
        const Rigidbody* rb = GetComponent<Rigidbody>();
        point = c.contacts[0].point;
        // The callback arrives after the step has already changed the velocity, so the motion of
        // the approach needs its own query.
        before = rb->GetPointVelocityBeforeStep(point);
        after = rb->GetPointVelocity(point);
        relative = c.relativeVelocity;
    }
};

TEST_F(Contacts, AHandlerReadsItsBodysMotionFromBeforeTheHit) {
    Ground();
    GameObject* crate = Box("Crate", {0, 3, 0}, {1, 1, 1}, 10);
    auto* rb = crate->GetComponent<Rigidbody>();
    rb->SetVelocity({0, -12, 0});
    rb->SetAngularVelocity({0, 2, 0});
    // Not stepped yet: the motion before the step is the motion now.
    const Vector3 corner{0.5f, 2.5f, 0.5f};
    // The corner lies off the spin axis, so the comparison covers the turning part of the velocity
    // as well as the fall.
    EXPECT_LT((rb->GetPointVelocityBeforeStep(corner) - rb->GetPointVelocity(corner)).Magnitude(), 1e-5f);
    auto* rec = crate->AddComponent<HitMotion>();
    // The bottom starts 2.5 m up and meets the ground after about 0.2 s, well inside this time.
    Simulate(0.5f);
    ASSERT_TRUE(rec->hit);
    // The ground stands still, so the closing velocity the contact reports is the crate's own
    // from before the step, spin included; the step itself has stopped the fall.
    EXPECT_LT((rec->before + rec->relative).Magnitude(), 1e-3f);
    // Gravity has added to the starting 12 m/s by the time of the hit.
    EXPECT_LT(rec->before.y, -12.0f);
    // Spin adds 2 rad/s times the distance from the vertical axis: up to about 1.41 m/s at a
    // corner, 0.707 m out.
    EXPECT_GT(Vector3(rec->before.x, 0, rec->before.z).Magnitude(), 0.5f) << "the spin at the contact";
    EXPECT_GT(rec->after.y, -2.0f);
}

TEST_F(Contacts, DestroyingATouchingBodyEndsItsContacts) {
    GameObject* ground = Ground();
    auto* rec = ground->AddComponent<ContactRecorder>();
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
    Simulate(0.5f);
    ASSERT_EQ(rec->enters, 1);
    // The ground must still get its exit although the other object is gone.
    Destroy(crate);
    Simulate(0.1f);
    EXPECT_EQ(rec->exits, 1);
    int stays = rec->stays;
    Simulate(0.1f);
    // An unchanged count shows that the pair was dropped and no longer reports stays.
    EXPECT_EQ(rec->stays, stays);
}

TEST_F(Contacts, TriggersReportEnterAndLeaveToBothSides) {
    GameObject* gate = GameObject::Create("Gate");
    gate->SetLayer(12);
    gate->transform().SetPosition({0, 0, 10});
    auto* trigger = gate->AddComponent<BoxCollider>();
    // The gate spans z = 9.5 to 10.5. The runner's front starts at 0.5 and moves at 10 m/s, so it
    // enters after 0.9 s and its back leaves after 1.1 s. The first check at 1.0 s therefore falls
    // while it is inside.
    trigger->SetSize({4, 4, 1});
    trigger->SetIsTrigger(true);
    auto* gateRec = gate->AddComponent<ContactRecorder>();
    GameObject* car = Box("Runner", {0, 0, 0}, {1, 1, 1}, 10);
    car->SetLayer(8);
    auto* carRec = car->AddComponent<ContactRecorder>();
    // With gravity off the runner keeps its height and reaches the gate, and its speed can be
    // compared at the end.
    car->GetComponent<Rigidbody>()->SetUseGravity(false);
    car->GetComponent<Rigidbody>()->SetVelocity({0, 0, 10});
    Simulate(1.0f);
    EXPECT_EQ(gateRec->triggerEnters, 1);
    EXPECT_EQ(carRec->triggerEnters, 1);
    EXPECT_EQ(carRec->lastTrigger, trigger);
    EXPECT_EQ(gateRec->lastTrigger, car->GetComponent<BoxCollider>());
    EXPECT_EQ(carRec->enters, 0);  // a trigger never makes a contact
    Simulate(1.2f);
    EXPECT_EQ(gateRec->triggerExits, 1);
    EXPECT_EQ(carRec->triggerExits, 1);
    // It passed straight through.
    EXPECT_NEAR(car->GetComponent<Rigidbody>()->velocity().z, 10.0f, 1e-3f);
}

// A null `expectedHit` means the ray must find nothing, and `distance` is then unused.
struct RayCase { const char* name; int mask; QueryTriggerInteraction triggers; const char* expectedHit; float distance; };

TEST_F(Contacts, RaycastsHonourLayerMasksAndTriggers) {
    // The boxes are stacked under a ray from y = 10, with top faces at 8.5, 5.5, 3.5 and the
    // ground's at 0. This gives the distances 1.5, 4.5, 6.5 and 10, so the distance alone tells
    // which one was hit.
    GameObject* sensor = Box("Sensor", {0, 8, 0}, {4, 1, 4}, 0);
    sensor->GetComponent<BoxCollider>()->SetIsTrigger(true);
    sensor->SetLayer(12);
    GameObject* car = Box("Car", {0, 5, 0}, {4, 1, 4}, 0);
    car->SetLayer(8);
    GameObject* hidden = Box("Hidden", {0, 3, 0}, {4, 1, 4}, 0);
    hidden->SetLayer(2);
    Ground();
    const RayCase rows[] = {
        {"the default mask skips triggers and Ignore Raycast", Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore, "Car", 4.5f},
        {"triggers when asked", Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Collide, "Sensor", 1.5f},
        {"only the road layer", 1 << 9, QueryTriggerInteraction::Ignore, "Ground", 10.0f},
        {"the Ignore Raycast layer named explicitly", 1 << 2, QueryTriggerInteraction::Ignore, "Hidden", 6.5f},
        {"a mask with nothing on it", 1 << 20, QueryTriggerInteraction::Ignore, nullptr, 0},
    };
    for (const auto& r : rows) {
        RaycastHit hit;
        bool got = Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100, r.mask, r.triggers);
        if (!r.expectedHit) {
            EXPECT_FALSE(got) << r.name;
            // After a miss there is no hit to read, so the remaining checks are skipped.
            continue;
        }
        ASSERT_TRUE(got) << r.name;
        EXPECT_EQ(hit.gameObject()->Name(), r.expectedHit) << r.name;
        EXPECT_NEAR(hit.distance, r.distance, 2e-3f) << r.name;
        EXPECT_NEAR(hit.point.y, 10 - r.distance, 2e-3f) << r.name;
        EXPECT_GT(hit.normal.y, 0.999f) << r.name;
    }
    // The mask leaves out the sensor on layer 12 and the hidden box on layer 2. The car and the
    // ground remain, and the nearer one is expected first.
    auto all = Physics::RaycastAll({0, 10, 0}, {0, -1, 0}, 100, 1 << 8 | 1 << 9);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject(), car);
    RaycastHit sphereHit;
    EXPECT_TRUE(Physics::SphereCast({0, 10, 0}, 0.5f, {0, -1, 0}, sphereHit, 100, 1 << 8));
    // The distance is how far the sphere's centre travels: it stops 0.5 above the car's top at
    // 5.5, so it goes from 10 to 6.
    EXPECT_NEAR(sphereHit.distance, 4.0f, 0.01f);
    // The sphere reaches from y = 4 to 6. The box above begins at 7.5 and the one below ends at
    // 3.5, so only the car overlaps.
    auto near = Physics::OverlapSphere({0, 5, 0}, 1.0f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(&near[0]->gameObject(), car);
}

TEST_F(Contacts, RayOnABodyNamesItsBodyAndChildCollider) {
    GameObject* root = GameObject::Create("Truck");
    root->transform().SetPosition({0, 5, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    GameObject* cab = GameObject::Create("Cab", &root->transform());
    cab->transform().SetLocalPosition({0, 0, 2});
    cab->AddComponent<BoxCollider>();
    GameObject* bed = GameObject::Create("Bed", &root->transform());
    bed->transform().SetLocalPosition({0, 0, -2});
    bed->AddComponent<BoxCollider>();
    RaycastHit hit;
    // No step has run since the parts were placed, so the query has to find them at their current
    // positions.
    ASSERT_TRUE(Physics::Raycast({0, 10, -2}, {0, -1, 0}, hit, 100));
    EXPECT_EQ(hit.gameObject(), bed);
    // The hit names the child that owns the collider, while the body is the one on the root.
    EXPECT_EQ(hit.rigidbody, rb);
    ASSERT_TRUE(Physics::Raycast({0, 10, 2}, {0, -1, 0}, hit, 100));
    EXPECT_EQ(hit.gameObject(), cab);
}

TEST_F(Contacts, LayerTableComesFromContentAndCanBeChanged) {
    EXPECT_EQ(Physics::NameToLayer("Vehicle"), 8);
    EXPECT_EQ(Physics::LayerToName(14), "Wheel");
    EXPECT_EQ(Physics::NameToLayer("No Such Layer"), -1);
#ifndef NDEBUG
    // Passing that -1 on is a caller's mistake: checked builds stop.
    EXPECT_DEATH(Physics::IgnoreLayerCollision(Physics::NameToLayer("No Such Layer"), 9), "layers are 0 to 31");
#endif
    // The table answers for a pair of layers, and it decides whether bodies on them collide.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(13, 8));   // loose parts fall through their car
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));   // cars stand on roads
    Ground();
    GameObject* ghost = Box("Ghost", {0, 1, 0}, {1, 1, 1}, 1);
    ghost->SetLayer(11);
    Physics::IgnoreLayerCollision(11, 9);
    Simulate(1.0f);
    // Nothing holds the ghost up: a free fall of 1 s covers about 4.9 m, from y = 1 to about -3.9.
    EXPECT_LT(ghost->transform().position().y, -1.0f);
    // The rule is set for the pair of layers through a static call, not on the ghost, so it is
    // switched back after use.
    Physics::IgnoreLayerCollision(11, 9, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(11, 9));
}

// Collision libraries work in floats, where sizes of kilometres can cost precision; this checks
// that the hits stay within a millimetre. The centre at y = -1 and the height of 2 put each top
// face at y = 0, so the true distance is the start height.
TEST_F(Contacts, RayCastsOnHugeBoxesAreExactToAMillimetre) {
    struct BoxCase { const char* name; Vector3 centre; Vector3 size; Quaternion rot; };
    const BoxCase rows[] = {
        {"eight kilometres long", {0, -1, 0}, {400, 2, 8000}, Quaternion::Identity()},
        {"ten kilometres square", {0, -1, 0}, {10000, 2, 10000}, Quaternion::Identity()},
        {"long and turned", {0, -1, 0}, {8000, 2, 400}, Quaternion::AngleAxis(30, Vector3::Up())},
    };
    for (const auto& r : rows) {
        GameObject* box = Box(r.name, r.centre, r.size, 0, r.rot);
        Simulate(0.02f);
        float worst = 0;
        int misses = 0;
        for (int i = 0; i < 400; ++i) {
            // Points spread along the long axis, in the top face's frame.
            float along = (static_cast<float>(i) / 399.0f - 0.5f) * 0.98f * std::max(r.size.x, r.size.z);
            // Cycles through seven offsets from -1.11 to 1.11 m, so the rays don't all follow the
            // centre line.
            float across = 0.37f * static_cast<float>(i % 7 - 3);
            Vector3 local = r.size.z > r.size.x ? Vector3(across, 0, along) : Vector3(along, 0, across);
            // Turning alone is enough here: the box is centred on x = z = 0 and its top is at y =
            // 0, so no offset has to be added.
            Vector3 top = r.rot * local;
            float above = 0.5f + 0.013f * static_cast<float>(i % 11);
            RaycastHit hit;
            // Misses are counted and the loop goes on, so one run shows how many of the 400 rays
            // fail.
            if (!Physics::Raycast(top + Vector3(0, above, 0), {0, -1, 0}, hit, 2.0f)) { ++misses; continue; }
            worst = std::max(worst, std::fabs(hit.distance - above));
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f) << r.name;
            EXPECT_NEAR(hit.point.y, 0.0f, 0.001f) << r.name;
        }
        EXPECT_EQ(misses, 0) << r.name;
        EXPECT_LT(worst, 0.001f) << r.name;
        // The next box takes the same place, so this one has to be gone before its rays are cast.
        DestroyImmediate(box);
    }
}

} // namespace
} // namespace tg::test
