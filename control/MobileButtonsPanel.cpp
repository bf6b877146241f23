/*
 * Slides a panel by separating the decision from the motion: Open and Close only set TargetY and
 * swap the buttons, and Update moves the panel towards it a step per frame. Start registers the
 * button listeners under this object and OnDestroy removes them by the same key, because the
 * callbacks capture `this`.
 */
#include "control/MobileButtonsPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

namespace tg {

TG_REGISTER_COMPONENT(MobileButtonsPanel);

RectTransform* MobileButtonsPanel::RectTR() const { return GetComponent<RectTransform>(); }

void MobileButtonsPanel::Open() {
    TargetY = OpenY;
    if (Button* b = OpenButton.Get()) b->gameObject().SetActive(false);
    if (Button* b = CloseButton.Get()) b->gameObject().SetActive(true);
}

void MobileButtonsPanel::Close() {
    TargetY = CloseY;
    if (Button* b = OpenButton.Get()) b->gameObject().SetActive(true);
    if (Button* b = CloseButton.Get()) b->gameObject().SetActive(false);
}

void MobileButtonsPanel::Start() {
    if (Button* b = OpenButton.Get()) b->AddListener(this, [this] { Open(); });
    if (Button* b = CloseButton.Get()) b->AddListener(this, [this] { Close(); });
    // Close sets the target and the button visibility but leaves the panel where it was laid out,
    // so the next line places it directly and no slide plays at startup.
    Close();
    if (RectTransform* rect = RectTR()) rect->SetAnchoredY(CloseY);
}

// At speed 1000 and a 0.02 s frame the step is 20 units, so a move from 0 to 50 passes 20 and 40,
// then lands exactly on 50, after which the comparison stops further writes.
void MobileButtonsPanel::Update() {
    RectTransform* rect = RectTR();
    if (!rect) return;
    const float y = rect->anchoredPosition().y;
    // Moving from wherever the panel is: a click mid-way reverses the slide from there.
    if (y != TargetY) rect->SetAnchoredY(Mathf::MoveTowards(y, TargetY, OpenCloseSpeed * Time::deltaTime()));
}

void MobileButtonsPanel::OnDestroy() {
    if (Button* b = OpenButton.Get()) b->RemoveListener(this);
    if (Button* b = CloseButton.Get()) b->RemoveListener(this);
}

void MobileButtonsPanel::Reflect(Reflector& r) {
    r.Field("CloseY", CloseY);
    r.Field("OpenY", OpenY);
    r.Field("OpenCloseSpeed", OpenCloseSpeed);
    r.Field("OpenButton", OpenButton);
    r.Field("CloseButton", CloseButton);
    r.Method("Open", [this] { Open(); });
    r.Method("Close", [this] { Close(); });
}

} // namespace tg
