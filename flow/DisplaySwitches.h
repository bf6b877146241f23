#pragma once
// Two clickable labels of the settings: `TargetFrameSwitch` toggles the frame-rate cap between 30
// and 60 (not saved: a phone starts at 30, anything else at 60), `QualitySwitch` steps through the
// platform's quality levels and saves the choice ("Quality"). Each takes the clicks of the button
// on its own object and shows its state in its label.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace tg {

class Text;

class TargetFrameSwitch : public Behaviour {
    TG_COMPONENT(TargetFrameSwitch)
public:
    Ref<Text> CurrentFpsText;   // "Max FPS: 60"

    void Click();
    void Start() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    void Show();
};

class QualitySwitch : public Behaviour {
    TG_COMPONENT(QualitySwitch)
public:
    Ref<Text> CurrentFpsText;   // "Quality: High"

    // The saved level: "Quality", read with the platform's current level as its default. A saved
    // index outside the platform's list reads as the current level.
    int QualityIndex() const;
    void SetQualityIndex(int index);

    void Click();
    void Start() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    void Apply();
};

} // namespace tg
