/*
 * Pauses the game by stopping game time and the audio listener together, and later undoes both.
 * Showpause_panel saves the earlier scale and sound state under m_Holding, and resume, restart and
 * Home all pass through Release, which ends that hold. The last two then start an async load,
 * whose progress Update feeds to the bar until it is done.
 */
#include "flow/Pause_Panel.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/ui/ProgressBar.h"
#include "flow/AdRequest.h"
#include "flow/SavedProgress.h"

namespace tg {

TG_REGISTER_COMPONENT(Pause_Panel);

bool Pause_Panel::IsPaused() const {
    GameObject* p = Pause_panel.Get();
    return p && p->activeSelf();
}

void Pause_Panel::Showpause_panel() {
    // A second call while already holding must not save again: it would record the sound as
    // paused, and resuming would then leave it silent.
    if (!m_Holding) {
        // A scale of 0.5 comes back as 0.5, but 0 is saved as 1 so that resuming gets time moving.
        m_ResumeScale = Time::timeScale() > 0 ? Time::timeScale() : 1.0f;
        m_SoundWasPaused = AudioListener::pause();
        m_Holding = true;
    }
    Time::SetTimeScale(0);
    AudioListener::SetPause(true);
    if (GameObject* p = Pause_panel.Get()) p->SetActive(true);
}

void Pause_Panel::Release(float scale) {
    Time::SetTimeScale(scale);
    // Without a hold there is no saved sound state, so the listener is left as it is.
    if (m_Holding) AudioListener::SetPause(m_SoundWasPaused);
    m_Holding = false;
}

void Pause_Panel::resume() {
    Release(m_Holding ? m_ResumeScale : 1.0f);
    if (GameObject* p = Pause_panel.Get()) p->SetActive(false);
}

void Pause_Panel::restart() {
    // Uses 1 rather than the saved scale, so slow motion does not carry over into the reloaded
    // scene.
    Release(1);
    RequestAdvert(AdvertKind::Interstitial);
    Scene* scene = SceneManager::GetActiveScene();
    if (!scene) return;
    // A scene with a negative build index can't be loaded by number, so its name is used.
    async = scene->buildIndex() >= 0 ? SceneManager::LoadSceneAsync(scene->buildIndex())
                                     : SceneManager::LoadSceneAsync(scene->name());
}

void Pause_Panel::Home() {
    Release(1);
    RequestAdvert(AdvertKind::Interstitial);
    async = SceneManager::LoadSceneAsync(SavedProgress::kMenuBuildIndex);
    if (GameObject* p = Pause_panel.Get()) p->SetActive(false);
}

void Pause_Panel::Exit() { Application::Quit(); }

void Pause_Panel::Start() {
    if (GameObject* p = Pause_panel.Get()) p->SetActive(false);
}

void Pause_Panel::Update() {
    if (async && !async->isDone) {
        if (ProgressBar* bar = loadingBar.Get()) bar->SetValue(async->progress);
        return;   // leaving: the keys no longer pause
    }
    if (!Input::GetButtonDown("Pause")) return;
    // When the panel is hidden but time is already stopped, the press is ignored.
    if (IsPaused()) resume();
    else if (Time::timeScale() > 0) Showpause_panel();
}

void Pause_Panel::OnDestroy() {
    // A scene left while paused (the window closed) gives the sound back.
    if (m_Holding) AudioListener::SetPause(m_SoundWasPaused);
}

void Pause_Panel::Reflect(Reflector& r) {
    r.Field("Pause_panel", Pause_panel);
    r.Field("loadingBar", loadingBar);
    r.Method("Showpause_panel", [this] { Showpause_panel(); });
    r.Method("resume", [this] { resume(); });
    r.Method("restart", [this] { restart(); });
    r.Method("Home", [this] { Home(); });
    r.Method("Exit", [this] { Exit(); });
}

} // namespace tg
