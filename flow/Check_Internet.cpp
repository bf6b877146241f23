#include "flow/Check_Internet.h"

#include "ads/AdsController.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"

namespace tg {

TG_REGISTER_COMPONENT(Check_Internet);

bool Check_Internet::Reachable() { return Application::internetReachability() != NetworkReachability::NotReachable; }

bool Check_Internet::PanelShown() const {
    GameObject* p = Internet_connection_Panel.Get();
    return p && p->activeSelf();
}

void Check_Internet::FreezeWhenOffline() {
    if (Reachable()) return;
    Time::SetTimeScale(0);
    if (GameObject* p = Internet_connection_Panel.Get()) p->SetActive(true);
}

void Check_Internet::Awake() { FreezeWhenOffline(); }

void Check_Internet::Start() {
    Debug::Log("Time.timeScale  {0}", Time::timeScale());
    FreezeWhenOffline();
}

void Check_Internet::Update() {
    // The retry's reload replaces this scene at the end of the frame it was asked in, or of the
    // next one when it was asked between frames: the check is the reloaded scene's. Should the
    // reload fail, this scene checks again after that.
    if (m_RetryFrame >= 0 && Time::frameCount() - m_RetryFrame <= 1) return;
    if (Check_internet_var == 1) {
        if (Reachable()) {
            Time::SetTimeScale(1);
            if (AdsController* ads = AdsController::Instance()) ads->LoadAd();
            if (GameObject* p = Internet_connection_Panel.Get()) p->SetActive(false);
        } else {
            Time::SetTimeScale(0);
            if (GameObject* p = Internet_connection_Panel.Get()) p->SetActive(true);
        }
        Check_internet_var = 0;
        return;
    }
    // The connection lost while playing freezes the game as it does at the start.
    if (!PanelShown()) FreezeWhenOffline();
}

void Check_Internet::Try_Again() {
    Check_internet_var = 1;
    m_RetryFrame = Time::frameCount();
    Scene* scene = SceneManager::GetActiveScene();
    if (!scene) return;
    if (scene->buildIndex() >= 0) SceneManager::LoadScene(scene->buildIndex());
    else SceneManager::LoadScene(scene->name());
}

void Check_Internet::Reflect(Reflector& r) {
    r.Field("Internet_connection_Panel", Internet_connection_Panel);
    r.Method("Try_Again", [this] { Try_Again(); });
}

} // namespace tg
