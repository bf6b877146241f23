// A level's pursuer chases whichever car the player drives: the one the saved index picked, and
// the rebuilt one after a reset.
#include <gtest/gtest.h>

#include "ai/PursuitAIControl.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/physics/Rigidbody.h"
#include "flow/ChasePlayer.h"
#include "game/GameController.h"
#include "game/GameWorld.h"
#include "vehicle/CarController.h"

#include <string>
#include <vector>

namespace tg::testing {
namespace {

class ChaseWorld : public GameWorld {};

TEST_F(ChaseWorld, ThePursuerIsAimedAtThePlayersCarWhicheverItIs) {
    Prefs::SetInt("Current_Car", 1);
    std::string pursuerCar = CarObject("Police", "Police", 60);
    pursuerCar.insert(pursuerCar.find("{\"type\": \"CarController\""), "{\"type\": \"PursuitAIControl\"}, {\"type\": \"ChasePlayer\"}, ");
    // Eight player cars, as in a level: the pursuer comes after them, so it is never parked.
    std::vector<std::string> objects;
    std::string cars;
    for (int i = 0; i < 8; ++i) {
        objects.push_back(CarObject("Car_" + std::to_string(i), i % 2 ? "Coupe" : "Hatch", 5.0f * i, "Player"));
        cars += (i ? ", " : "") + std::string("\"Car_") + std::to_string(i) + ":CarController\"";
    }
    objects.push_back(pursuerCar);
    objects.push_back("{\"name\": \"GameController\", \"components\": [{\"type\": \"GameController\", \"AllCars\": [" +
                      cars + "]}]}");
    LoadScene("chase_player", objects);
    for (int i = 0; i < 3; ++i) Frame();
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    GameObject* police = GameObject::Find("Police");
    ASSERT_NE(police, nullptr);
    PursuitAIControl* pursuer = police->GetComponent<PursuitAIControl>();
    ASSERT_NE(pursuer, nullptr);
    ASSERT_EQ(gc->PlayerCar1->gameObject().Name(), "Car_1") << "the saved index picked the second car";
    EXPECT_EQ(pursuer->TargetRB.Get(), gc->PlayerCar1->RB());

    gc->TryResetCar();  // a new body for the player
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_NE(gc->PlayerCar1->RB(), nullptr);
    EXPECT_EQ(pursuer->TargetRB.Get(), gc->PlayerCar1->RB()) << "the chase follows the rebuilt car";
}

}  // namespace
}  // namespace tg::testing
