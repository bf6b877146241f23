// The physics wheel against numbers that come from physics, not from the code.

#include <algorithm>
#include <cmath>
#include <memory>

#include "PhysicsFixture.h"
#include "engine/core/Mesh.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg::test {
namespace {

constexpr float kG = 9.81f;

struct CurvePoint { const char* name; float slip; float expected; };

TEST(WheelFrictionCurve, KnotsFlatEndsAndStiffness) {
    WheelFrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    const CurvePoint rows[] = {
        {"zero slip gives no force", 0.0f, 0.0f},
        {"the extremum knot", 0.4f, 1.0f},
        {"halfway up the first piece", 0.2f, 0.5f},
        {"halfway down the second piece", 0.6f, 0.75f},
        {"the asymptote knot", 0.8f, 0.5f},
        {"flat beyond the asymptote", 5.0f, 0.5f},
        {"negative slip reads as its size", -0.4f, 1.0f},
    };
    for (const auto& r : rows) EXPECT_NEAR(c.Evaluate(r.slip), r.expected, 1e-5f) << r.name;
    // Zero slope at both knots: a small step off a knot changes the value only to second order.
    EXPECT_NEAR(c.Evaluate(0.4f - 1e-3f), 1.0f, 1e-4f);
    EXPECT_NEAR(c.Evaluate(0.8f - 1e-3f), 0.5f, 1e-4f);
    c.stiffness = 0.5f;
    EXPECT_NEAR(c.Evaluate(0.4f), 0.5f, 1e-5f);
}

// The tyre solve skips reading the curves while the impulses sit well inside the ellipse of the
// least grip a curve can give past its extremum: the lesser of its two knot values. A curve shape
// that dips below that (an overshooting spline) would make the skip wrong.
TEST(WheelFrictionCurve, PastTheExtremumNeverBelowTheLesserKnot) {
    const WheelFrictionCurve curves[] = {
        {0.4f, 1.0f, 0.8f, 0.5f, 1.0f}, {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}, {0.1f, 0.6f, 0.9f, 1.2f, 0.8f},
        {0.3f, 1.0f, 0.3f, 0.7f, 1.0f},  // asymptote at the extremum
    };
    for (const auto& c : curves) {
        const float least = std::min(c.extremumValue, c.asymptoteValue) * c.stiffness;
        for (int i = 0; i <= 400; ++i) {
            const float slip = c.extremumSlip + 0.005f * static_cast<float>(i);
            EXPECT_GE(c.Evaluate(slip), least * (1 - 1e-6f)) << "extremum " << c.extremumSlip << ", slip " << slip;
        }
        EXPECT_GE(c.Evaluate(INFINITY), least * (1 - 1e-6f));
    }
}

class WheelPhysics : public PhysicsFixture {};

// A 40 m square of bumps, 0.8 m quads, its heights shifted by `phase`.
std::shared_ptr<Mesh> BumpyMesh(float phase) {
    auto mesh = std::make_shared<Mesh>();
    constexpr int n = 50;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float px = x * 0.8f - 20, pz = z * 0.8f - 20;
            mesh->vertices.push_back({px, 0.3f * std::sin(px * 0.9f + phase) * std::cos(pz * 0.7f), pz});
        }
    auto& tri = mesh->triangles();
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            uint32_t a = z * (n + 1) + x, b = a + 1, c = a + (n + 1), d = c + 1;
            tri.insert(tri.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

// A wheel's casts keep the triangles of a still ground mesh around their last cast; they must
// find exactly what a walk of the mesh's whole tree finds, also after the mesh moves, after it is
// rebuilt with other heights, with a box standing on it, and along a path that leaves the
// gathered triangles behind now and then.
TEST_F(WheelPhysics, WheelCastsThroughTheGatheredTrianglesFindWhatTheWholeMeshGives) {
    GameObject* ground = GameObject::Create("Bumps");
    auto* mc = ground->AddComponent<MeshCollider>();
    mc->SetSharedMesh(BumpyMesh(0));
    Box("Crate", {3, 0.5f, 3}, {1, 1, 1}, 0);
    auto& pw = static_cast<PhysicsWorld&>(*physics);
    GroundPatch patch;
    Vector3 at{-15, 2, -15};
    int hits = 0;
    for (int i = 0; i < 600; ++i) {
        if (i == 200) ground->transform().SetPosition({0.2f, 0.15f, -0.1f});
        if (i == 400) mc->SetSharedMesh(BumpyMesh(1.3f));
        // Steps of 0.05 … 0.95 m, turning now and then, so some stay inside the patch and some leave it.
        const float stepLength = 0.05f + 0.9f * std::fabs(std::sin(i * 0.37f));
        at += Vector3(std::cos(i * 0.05f), 0, std::sin(i * 0.05f + 0.8f)) * stepLength;
        at.x = Mathf::Clamp(at.x, -18.0f, 18.0f);
        at.z = Mathf::Clamp(at.z, -18.0f, 18.0f);
        RaycastHit walked, patched;
        const bool a = pw.Raycast(at, Vector3::Down(), 3.0f, Physics::kDefaultRaycastLayers, false, walked);
        const bool b = pw.Raycast(at, Vector3::Down(), 3.0f, Physics::kDefaultRaycastLayers, false, patched, nullptr, &patch);
        ASSERT_EQ(a, b) << "ray " << i;
        if (!a) continue;
        ++hits;
        EXPECT_EQ(walked.collider, patched.collider) << "ray " << i;
        EXPECT_EQ(walked.distance, patched.distance) << "ray " << i;
        EXPECT_EQ(walked.normal, patched.normal) << "ray " << i;
    }
    EXPECT_EQ(hits, 600) << "every ray is over the mesh";
    EXPECT_EQ(patch.object != nullptr, true) << "the mesh went through the patch";
    // Over the crate the crate is nearer than the patch's triangles.
    RaycastHit onCrate;
    ASSERT_TRUE(pw.Raycast({3, 2, 3}, Vector3::Down(), 3.0f, Physics::kDefaultRaycastLayers, false, onCrate, nullptr, &patch));
    EXPECT_EQ(onCrate.collider, GameObject::Find("Crate")->GetComponent<BoxCollider>());
    EXPECT_NEAR(onCrate.distance, 1.0f, 1e-4f);
}

TEST_F(WheelPhysics, SettlesAtTheTargetPositionWithoutBouncing) {
    Ground();
    TestCar car = Car({0, TestCar::kRestHeight + 1.0f, 0});  // dropped from 1 m
    float peakAfterLanding = -1e9f;
    bool landed = false;
    SimulateEach(3.0f, [&] {
        float y = car.root->transform().position().y;
        if (car.wheels[0]->isGrounded()) landed = true;
        if (landed) peakAfterLanding = std::max(peakAfterLanding, y);
    });
    ASSERT_TRUE(landed);
    EXPECT_LT(peakAfterLanding, TestCar::kRestHeight + 0.6f) << "bounced back up most of the drop";
    for (auto* w : car.wheels) {
        EXPECT_TRUE(w->isGrounded());
        // Within 2 mm of half travel, and not sunk.
        EXPECT_NEAR(w->suspensionCompression() * TestCar::kTravel, 0.5f * TestCar::kTravel, 0.002f) << w->gameObject().Name();
        EXPECT_NEAR(w->sprungMass(), 300.0f, 1.0f);
    }
    EXPECT_NEAR(car.root->transform().position().y, TestCar::kRestHeight, 0.003f);
    EXPECT_LT(car.Speed(), 0.01f);
}

// Suspension rates far beyond any real car (a mistyped exponent) once flung the body past any
// number within a step: every speed read from it was not a number. The car now stands on its
// wheels and drives, and nothing has to be reset.
TEST_F(WheelPhysics, AbsurdSpringOrDamperRatesLeaveTheCarStandingAndDriving) {
    struct Rates { const char* name; float spring, damper; };
    const Rates rows[] = {{"spring", 1e38f, 4500}, {"damper", 35000, 1e38f}, {"both", 3e38f, 3e38f}};
    Ground();
    for (const auto& r : rows) {
        LogRecorder log;
        TestCar car = Car({0, TestCar::kRestHeight + 0.05f, 0});
        for (auto* w : car.wheels) w->suspensionSpring = {r.spring, r.damper, 0.5f};
        float fastest = 0;
        SimulateEach(1.0f, [&] { fastest = std::max(fastest, std::isfinite(car.Speed()) ? car.Speed() : 1e30f); });
        EXPECT_LT(fastest, 3.0f) << r.name;
        EXPECT_NEAR(car.root->transform().position().y, TestCar::kRestHeight, 0.15f) << r.name;
        for (auto* w : car.wheels) EXPECT_TRUE(w->isGrounded()) << r.name << " " << w->gameObject().Name();
        car.Drive(400);
        Simulate(2.0f);
        EXPECT_GT(car.Speed(), 2.0f) << r.name;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << r.name;
        DestroyImmediate(car.root);
    }
}

TEST_F(WheelPhysics, BrakedOnATenDegreeSlopeCreepsLessThanFiveCentimetres) {
    Quaternion slope = Quaternion::AngleAxis(-10.0f, Vector3::Right());  // rises towards +z
    Box("Slope", {0, 0, 0}, {60, 1, 200}, 0, slope, 1.0f);
    TestCar car = Car(slope * Vector3(0, 0.5f + TestCar::kRestHeight, 0), slope);
    car.Brake(3000);
    Simulate(2.0f);
    Vector3 start = car.root->transform().position();
    Simulate(30.0f);
    EXPECT_LT(Vector3::Distance(car.root->transform().position(), start), 0.05f);
}

TEST_F(WheelPhysics, FreeRollingWheelTurnsAtRoadSpeed) {
    Ground();
    TestCar car = Car({0, TestCar::kRestHeight, 0});
    Simulate(0.5f);
    car.rb->SetVelocity({0, 0, 20});
    Simulate(1.0f);
    float v = Vector3::Dot(car.rb->velocity(), car.root->transform().forward());
    ASSERT_GT(v, 15.0f);
    float expected = 60.0f * v / (2.0f * Mathf::PI * TestCar::kRadius);
    for (auto* w : car.wheels) EXPECT_NEAR(w->rpm(), expected, 0.02f * expected) << w->gameObject().Name();
}

TEST_F(WheelPhysics, LockedWheelsStopFromHundredKilometresAnHourInPhysicalDistance) {
    Ground();
    WheelFrictionCurve grip{0.4f, 1.0f, 0.8f, 1.0f, 1.0f};
    TestCar car = Car({0, TestCar::kRestHeight, 0}, Quaternion::Identity(), grip, {0.2f, 1.0f, 0.5f, 1.0f, 1.0f});
    Simulate(0.5f);
    car.rb->SetVelocity({0, 0, 100.0f / 3.6f});
    car.Brake(5000);
    float startZ = car.root->transform().position().z;
    bool locked = true;
    SimulateEach(8.0f, [&] {
        if (car.Speed() > 1.0f)
            for (auto* w : car.wheels) locked = locked && std::fabs(w->rpm()) < 1.0f;
    });
    float distance = car.root->transform().position().z - startZ;
    EXPECT_TRUE(locked);
    EXPECT_LT(car.Speed(), 0.05f);
    // v²/(2 μ g) = 39.3 m on level ground.
    EXPECT_GE(distance, 39.0f);
    EXPECT_LE(distance, 46.0f);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
}

TEST_F(WheelPhysics, LateralAccelerationOnAFiftyMetreCircleStaysWithinTheTyresPeak) {
    Ground();
    TestCar car = Car({0, TestCar::kRestHeight, 0});
    const Vector3 centre{50, 0, 0};
    const float radius = 50;
    Simulate(0.5f);
    Vector3 lastV = car.rb->velocity();
    float window[5] = {};
    int n = 0;
    float maxLateral = 0, maxSpeed = 0;
    SimulateEach(25.0f, [&] {
        Vector3 p = car.root->transform().position();
        Vector3 rel = p - centre;
        float angle = std::atan2(rel.z, rel.x) - 10.0f / radius;  // aim 10 m ahead, clockwise
        Vector3 target = centre + Vector3(std::cos(angle), 0, std::sin(angle)) * radius;
        Vector3 fwd = car.root->transform().forward();
        fwd.y = 0;
        Vector3 to = target - p;
        to.y = 0;
        car.Steer(Mathf::Clamp(Vector3::SignedAngle(fwd, to, Vector3::Up()), -25.0f, 25.0f));
        car.Drive(400);
        Vector3 v = car.rb->velocity();
        Vector3 a = (v - lastV) / 0.02f;
        lastV = v;
        Vector3 flatV(v.x, 0, v.z);
        if (flatV.Magnitude() < 1.0f) return;
        Vector3 lateralDir = Vector3::Cross(Vector3::Up(), flatV.Normalized());
        window[n++ % 5] = std::fabs(Vector3::Dot(a, lateralDir));
        if (n >= 5) {
            float mean = (window[0] + window[1] + window[2] + window[3] + window[4]) / 5.0f;
            maxLateral = std::max(maxLateral, mean);
        }
        maxSpeed = std::max(maxSpeed, flatV.Magnitude());
    });
    // The car reached the grip limit (v²/r at the peak is 22 m/s).
    EXPECT_GT(maxSpeed, 18.0f);
    EXPECT_GT(maxLateral, 0.6f * kG);
    EXPECT_LE(maxLateral, 1.1f * 1.0f * kG);
}

TEST_F(WheelPhysics, NoWheelPassesThroughABumpyGridAtSixtyMetresASecond) {
    GameObject* ground = GameObject::Create("Bumps");
    ground->SetLayer(10);
    auto data = std::make_shared<TerrainData>();
    data->resolution = 201;
    data->size = {100, 2, 400};
    data->heights.resize(201 * 201);
    for (int z = 0; z < 201; ++z)
        for (int x = 0; x < 201; ++x)
            data->heights[static_cast<size_t>(z) * 201 + x] =
                0.05f * std::sin(z * 2.0f * 2.0f * Mathf::PI / 20.0f) +
                0.01f * std::sin(x * 12.9898f + z * 78.233f) * std::cos(x * 3.7f + z * 1.3f);
    ground->AddComponent<TerrainCollider>()->terrainData = data;
    TestCar car = Car({50, 0.6f + TestCar::kRestHeight, 20});
    Simulate(0.4f);
    car.rb->SetVelocity({0, 0, 60});
    float worst = 1e9f;
    int groundedSteps = 0;
    SimulateEach(3.0f, [&] {
        for (auto* w : car.wheels) {
            Vector3 pos;
            Quaternion rot;
            w->GetWorldPose(pos, rot);
            float ground = data->SampleHeight(pos.x, pos.z);
            worst = std::min(worst, pos.y - TestCar::kRadius - ground);
            groundedSteps += w->isGrounded();
        }
        Vector3 bodyBottom = car.root->transform().TransformPoint({0, 0.2f, 0});
        EXPECT_GT(bodyBottom.y, data->SampleHeight(bodyBottom.x, bodyBottom.z) - 0.05f);
    });
    EXPECT_GT(car.root->transform().position().z, 150.0f);
    EXPECT_GT(groundedSteps, 4 * 150 / 5);  // it hops at this speed, but keeps coming down on its wheels
    EXPECT_GT(worst, -0.05f) << "a wheel went into the ground";
}

TEST_F(WheelPhysics, PushesBackOnADynamicBodyUnderIt) {
    Ground();
    GameObject* plate = Box("Plate", {0, 0.1f, 0}, {6, 0.2f, 8}, 500);
    auto* recorder = plate->AddComponent<ContactRecorder>();
    TestCar car = Car({0, 0.2f + TestCar::kRestHeight, 0});
    Simulate(2.0f);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_EQ(hit.collider, plate->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.force, 300 * kG, 0.02f * 300 * kG);
    // The ground holds up the plate and the car standing on it.
    ASSERT_GT(recorder->stays, 0);
    EXPECT_NEAR(recorder->lastStay.impulse.y / 0.02f, (500 + 1200) * kG, 0.05f * 1700 * kG);
}

TEST_F(WheelPhysics, DisabledWheelNeitherPushesNorReportsGround) {
    Ground();
    TestCar car = Car({0, TestCar::kRestHeight, 0});
    Simulate(1.0f);
    car.wheels[0]->SetEnabled(false);
    Simulate(1.0f);
    WheelHit hit;
    EXPECT_FALSE(car.wheels[0]->isGrounded());
    EXPECT_FALSE(car.wheels[0]->GetGroundHit(hit));
    // The other three carry the car: the body sinks at the disabled corner.
    EXPECT_TRUE(car.wheels[1]->isGrounded());
    EXPECT_LT(car.root->transform().TransformPoint({-0.8f, 0, 1.3f}).y, TestCar::kRestHeight - 0.05f);
}

struct SlipCase { const char* name; float motor; float brake; float sign; };

TEST_F(WheelPhysics, SlipSignsFollowTheDocumentedConvention) {
    const SlipCase rows[] = {
        {"wheel spin under power is positive", 4000, 0, +1},
        {"a locked wheel at speed is negative", 0, 6000, -1},
    };
    Ground(0.3f);
    std::vector<TestCar> cars;
    for (size_t i = 0; i < std::size(rows); ++i) cars.push_back(Car({20.0f * i, TestCar::kRestHeight, 0}));
    Simulate(0.5f);
    for (auto& car : cars) car.rb->SetVelocity({0, 0, 10});
    Simulate(0.02f);
    for (size_t i = 0; i < std::size(rows); ++i) {
        cars[i].Drive(rows[i].motor);
        cars[i].Brake(rows[i].brake);
    }
    Simulate(0.2f);
    for (size_t i = 0; i < std::size(rows); ++i) {
        WheelHit hit;
        ASSERT_TRUE(cars[i].wheels[3]->GetGroundHit(hit)) << rows[i].name;
        EXPECT_GT(hit.forwardSlip * rows[i].sign, 0.1f) << rows[i].name;
    }
}

TEST_F(WheelPhysics, SidewaysSlipIsPositiveWhenTheContactSlidesRight) {
    Ground(0.3f);
    TestCar car = Car({0, TestCar::kRestHeight, 0});
    Simulate(0.5f);
    car.rb->SetVelocity({8, 0, 8});  // moving forward and to the right of the nose
    Simulate(0.04f);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_GT(hit.sidewaysSlip, 0.1f);
    EXPECT_NEAR(Vector3::Dot(hit.sidewaysDir, Vector3::Right()), 1.0f, 1e-3f);
}

// Ground boxes kilometres long, as real levels have: a wheel's cast must measure them as exactly
// as a small one, or the spring feels the error as bumps.
TEST_F(WheelPhysics, RestsAndDrivesStillOnAGroundBoxEightKilometresLong) {
    Box("Runway", {0, -1, 0}, {400, 2, 8000}, 0, Quaternion::Identity(), 1.0f);
    struct Spot { const char* name; float z; float speed; };
    const Spot spots[] = {{"parked near the middle", 0, 0}, {"parked near the far end", -3900, 0},
                          {"driving near the far end", -3800, 30}};
    std::vector<TestCar> cars;
    for (size_t i = 0; i < std::size(spots); ++i)
        cars.push_back(Car({30.0f * static_cast<float>(i) - 30.0f, TestCar::kRestHeight, spots[i].z}));
    Simulate(1.0f);
    for (size_t i = 0; i < std::size(spots); ++i) cars[i].rb->SetVelocity({0, 0, spots[i].speed});
    Simulate(1.5f);  // the wheels spin up to road speed and the body settles
    std::vector<float> worstVy(cars.size(), 0.0f), lowest(cars.size(), 1e9f), highest(cars.size(), -1e9f);
    std::vector<int> airborne(cars.size(), 0);
    SimulateEach(3.0f, [&] {
        for (size_t i = 0; i < cars.size(); ++i) {
            worstVy[i] = std::max(worstVy[i], std::fabs(cars[i].rb->velocity().y));
            float y = cars[i].root->transform().position().y;
            lowest[i] = std::min(lowest[i], y);
            highest[i] = std::max(highest[i], y);
            for (auto* w : cars[i].wheels) airborne[i] += !w->isGrounded();
        }
    });
    for (size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(spots[i].name);
        EXPECT_EQ(airborne[i], 0);
        EXPECT_LT(worstVy[i], 0.02f) << "thrown up or jittering";
        EXPECT_LT(highest[i] - lowest[i], 0.003f);
        EXPECT_NEAR(lowest[i], TestCar::kRestHeight, 0.005f);
    }
}

// Contact every step at motorway speed, and the hit names the ground from the first step down.
TEST_F(WheelPhysics, StaysGroundedEveryStepAtSpeedOnTilesAndOnOneLongBox) {
    struct Road { const char* name; float tile; };
    const Road roads[] = {{"300 m tiles", 300}, {"one box 6 km long", 6000}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        std::vector<GameObject*> tiles;
        for (float z = -3000; z < 3000; z += road.tile)
            tiles.push_back(Box("Tile", {0, -0.5f, z + 0.5f * road.tile}, {40, 1, road.tile}, 0, Quaternion::Identity(), 1.0f));
        TestCar car = Car({0, TestCar::kRestHeight + 0.3f, -2900});  // dropped onto the road
        int stepsDown = 0, lost = 0, noCollider = 0;
        bool landed = false;
        SimulateEach(1.0f, [&] {
            for (auto* w : car.wheels) {
                WheelHit hit;
                bool got = w->GetGroundHit(hit);
                if (got && !hit.collider) ++noCollider;
                landed = landed || got;
            }
        });
        ASSERT_TRUE(landed);
        car.rb->SetVelocity({0, 0, 45});  // 162 km/h
        car.Drive(300);
        SimulateEach(5.0f, [&] {
            for (auto* w : car.wheels) {
                WheelHit hit;
                bool got = w->GetGroundHit(hit);
                lost += !got;
                noCollider += got && !hit.collider;
                ++stepsDown;
            }
        });
        EXPECT_GT(car.root->transform().position().z, -2900 + 5 * 40.0f);
        EXPECT_EQ(lost, 0) << "of " << stepsDown << " wheel-steps";
        EXPECT_EQ(noCollider, 0);
        DestroyImmediate(car.root);
        for (auto* t : tiles) DestroyImmediate(t);
    }
}

// Only the rear wheels braked on a 10° slope, facing uphill. The rear brakes hold the car when
// their torque covers m·g·sin θ·r / 2 each (348 N·m here); below that the wheels turn against the
// brake, which passes on only T/r of tyre force, and the car rolls back at
// a = (m·g·sin θ − 2·T/r) / (m + 4·I/r²) from a standstill.
TEST_F(WheelPhysics, RearBrakesOnASlopeHoldAboveTheHoldingTorqueAndPassOnTheirTorqueBelowIt) {
    struct BrakeCase { const char* name; float torque; bool holds; };
    const BrakeCase rows[] = {
        {"well above the holding torque", 3000, true},
        {"just above the holding torque", 400, true},
        {"below the holding torque", 300, false},
        {"further below", 250, false},
    };
    const float theta = 10.0f * Mathf::Deg2Rad;
    const float m = 1200, r = TestCar::kRadius, inertia = 0.5f * 20 * r * r;
    Quaternion slope = Quaternion::AngleAxis(-10.0f, Vector3::Right());  // rises towards +z
    Box("Slope", {0, 0, 0}, {200, 1, 400}, 0, slope, 1.0f);
    std::vector<TestCar> cars;
    for (size_t i = 0; i < std::size(rows); ++i) {
        cars.push_back(Car(slope * Vector3(-60.0f + 40.0f * static_cast<float>(i), 0.5f + TestCar::kRestHeight, 100), slope,
                           {0.4f, 1.0f, 0.8f, 0.8f, 1.0f}));
        for (int w = 2; w < 4; ++w) cars[i].wheels[w]->brakeTorque = rows[i].torque;
    }
    Simulate(0.5f);
    std::vector<Vector3> start;
    for (auto& car : cars) {
        car.rb->SetVelocity(Vector3::Zero());
        car.rb->SetAngularVelocity(Vector3::Zero());
        start.push_back(car.root->transform().position());
    }
    const float t = 8.0f;
    Simulate(t);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        float moved = Vector3::Distance(cars[i].root->transform().position(), start[i]);
        if (rows[i].holds) {
            EXPECT_LT(moved, 0.01f);
            for (int w = 2; w < 4; ++w) EXPECT_EQ(cars[i].wheels[w]->rpm(), 0.0f);
            continue;
        }
        float a = (m * kG * std::sin(theta) - 2 * rows[i].torque / r) / (m + 4 * inertia / (r * r));
        EXPECT_NEAR(moved, 0.5f * a * t * t, 0.06f * 0.5f * a * t * t);
        EXPECT_LT(Vector3::Dot(cars[i].root->transform().position() - start[i], slope * Vector3::Forward()), 0.0f)
            << "rolls down, backwards";
    }
}

// A long trailer-like body on ten axles: every wheel takes part, none is dropped past a fixed count.
TEST_F(WheelPhysics, EveryWheelOfABodyWithTwentyWheelsCarriesItsShare) {
    Ground();
    GameObject* root = GameObject::Create("LongBody");
    root->SetLayer(8);
    root->transform().SetPosition({0, TestCar::kRestHeight, 0});
    auto* box = root->AddComponent<BoxCollider>();
    box->SetCenter({0, 0.45f, 0});
    box->SetSize({1.8f, 0.5f, 12.0f});
    auto* rb = root->AddComponent<Rigidbody>();
    rb->SetMass(4000);
    std::vector<WheelCollider*> wheels;
    for (int i = 0; i < 20; ++i) {
        GameObject* w = GameObject::Create("W" + std::to_string(i), &root->transform());
        w->SetLayer(14);
        w->transform().SetLocalPosition({i % 2 ? 0.8f : -0.8f, 0, -5.4f + 1.2f * static_cast<float>(i / 2)});
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = TestCar::kRadius;
        wc->suspensionDistance = TestCar::kTravel;
        wc->mass = 20;
        wc->suspensionSpring = {35000, 4500, 0.5f};
        wheels.push_back(wc);
    }
    Simulate(2.0f);
    for (auto* w : wheels) {
        EXPECT_TRUE(w->isGrounded()) << w->gameObject().Name();
        EXPECT_NEAR(w->sprungMass(), 200.0f, 2.0f) << w->gameObject().Name();
    }
    EXPECT_NEAR(root->transform().position().y, TestCar::kRestHeight, 0.01f);
}

// A body's wheel rays are cast together: one walk of the broadphase for all of them, each ray
// then tried against the objects its own walk would reach. Every ray must find what it finds
// alone, also where two objects tie (a lift moving through a block, their tops level: the first
// object the walk reaches wins).
TEST_F(WheelPhysics, RaysCastTogetherFindWhatEachFindsAlone) {
    GameObject* ground = GameObject::Create("Bumps");
    ground->AddComponent<MeshCollider>()->SetSharedMesh(BumpyMesh(0));
    Box("Block", {0, 0.5f, 0}, {4, 1, 4}, 0);
    GameObject* lift = Box("Lift", {-3, 0.5f, 0.5f}, {4, 1, 4}, 0);
    Box("Crate", {6, 1, -4}, {1, 1, 1}, 10);
    auto& pw = static_cast<PhysicsWorld&>(*physics);
    GroundPatch alonePatches[4], groupPatches[4];
    const Vector3 corners[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    int ties = 0, hits = 0;
    for (int step = 0; step < 120; ++step) {
        lift->transform().SetPosition({-3 + 0.05f * step, 0.5f, 0.5f});
        engine->Frame(0.02f);
        const float t = step * 0.11f;
        const Vector3 centre{-6 + 0.1f * step, 2.5f, 3 * std::sin(t)};
        const Quaternion turn = Quaternion::AngleAxis(20 * std::sin(0.7f * t), Vector3::Up()) *
                                Quaternion::AngleAxis(3 * std::cos(t), Vector3::Forward());
        GroupRay rays[4];
        for (int k = 0; k < 4; ++k) {
            rays[k].origin = centre + turn * corners[k];
            rays[k].dir = turn * Vector3::Down();
            rays[k].maxDistance = 3.0f;
            rays[k].layerMask = Physics::kDefaultRaycastLayers;
            rays[k].patch = &groupPatches[k];
        }
        pw.RaycastGroup(rays, 4, nullptr);
        for (int k = 0; k < 4; ++k) {
            RaycastHit alone;
            const bool got = pw.Raycast(rays[k].origin, rays[k].dir, rays[k].maxDistance, rays[k].layerMask, false, alone,
                                        nullptr, &alonePatches[k]);
            ASSERT_EQ(got, rays[k].got) << "step " << step << " ray " << k;
            if (!got) continue;
            ++hits;
            EXPECT_EQ(alone.collider, rays[k].hit.collider) << "step " << step << " ray " << k;
            EXPECT_EQ(alone.distance, rays[k].hit.distance) << "step " << step << " ray " << k;
            EXPECT_EQ(alone.point, rays[k].hit.point) << "step " << step << " ray " << k;
            EXPECT_EQ(alone.normal, rays[k].hit.normal) << "step " << step << " ray " << k;
            // On both tops at once: a tie between the block and the lift.
            const Vector3 at = alone.point, liftAt = lift->transform().position();
            if (std::fabs(at.y - 1) < 1e-3f && std::fabs(at.x) < 1.95f && std::fabs(at.z) < 1.95f &&
                std::fabs(at.x - liftAt.x) < 1.95f && std::fabs(at.z - liftAt.z) < 1.95f)
                ++ties;
        }
    }
    EXPECT_EQ(hits, 480) << "every ray is over the ground";
    EXPECT_GT(ties, 10) << "some rays meet the block and the lift at the same distance";
}

// Bodies on still ground have their tyres solved side by side; a body standing on another body
// pushes it only after that body's tyres are solved, as when each body is solved on its own. The
// whole motion must be the same to the bit: cars driving, steering, braking, with another
// sub-step count, one with a wheel off, and a car standing on the roof of a driving car.
TEST_F(WheelPhysics, TyresSolvedSideBySideMoveEveryBodyAsSolvedAlone) {
    auto run = [&](int lanes) {
        Ground();
        std::vector<TestCar> cars;
        cars.push_back(Car({-10, TestCar::kRestHeight, 0}));
        cars.back().Drive(300);
        cars.back().Steer(10);
        cars.push_back(Car({0, TestCar::kRestHeight, 0}));  // the roof under the next car
        cars.back().root->SetLayer(0);                     // wheels pass through the cars' own layer
        cars.back().Drive(150);
        cars.push_back(Car({0, TestCar::kRestHeight + 0.7f + TestCar::kRestHeight, 0}));
        cars.back().Brake(300);
        cars.push_back(Car({10, TestCar::kRestHeight, 0}));
        cars.back().rb->SetVelocity({0, 0, 12});
        cars.back().Brake(800);
        cars.push_back(Car({20, TestCar::kRestHeight, 0}));
        for (auto* w : cars.back().wheels) w->ConfigureVehicleSubsteps(0, 13, 5);
        cars.back().Drive(-200);
        cars.push_back(Car({30, TestCar::kRestHeight, 0}));
        cars.back().wheels[3]->SetEnabled(false);
        cars.back().Drive(200);
        cars.push_back(Car({40, TestCar::kRestHeight, 0}));
        static_cast<PhysicsWorld&>(*physics).SetTyreLanes(lanes);
        std::vector<float> trace;
        SimulateEach(1.0f, [&] {
            for (const TestCar& car : cars) {
                const Vector3 p = car.root->transform().position(), v = car.rb->velocity(), w = car.rb->angularVelocity();
                const Quaternion q = car.root->transform().rotation();
                trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z});
                for (auto* wheel : car.wheels) trace.push_back(wheel->rpm());
            }
        });
        WheelHit hit;
        EXPECT_TRUE(cars[2].wheels[0]->GetGroundHit(hit) && hit.collider == cars[1].root->GetComponent<BoxCollider>())
            << "the third car stands on the second's roof";
        return trace;
    };
    const std::vector<float> alone = run(1);
    TearDown();
    SetUp();
    const std::vector<float> together = run(PhysicsWorld::kMostTyreLanes);
    ASSERT_EQ(alone.size(), together.size());
    size_t differing = 0;
    for (size_t i = 0; i < alone.size(); ++i) differing += alone[i] != together[i];
    EXPECT_EQ(differing, 0u) << "of " << alone.size() << " numbers";
}

} // namespace
} // namespace tg::test
