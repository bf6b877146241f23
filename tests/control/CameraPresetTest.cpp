// Camera presets blend their pose by the size of what they frame.
#include <gtest/gtest.h>

#include "control/CameraPreset.h"

using namespace tg;

namespace {

// The range from 5 to 25 spans 20 m, and each pose value differs between its ends, so a blend
// fraction is easy to work out by hand.
CameraPreset ChasePreset() {
    CameraPreset p;
    p.MinTargetVehicleSize = 5;
    p.MaxTargetVehicleSize = 25;
    p.GetMinLocalPosition = {0, 2, -6};
    p.GetMaxLocalPosition = {0, 6, -26};
    p.GetMinLocalRotation = Quaternion::Euler(10, 0, 0);
    p.GetMaxLocalRotation = Quaternion::Euler(20, 0, 0);
    return p;
}

struct SizeCase { const char* name; float size; Vector3 position; float pitch; };

TEST(CameraPresetPose, BlendsBetweenTheMarkerPosesBySize) {
    const CameraPreset p = ChasePreset();
    // Size 17 lies (17 - 5) / 20 = 0.6 of the way: y = 2 + 0.6 × 4 = 4.4, z = -6 - 0.6 × 20 = -18,
    // pitch = 10 + 0.6 × 10 = 16.
    const SizeCase cases[] = {
        {"smaller than the minimum uses the minimum pose", 3, {0, 2, -6}, 10},
        {"minimum size", 5, {0, 2, -6}, 10},
        {"car of 5 m with a 12 m trailer frames 17 m", 5 + 12, {0, 4.4f, -18}, 16},
        {"maximum size", 25, {0, 6, -26}, 20},
        {"larger than the maximum uses the maximum pose", 60, {0, 6, -26}, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.GetLocalPosition(c.size), c.position) << c.name;
        EXPECT_NEAR(p.GetLocalRotation(c.size).EulerAngles().x, c.pitch, 0.05f) << c.name;
    }
}

TEST(CameraPresetPose, DegenerateSizeRangeFallsBackToTheMinimumPose) {
    CameraPreset p = ChasePreset();
    // Equal limits leave a span of zero to divide by. Size 10 is above both, yet the minimum pose
    // is expected.
    p.MaxTargetVehicleSize = p.MinTargetVehicleSize;
    const Vector3 pos = p.GetLocalPosition(10);
    EXPECT_TRUE(pos.IsFinite());
    EXPECT_EQ(pos, p.GetMinLocalPosition);
    // NaN fails every ordered comparison, so clamping alone need not catch it.
    EXPECT_EQ(p.GetLocalPosition(std::numeric_limits<float>::quiet_NaN()), p.GetMinLocalPosition);
}

}  // namespace
