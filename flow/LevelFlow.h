#pragma once
// What the finish gate and the game-over panel share: the claim offer's ownership walk, the claim
// itself, the scene each way out of a level loads, and the load behind the loading screen.
//
//   int j = LevelFlow::WalkClaimOffer(L, Unlocked_car_counter);   // the vehicle to offer
//   LevelFlow::WriteClaim(j, L);                                    // "Current_Car", ownership
//   StartCoroutine(LevelFlow::LoadAfter(*this, 1.0f, LevelExit::Next, loadingScreen, loadingBar, async));

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace tg {

class Behaviour;
class ProgressBar;
class Text;
struct AsyncOperation;

enum class LevelExit { Reload, Next, Home };

namespace LevelFlow {

// The ownership walk over the L claimable vehicles (vehicle indices 0 … L − 1): counts owned
// vehicles into `unlockedCounter` (never reset between offers), clears the ownership of vehicles
// 1 … L − 1 when the count reaches L, and returns the first vehicle not owned, or the first
// vehicle at all when the selected car is the last one; L when the walk finds none.
int WalkClaimOffer(int L, int& unlockedCounter);
// Claims vehicle j of L: "Current_Car" := j and "PrchasedVehicle" + j := 1, or j − 1 for both when
// the walk ended without an offer (j = L). With no claimable vehicles (L = 0) nothing is written:
// a selected car of −1 would point at no vehicle.
void WriteClaim(int j, int L);

// The claim offer over `claimable` (L = its size): the walk above, then the offered vehicle's
// template placed at the pose of `pose` (into `offered`; nothing is placed when the walk finds
// none) and the name of the vehicle a claim would give (the roster's) written into `name`.
// Returns j.
int OfferClaim(const std::vector<Ref<GameObject>>& claimable, int& unlockedCounter, const Ref<GameObject>& pose,
               const Ref<Text>& name, Ref<GameObject>& offered);
// Shows or hides a scene object that may be absent.
void Show(const Ref<GameObject>& object, bool shown);

// The build index a way out of the level at `activeBuildIndex` loads: the level itself, the next
// level (after level 10 comes level 1, and so does it after any scene that is not one of the
// levels 1 … 9), or the main menu.
int TargetOf(LevelExit exit, int activeBuildIndex);

// Hides the in-game display of every player rig of the level's L vehicles that exists
// ("PlayerController_Car_" + i + "/GamePanelUI").
void HidePlayerPanels(int L);

// Waits `wait` seconds of game time, shows the loading screen, waits 0.6 s more, starts the
// background load of the exit's target into `async`, and follows it with the bar until it is done.
// A scene outside the build list reloads by name.
Coroutine LoadAfter(float wait, LevelExit exit, Ref<GameObject> loadingScreen, Ref<ProgressBar> loadingBar,
                    std::shared_ptr<AsyncOperation>* async);

} // namespace LevelFlow

} // namespace tg
