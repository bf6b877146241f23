// Hinge and six-axis joints: limits, springs, locked axes, breaking and its notice.

#include <cmath>

#include "PhysicsFixture.h"

namespace tg::test {
namespace {

class Joints : public PhysicsFixture {};

// A 2 m, 2 kg rod hinged at one end (its centre 1 m from the pivot), started horizontal.
GameObject* Arm(const std::string& name, Vector3 pivot) {
    GameObject* arm = GameObject::Create(name);
    arm->transform().SetPosition(pivot + Vector3(0, 0, 1));
    auto* c = arm->AddComponent<BoxCollider>();
    c->SetSize({0.1f, 0.1f, 2.0f});
    arm->AddComponent<Rigidbody>()->SetMass(2);
    return arm;
}

TEST_F(Joints, HingeSwingsOnlyAboutItsAxisAndStopsAtItsLimits) {
    GameObject* free = Arm("Free", {0, 10, 0});
    auto* h1 = free->AddComponent<HingeJoint>();
    h1->anchor = {0, 0, -1};
    h1->axis = {1, 0, 0};
    GameObject* limited = Arm("Limited", {5, 10, 0});
    auto* h2 = limited->AddComponent<HingeJoint>();
    h2->anchor = {0, 0, -1};
    h2->axis = {1, 0, 0};
    h2->useLimits = true;
    h2->limits = {-30, 30, 0};
    float maxLimited = 0;
    SimulateEach(2.0f, [&] { maxLimited = std::max(maxLimited, std::fabs(h2->angle())); });
    // The free arm swings down through the bottom, keeping 1 m from its pivot, never sideways.
    Vector3 p = free->transform().position();
    EXPECT_NEAR(Vector3::Distance(p, {0, 10, 0}), 1.0f, 0.01f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_LT(maxLimited, 32.0f);
    EXPECT_GT(maxLimited, 25.0f);
}

TEST_F(Joints, HingeSpringHoldsItsTargetAngle) {
    GameObject* arm = Arm("Sprung", {0, 10, 0});
    arm->GetComponent<Rigidbody>()->SetUseGravity(false);
    auto* h = arm->AddComponent<HingeJoint>();
    h->anchor = {0, 0, -1};
    h->axis = {1, 0, 0};
    h->useSpring = true;
    h->spring = {5.0f, 0.5f, 40.0f};  // N·m per degree, N·m·s per degree, target degrees
    Simulate(4.0f);
    EXPECT_NEAR(h->angle(), 40.0f, 1.0f);
}

TEST_F(Joints, LockedSixAxisJointWeldsTwoBodies) {
    GameObject* a = Box("A", {0, 10, 0}, {1, 1, 1}, 5);
    GameObject* b = Box("B", {0, 10, 1.5f}, {1, 1, 1}, 5);
    auto* j = b->AddComponent<ConfigurableJoint>();
    j->connectedBody = a->GetComponent<Rigidbody>();
    j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Locked;
    a->GetComponent<Rigidbody>()->SetAngularVelocity({0, 2, 0});
    Simulate(1.0f);
    Vector3 offset = a->transform().InverseTransformPoint(b->transform().position());
    EXPECT_NEAR(Vector3::Distance(offset, {0, 0, 1.5f}), 0.0f, 0.02f);
    EXPECT_LT(Quaternion::Angle(a->transform().rotation(), b->transform().rotation()), 1.0f);
}

TEST_F(Joints, SixAxisJointRestsWithTheBodiesTurnedAlike) {
    // A trailer hitched at 40° to its car straightens out behind it.
    Ground();
    GameObject* car = Box("Car", {0, 0.5f, 0}, {2, 1, 4}, 1000);
    car->GetComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* trailer = Box("Trailer", {0, 0.6f, -4.5f}, {2, 1, 3}, 50, Quaternion::Euler(0, 40, 0), 0.05f);
    trailer->GetComponent<Rigidbody>()->SetUseGravity(false);
    auto* j = trailer->AddComponent<ConfigurableJoint>();
    j->connectedBody = car->GetComponent<Rigidbody>();
    j->autoConfigureConnectedAnchor = false;
    j->anchor = {0, 0, 2};
    j->connectedAnchor = {0, 0, -2.5f};
    j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
    j->angularXMotion = j->angularZMotion = ConfigurableJointMotion::Locked;
    j->angularYMotion = ConfigurableJointMotion::Limited;
    j->angularYLimit.limit = 10;
    Simulate(2.0f);
    float yaw = Quaternion::Angle(trailer->transform().rotation(), car->transform().rotation());
    EXPECT_LT(yaw, 11.0f);
}

TEST_F(Joints, BreakingRemovesTheJointAndTellsItsObject) {
    GameObject* weak = Arm("Weak", {0, 10, 0});
    auto* h = weak->AddComponent<HingeJoint>();
    h->anchor = {0, 0, -1};
    h->breakForce = 5;  // below the arm's own weight of 19.6 N
    auto* rec = weak->AddComponent<ContactRecorder>();
    GameObject* strong = Arm("Strong", {5, 10, 0});
    auto* hs = strong->AddComponent<HingeJoint>();
    hs->anchor = {0, 0, -1};
    // Released level, the rod's end falls with 3/4 g at first; the pivot pulls as it swings down.
    float strongestPull = 0;
    SimulateEach(1.0f, [&] { strongestPull = std::max(strongestPull, hs->currentForce().Magnitude()); });
    EXPECT_EQ(rec->jointBreaks, 1);
    EXPECT_EQ(weak->GetComponent<HingeJoint>(), nullptr);
    EXPECT_LT(weak->transform().position().y, 8.0f);          // fell away
    EXPECT_GT(strong->transform().position().y, 8.9f);        // still hanging
    EXPECT_NE(strong->GetComponent<HingeJoint>(), nullptr);
    // A uniform rod swung down from level pulls 5/2·m·g at the bottom.
    EXPECT_NEAR(strongestPull, 2.5f * 2 * 9.81f, 0.15f * 2.5f * 2 * 9.81f);
}

} // namespace
} // namespace tg::test
