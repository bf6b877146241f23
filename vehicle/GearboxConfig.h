#pragma once
// Designer values of a car's gearbox. The ratio defaults are a generic five-speed hatchback box
// (see docs/vehicles.md); the shift values are the record's defaults.

#include <cstddef>
#include <vector>

#include "engine/core/Reflect.h"

namespace tg {

// The most forward gears a box may list.
inline constexpr size_t kMaxForwardGears = 12;

struct GearboxConfig {
    float ChangeUpGearTime = 0.3f;               // s without drive after an upshift
    float ChangeDownGearTime = 0.2f;             // s without drive after a downshift
    bool AutomaticGearBox = true;                // the box shifts by itself
    float MaxForwardSlipToBlockChangeGear = 0.5f; // a driven wheel slipping more blocks upshifts
    std::vector<float> GearsRatio{3.6f, 2.15f, 1.45f, 1.08f, 0.86f};  // forward gears, first first
    float MainRatio = 4.3f;                      // final drive, applied to every gear
    float ReversGearRatio = 3.3f;                // reverse, entered positive
    // Reverse is a slow gear: above this backwards speed the drive fades out (over the last
    // 1.5 m/s below it), whatever the engine could still give. m/s; 0 or less: no limit.
    float MaxReverseSpeed = 8.3f;

    void Reflect(Reflector& r) {
        r.Field("ChangeUpGearTime", ChangeUpGearTime);
        r.Field("ChangeDownGearTime", ChangeDownGearTime);
        r.Field("AutomaticGearBox", AutomaticGearBox);
        r.Field("MaxForwardSlipToBlockChangeGear", MaxForwardSlipToBlockChangeGear);
        r.Field("GearsRatio", GearsRatio);
        r.Field("MainRatio", MainRatio);
        r.Field("ReversGearRatio", ReversGearRatio);
        r.Field("MaxReverseSpeed", MaxReverseSpeed);
    }
};

} // namespace tg
