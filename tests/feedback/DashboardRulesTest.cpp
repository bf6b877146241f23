// The dashboard's display rules: gear text, revolution bands, part colours and the wheel layout.
#include <gtest/gtest.h>

#include "feedback/Dashboard.h"

using namespace tg;

namespace {

struct GearCase { const char* name; int gear; const char* text; };

// Minus one is reverse and zero is neutral; forward gears print as plain numbers, and the tenth
// shows that two digits are kept.
TEST(DashboardGearText, ShowsReverseNeutralAndNumbers) {
    const GearCase cases[] = {
        {"reverse", -1, "R"},
        {"neutral", 0, "N"},
        {"third", 3, "3"},
        {"tenth", 10, "10"},
    };
    for (const auto& c : cases) EXPECT_EQ(dashboard::GearText(c.gear), c.text) << c.name;
}

struct BandCase { const char* name; float rpm; RpmState band; };

TEST(DashboardRpmBand, BandsCountFromTheFuelCut) {
    // With the cut at 6800 the limits are 6800 - 300 = 6500 and 6800 - 1500 = 5300. Each limit
    // belongs to the band below it, so the rows sit on the limit and half a revolution above.
    const float cut = 6800;
    const BandCase cases[] = {
        {"just above cut - 300 is high", 6500.5f, RpmState::High},
        {"cut - 300 itself is medium", 6500, RpmState::Medium},
        {"just above cut - 1500 is medium", 5300.5f, RpmState::Medium},
        {"cut - 1500 itself is low", 5300, RpmState::Low},
        {"idle is low", 800, RpmState::Low},
        {"at the cut is high", 6800, RpmState::High},
    };
    for (const auto& c : cases) EXPECT_EQ(dashboard::BandFor(c.rpm, cut), c.band) << c.name;
}

TEST(DashboardPartColor, FullHalfAndDeadParts) {
    // Half health must mix the low red (1, 0, 0) and the high yellow (1, 1, 0) equally, giving (1,
    // 0.5, 0). Full green appears only from health 1 upwards, and the dead colour replaces the mix
    // at zero and below.
    const PartHealthColors colors{Color(0, 1, 0, 1), Color(1, 1, 0, 1), Color(1, 0, 0, 1), Color(0.2f, 0.2f, 0.2f, 1)};
    struct Case { const char* name; float health; Color expected; };
    const Case cases[] = {
        {"full health", 1, colors.Full},
        {"over full still full", 1.5f, colors.Full},
        {"half way between low and high", 0.5f, Color(1, 0.5f, 0, 1)},
        {"dead", 0, colors.Dead},
        {"below zero is dead", -0.2f, colors.Dead},
    };
    for (const auto& c : cases) {
        const Color got = dashboard::PartColor(c.health, colors);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.name;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.name;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.name;
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f) << c.name;
    }
}

TEST(DashboardWheelLayout, FarthestWheelSitsOnTheRadius) {
    // Farthest wheel 1.5 m from the origin; a wheel at (0.8, 1.2) lands at (10.67, 16).
    const std::vector<Vector3> exact = {{0.8f, 0, 1.2f}, {0.9f, 0, -1.2f}};
    // The scale is 20 / 1.5 = 13.33, so the second wheel lands at 0.9 * 13.33 = 12 and -1.2 *
    // 13.33 = -16. The wheel's local z becomes the icon's y.
    const auto placed = dashboard::WheelIconPositions(exact, 20);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NEAR(placed[0].x, 10.6667f, 1e-3f);
    EXPECT_NEAR(placed[0].y, 16.0f, 1e-3f);
    EXPECT_FLOAT_EQ(placed[0].z, 0.0f);
    EXPECT_NEAR(placed[1].x, 12.0f, 1e-3f);
    EXPECT_NEAR(placed[1].y, -16.0f, 1e-3f);

    // Height does not move an icon, but it counts towards the farthest length.
    const std::vector<Vector3> wheels = {{0.8f, -0.3f, 1.2f}, {-0.9f, -0.3f, 1.2f}};
    const auto withHeight = dashboard::WheelIconPositions(wheels, 20);
    // The length is sqrt(0.81 + 0.09 + 1.44) = 1.53 m, which puts x at -11.77. Ignoring the height
    // would give 1.5 m and -12, well outside the tolerance.
    const float farthest = Vector3(0.9f, -0.3f, 1.2f).Magnitude();
    EXPECT_NEAR(withHeight[1].x, -0.9f * 20 / farthest, 1e-4f);
    EXPECT_NEAR(withHeight[1].y, 1.2f * 20 / farthest, 1e-4f);
}

TEST(DashboardWheelLayout, WheelsAtTheOriginStayFinite) {
    // The farthest length is zero here. Dividing the radius by it would give infinity, and zero
    // times infinity is not a number, so this case needs its own answer: the centre.
    const auto placed = dashboard::WheelIconPositions({{0, 0, 0}, {0, 0, 0}}, 20);
    for (const Vector3& p : placed) {
        EXPECT_TRUE(p.IsFinite());
        EXPECT_EQ(p, Vector3::Zero());
    }
}

}  // namespace
