// The shipping desktop dashboard bound to a small car built here: wheel icons, health colours,
// gear indicator, revolution colour and the speed readout's refresh rate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "control/UserInput.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "feedback/Dashboard.h"
#include "game/PlayerController.h"
#include "game/common/Settings.h"
#include "vehicle/CarController.h"
#include "vehicle/Wheel.h"
#include "support/EngineWorld.h"

using namespace tg;

namespace {

bool Near(Color a, Color b, float tol = 1e-3f) {
    return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol &&
           std::fabs(a.a - b.a) < tol;
}

class DashboardTest : public tg::testing::EngineWorld {
protected:
    void SetUp() override {
        StartEngine({"dashboard_test", TG_SOURCE_DIR "/content", false});

        GameObject* carGo = GameObject::Create("Car_0");
        carGo->AddComponent<Rigidbody>()->SetIsKinematic(true);
        car = carGo->AddComponent<CarController>();
        const Vector3 corners[] = {{-0.8f, -0.3f, 1.2f}, {0.8f, -0.3f, 1.2f}, {-0.8f, -0.3f, -1.2f}, {0.8f, -0.3f, -1.2f}};
        const char* names[] = {"FL", "FR", "RL", "RR"};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create(names[i], &carGo->transform());
            w->transform().SetLocalPosition(corners[i]);
            w->AddComponent<WheelCollider>();
            Wheel* wheel = w->AddComponent<Wheel>();
            car->Wheels.emplace_back(wheel);
        }

        GameObject* tpl = Resources::LoadTemplate("rigs/player_desktop");
        ASSERT_NE(tpl, nullptr);
        rig = Instantiate(*tpl)->GetComponent<PlayerController>();
        ASSERT_NE(rig, nullptr);
        dash = rig->GetComponentInChildren<CarStateUI>();
        ASSERT_NE(dash, nullptr);
        ASSERT_TRUE(rig->Initialize(car));
        Frame();
    }

    void Frame(float dt = 0.02f) { engine->Frame(dt); }
    void Frames(int n) { for (int i = 0; i < n; ++i) Frame(); }

    CarController* car = nullptr;
    PlayerController* rig = nullptr;
    CarStateUI* dash = nullptr;
};

TEST_F(DashboardTest, OneIconPerWheelNamedPlacedAndColouredByHealth) {
    ASSERT_EQ(dash->WheelImages.size(), 4u);
    Image* ref = dash->WheelImageRef.Get();
    EXPECT_FALSE(ref->gameObject().activeSelf()) << "the reference icon is hidden after copying";
    // Farthest wheel |(0.8, -0.3, 1.2)| = 1.4731 m from the origin.
    const float scale = dash->MaxLocalDistanceBetweenWheels / Vector3(0.8f, -0.3f, 1.2f).Magnitude();
    for (size_t i = 0; i < 4; ++i) {
        Image* icon = dash->WheelImages[i].Get();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->gameObject().Name(), ref->gameObject().Name() + "_" + std::to_string(i));
        EXPECT_EQ(icon->transform().parent(), ref->transform().parent());
        const Vector3 local = car->Wheels[i]->LocalPositionOnAwake();
        EXPECT_EQ(icon->transform().localPosition(), Vector3(local.x * scale, local.z * scale, 0));
        EXPECT_TRUE(Near(icon->color, dash->FullHPPartColor));
    }

    Wheel* half = car->Wheels[0].Get();
    half->SetDamage(half->InitHealth() * 0.5f);
    EXPECT_TRUE(Near(dash->WheelImages[0]->color, Color::Lerp(dash->LowHPPartColor, dash->HightHPPartColor, 0.5f)));
    Wheel* dead = car->Wheels[1].Get();
    dead->SetDamage(dead->InitHealth() * 2);
    EXPECT_TRUE(Near(dash->WheelImages[1]->color, dash->DeadPartColor));
    EXPECT_TRUE(Near(dash->WheelImages[2]->color, dash->FullHPPartColor)) << "other wheels keep their colour";
}

TEST_F(DashboardTest, CarWithoutEnginePartHidesTheEngineIconAndGauges) {
    EXPECT_FALSE(dash->EngineImage->gameObject().activeSelf());
    EXPECT_FALSE(dash->TurboStateGO->activeSelf()) << "the car has no turbo";
    EXPECT_FALSE(dash->BoostStateGO->activeSelf()) << "the car has no boost";
}

TEST_F(DashboardTest, GearIndicatorShowsNeutralDuringAShiftAndOnlyRewritesOnChange) {
    Text* gear = dash->CurrentGearText.Get();
    car->SetEnabled(false);  // the test sets the drivetrain's state by hand
    car->NextGear();
    ASSERT_GT(car->ChangeGearTimer, 0);
    Frame();
    EXPECT_EQ(gear->text, "N");
    car->ChangeGearTimer = 0;
    Frame();
    EXPECT_EQ(gear->text, "1");
    gear->SetText("unchanged");
    Frames(3);
    EXPECT_EQ(gear->text, "unchanged") << "the same gear does not rewrite the indicator";
}

TEST_F(DashboardTest, RevolutionBandColoursTheGearRingNeedleAndText) {
    car->SetEnabled(false);
    const float cut = car->Engine.CutOffRPM;
    car->EngineRPM = cut - 100;  // high band
    Frames(15);                  // 10 changes per second: done within 0.1 s
    EXPECT_EQ(dash->CurrentRpmState, RpmState::High);
    EXPECT_TRUE(Near(dash->CurrentGearText->color, dash->HighRpmColor));
    EXPECT_TRUE(Near(dash->GearCircleImage->color, dash->HighRpmColor));
    EXPECT_TRUE(Near(dash->ArrowImage->color, dash->HighRpmColor));

    // A band change mid-way restarts the change from the colour shown at that moment.
    car->EngineRPM = cut - 1000;  // medium
    Frames(2);
    const Color midway = dash->CurrentGearText->color;
    EXPECT_FALSE(Near(midway, dash->MediumRpmColor));
    car->EngineRPM = 800;  // low
    Frame();
    const Color step = dash->CurrentGearText->color;
    EXPECT_TRUE(Near(step, Color::Lerp(midway, dash->LowRpmColor, 0.02f * dash->ChangeColorSpeed), 2e-3f));
    Frames(10);
    EXPECT_TRUE(Near(dash->CurrentGearText->color, dash->LowRpmColor));
}

TEST_F(DashboardTest, TachometerTurboAndBoostGaugesFollowACarThatHasThemAll) {
    car->Engine.EnableTurbo = true;
    car->Engine.EnableBoost = true;
    car->Engine.BoostAmount = 4;  // the tank, s
    ASSERT_TRUE(rig->Initialize(car));
    Frame();
    ASSERT_TRUE(dash->TurboStateGO && dash->TurboStateGO->activeSelf()) << "a car with a turbo shows its gauge";
    ASSERT_TRUE(dash->BoostStateGO && dash->BoostStateGO->activeSelf()) << "and with boost its bar";
    ASSERT_TRUE(dash->ArrowRotateTransform && dash->FillTachometrImage && dash->TurboArrowTransform && dash->BoostFillImage);
    ASSERT_NE(dash->ZeroRpmArrowAngle, dash->MaxRpmArrowAnle) << "the shipped needle sweeps";
    ASSERT_NE(dash->ZeroRpmFill, dash->MaxRpmFill);
    car->SetEnabled(false);  // the test sets the car's state itself
    const float maxRpm = car->MaxRPM();
    struct Row { const char* name; float rpm, turbo, boostLeft; float a, boostShare; };
    const Row rows[] = {
        {"idle, empty turbo, full tank", 0.1f * maxRpm, 0, 4, 0.1f, 1},
        {"mid revs, half turbo, half tank", 0.5f * maxRpm, 0.5f, 2, 0.5f, 0.5f},
        {"at the maximum, full turbo, tank spent", maxRpm, 1, 0, 1, 0},
        {"past the maximum and an overfull tank are held to the ends", 1.5f * maxRpm, 1, 9, 1, 1},
    };
    auto near = [](const Quaternion& q, float deg) { return std::fabs(Quaternion::Dot(q, Quaternion::AngleAxis(deg, Vector3::Forward()))) > 0.99999f; };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        car->EngineRPM = r.rpm;
        car->CurrentTurbo = r.turbo;
        car->BoostAmount = r.boostLeft;
        Frame();
        const float needle = dash->ZeroRpmArrowAngle + (dash->MaxRpmArrowAnle - dash->ZeroRpmArrowAngle) * r.a;
        EXPECT_TRUE(near(dash->ArrowRotateTransform->localRotation(), needle)) << "needle at " << needle << " deg";
        EXPECT_NEAR(dash->FillTachometrImage->fillAmount, dash->ZeroRpmFill + (dash->MaxRpmFill - dash->ZeroRpmFill) * r.a, 1e-4f);
        const float turbo = dash->ZeroTurboAngle + (dash->MaxTurboAngle - dash->ZeroTurboAngle) * r.turbo;
        EXPECT_TRUE(near(dash->TurboArrowTransform->localRotation(), turbo)) << "turbo needle at " << turbo << " deg";
        EXPECT_NEAR(dash->BoostFillImage->fillAmount,
                    dash->ZeroBoostFillAmount + (dash->MaxBoostFillAmount - dash->ZeroBoostFillAmount) * r.boostShare, 1e-4f);
    }
}

TEST_F(DashboardTest, TheUnitCaptionFollowsTheMeasurementSystem) {
    GameSettings* game = B::GameSettings();
    ASSERT_NE(game, nullptr);
    const MeasurementSystem saved = game->EnumMeasurementSystem;
    ASSERT_TRUE(dash->MeasurementUnits);
    struct Row { MeasurementSystem system; const char* caption; };
    for (const Row& r : {Row{MeasurementSystem::KM, "kmh"}, Row{MeasurementSystem::Mile, "mph"}}) {
        game->EnumMeasurementSystem = r.system;
        GameObject* tpl = Resources::LoadTemplate("rigs/player_desktop");
        ASSERT_NE(tpl, nullptr);
        CarStateUI* fresh = Instantiate(*tpl)->GetComponentInChildren<CarStateUI>();
        ASSERT_TRUE(fresh && fresh->MeasurementUnits);
        EXPECT_EQ(fresh->MeasurementUnits->text, r.caption);
    }
    game->EnumMeasurementSystem = saved;
}

TEST_F(DashboardTest, SpeedReadoutRefreshesAtItsInterval) {
    struct Case { const char* name; float interval; int minChanges, maxChanges; };
    const Case cases[] = {
        {"every frame", 0, 49, 50},
        {"five times a second", 0.2f, 4, 5},
    };
    Text* speed = dash->CurrentSpeedText.Get();
    for (const Case& c : cases) {
        dash->UpdateSpeedTime = c.interval;
        dash->UpdateSpeedTimer = 0;
        int changes = 0;
        std::string last = speed->text;
        for (int i = 0; i < 50; ++i) {  // 1 s, the car gaining 1 m/s every frame
            car->RB()->SetVelocity(Vector3(0, 0, 1.0f + static_cast<float>(i + c.interval * 1000)));
            Frame();
            if (speed->text != last) ++changes;
            last = speed->text;
        }
        EXPECT_GE(changes, c.minChanges) << c.name;
        EXPECT_LE(changes, c.maxChanges) << c.name;
    }
}

}  // namespace
