// Cost of the physics wheel per car per physics step, next to Bullet's own ray-cast vehicle as a
// yardstick (used here only), plus one ray cast and contact dispatch with 100 touching bodies.
//
//   taskset -c 3 bench_physics_wheels --benchmark_counters_tabular=true --benchmark_repetitions=5
//
// "car_step" is the time per car per 0.02 s step: the whole world step divided by the cars.
//
// Each repetition builds a fresh world, lets the cars settle for a second and then times a fixed
// window of 15 s of game time (750 steps), the same for every car count. The cars drive straight
// ahead on a gentle throttle and stay well inside the 400 m course for the whole window; every
// step checks that every car is still on the course, above it and on all four wheels, and the
// case reports an error instead of a figure the moment one is not.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace {

using namespace tg;

// The engine's wheels and Bullet's vehicle share these figures, so a change here moves both sides
// of the comparison together.
constexpr int kGrid = 224;          // quads per side: 2 × 224² = 100,352 triangles
constexpr float kCourse = 400.0f;   // m per side
constexpr float kDt = 0.02f;
constexpr int kWindowSteps = 750;   // 15 s of game time
// Works out at 190 m from the centre, 10 m short of the edge, so a car is reported before its
// wheels can run out of mesh.
constexpr float kCourseInside = kCourse / 2 - 10.0f;  // a car further out has left the course

// Gentle bumps between -0.15 m and 0.15 m, repeating about every 30 m in x and 37 m in z, enough
// to keep the suspension moving.
float CourseHeight(float x, float z) { return 0.15f * std::sin(x * 0.21f) * std::cos(z * 0.17f); }

// Both worlds build their course from this mesh, so the two kinds of wheel roll over identical
// triangles. Vertices go in row by row, x running fastest, and the index arithmetic below depends
// on that order.
std::shared_ptr<Mesh> CourseMesh() {
    auto mesh = std::make_shared<Mesh>();
    const float step = kCourse / kGrid;
    // Inclusive bounds: 224 quads need 225 vertices a side, one more than the quad loops below
    // count.
    for (int z = 0; z <= kGrid; ++z)
        for (int x = 0; x <= kGrid; ++x) {
            float px = x * step - kCourse / 2, pz = z * step - kCourse / 2;
            mesh->vertices.push_back({px, CourseHeight(px, pz), pz});
        }
    auto& tri = mesh->triangles();
    for (int z = 0; z < kGrid; ++z)
        for (int x = 0; x < kGrid; ++x) {
            // A row holds kGrid + 1 = 225 vertices, so the neighbour in z is 225 further on. For x
            // = 0, z = 1 the corners are a = 225, b = 226, c = 450, d = 451. Both triangles are
            // wound so that the cross product of their first two edges points up.
            uint32_t a = z * (kGrid + 1) + x, b = a + 1, c = a + (kGrid + 1), d = c + 1;
            tri.insert(tri.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

// Why a car is not where it should be, or nullptr while it is.
const char* Misplaced(float x, float y, float z, bool allGrounded) {
    // Must come first: comparisons with NaN are false, so a NaN position would slip through the
    // range tests below.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return "has a position that is not finite";
    if (std::fabs(x) > kCourseInside || std::fabs(z) > kCourseInside) return "left the course";
    // The lowest point of the course is -0.15 m, so a car on its surface cannot trip this.
    if (y < -1.0f) return "fell through the course";
    if (!allGrounded) return "stopped being grounded";
    return nullptr;
}

// The step is counted from the end of settling, so step 50 reads as about t = 1 s. Marking the
// error does not leave the timing loop; the caller has to break out itself.
void ReportMisplaced(benchmark::State& state, size_t car, const char* why, int step) {
    std::string msg = "car " + std::to_string(car) + " " + why + " at t = " + std::to_string(step * kDt) +
                      " s of the window: no figure";
    state.SkipWithError(msg.c_str());
}

// Start places in rows of 15, 12 m apart sideways and 16 m apart along the driving direction. Slot
// 199 is row 13, column 4, giving x = -52, z = 58, which leaves the front row 132 m before the 190
// m limit.
Vector3 Slot(int i) {
    int row = i / 15, col = i % 15;
    return {-100.0f + col * 12.0f, 0.6f, -150.0f + row * 16.0f};
}

// ---- our wheel -------------------------------------------------------------------------------

struct OurWorld {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<IPhysicsBackend> world;
    // Flat list, four entries per car in the order the cars are made: wheel k of a car is at car *
    // 4 + k. Check relies on this.
    std::vector<WheelCollider*> wheels;
    std::vector<Rigidbody*> bodies;

    explicit OurWorld(int cars) {
        Debug::SetEcho(false);
        Engine::Options o;
        engine = std::make_unique<Engine>(o);
        SceneManager::CreateEmptyScene("bench");
        world = CreatePhysicsWorld();
        engine->SetPhysics(world.get());
        // Keeps the fixed step equal to the frame length used in the timing loop; otherwise a
        // frame would not stand for one step and car_step would lose its meaning.
        Time::SetFixedDeltaTime(kDt);
        GameObject* course = GameObject::Create("Course");
        course->SetLayer(9);
        course->AddComponent<MeshCollider>()->SetSharedMesh(CourseMesh());
        for (int i = 0; i < cars; ++i) {
            GameObject* root = GameObject::Create("Car");
            root->SetLayer(8);
            root->transform().SetPosition(Slot(i));
            auto* box = root->AddComponent<BoxCollider>();
            box->SetCenter({0, 0.45f, 0});
            box->SetSize({1.8f, 0.5f, 4.2f});
            auto* rb = root->AddComponent<Rigidbody>();
            rb->SetMass(1200);
            rb->SetCenterOfMass({0, 0.3f, 0});
            bodies.push_back(rb);
            // The front pair comes first, so k >= 2 below means the rear wheels. They alone are
            // driven: 2 × 150 / 0.34 is about 882 N, or 0.74 m/s² for 1200 kg. Over the settling
            // second and the 15 s window that is roughly 94 m, within the 132 m the front row has.
            const Vector3 corners[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
            for (int k = 0; k < 4; ++k) {
                GameObject* w = GameObject::Create("Wheel", &root->transform());
                w->SetLayer(14);
                w->transform().SetLocalPosition(corners[k]);
                auto* wc = w->AddComponent<WheelCollider>();
                wc->radius = 0.34f;
                wc->suspensionDistance = 0.2f;
                wc->ConfigureVehicleSubsteps(40, 13, 8);
                if (k >= 2) wc->motorTorque = 150;
                wheels.push_back(wc);
            }
        }
        engine->Simulate(1.0f, kDt);  // settle
    }
    // Why a car is misplaced (and which, in car), or nullptr while all are in place.
    const char* Check(size_t& car) const {
        // The caller's variable is the loop counter itself, so it still names the offending car on
        // an early return. After nullptr it equals the number of cars and must not be used as an
        // index.
        for (car = 0; car < bodies.size(); ++car) {
            const Vector3 p = bodies[car]->position();
            bool grounded = true;
            for (int k = 0; k < 4; ++k) grounded = grounded && wheels[car * 4 + k]->isGrounded();
            if (const char* why = Misplaced(p.x, p.y, p.z, grounded)) return why;
        }
        return nullptr;
    }
    ~OurWorld() {
        // The engine goes first because it was handed a raw pointer to the world. Left to
        // themselves the members would be destroyed in reverse order, world before engine.
        engine.reset();
        world.reset();
    }
};

void BM_OurWheelCars(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    OurWorld w(cars);
    int step = 0;
    for (auto _ : state) {
        // The placement check below runs inside the timed loop too, as it does in the Bullet case,
        // so both figures carry it.
        w.engine->Frame(kDt);
        ++step;
        size_t car;
        if (const char* why = w.Check(car)) {
            ReportMisplaced(state, car, why, step);
            break;
        }
    }
    // The flags multiply by the iterations, divide by the time and then invert, leaving seconds
    // per car per step. With 100 cars and 750 steps in 1.5 s: 100 × 750 / 1.5 = 50,000, inverted
    // 20 µs.
    state.counters["car_step"] = benchmark::Counter(static_cast<double>(cars),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The iteration count is fixed because the cars keep moving: a count chosen by the library could
// drive them off the course.
BENCHMARK(BM_OurWheelCars)->Arg(1)->Arg(10)->Arg(100)->Arg(200)->Iterations(kWindowSteps)->Unit(benchmark::kMicrosecond);

// ---- Bullet's ray-cast vehicle (the yardstick) ----------------------------------------------

struct BulletWorld {
    // Declaration order matters: each member is declared after those it points to, so it is built
    // later and destroyed earlier.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet's triangle array keeps pointers into these two vectors rather than copies, so they
    // must not grow or go away while the course shape exists.
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> courseShape;
    std::unique_ptr<btRigidBody> course;  // Bullet's vehicle only stands on rigid bodies
    // Bullet takes half extents: this is the same 1.8 × 0.5 × 4.2 m box as in OurWorld.
    btBoxShape chassisBox{btVector3(0.9f, 0.25f, 2.1f)};
    btCompoundShape chassis;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    btRaycastVehicle::btVehicleTuning tuning;

    explicit BulletWorld(int cars) {
        world.setGravity(btVector3(0, -9.81f, 0));
        auto mesh = CourseMesh();
        for (auto& v : mesh->vertices) vertices.push_back(btVector3(v.x, v.y, v.z));
        for (auto i : mesh->triangles()) indices.push_back(static_cast<int>(i));
        // The strides are in bytes: three ints per triangle, and a whole btVector3 per vertex
        // because it carries a fourth, padding component.
        array = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), indices.data(),
                                                             3 * static_cast<int>(sizeof(int)), static_cast<int>(vertices.size()),
                                                             &vertices[0][0], static_cast<int>(sizeof(btVector3)));
        courseShape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        // Zero mass makes the body static.
        course = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, courseShape.get()));
        world.addRigidBody(course.get());
        // A Bullet body's origin is its centre of mass, so the box is shifted inside a compound.
        // OurWorld has the box centre at 0.45 m and the centre of mass at 0.3 m, hence 0.15 m
        // here.
        chassis.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.15f, 0)), &chassisBox);
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        tuning.m_suspensionStiffness = 35000.0f / 1200.0f;  // Bullet multiplies by the chassis mass
        tuning.m_suspensionDamping = 2.3f;
        tuning.m_suspensionCompression = 4.4f;
        // In centimetres: the same 0.2 m travel as the engine's wheels.
        tuning.m_maxSuspensionTravelCm = 20;
        tuning.m_frictionSlip = 1.0f;
        for (int i = 0; i < cars; ++i) {
            btVector3 inertia;
            chassis.calculateLocalInertia(1200, inertia);
            Vector3 p = Slot(i);
            btRigidBody::btRigidBodyConstructionInfo info(1200, nullptr, &chassis, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            // Raised by 0.3 m because this places the centre of mass, whereas Slot gives the car's
            // root. The wheel corners below are lowered by the same 0.3 m.
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y + 0.3f, p.z)));
            // A body allowed to fall asleep would drop out of the simulation and make its steps
            // look too cheap.
            body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body.get());
            auto v = std::make_unique<btRaycastVehicle>(tuning, body.get(), raycaster.get());
            v->setCoordinateSystem(0, 1, 2);
            const btVector3 corners[4] = {{-0.8f, -0.3f, 1.3f}, {0.8f, -0.3f, 1.3f}, {-0.8f, -0.3f, -1.3f}, {0.8f, -0.3f, -1.3f}};
            for (int k = 0; k < 4; ++k)
                v->addWheel(corners[k], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f, 0.34f, tuning, k < 2);
            // The vehicle takes a force, so the 150 torque is divided by the wheel radius, about
            // 441 N per rear wheel. It stays applied until changed, so setting it once is enough.
            for (int k = 2; k < 4; ++k) v->applyEngineForce(150 / 0.34f, k);
            world.addAction(v.get());
            // Moving the pointers leaves the objects where they are, so the raw pointers already
            // held by the world and the vehicle remain valid.
            bodies.push_back(std::move(body));
            vehicles.push_back(std::move(v));
        }
        // One second of settling, as in OurWorld. With zero as the substep limit Bullet advances
        // by exactly the given time in a single step, with no accumulator or interpolation.
        for (int i = 0; i < 50; ++i) world.stepSimulation(kDt, 0, kDt);
    }
    const char* Check(size_t& car) const {
        for (car = 0; car < vehicles.size(); ++car) {
            const btVector3 p = bodies[car]->getCenterOfMassPosition();
            bool grounded = true;
            for (int k = 0; k < 4; ++k) grounded = grounded && vehicles[car]->getWheelInfo(k).m_raycastInfo.m_isInContact;
            if (const char* why = Misplaced(p.x(), p.y(), p.z(), grounded)) return why;
        }
        return nullptr;
    }
    ~BulletWorld() {
        // Everything is taken out of the world while it is still alive; the vehicles, bodies and
        // world are destroyed only after this body ends.
        for (auto& v : vehicles) world.removeAction(v.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeRigidBody(course.get());
    }
};

// Mirrors BM_OurWheelCars in start places, window and checks, so the two car_step figures can be
// set side by side.
void BM_BulletRaycastVehicleCars(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    BulletWorld w(cars);
    int step = 0;
    for (auto _ : state) {
        w.world.stepSimulation(kDt, 0, kDt);
        ++step;
        size_t car;
        if (const char* why = w.Check(car)) {
            ReportMisplaced(state, car, why, step);
            break;
        }
    }
    state.counters["car_step"] = benchmark::Counter(static_cast<double>(cars),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BulletRaycastVehicleCars)->Arg(1)->Arg(10)->Arg(100)->Arg(200)->Iterations(kWindowSteps)->Unit(benchmark::kMicrosecond);

// ---- one ray cast ----------------------------------------------------------------------------

void BM_RaycastOnCourse(benchmark::State& state) {
    OurWorld w(10);
    float x = 0;
    for (auto _ : state) {
        RaycastHit hit;
        // Moves the ray 1.37 m each time and wraps after 150, so successive casts meet different
        // parts of the mesh and stay on the course. From y = 5 a 20 m ray always reaches the
        // surface, and the ten cars wait far off near z = -150.
        x = x > 150 ? -150 : x + 1.37f;
        benchmark::DoNotOptimize(Physics::Raycast({x, 5, 17.0f}, {0, -1, 0}, hit, 20));
    }
}
BENCHMARK(BM_RaycastOnCourse)->Unit(benchmark::kNanosecond);

// ---- contact dispatch ------------------------------------------------------------------------

class StayCounter : public Behaviour {
    TG_COMPONENT(StayCounter)
public:
    int calls = 0;
    void OnCollisionStay(const Collision&) override { ++calls; }
};

void BM_ContactDispatch100Bodies(benchmark::State& state) {
    Debug::SetEcho(false);
    auto engine = std::make_unique<Engine>(Engine::Options{});
    SceneManager::CreateEmptyScene("bench");
    auto world = CreatePhysicsWorld();
    engine->SetPhysics(world.get());
    GameObject* ground = GameObject::Create("Ground");
    // Half the 1 m thickness below zero, which puts the ground's top face at y = 0.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    for (int i = 0; i < 100; ++i) {
        GameObject* b = GameObject::Create("Crate");
        // Ten by ten, 2 m apart: crate 37 stands at x = 14, z = 6.
        b->transform().SetPosition({(i % 10) * 2.0f, 0.5f, (i / 10) * 2.0f});
        b->AddComponent<BoxCollider>();
        b->AddComponent<Rigidbody>()->SetMass(10);
        b->AddComponent<StayCounter>();
    }
    // 25 steps outside the timing, so the crates have come to rest on the ground before the first
    // measured frame.
    engine->Simulate(0.5f, kDt);
    for (auto _ : state) engine->Frame(kDt);  // includes the step; the crates rest (and sleep after 2 s)
    // Same order as in OurWorld: the engine before the world it points to.
    engine.reset();
    world.reset();
}
// No fixed count is needed here, since the crates stay where they are however long the run lasts.
BENCHMARK(BM_ContactDispatch100Bodies)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
