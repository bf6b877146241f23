// The roster's ratings are what the vehicles do: each vehicle is measured again, the way
// tools/rate_vehicles.py measures it, and every rating must be within 3 points of the roster's.

#include <gtest/gtest.h>

#include <cstdlib>

#include "FlowWorld.h"
#include "flow/VehicleRating.h"
#include "flow/VehicleRoster.h"
#include "game/GameController.h"

namespace tg::testing {
namespace {

using Ratings = FlowWorld;

// Each vehicle's template is measured in the running engine and its figures are turned into
// ratings by the same function that RatingScales checks. The difference counts in both directions,
// so a roster rating of 50 accepts 47 to 53.
TEST_F(Ratings, RosterRatingsMatchAFreshMeasurement) {
    VehicleRoster* roster = VehicleRoster::Get();
    ASSERT_NE(roster, nullptr);
    ASSERT_GE(roster->Count(), 6);
    for (int i = 0; i < roster->Count(); ++i) {
        const RosterVehicle& v = *roster->At(i);
        SCOPED_TRACE(v.Name);
        ASSERT_NE(v.Template.Get(), nullptr);
        VehicleFigures f;
        std::string error;
        ASSERT_TRUE(MeasureVehicle(*engine, *v.Template.Get(), 0.05f, f, error)) << error;
        const VehicleRatings r = RateFigures(f);
        // Prints the raw figures for passing vehicles too, so a rating that drifts towards the
        // limit can be traced to its measurement.
        std::printf("[%s] top %.1f km/h, 0-100 %.2f s, 100-0 %.1f m, gain %.1f %% -> %d %d %d %d\n", v.Name.c_str(),
                    f.topSpeedKmh, f.zeroTo100, f.stop100, 100 * f.boostGain, r.speed, r.brake, r.engine, r.nitro);
        EXPECT_LE(std::abs(r.speed - v.Speed), 3) << "speed: run python3 tools/rate_vehicles.py";
        EXPECT_LE(std::abs(r.brake - v.Brake), 3) << "brake";
        EXPECT_LE(std::abs(r.engine - v.Engine), 3) << "engine";
        EXPECT_LE(std::abs(r.nitro - v.Nitro), 3) << "nitro";
    }
    // The override is static, so it is cleared to keep a control source from this test out of
    // later ones.
    GameController::SetPlayerControlOverride(nullptr);
}

// The scales are linear between their ends. A top speed of 210 gives (210 - 100) / (320 - 100) =
// 0.5, so 50. For the times and distances less is better: 10 s lies halfway from 16 down to 4, and
// 45 m halfway from 60 down to 30.
TEST(RatingScales, EndsAndMiddle) {
    struct Case { VehicleFigures f; VehicleRatings r; };
    const Case cases[] = {
        {{100, 16, 60, 0}, {0, 0, 0, 0}},
        {{320, 4, 30, 0.2f}, {100, 100, 100, 100}},
        {{500, 1, 10, 1}, {100, 100, 100, 100}},        // beyond the scales: capped
        {{210, 10, 45, 0.1f}, {50, 50, 50, 50}},
    };
    for (const Case& c : cases) {
        const VehicleRatings r = RateFigures(c.f);
        EXPECT_EQ(r.speed, c.r.speed);
        EXPECT_EQ(r.brake, c.r.brake);
        EXPECT_EQ(r.engine, c.r.engine);
        EXPECT_EQ(r.nitro, c.r.nitro);
    }
}

} // namespace
} // namespace tg::testing
