/*
 * Runs the base binding first, then logs the part's object name and the vehicle's, "none" for
 * null, whatever the result.
 */
#include "GameWorld.h"

#include "engine/core/Registry.h"
#include "vehicle/VehicleController.h"

namespace tg::testing {

bool RecordingPart::Initialize(VehicleController* vehicle) {
    bool ok = InitializePlayer::Initialize(vehicle);
    Calls().push_back(gameObject().Name() + ">" + (vehicle ? vehicle->gameObject().Name() : "none"));
    return ok;
}

TG_REGISTER_COMPONENT(RecordingPart);

} // namespace tg::testing
