#pragma once
// The finish gate at the end of a level's course. Half a second after the level starts it shows
// the level's information panel. When the player's vehicle touches it, the level is finished: the
// progress is written at once ("Current_Level_number" + 1, then "Level_index_number" = this
// level's build index + 1), the driving controls go, the car is let go and slowed to a stop, and
// a timed sequence runs: particles and the finish camera (1 s, with an interstitial request),
// the victory picture (1.5 s), the coin panel (2.5 s). From the coin panel the player goes on to
// the car-claim offer, replays the level or moves on. Anything else that touches the gate is
// removed from the scene. Every wait counts game time, so a pause holds the sequence.
//
// The gate is a solid box or a trigger box (a car drives through a trigger); either way it
// finishes once: its box collider is disabled at the first touch by the player.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "flow/Hazards.h"

namespace tg {

class ProgressBar;
class Text;
struct AsyncOperation;

class On_trigger_collision : public BodyContact {
    TG_COMPONENT(On_trigger_collision)
public:
    Ref<GameObject> Race_info_panel;      // shown 0.5 s after the start
    Ref<GameObject> loadingScreen;        // shown before a scene change
    Ref<ProgressBar> loadingBar;          // on the loading screen: the load's progress
    std::shared_ptr<AsyncOperation> async;
    std::vector<Ref<GameObject>> car_Claim;   // claimable vehicles by vehicle index (L = size)
    Ref<GameObject> Complete_Panel;
    Ref<GameObject> Victory_Img;
    Ref<GameObject> Coin_panel;
    Ref<GameObject> Car_Claim_panel;
    Ref<GameObject> Car_Unlocked_panel;
    Ref<GameObject> Controls_Panel;       // the on-screen driving controls
    Ref<GameObject> Coin_position;        // anchor of the coin effect
    Ref<GameObject> Car_claim_position;   // where the offered vehicle is placed
    Ref<GameObject> Particle_1, Particle_2, Particle_3, Particle_4, Particle_5, Particle_6;
    Ref<GameObject> After_Finish_camera;
    Ref<GameObject> After_Finish_camera_2;
    Ref<GameObject> Claps_sound;
    Ref<Text> Claim_name;                 // optional: the offered vehicle's name on the claim panel
    float Race_info_seconds = 0;          // s the information panel stays up; 0: until a button hides it

    int j = 0;                            // the vehicle the claim offer offers
    int Unlocked_car_counter = 0;         // owned vehicles counted by the claim offer, never reset

    void Show_Race_Info_Panel();
    void Hide_Race_Info_Panel();
    void Show_Particles();
    void Show_Victory_panel();
    void Show_Coin_panel();
    void Call_Claim_cars();
    void Show_Claim_cars();
    void Claim_car();
    void Restart();
    void LossIt();
    void Call_Interstitial();

    // The finish contact by the object of the body that touched.
    void OnContact(GameObject& body) override;
    // True once the player has touched the gate.
    bool Finished() const { return m_Finished; }
    // The vehicle the claim offer placed, or null.
    GameObject* OfferedVehicle() const { return m_Offered.Get(); }

    void Start() override;
    void Reflect(Reflector& r) override;

private:
    bool m_Finished = false;
    Ref<GameObject> m_Offered;
};

} // namespace tg
