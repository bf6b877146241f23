#pragma once
// One house advert on screen: a full-screen panel in the game's own user interface, on a canvas
// above every other, that survives scene loads while it is up. While it lives, game time stands
// still (time scale 0) and sound is paused; both come back as they were when it closes, so play
// resumes exactly where it stopped (a pause panel that had the game stopped keeps it stopped, and
// a level whose connection went while the advert was up stays still behind its no-connection
// panel).
// It takes every pointer (its backdrop covers the screen) and, through its own menu navigator,
// the keys and gamepad: the menu navigators of the scenes are switched off meanwhile.
//
// Its one button closes it: Return, keypad Enter or gamepad A on the focused button, Escape or
// gamepad B, a click or a tap. An interstitial's button works only after its wait; a rewarded
// advert's button skips it (no reward) until its end, then closes it with the reward; an app-open
// advert's button works at once.

#include <memory>
#include <string>

#include "ads/AdService.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace tg {

class Button;
class HouseAdService;
class MenuNavigator;
class ProgressBar;
class Text;
struct HouseCreative;

class HouseAdPanel final : public Behaviour {
    TG_COMPONENT(HouseAdPanel)
public:
    // Builds the panel on an object of its own that survives scene loads, pauses the game and
    // shows the advert.
    static HouseAdPanel* Open(std::weak_ptr<HouseAdService> service, AdKind kind, const HouseCreative& creative,
                              float closeAfter, float length, bool unattended);

    AdKind kind() const { return m_Kind; }
    float elapsed() const { return m_Elapsed; }       // real s on screen
    bool mayClose() const;                            // its button works
    bool watchedToEnd() const;                        // a rewarded advert has run its length
    Button* closeButton() const { return m_Close.Get(); }
    const std::string& buttonLabel() const;
    const std::string& headline() const;

    // Closes it as its button does (nothing while it may not close yet).
    void Close();

    void Update() override;
    void OnDestroy() override;

private:
    void Build(const HouseCreative& creative);
    void Refresh();
    void Restore();
    void SilenceSceneMenus();

    std::weak_ptr<HouseAdService> m_Service;
    AdKind m_Kind = AdKind::Interstitial;
    float m_CloseAfter = 0;     // s
    float m_Length = 0;         // s (rewarded)
    bool m_Unattended = false;
    float m_Elapsed = 0;
    bool m_Closed = false;
    bool m_Restored = false;
    float m_SavedTimeScale = 1;
    bool m_SavedSoundPause = false;
    std::vector<Ref<MenuNavigator>> m_SwitchedOff;
    Ref<MenuNavigator> m_Navigator;   // the advert's own
    Ref<Button> m_Close;
    Ref<Text> m_ButtonText, m_Headline, m_Status;
    Ref<ProgressBar> m_Bar;
};

} // namespace tg
