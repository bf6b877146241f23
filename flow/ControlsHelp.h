#pragma once
// The help panel's text: every named axis and button of the input layout (content/input.json, or
// the built-in layout without it) with its keys and gamepad controls, one line each, written into
// the Text on the same object when the component starts.

#include <string>

#include "engine/core/Component.h"

namespace tg {

struct InputSettings;

class ControlsHelp : public Behaviour {
    TG_COMPONENT(ControlsHelp)
public:
    // "Steer (Horizontal): left / right, a / d | pad: left stick, d-pad left / right" lines.
    static std::string Describe(const InputSettings& settings);
    void Start() override;
};

} // namespace tg
