/*
 * Runs the end of a level as a chain of delayed calls by name: OnContact records the result and
 * schedules Show_Particles, which schedules Show_Victory_panel, which schedules Show_Coin_panel,
 * where the chain stops. Call_Claim_cars begins a separate branch, and its Show_Claim_cars stores
 * in j the vehicle that Claim_car later writes, so the offer has to come before the claim.
 * Claim_car, Restart and LossIt each leave through a LoadAfter coroutine and share the same
 * loading screen, bar and async handle.
 */
#include "flow/On_trigger_collision.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "flow/AdRequest.h"
#include "flow/LevelFlow.h"
#include "flow/LevelReport.h"
#include "flow/LevelScenery.h"
#include "flow/LevelScenery.h"
#include "flow/SavedProgress.h"
#include "flow/VehicleRoster.h"
#include "vehicle/CarController.h"

namespace tg {

TG_REGISTER_COMPONENT(On_trigger_collision);

namespace {

// 1/s: a car at 120 km/h stops within about 35 m.
constexpr float kRollOutDrag = 1.0f;

} // namespace

using LevelFlow::Show;

void On_trigger_collision::Start() {
    // Time scale outlives a scene change, and the delays below count game time, so a scale left at
    // 0 would hold them back.
    Time::SetTimeScale(1);
    // The weather switch looks for as many player rigs as there are claimable vehicles.
    Rain_Snow::car_count = static_cast<int>(car_Claim.size());
    Invoke("Show_Race_Info_Panel", 0.5f);
    // Both delays count from Start, so the half second before showing is added: with
    // Race_info_seconds at 4 the panel hides at 4.5 s, after 4 s on screen. Zero or less schedules
    // no hiding.
    if (Race_info_seconds > 0) Invoke("Hide_Race_Info_Panel", 0.5f + Race_info_seconds);
    Show(Complete_Panel, false);
    LevelReport::LevelStarted();
    Debug::Log("Restart");
}

void On_trigger_collision::Show_Race_Info_Panel() { Show(Race_info_panel, true); }
void On_trigger_collision::Hide_Race_Info_Panel() { Show(Race_info_panel, false); }

void On_trigger_collision::OnContact(GameObject& body) {
    // Tested before the finished flag, so a body without the tag is destroyed whether or not the
    // level has ended, and it never counts as a finish.
    if (!body.CompareTag("Player")) {
        Destroy(&body);
        return;
    }
    // One car touches with several colliders in one step: only the first contact finishes.
    BoxCollider* box = GetComponent<BoxCollider>();
    // The flag alone guards a gate that has no BoxCollider; where there is one, a box that is
    // already disabled also keeps the gate from finishing.
    if (m_Finished || (box && !box->enabled())) return;
    m_Finished = true;
    if (box) box->SetEnabled(false);

    Scene* scene = SceneManager::GetActiveScene();
    // Without an active scene the index passed on is -1.
    SavedProgress::RecordLevelDone(scene ? scene->buildIndex() : -1);
    LevelReport::Finished();
    Invoke("Show_Particles", 1.0f);
    Show(Controls_Panel, false);
    Show(Race_info_panel, false);   // no longer news, and the finish panels take its place
    Show(Particle_5, true);
    LevelFlow::HidePlayerPanels(static_cast<int>(car_Claim.size()));
    Show(Claps_sound, true);
    // The level is over for the car too: its controls are let go and it is slowed to a stop a few
    // tens of metres past the line, in view of the finish camera.
    if (CarController* car = body.GetComponent<CarController>()) car->BlockControl = true;
    // Taking the larger value means the drag is only ever raised: a body at 0.1 goes to 1, while
    // one at 2 keeps 2.
    if (Rigidbody* rb = body.GetComponent<Rigidbody>()) rb->SetDrag(std::max(rb->drag(), kRollOutDrag));
}

void On_trigger_collision::Show_Particles() {
    RequestAdvert(AdvertKind::Interstitial);
    Show(After_Finish_camera, true);
    Show(Particle_1, true);
    Show(Particle_2, true);
    Invoke("Show_Victory_panel", 0.5f);
}

void On_trigger_collision::Show_Victory_panel() {
    Show(Complete_Panel, true);
    Show(Victory_Img, true);
    Invoke("Show_Coin_panel", 1.0f);
}

// Swaps the victory picture for the coin panel while Complete_Panel stays up. Nothing further is
// scheduled here, so the sequence rests until another method is called.
void On_trigger_collision::Show_Coin_panel() {
    Show(Particle_1, false);
    Show(Particle_2, false);
    Show(Coin_position, true);
    Show(Particle_3, true);
    Show(Victory_Img, false);
    Show(Coin_panel, true);
    LevelReport::FinishScreensShown();
}

void On_trigger_collision::Call_Claim_cars() { Invoke("Show_Claim_cars", 2.0f); }

void On_trigger_collision::Show_Claim_cars() {
    Show(After_Finish_camera, false);
    Show(After_Finish_camera_2, true);
    Show(Particle_4, true);
    Show(Particle_5, true);
    Show(Car_claim_position, true);
    Show(Coin_panel, false);
    Show(Car_Claim_panel, true);

    // j keeps the offered index for Claim_car. It starts at 0, so a claim made before any offer
    // would pass vehicle 0.
    j = LevelFlow::OfferClaim(car_Claim, Unlocked_car_counter, Car_claim_position, Claim_name, m_Offered);
}

void On_trigger_collision::Claim_car() {
    Show(Car_Claim_panel, false);
    Show(Car_Unlocked_panel, true);
    Show(Particle_6, true);
    RequestAdvert(AdvertKind::Interstitial);
    // Called before the coroutine starts, so the claim is handed over ahead of the two-second wait
    // and the scene load.
    LevelFlow::WriteClaim(j, static_cast<int>(car_Claim.size()));
    StartCoroutine(LevelFlow::LoadAfter(2.0f, LevelExit::Next, loadingScreen, loadingBar, &async));
}

void On_trigger_collision::Restart() {
    RequestAdvert(AdvertKind::Interstitial);
    StartCoroutine(LevelFlow::LoadAfter(1.0f, LevelExit::Reload, loadingScreen, loadingBar, &async));
}

// Goes on to the next level as Claim_car does, but after one second, with no claim written and no
// advert requested.
void On_trigger_collision::LossIt() {
    StartCoroutine(LevelFlow::LoadAfter(1.0f, LevelExit::Next, loadingScreen, loadingBar, &async));
}

// Asks for the rewarded interstitial kind, unlike the plain Interstitial requested elsewhere in
// this class.
void On_trigger_collision::Call_Interstitial() { RequestAdvert(AdvertKind::RewardedInterstitial); }

void On_trigger_collision::Reflect(Reflector& r) {
    r.Field("Race_info_panel", Race_info_panel);
    r.Field("loadingScreen", loadingScreen);
    r.Field("loadingBar", loadingBar);
    r.Field("car_Claim", car_Claim);
    r.Field("Complete_Panel", Complete_Panel);
    r.Field("Victory_Img", Victory_Img);
    r.Field("Coin_panel", Coin_panel);
    r.Field("Car_Claim_panel", Car_Claim_panel);
    r.Field("Car_Unlocked_panel", Car_Unlocked_panel);
    r.Field("Controls_Panel", Controls_Panel);
    r.Field("Coin_position", Coin_position);
    r.Field("Car_claim_position", Car_claim_position);
    r.Field("Particle_1", Particle_1);
    r.Field("Particle_2", Particle_2);
    r.Field("Particle_3", Particle_3);
    r.Field("Particle_4", Particle_4);
    r.Field("Particle_5", Particle_5);
    r.Field("Particle_6", Particle_6);
    r.Field("After_Finish_camera", After_Finish_camera);
    r.Field("After_Finish_camera_2", After_Finish_camera_2);
    r.Field("Claps_sound", Claps_sound);
    r.Field("Claim_name", Claim_name);
    r.Field("Race_info_seconds", Race_info_seconds);
    // Several of these names are also the strings given to Invoke above, so renaming a method
    // means changing both places together.
    r.Method("Show_Race_Info_Panel", [this] { Show_Race_Info_Panel(); });
    r.Method("Hide_Race_Info_Panel", [this] { Hide_Race_Info_Panel(); });
    r.Method("Show_Particles", [this] { Show_Particles(); });
    r.Method("Show_Victory_panel", [this] { Show_Victory_panel(); });
    r.Method("Show_Coin_panel", [this] { Show_Coin_panel(); });
    r.Method("Call_Claim_cars", [this] { Call_Claim_cars(); });
    r.Method("Show_Claim_cars", [this] { Show_Claim_cars(); });
    r.Method("Claim_car", [this] { Claim_car(); });
    r.Method("Restart", [this] { Restart(); });
    r.Method("LossIt", [this] { LossIt(); });
    r.Method("Call_Interstitial", [this] { Call_Interstitial(); });
}

} // namespace tg
