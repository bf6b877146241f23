#pragma once
// The scene's game controller. Before the first frame it picks the car the player drives (a car
// placed in the scene, chosen by the saved index "Current_Car", or one spawned from the settings),
// collects every vehicle of the scene with the template it can be rebuilt from, and binds the
// player's rig to the chosen car. Afterwards it offers the testing actions: rebuild the player's
// car in place (F2), reload the scene (F3), switch to the next car (N) and change the global time
// scale (keypad plus and minus).

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/common/Singleton.h"

namespace tg {

class CarController;
class ICarControl;
class Scene;
class InitializePlayer;
class Text;
class Transform;
class VehicleController;

// What a designer sets on the GameController: content fills it, a clone copies it; the player's
// binding and the vehicles' templates stay in the component.
struct GameControllerSettings {
    Ref<Text> TimeScaleText;                    // shows the time scale while it differs from 1
    std::vector<Ref<Transform>> StartPositions; // spawn points; the first is the player's start
    std::vector<Ref<CarController>> AllCars;    // every car of the scene, player's car included
};

class GameController : public Singleton<GameController>, public GameControllerSettings {
    TG_COMPONENT(GameController)
public:

    // Run-time state.
    Ref<InitializePlayer> Player1;                // the rig bound to the player's car
    Ref<CarController> PlayerCar1;                // the player's car
    std::vector<Ref<VehicleController>> AllVehicles;  // every vehicle (cars, bikes, trailers)
    std::vector<Ref<GameObject>> VehiclePrefabs;  // entry i: the template AllVehicles[i] is rebuilt from

    // True when the platform reports itself as mobile (the runner's and the game's --mobile).
    static bool IsMobilePlatform();

    // A control source that every binding puts on the player's car after the rig's own input
    // (the runner's --control script, or all-zero controls in the headless runner); null, the
    // default, leaves the rig's input in charge. Not owned; it must outlive the scenes it drives.
    static void SetPlayerControlOverride(ICarControl* control);
    static ICarControl* PlayerControlOverride();
    // Puts the override on `car` and takes it back from the car that had it before (that car is
    // left without a control source). Does nothing without an override.
    static void ApplyPlayerControlOverride(CarController* car);

    // Rebuilds the player's car from its template where it stands, 2 m higher, at rest.
    void TryResetCar();
    // Moves the player to the next car of AllCars (after the last comes the first).
    void SetNextCar();
    // Global time scale := clamp(scale + delta, 0.1, 2); the label shows it while it is not 1.
    void ChangeTimeScale(float delta);
    // Makes sure a rig of the platform's kind exists, binds it to `car` and returns it.
    InitializePlayer* UpdateSelectedCar(InitializePlayer* player, CarController* car);
    // Player1 := UpdateSelectedCar(Player1, PlayerCar1).
    void UpdateSelectedCars();

    GameController() = default;
    GameController(const GameController& o);
    ~GameController() override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    void ReloadScene();
    // What TryResetCar builds from for VehiclePrefabs[i]: the untouched copy kept at start-up
    // when that entry is a car of the scene (which collects dents and loses panels), else the
    // entry itself.
    const GameObject* RebuildSource(size_t i) const;
    // Copies of the scene cars that serve as templates, taken at start-up before any damage; kept
    // out of every live scene, so they get no calls.
    std::unique_ptr<Scene> m_PristineHolder;
    std::vector<Ref<GameObject>> m_PristinePrefabs;  // parallel to VehiclePrefabs; empty for templates
    // The mobile panel's buttons this controller listens to (removed again on destroy).
    bool m_MobileButtonsWired = false;
};

} // namespace tg
