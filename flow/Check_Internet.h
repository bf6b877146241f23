#pragma once
// Play needs an internet connection: while the platform reports no network route the game stands
// still (time scale 0) behind the no-connection panel. The panel's retry button reloads the scene,
// whose own check then runs again; the check also follows the platform while the level runs, so a
// connection lost in play freezes the game behind the panel too. A connection that comes back
// leaves the panel up until the player retries. The retry's check, and its request for an app-open
// advert, are made by the scene the retry loads: the scene it leaves ends, with its advert
// controller, at the end of the frame.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace tg {

class Check_Internet : public Behaviour {
    TG_COMPONENT(Check_Internet)
public:
    Ref<GameObject> Internet_connection_Panel;   // the no-connection panel with its retry button
    // 1 after the retry button; class-wide, so the check of the scene the retry loads sees it and
    // clears it.
    static inline int Check_internet_var = 0;

    void Try_Again();
    static bool Reachable();

    void Awake() override;
    void Start() override;
    void Update() override;
    void Reflect(Reflector& r) override;

private:
    void FreezeWhenOffline();
    bool PanelShown() const;

    int m_RetryFrame = -1;   // Time::frameCount() at this scene's retry, whose reload ends the scene
};

} // namespace tg
