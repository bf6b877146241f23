/*
 * Polls a static flag, opens the game-over display once, and turns the player's choice into a
 * scene load. Update opens the panel and schedules Show_particles, which swaps the wrecked picture
 * for the failed one; Retry swaps that for the claim offer. Claim_car relies on the index j stored
 * by the offer. The exits pass async by address to a LoadAfter coroutine, and Update feeds its
 * progress to the bar.
 */
#include "flow/gameover_script.h"

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "flow/AdRequest.h"
#include "flow/LevelFlow.h"
#include "flow/LevelReport.h"
#include "flow/SavedProgress.h"
#include "game/GameController.h"
#include "vehicle/CarController.h"

namespace tg {

TG_REGISTER_COMPONENT(gameover_script);

using LevelFlow::Show;

// The flag is static and outlives the scene's objects, so a 1 left by an earlier level would open
// the panel in this level's first Update.
void gameover_script::Start() { gameover_panel_var = 0; }

void gameover_script::Update() {
    if (async && !async->isDone)
        if (ProgressBar* bar = loadingBar.Get()) bar->SetValue(async->progress);
    // checked_var latches the opening: once it is 1, a later request in the same level returns
    // here, so the pictures and the report do not start over.
    if (gameover_panel_var != 1 || checked_var != 0) return;
    Show(Hide_controls, false);
    LevelFlow::HidePlayerPanels(static_cast<int>(car_claim.size()));
    checked_var = 1;
    gameover_panel_var = 0;
    Show(Gameover_panel, true);
    Show(Wrecked_img, true);
    Invoke("Show_particles", 2.0f);
    LevelReport::GameOver();
    // The run is over for the car too: its controls are let go.
    if (GameController* gc = GameController::Instance())
        if (CarController* car = gc->PlayerCar1.Get()) car->BlockControl = true;
}

void gameover_script::Show_particles() {
    Show(Wrecked_img, false);
    Show(After_Finish_camera, true);
    Show(Failed_img, true);
    Show(particle_1, true);
}

void gameover_script::Retry() { Show_Claim_cars(); }

void gameover_script::Show_Claim_cars() {
    Show(particle_1, false);
    Show(particle_3, true);
    Show(Failed_img, false);
    Show(After_Finish_camera, false);
    Show(After_Finish_camera_2, true);
    Show(Car_claim_position, true);
    Show(Car_Claim_panel, true);
    // j keeps the result for Claim_car, which passes it to WriteClaim; until this call has run, j
    // is still its initial 0.
    j = LevelFlow::OfferClaim(car_claim, Unlocked_car_counter, Car_claim_position, Claim_name, m_Offered);
}

void gameover_script::Claim_car() {
    RequestAdvert(AdvertKind::Interstitial);
    Show(particle_4, true);
    Show(Car_Claim_panel, false);
    Show(Car_Unlocked_panel, true);
    // The claim is written before the reload is scheduled, so it is already stored when the scene
    // starts again.
    LevelFlow::WriteClaim(j, static_cast<int>(car_claim.size()));
    StartCoroutine(LevelFlow::LoadAfter(1.0f, LevelExit::Reload, loadingScreen, loadingBar, &async));
}

void gameover_script::Loose() {
    StartCoroutine(LevelFlow::LoadAfter(0.5f, LevelExit::Reload, loadingScreen, loadingBar, &async));
}

void gameover_script::Skip() {
    Scene* scene = SceneManager::GetActiveScene();
    // Progress is recorded ahead of the 2 s wait, while the level being skipped is still the
    // active scene; with no active scene the index passed is -1.
    SavedProgress::RecordLevelDone(scene ? scene->buildIndex() : -1);
    StartCoroutine(LevelFlow::LoadAfter(2.0f, LevelExit::Next, loadingScreen, loadingBar, &async));
}

void gameover_script::Home() {
    StartCoroutine(LevelFlow::LoadAfter(0.5f, LevelExit::Home, loadingScreen, loadingBar, &async));
}

void gameover_script::Reflect(Reflector& r) {
    r.Field("loadingScreen", loadingScreen);
    r.Field("loadingBar", loadingBar);
    r.Field("car_claim", car_claim);
    r.Field("Wrecked_img", Wrecked_img);
    r.Field("Failed_img", Failed_img);
    r.Field("Gameover_panel", Gameover_panel);
    r.Field("Car_Unlocked_panel", Car_Unlocked_panel);
    r.Field("Car_Claim_panel", Car_Claim_panel);
    r.Field("Car_claim_position", Car_claim_position);
    r.Field("particle_1", particle_1);
    r.Field("particle_3", particle_3);
    r.Field("particle_4", particle_4);
    r.Field("Hide_controls", Hide_controls);
    r.Field("After_Finish_camera", After_Finish_camera);
    r.Field("After_Finish_camera_2", After_Finish_camera_2);
    r.Field("Claim_name", Claim_name);
    r.Method("Show_particles", [this] { Show_particles(); });
    r.Method("Retry", [this] { Retry(); });
    r.Method("Show_Claim_cars", [this] { Show_Claim_cars(); });
    r.Method("Claim_car", [this] { Claim_car(); });
    r.Method("Loose", [this] { Loose(); });
    r.Method("Skip", [this] { Skip(); });
    r.Method("Home", [this] { Home(); });
}

} // namespace tg
