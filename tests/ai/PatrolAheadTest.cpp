// A police car waiting at the side of a walled road ahead of the car it is to chase: the car comes
// up from behind, is noticed 30 m off, and must get past; the chase starts behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/PursuitAIControl.h"
#include "ai/RaceAIControl.h"
#include "engine/core/Asset.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/CarController.h"
#include "DriverScene.h"

using namespace tg;
using tg::testing_ai::DriverScene;

namespace {

TEST(PatrolAhead, LetsTheCarComingUpBehindItPassThenChasesIt) {
    DriverScene world;
    ASSERT_TRUE(world.Load("samples/pursuit"));
    // The course's first 120 m run straight north along x = 0, 10 m wide: walls close it in.
    for (float x : {-5.6f, 5.6f}) {
        GameObject* wall = GameObject::Create("Wall");
        wall->transform().SetPosition({x, 1, 70});
        wall->AddComponent<BoxCollider>()->SetSize({1, 2, 120});
    }
    GameObject* patrol = GameObject::Find("Pursuer");
    GameObject* target = GameObject::Find("Target");
    ASSERT_TRUE(patrol && target);
    auto* chaser = patrol->GetComponent<PursuitAIControl>();
    chaser->AIConfigAsset = Ref<BaseAIConfigAsset>(Resources::Load<PursuitAIConfigAsset>("ai/pursuit_patrol"));
    // At the right-hand side of the road 60 m on, facing along it; the car starts 20 m along.
    patrol->transform().SetPosition({3.2f, 0.6f, 80});
    float hardest = 0;
    target->GetComponent<CarController>()->CollisionAction.Subscribe(&hardest, [&](VehicleController*, const Collision& c) {
        if (c.gameObject && &c.gameObject->transform().root()->gameObject() == patrol)
            hardest = std::max(hardest, c.relativeVelocity.Magnitude() * 3.6f);
    });
    world.Step();
    auto* driver = target->GetComponent<RaceAIControl>();
    ASSERT_TRUE(chaser && driver);

    float passedAt = -1;
    for (float t = 0; t < 12.0f && passedAt < 0; t += DriverScene::kStep) {
        world.Step();
        if (target->transform().position().z > patrol->transform().position().z + 5) passedAt = t;
    }
    EXPECT_TRUE(chaser->InPursuit);
    EXPECT_GE(passedAt, 0) << "the car never got past the patrol: it stands at z = "
                           << target->transform().position().z << " m, the patrol at z = " << patrol->transform().position().z;
    EXPECT_LE(hardest, 5.0f) << "the patrol pulled out into the car";
    // Once the car is past, the patrol follows it.
    world.Run(3.0f);
    const Vector3 chasing = target->transform().position() - patrol->transform().position();
    EXPECT_GT(chasing.z, 0) << "the patrol is behind the car";
    EXPECT_LT(chasing.Magnitude(), 80) << "and after it";
    EXPECT_GT(patrol->GetComponent<Rigidbody>()->velocity().z, 5) << "driving north";
    std::printf("past the patrol at %.2f s, hardest contact %.1f km/h, %.0f m behind 3 s later\n", passedAt, hardest,
                chasing.Magnitude());
}

} // namespace
