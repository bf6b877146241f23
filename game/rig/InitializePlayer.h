#pragma once
// Base of every component of the player's rig (controls, camera, dashboard). A rig is not part
// of a vehicle: it is bound to whichever vehicle the player drives through `Initialize`, and
// rebinding means calling `Initialize` again with the other vehicle.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace tg {

class VehicleController;
class CarController;
class GameController;

class InitializePlayer : public Behaviour {
public:
    // Designer-set: a vehicle to bind to by itself before the first frame (a rig placed in a
    // scene without a game controller). Empty for rigs the game controller instantiates.
    Ref<VehicleController> TargetVehicle;

    // Binds this part to `vehicle`: stores it as `Vehicle`, and as `Car` when it is a car (bikes
    // included). Returns false, with a logged error, when `vehicle` is absent. Overrides run this
    // base first and then bind their own part to `Car`.
    virtual bool Initialize(VehicleController* vehicle);

    // The bound vehicle (absent until the first successful Initialize).
    VehicleController* Vehicle() const { return _Vehicle.Get(); }
    // The bound vehicle when it is a car or a bike, else absent (a trailer).
    CarController* Car() const { return _Car.Get(); }
    // True after a successful Initialize.
    bool IsInitialized() const { return _IsInitialized; }
    // The scene's game controller, or null when the scene has none. Defined beside the game
    // controller (game/GameController.cpp), which stands above the rig's parts.
    class GameController* GameController() const;

    // Before the first frame: binds to TargetVehicle when one is set.
    void Start() override;
    void Reflect(Reflector& r) override;

private:
    Ref<VehicleController> _Vehicle;
    Ref<CarController> _Car;
    bool _IsInitialized = false;
};

} // namespace tg
