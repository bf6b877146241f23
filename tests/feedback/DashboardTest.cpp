// The shipping desktop dashboard bound to a small car built here: wheel icons, health colours,
// gear indicator, revolution colour and the speed readout's refresh rate; and the rev counter's
// scale on the desktop and the mobile layouts: its numbers, its red band, a needle that never
// touches a number, and text that can be read at 1280x720.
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
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UISystem.h"
#include "feedback/Dashboard.h"
#include "feedback/TachometerScale.h"
#include "game/PlayerController.h"
#include "game/common/Settings.h"
#include "vehicle/CarController.h"
#include "vehicle/Wheel.h"
#include "support/EngineWorld.h"

using namespace tg;

namespace {

// Colours are compared channel by channel, alpha included, because blended values carry rounding
// that exact equality would reject.
bool Near(Color a, Color b, float tol = 1e-3f) {
    return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol &&
           std::fabs(a.a - b.a) < tol;
}

// Builds a four-wheeled car in code, instantiates a shipped player rig and binds the two, leaving
// the dashboard and its scale ready after one frame. Tests then change the car's state, run frames
// and read the widgets. A test that sets engine, gear or turbo values itself first disables the
// controller, so that the drivetrain does not write over them.
class DashboardTest : public tg::testing::EngineWorld {
protected:
    // SetUp asks for the rig through this virtual call, which lets a derived fixture run the same
    // setup on another layout.
    virtual const char* Rig() const { return "rigs/player_desktop"; }
    void SetUp() override {
        StartEngine({"dashboard_test", TG_SOURCE_DIR "/content", false});

        GameObject* carGo = GameObject::Create("Car_0");
        // A kinematic body is not moved by forces, so the car stays put without ground under its
        // wheels.
        carGo->AddComponent<Rigidbody>()->SetIsKinematic(true);
        car = carGo->AddComponent<CarController>();
        const Vector3 corners[] = {{-0.8f, -0.3f, 1.2f}, {0.8f, -0.3f, 1.2f}, {-0.8f, -0.3f, -1.2f}, {0.8f, -0.3f, -1.2f}};
        const char* names[] = {"FL", "FR", "RL", "RR"};
        // The wheels enter the car's list in the order of names, and the icon checks rely on it:
        // icon i belongs to wheel i.
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create(names[i], &carGo->transform());
            w->transform().SetLocalPosition(corners[i]);
            w->AddComponent<WheelCollider>();
            Wheel* wheel = w->AddComponent<Wheel>();
            car->Wheels.emplace_back(wheel);
        }

        GameObject* tpl = Resources::LoadTemplate(Rig());
        ASSERT_NE(tpl, nullptr);
        rig = Instantiate(*tpl)->GetComponent<PlayerController>();
        ASSERT_NE(rig, nullptr);
        dash = rig->GetComponentInChildren<CarStateUI>();
        ASSERT_NE(dash, nullptr);
        scale = rig->GetComponentInChildren<TachometerScale>();
        ASSERT_NE(scale, nullptr);
        // Binding comes after all four wheels are in the list, because the dashboard makes one
        // icon per wheel it finds. The frame that follows lets the widgets take their first
        // values.
        ASSERT_TRUE(rig->Initialize(car));
        Frame();
    }

    void Frame(float dt = 0.02f) { engine->Frame(dt); }
    void Frames(int n) { for (int i = 0; i < n; ++i) Frame(); }

    CarController* car = nullptr;
    PlayerController* rig = nullptr;
    CarStateUI* dash = nullptr;
    TachometerScale* scale = nullptr;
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
        // Seen from above, the wheel's local x stays x and its local z becomes the icon's y. The
        // height enters only through the scale.
        EXPECT_EQ(icon->transform().localPosition(), Vector3(local.x * scale, local.z * scale, 0));
        EXPECT_TRUE(Near(icon->color, dash->FullHPPartColor));
    }

    Wheel* half = car->Wheels[0].Get();
    // Half the initial health leaves a share of 0.5, which is half way between the low and the
    // high colour. No frame runs before the check, so the damage itself must trigger the
    // recolouring.
    half->SetDamage(half->InitHealth() * 0.5f);
    EXPECT_TRUE(Near(dash->WheelImages[0]->color, Color::Lerp(dash->LowHPPartColor, dash->HightHPPartColor, 0.5f)));
    Wheel* dead = car->Wheels[1].Get();
    // Twice the initial health is more than the wheel has, and the icon must still settle on the
    // dead colour.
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
    // A shift that is still under way keeps the timer above zero, and that is what makes the
    // indicator show N although the next gear is already chosen.
    ASSERT_GT(car->ChangeGearTimer, 0);
    Frame();
    EXPECT_EQ(gear->text, "N");
    // The disabled controller does not finish the shift, so the test ends it by clearing the
    // timer.
    car->ChangeGearTimer = 0;
    Frame();
    EXPECT_EQ(gear->text, "1");
    // A foreign text acts as a marker: any rewrite during the next three frames, even with the
    // same gear, would replace it.
    gear->SetText("unchanged");
    Frames(3);
    EXPECT_EQ(gear->text, "unchanged") << "the same gear does not rewrite the indicator";
}

TEST_F(DashboardTest, RevolutionBandColoursTheGearRingNeedleAndText) {
    car->SetEnabled(false);
    const float cut = car->Engine.CutOffRPM;
    car->EngineRPM = cut - 100;  // high band
    // 15 frames of 0.02 s make 0.3 s, three times what the change needs.
    Frames(15);                  // 10 changes per second: done within 0.1 s
    EXPECT_EQ(dash->CurrentRpmState, RpmState::High);
    EXPECT_TRUE(Near(dash->CurrentGearText->color, dash->HighRpmColor));
    EXPECT_TRUE(Near(dash->GearCircleImage->color, dash->HighRpmColor));
    EXPECT_TRUE(Near(dash->ArrowImage->color, dash->HighRpmColor));

    // A band change mid-way restarts the change from the colour shown at that moment.
    car->EngineRPM = cut - 1000;  // medium
    // Two frames are 0.04 s, about 0.4 of a change at 10 per second, so the colour shown is still
    // a mixture of high and medium.
    Frames(2);
    const Color midway = dash->CurrentGearText->color;
    EXPECT_FALSE(Near(midway, dash->MediumRpmColor));
    car->EngineRPM = 800;  // low
    Frame();
    const Color step = dash->CurrentGearText->color;
    // One frame covers 0.02 * 10 = 0.2 of the new change. Starting from the mixture and not from
    // the medium colour is what avoids a visible jump.
    EXPECT_TRUE(Near(step, Color::Lerp(midway, dash->LowRpmColor, 0.02f * dash->ChangeColorSpeed), 2e-3f));
    // Ten more frames bring the total to 11 * 0.2 = 2.2, past the end of the change, where the
    // colour must stop at the target.
    Frames(10);
    EXPECT_TRUE(Near(dash->CurrentGearText->color, dash->LowRpmColor));
}

TEST_F(DashboardTest, TachometerTurboAndBoostGaugesFollowACarThatHasThemAll) {
    car->Engine.EnableTurbo = true;
    car->Engine.EnableBoost = true;
    car->Engine.BoostAmount = 4;  // the tank, s
    // SetUp bound the car before it had a turbo or boost, so it is bound again for the dashboard
    // to see the new equipment.
    ASSERT_TRUE(rig->Initialize(car));
    Frame();
    ASSERT_TRUE(dash->TurboStateGO && dash->TurboStateGO->activeSelf()) << "a car with a turbo shows its gauge";
    ASSERT_TRUE(dash->BoostStateGO && dash->BoostStateGO->activeSelf()) << "and with boost its bar";
    ASSERT_TRUE(dash->ArrowRotateTransform && dash->FillTachometrImage && dash->TurboArrowTransform && dash->BoostFillImage);
    // If both ends of a sweep were equal, a needle that stands still would satisfy every row
    // below.
    ASSERT_NE(dash->ZeroRpmArrowAngle, dash->MaxRpmArrowAnle) << "the shipped needle sweeps";
    ASSERT_NE(dash->ZeroRpmFill, dash->MaxRpmFill);
    car->SetEnabled(false);  // the test sets the car's state itself
    const float maxRpm = car->MaxRPM();
    // The first three numbers are written to the car; a is the expected share of the needle's
    // sweep and boostShare the expected share of the tank.
    struct Row { const char* name; float rpm, turbo, boostLeft; float a, boostShare; };
    // The tank holds 4 s, so 2 s left is a share of 0.5. In the last row 1.5 of the maximum and 9
    // / 4 = 2.25 of a tank must both be held at 1.
    const Row rows[] = {
        {"idle, empty turbo, full tank", 0.1f * maxRpm, 0, 4, 0.1f, 1},
        {"mid revs, half turbo, half tank", 0.5f * maxRpm, 0.5f, 2, 0.5f, 0.5f},
        {"at the maximum, full turbo, tank spent", maxRpm, 1, 0, 1, 0},
        {"past the maximum and an overfull tank are held to the ends", 1.5f * maxRpm, 1, 9, 1, 1},
    };
    // A quaternion and its negative describe the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between them, so 0.99999 allows about half a degree.
    auto near = [](const Quaternion& q, float deg) { return std::fabs(Quaternion::Dot(q, Quaternion::AngleAxis(deg, Vector3::Forward()))) > 0.99999f; };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        car->EngineRPM = r.rpm;
        car->CurrentTurbo = r.turbo;
        car->BoostAmount = r.boostLeft;
        Frame();
        // The expected angle runs linearly from the zero end to the maximum end, whichever of them
        // is larger. The fill amounts below use the same formula.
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
    // The settings object is shared, so the system found here is put back at the end for the tests
    // that follow.
    const MeasurementSystem saved = game->EnumMeasurementSystem;
    ASSERT_TRUE(dash->MeasurementUnits);
    struct Row { MeasurementSystem system; const char* caption; };
    for (const Row& r : {Row{MeasurementSystem::KM, "kmh"}, Row{MeasurementSystem::Mile, "mph"}}) {
        game->EnumMeasurementSystem = r.system;
        GameObject* tpl = Resources::LoadTemplate("rigs/player_desktop");
        ASSERT_NE(tpl, nullptr);
        // Each row reads a rig created after the setting changed. No car is bound to it, so the
        // caption must be set by the rig's own start-up.
        CarStateUI* fresh = Instantiate(*tpl)->GetComponentInChildren<CarStateUI>();
        ASSERT_TRUE(fresh && fresh->MeasurementUnits);
        EXPECT_EQ(fresh->MeasurementUnits->text, r.caption);
    }
    game->EnumMeasurementSystem = saved;
}

TEST_F(DashboardTest, SpeedReadoutRefreshesAtItsInterval) {
    struct Case { const char* name; float interval; int minChanges, maxChanges; };
    // In one second an interval of 0.2 s allows five refreshes and no interval allows fifty. The
    // lower limits leave one out, for a refresh that falls outside the window or repeats the text
    // shown before.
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
            // The first case runs from 1 to 50 m/s and the second from 201 to 250, so no reading
            // repeats across them. A step of 1 m/s is 3.6 km/h or 2.2 mph, enough to change even a
            // whole-number readout each time it refreshes.
            car->RB()->SetVelocity(Vector3(0, 0, 1.0f + static_cast<float>(i + c.interval * 1000)));
            Frame();
            if (speed->text != last) ++changes;
            last = speed->text;
        }
        EXPECT_GE(changes, c.minChanges) << c.name;
        EXPECT_LE(changes, c.maxChanges) << c.name;
    }
}

TEST(TachometerRules, NumbersEveryThousandOrTwoTheRedBandAndTheirAngles) {
    struct Row { const char* name; float maxRpm; std::vector<int> marks; };
    // Marks stop at the last whole step that fits: 5200 ends at 5000 and 12500 at 12000. Zero and
    // a value that is not a number must give an empty list, which also keeps the count of steps
    // finite.
    const Row rows[] = {
        {"a car to 7000", 7000, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000}},
        {"a pickup to 5200 ends at its last whole thousand", 5200, {0, 1000, 2000, 3000, 4000, 5000}},
        {"8000 still by the thousand", 8000, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}},
        {"a bike to 12500 by two thousand", 12500, {0, 2000, 4000, 6000, 8000, 10000, 12000}},
        {"an engine with no range has no numbers", 0, {}},
        {"nor one that is not a number", std::nanf(""), {}},
    };
    for (const Row& r : rows) EXPECT_EQ(tachometer::Marks(r.maxRpm), r.marks) << r.name;
    EXPECT_FLOAT_EQ(tachometer::AngleFor(0, 7000, 135, -135), 135);
    // Half of 7000 is half the sweep: 135 - 0.5 * 270 = 0, the top of the dial.
    EXPECT_FLOAT_EQ(tachometer::AngleFor(3500, 7000, 135, -135), 0);
    EXPECT_FLOAT_EQ(tachometer::AngleFor(9000, 7000, 135, -135), -135) << "held at the maximum";
    EXPECT_FLOAT_EQ(tachometer::RedZoneStart(6800), 6500) << "where the dashboard turns red";
    // The start itself, 6800 - 300 = 6500, still counts as medium, so one revolution more is
    // needed to reach the high band.
    EXPECT_EQ(dashboard::BandFor(tachometer::RedZoneStart(6800) + 1, 6800), RpmState::High);
    // An angle of 90 lies to the left of the centre, which matches a positive turn about the
    // forward axis. Numbers and needle therefore share one sense of rotation.
    const Vector3 left = tachometer::OnDial(90, 10);
    EXPECT_NEAR(left.x, -10, 1e-4f);
    EXPECT_NEAR(left.y, 0, 1e-4f);
}

// Both shipped layouts, bound to the test car (MaxRPM 7000, fuel cut at 6800).
class DialLayout : public DashboardTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The layout comes from the test parameter, so everything in the base SetUp runs once for each
    // shipped rig.
    const char* Rig() const override { return GetParam(); }

    // An element's rectangle in canvas units, turned and scaled as drawn.
    static std::vector<Vector2> Corners(const Component& c) {
        Vector2 q[4];
        c.GetComponent<RectTransform>()->GetCanvasCorners(q);
        return {q, q + 4};
    }
    // The box a text's glyphs fill (its preferred size about its rectangle's centre).
    static std::vector<Vector2> TextBox(const Text& t) {
        const auto q = Corners(t);
        const Vector2 c = (q[0] + q[2]) * 0.5f;
        // The side from corner 1 to corner 2 is the rectangle's drawn width, and dividing it by
        // sizeDelta.x yields the scale. A width of 200 drawn as 100 gives 0.5, so a 60 by 20 text
        // gets half sizes of 15 and 5.
        const float s = (q[2] - q[1]).Magnitude() / t.GetComponent<RectTransform>()->sizeDelta.x;
        const Vector2 h = t.preferredSize() * (0.5f * s);
        // The corners go round the box in order, as Overlap needs to build edges from neighbouring
        // points.
        return {{c.x - h.x, c.y - h.y}, {c.x - h.x, c.y + h.y}, {c.x + h.x, c.y + h.y}, {c.x + h.x, c.y - h.y}};
    }
    // Two convex shapes overlap unless some edge's axis separates them.
    static bool Overlap(const std::vector<Vector2>& a, const std::vector<Vector2>& b) {
        // Both shapes supply axes, because the separating one may belong to either. Corners must
        // be listed in order round a convex shape; a turned needle is handled as well as an
        // upright box.
        for (const auto* shape : {&a, &b})
            for (size_t i = 0; i < shape->size(); ++i) {
                const Vector2 e = (*shape)[(i + 1) % shape->size()] - (*shape)[i];
                // The edge turned by a right angle. Its length does not matter, since both shapes
                // are projected on the same axis and scale alike.
                const Vector2 axis(-e.y, e.x);
                float amin = 1e9f, amax = -1e9f, bmin = 1e9f, bmax = -1e9f;
                for (Vector2 p : a) { const float d = Vector2::Dot(p, axis); amin = std::min(amin, d); amax = std::max(amax, d); }
                for (Vector2 p : b) { const float d = Vector2::Dot(p, axis); bmin = std::min(bmin, d); bmax = std::max(bmax, d); }
                // Spans of 0 to 4 and 5 to 9 leave a gap, and one gap settles it. Spans that
                // merely touch count as overlapping, which makes the check strict.
                if (amax < bmin || bmax < amin) return false;
            }
        return true;
    }
};

TEST_P(DialLayout, NumbersAndRedBandFromTheCarsValues) {
    // A maximum of 7000 marked by the thousand gives the numbers 0 to 7, eight in all.
    ASSERT_EQ(scale->Labels.size(), 8u);
    for (size_t i = 0; i < scale->Labels.size(); ++i) {
        Text* label = scale->Labels[i].Get();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isShown());
        EXPECT_EQ(label->text, std::to_string(i));
        const Vector3 at = label->transform().localPosition();
        const Vector3 want = tachometer::OnDial(tachometer::AngleFor(1000.0f * i, 7000, dash->ZeroRpmArrowAngle, dash->MaxRpmArrowAnle),
                                                scale->LabelRadius);
        EXPECT_NEAR(at.x, want.x, 1e-3f) << i;
        EXPECT_NEAR(at.y, want.y, 1e-3f) << i;
    }
    // Eight whole thousands and the seven half-way points between them.
    EXPECT_EQ(scale->Ticks.size(), 15u) << "a tick at every thousand and half-way";
    Image* red = scale->RedZoneImage.Get();
    ASSERT_TRUE(red && red->isShown());
    const float from = tachometer::AngleFor(6500, 7000, dash->ZeroRpmArrowAngle, dash->MaxRpmArrowAnle);
    // The fill is a share of a full circle. With dial ends at 135 and -135, 6500 of 7000 lies at
    // about -115.7, leaving 19.3 / 360 = 0.054 to fill.
    EXPECT_NEAR(red->fillAmount, (from - dash->MaxRpmArrowAnle) / 360, 1e-4f) << "6500 up to 7000";
    EXPECT_TRUE(std::fabs(Quaternion::Dot(red->transform().localRotation(), Quaternion::AngleAxis(from, Vector3::Forward()))) > 0.99999f);

    // A bike revving to 12500 is drawn by two thousand, and rebinding replaces the numbers.
    car->Engine.MaxRPM = 12500;
    car->Engine.CutOffRPM = 12000;
    ASSERT_TRUE(rig->Initialize(car));
    Frame();
    ASSERT_EQ(scale->Labels.size(), 7u);
    EXPECT_EQ(scale->Labels.back()->text, "12");
    int shown = 0;
    // Every text under the dial is gathered, but only shown ones count, so leftovers of the first
    // eight numbers would push the sum above nine.
    for (Text* t : scale->LabelRef->transform().parent()->gameObject().GetComponentsInChildren<Text>()) shown += t->isShown();
    EXPECT_EQ(shown, 7 + 2) << "the seven numbers, the caption and the gear; the first binding's numbers are gone";
}

TEST_P(DialLayout, TheNeedleNeverCrossesANumberAndEveryTextReadsAt1280x720) {
    car->SetEnabled(false);   // the test turns the engine itself
    Text* caption = nullptr;
    for (Text* t : scale->LabelRef->transform().parent()->gameObject().GetComponentsInChildren<Text>())
        if (t->text.find("rpm") != std::string::npos) caption = t;
    ASSERT_NE(caption, nullptr) << "the dial says what its numbers count";
    // The order matters: entry 0 is the caption, entry 1 the gear, and the numbers follow. The
    // sweep below skips entry 1 by its index.
    std::vector<std::vector<Vector2>> texts = {TextBox(*caption), TextBox(*dash->CurrentGearText)};
    for (auto& l : scale->Labels) texts.push_back(TextBox(*l));
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) EXPECT_FALSE(Overlap(texts[i], texts[j])) << "texts " << i << " and " << j;
    // 71 positions from 0 to 7000 in steps of 100. Each needs a frame, because the needle is
    // turned by the dashboard's update.
    for (int step = 0; step <= 70; ++step) {
        car->EngineRPM = 100.0f * step;
        Frame();
        // The corners are taken after the turn, so this is the tilted rectangle of the needle as
        // drawn, not a box around it.
        const auto needle = Corners(*dash->ArrowImage);
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i == 1) continue;   // the gear sits on the hub, over the needle's root
            EXPECT_FALSE(Overlap(needle, texts[i])) << "at " << car->EngineRPM << " rpm, text " << i;
        }
    }
    // The headless screen is 1280x720: every text drawn is at least 14 px tall.
    const UIDrawList& list = UISystem::BuildDrawList();
    int drawn = 0;
    for (const UIDrawCmd& c : list.cmds)
        if (c.kind == UIDrawCmd::Kind::Text) {
            ++drawn;
            EXPECT_GE(c.fontSize, 14.0f) << "\"" << c.text << "\"";
        }
    // Eight numbers and at least four other texts must be in the list; otherwise an empty or
    // partial list would pass the size check.
    EXPECT_GE(drawn, 8 + 4);
}

// Test names may hold only letters, digits and underscores, so the path with its slash is turned
// into a plain word.
INSTANTIATE_TEST_SUITE_P(Rigs, DialLayout, ::testing::Values("rigs/player_desktop", "rigs/player_mobile"),
                         [](const auto& info) { return std::string(info.param).find("mobile") != std::string::npos ? "Mobile" : "Desktop"; });

}  // namespace
