/*
 * Two settings labels that act on global display state and keep no copy of it: the frame cap is
 * read back from Application, the quality index from Prefs. Each Start applies a value, writes the
 * label and then subscribes to the button on the same object. A click changes the global value and
 * refreshes the label, and OnDestroy ends the subscription.
 */
#include "flow/DisplaySwitches.h"

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/platform/Application.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "flow/SavedProgress.h"

namespace tg {

TG_REGISTER_COMPONENT(TargetFrameSwitch);
TG_REGISTER_COMPONENT(QualitySwitch);

namespace {

// The component is passed as the listener's key, which is how StopListening finds the entry again.
// The callbacks captured here hold `this`, so they must not outlive the component. Without a
// Button nothing is subscribed.
void ListenToOwnButton(Behaviour& self, std::function<void()> click) {
    if (Button* b = self.GetComponent<Button>()) b->AddListener(&self, std::move(click));
}

void StopListening(Behaviour& self) {
    if (Button* b = self.GetComponent<Button>()) b->RemoveListener(&self);
}

} // namespace

void TargetFrameSwitch::Start() {
    Application::SetTargetFrameRate(Application::isMobilePlatform() ? 30 : 60);
    Show();
    ListenToOwnButton(*this, [this] { Click(); });
}

void TargetFrameSwitch::Click() {
    // A cap of 60 goes to 30, and whatever else is set goes to 60.
    Application::SetTargetFrameRate(Application::targetFrameRate() == 60 ? 30 : 60);
    Show();
}

void TargetFrameSwitch::Show() {
    if (Text* t = CurrentFpsText.Get()) t->SetText("Max FPS: " + std::to_string(Application::targetFrameRate()));
}

void TargetFrameSwitch::OnDestroy() { StopListening(*this); }

void TargetFrameSwitch::Reflect(Reflector& r) {
    r.Field("CurrentFpsText", CurrentFpsText);
    r.Method("Click", [this] { Click(); });
}

int QualitySwitch::QualityIndex() const {
    const int current = QualitySettings::GetQualityLevel();
    const int saved = Prefs::GetInt(SavedKeys::Quality, current);
    return saved >= 0 && saved < QualitySettings::levelCount() ? saved : current;
}

void QualitySwitch::SetQualityIndex(int index) { Prefs::SetInt(SavedKeys::Quality, index); }

void QualitySwitch::Start() {
    Apply();
    ListenToOwnButton(*this, [this] { Click(); });
}

void QualitySwitch::Click() {
    const int n = QualitySettings::levelCount();
    if (n <= 0) return;
    // With 3 levels, index 2 wraps to (2 + 1) % 3 = 0; the check above keeps the modulo from
    // dividing by zero. The index is saved before Apply, because Apply reads it back through
    // QualityIndex.
    SetQualityIndex((QualityIndex() + 1) % n);
    Apply();
}

void QualitySwitch::Apply() {
    const int index = QualityIndex();
    QualitySettings::SetQualityLevel(index);
    if (Text* t = CurrentFpsText.Get()) t->SetText("Quality: " + QualitySettings::current().name);
}

void QualitySwitch::OnDestroy() { StopListening(*this); }

void QualitySwitch::Reflect(Reflector& r) {
    r.Field("CurrentFpsText", CurrentFpsText);
    r.Method("Click", [this] { Click(); });
}

} // namespace tg
