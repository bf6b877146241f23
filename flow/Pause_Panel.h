#pragma once
// The pause menu of a level: Escape, P, the gamepad's Start (the "Pause" button of the input map)
// or the on-screen MENU button stop the game (time scale 0, sound paused) and show the panel with
// resume, restart, home and exit. Restart and home ask for an interstitial and load at once in
// the background, the panel's bar following the load.
//
// The keys only pause a game that is running: while something else holds time still (an advert,
// the no-connection panel) they do nothing, and resume gives back the time scale the pause found.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace tg {

class ProgressBar;
struct AsyncOperation;

class Pause_Panel : public Behaviour {
    TG_COMPONENT(Pause_Panel)
public:
    Ref<GameObject> Pause_panel;          // the pause menu
    Ref<ProgressBar> loadingBar;          // progress of a load started from the menu
    std::shared_ptr<AsyncOperation> async;

    void Showpause_panel();
    void resume();
    void restart();
    void Home();
    void Exit();

    bool IsPaused() const;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    float m_ResumeScale = 1;
    bool m_SoundWasPaused = false;
    bool m_Holding = false;   // this panel holds time and sound still
    void Release(float scale);
};

} // namespace tg
