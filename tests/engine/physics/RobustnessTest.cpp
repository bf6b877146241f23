// Bad input at the physics boundary: reported once, left out or refused, never a broken world.

#include <cmath>
#include <limits>

#include "PhysicsFixture.h"

namespace tg::test {
namespace {

class Robustness : public PhysicsFixture {};

struct MassCase { const char* name; float mass; };

TEST_F(Robustness, BodyWithoutAUsableMassIsReportedOnceAndLeftOut) {
    // A speck's inverse inertia is beyond any float; a mountain's weight is.
    const MassCase rows[] = {{"zero", 0.0f},     {"negative", -3.0f}, {"not a number", std::nanf("")},
                             {"a speck", 1e-38f}, {"a mountain", 1e38f}};
    Ground();
    for (const auto& r : rows) {
        LogRecorder log;
        GameObject* go = Box(std::string("Bad ") + r.name, {0, 2, 0}, {1, 1, 1}, 1);
        go->GetComponent<Rigidbody>()->SetMass(r.mass);
        Simulate(0.5f);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << r.name;
        EXPECT_TRUE(log.Contains(go->Name())) << r.name;
        // Left out: it neither falls nor stands in the way.
        EXPECT_NEAR(go->transform().position().y, 2.0f, 1e-6f) << r.name;
        EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 2.5f)) << r.name;
        DestroyImmediate(go);
    }
}

TEST_F(Robustness, DegenerateMeshColliderIsReportedOnceAndLeftOut) {
    LogRecorder log;
    GameObject* go = GameObject::Create("Flat Sliver");
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};  // three points on a line
    mesh->triangles() = {0, 1, 2};
    go->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    GameObject* body = Box("Body", {5, 5, 0}, {1, 1, 1}, 1);
    GameObject* child = GameObject::Create("Hull", &body->transform());
    child->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    Simulate(0.5f);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("Flat Sliver"));
    EXPECT_TRUE(log.Contains("Hull"));
    // The body still works with its box.
    EXPECT_LT(body->transform().position().y, 5.0f);
}

TEST_F(Robustness, MeshColliderRebuildsWhenTheMeshIsSetToNoneAndBack) {
    GameObject* go = GameObject::Create("Ramp");
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    mesh->triangles() = {0, 2, 1, 0, 3, 2};
    auto* mc = go->AddComponent<MeshCollider>();
    mc->SetSharedMesh(mesh);
    Simulate(0.02f);
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10));
    mc->SetSharedMesh(nullptr);
    for (auto& v : mesh->vertices) v.y = 2.0f;
    mc->SetSharedMesh(mesh);
    Simulate(0.02f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
}

TEST_F(Robustness, NonFiniteForcesNeverReachTheSolver) {
    Ground();
    GameObject* go = Box("Victim", {0, 0.5f, 0}, {1, 1, 1}, 10);
    TestCar car = Car({5, TestCar::kRestHeight, 0});
    Simulate(0.2f);
    LogRecorder log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto* rb = go->GetComponent<Rigidbody>();
    rb->AddForce({nan, 0, 0});
    rb->AddTorque({0, inf, 0}, ForceMode::Impulse);
    rb->AddForceAtPosition({1, 0, 0}, {nan, 0, 0});
    rb->SetVelocity({0, -inf, 0});
    rb->SetAngularVelocity({nan, nan, nan});
    Simulate(0.5f);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(go->transform().position().IsFinite());
    EXPECT_TRUE(rb->velocity().IsFinite());
    EXPECT_NEAR(go->transform().position().y, 0.5f, 0.02f);
    // A wheel fed a bad command treats it as none, says so once, and the car stays put.
    car.wheels[0]->motorTorque = nan;
    car.wheels[1]->steerAngle = inf;
    Simulate(0.5f);
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_TRUE(car.root->transform().position().IsFinite());
    EXPECT_LT(car.Speed(), 0.05f);
}

// A finite but absurd push: the speed's square no longer fits a float (every speed read from the
// body would be infinite), or the body leaves the world's bounds within a step or two. Either way
// it is reported once and put back at rest, and every figure read from it stays a number.
TEST_F(Robustness, BodyFlungBeyondAnyNumberIsPutBackAtRest) {
    struct Fling { const char* name; Vector3 velocity, spin; };
    const Fling rows[] = {{"speed squared past a float", {2e19f, 0, 0}, {}},
                          {"spin squared past a float", {}, {0, 3e19f, 0}},
                          {"out of the world's bounds", {0, 0, 1e17f}, {}}};
    Ground();
    for (const auto& r : rows) {
        LogRecorder log;
        GameObject* go = Box(std::string("Flung ") + r.name, {0, 0.5f, 0}, {1, 1, 1}, 10);
        Simulate(0.1f);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->SetVelocity(r.velocity);
        rb->SetAngularVelocity(r.spin);
        bool finite = true;
        SimulateEach(0.5f, [&] {
            finite = finite && std::isfinite(rb->velocity().Magnitude()) &&
                     std::isfinite(rb->angularVelocity().Magnitude()) && go->transform().position().IsFinite();
        });
        EXPECT_TRUE(finite) << r.name;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << r.name;
        EXPECT_TRUE(log.Contains(go->Name())) << r.name;
        EXPECT_LT(rb->velocity().Magnitude(), 0.1f) << r.name;
        EXPECT_LT(rb->angularVelocity().Magnitude(), 0.1f) << r.name;
        DestroyImmediate(go);
    }
}

TEST_F(Robustness, TemplatesAndInactiveObjectsStayOutOfTheWorld) {
    GameObject* go = Box("Sleeper", {0, 1, 0}, {1, 1, 1}, 0);
    go->SetActive(false);
    Simulate(0.02f);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10));
    go->SetActive(true);
    Simulate(0.02f);
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10));
}

} // namespace
} // namespace tg::test
