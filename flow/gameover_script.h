#pragma once
// The level's game-over panel. Hazards raise the shared flag `gameover_panel_var`; this
// controller polls it every frame and opens the panel once per level: the wrecked picture first,
// 2 s later the failed picture with its camera and effect, and the ways on: take the car-claim
// offer and replay with the claimed car (`Retry`, then `Claim_car`), replay (`Loose`), skip to
// the next level, counted as progress (`Skip`), or go back to the main menu (`Home`). Every
// scene change shows the loading screen first; every wait counts game time.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace tg {

class ProgressBar;
class Text;
struct AsyncOperation;

class gameover_script : public Behaviour {
    TG_COMPONENT(gameover_script)
public:
    // The game-over flag, shared by every component: 1 asks for the panel. Cleared by each level's
    // controller before its first frame.
    inline static int gameover_panel_var = 0;

    int checked_var = 0;                      // 1 once the panel has opened in this level
    Ref<GameObject> loadingScreen;
    Ref<ProgressBar> loadingBar;
    std::shared_ptr<AsyncOperation> async;
    std::vector<Ref<GameObject>> car_claim;   // claimable vehicles by vehicle index (L = size)
    Ref<GameObject> Wrecked_img;
    Ref<GameObject> Failed_img;
    Ref<GameObject> Gameover_panel;
    Ref<GameObject> Car_Unlocked_panel;
    Ref<GameObject> Car_Claim_panel;
    Ref<GameObject> Car_claim_position;
    Ref<GameObject> particle_1, particle_3, particle_4;
    Ref<GameObject> Hide_controls;            // the on-screen driving controls
    int Unlocked_car_counter = 0;
    Ref<GameObject> After_Finish_camera;
    Ref<GameObject> After_Finish_camera_2;
    int j = 0;
    Ref<Text> Claim_name;                     // optional: the offered vehicle's name

    void Show_particles();
    void Retry();
    void Show_Claim_cars();
    void Claim_car();
    void Loose();
    void Skip();
    void Home();

    GameObject* OfferedVehicle() const { return m_Offered.Get(); }

    void Start() override;
    void Update() override;
    void Reflect(Reflector& r) override;

private:
    Ref<GameObject> m_Offered;
};

} // namespace tg
