/*
 * Holds the steps shared by the ways out of a level: choosing a vehicle to offer, recording the
 * claim, and loading the next scene behind a loading screen. OfferClaim runs the walk and displays
 * its result; the index it returns is what WriteClaim later expects. Ownership and the selected
 * car live in Prefs, so they pass from scene to scene, while the owned counter belongs to the
 * caller.
 */
#include "flow/LevelFlow.h"

#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "flow/SavedProgress.h"
#include "flow/VehicleRoster.h"

namespace tg::LevelFlow {

// The counter carries over, so it can reach L before every vehicle is owned. With L = 3, a counter
// of 1 and vehicles 0 and 1 owned, the walk counts 2, then 3, clears vehicles 1 and 2, and offers
// vehicle 1.
int WalkClaimOffer(int L, int& unlockedCounter) {
    int j = 0;
    for (; j < L; ++j) {
        if (SavedProgress::IsOwned(j)) ++unlockedCounter;
        if (unlockedCounter == L)
            for (int k = 1; k < L; ++k) Prefs::SetInt(SavedKeys::PurchasedVehicleKey(k), 0);
        // Read again: the reset above may just have cleared it.
        if (!SavedProgress::IsOwned(j)) break;
        // The selected car does not change during the walk, so when it is the last one the walk
        // already ends at j = 0.
        if (Prefs::GetInt(SavedKeys::CurrentCar) == L - 1) break;
    }
    return j;
}

void WriteClaim(int j, int L) {
    if (L <= 0) return;
    // With L = 10, a walk that found nothing returns 10, and the claim goes to vehicle 9.
    const int vehicle = j < L ? j : j - 1;
    Prefs::SetInt(SavedKeys::CurrentCar, vehicle);
    Prefs::SetInt(SavedKeys::PurchasedVehicleKey(vehicle), 1);
}

int OfferClaim(const std::vector<Ref<GameObject>>& claimable, int& unlockedCounter, const Ref<GameObject>& pose,
               const Ref<Text>& name, Ref<GameObject>& offered) {
    const int L = static_cast<int>(claimable.size());
    const int j = WalkClaimOffer(L, unlockedCounter);
    const GameObject* original = j < L ? claimable[static_cast<size_t>(j)].Get() : nullptr;
    if (const GameObject* at = pose.Get(); original && at)
        offered = Ref<GameObject>(Instantiate(*original, at->transform().position(), at->transform().rotation()));
    if (Text* text = name.Get(); text && L > 0) {
        const VehicleRoster* roster = VehicleRoster::Get();
        // The same fallback as in WriteClaim, so the name shown is the vehicle a claim would
        // record, even when no model is placed.
        const RosterVehicle* v = roster ? roster->At(j < L ? j : j - 1) : nullptr;
        text->SetText(v ? v->Name : "");
    }
    return j;
}

void Show(const Ref<GameObject>& object, bool shown) {
    if (GameObject* go = object.Get()) go->SetActive(shown);
}

int TargetOf(LevelExit exit, int activeBuildIndex) {
    switch (exit) {
        case LevelExit::Reload: return activeBuildIndex;
        case LevelExit::Home: return SavedProgress::kMenuBuildIndex;
        case LevelExit::Next: break;
    }
    const int next = activeBuildIndex + 1;
    // From level 3 this gives 4. From an index of -1 it gives 0, which fails the lower bound and
    // becomes 1.
    return next >= 1 && next <= SavedProgress::kLevelCount ? next : 1;
}

void HidePlayerPanels(int L) {
    for (int i = 0; i < L; ++i) {
        // A lookup by path finds active objects only: a rig that is not there is skipped.
        if (GameObject* panel = GameObject::Find("PlayerController_Car_" + std::to_string(i) + "/GamePanelUI"))
            panel->SetActive(false);
    }
}

// The references are taken by value because the coroutine runs on after the call returns. `async`
// is a plain pointer written only after both waits, so its target must live at least that long.
Coroutine LoadAfter(float wait, LevelExit exit, Ref<GameObject> loadingScreen, Ref<ProgressBar> loadingBar,
                    std::shared_ptr<AsyncOperation>* async) {
    co_await WaitForSeconds(wait);
    if (GameObject* screen = loadingScreen.Get()) screen->SetActive(true);
    if (ProgressBar* bar = loadingBar.Get()) bar->SetValue(0);
    co_await WaitForSeconds(0.6f);
    Scene* active = SceneManager::GetActiveScene();
    const int index = active ? active->buildIndex() : -1;
    std::shared_ptr<AsyncOperation> op;
    // TargetOf would hand a negative index straight back for a reload, so such a scene is loaded
    // by its name.
    if (exit == LevelExit::Reload && index < 0 && active)
        op = SceneManager::LoadSceneAsync(active->name());
    else
        op = SceneManager::LoadSceneAsync(TargetOf(exit, index));
    *async = op;
    // Looks again once a frame and only reports progress. A load that gave no operation skips the
    // loop.
    while (op && !(op->isDone && op->progress >= 0.9f)) {
        if (ProgressBar* bar = loadingBar.Get()) bar->SetValue(op->progress);
        co_await NextFrame();
    }
}

} // namespace tg::LevelFlow
