/*
 * Moves a pending store notice into this object's Text and blanks it after a set time.
 */
#include "flow/StoreNotice.h"

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"

namespace tg {

TG_REGISTER_COMPONENT(StoreNotice);

void StoreNotice::Start() {
    Text* text = GetComponent<Text>();
    if (!text || Prefs::Notice().empty()) {
        // Placeholder text from the scene is wiped when there is nothing to tell.
        if (text) text->text.clear();
        return;
    }
    text->SetText(Prefs::Notice());
    // The text is taken before the store's notice is cleared.
    Prefs::ClearNotice();
    m_ShownAt = Time::realtimeSinceStartup();
}

void StoreNotice::Update() {
    // A negative m_ShownAt means nothing is timed. Real time keeps the countdown running while the
    // game is paused.
    if (m_ShownAt < 0 || Time::realtimeSinceStartup() - m_ShownAt < Seconds) return;
    if (Text* text = GetComponent<Text>()) text->text.clear();
    m_ShownAt = -1;
}

void StoreNotice::Reflect(Reflector& r) { r.Field("Seconds", Seconds); }

} // namespace tg
