/*
 * Binds a rig part to a vehicle, either through a direct Initialize call or from Start with the
 * designer-set target.
 */
#include "game/rig/InitializePlayer.h"

#include "engine/core/Log.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleController.h"

namespace tg {

bool InitializePlayer::Initialize(VehicleController* vehicle) {
    // A null argument also clears an earlier binding, because both references are overwritten
    // before the check.
    _Vehicle = Ref<VehicleController>(vehicle);
    _Car = Ref<CarController>(dynamic_cast<CarController*>(vehicle));
    _IsInitialized = vehicle != nullptr;
    if (!_IsInitialized) {
        Debug::LogError("Error initialize player: Car is null");
        return false;
    }
    return true;
}

void InitializePlayer::Start() {
    if (VehicleController* target = TargetVehicle.Get()) Initialize(target);
}

void InitializePlayer::Reflect(Reflector& r) { r.Field("TargetVehicle", TargetVehicle); }

} // namespace tg
