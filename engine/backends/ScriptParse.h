#pragma once
// Timed input scripts for headless runs and tests:
//   {"events": [{"time": 0.5, "kind": "KeyDown", "key": "up"},
//               {"time": 1.0, "kind": "FingerDown", "finger": 0, "x": 200, "y": 150},
//               {"time": 1.0, "kind": "GamepadAxis", "gamepad": 0, "axis": "leftx", "value": -0.6}]}

#include <string>
#include <vector>

#include "engine/backends/Backends.h"

namespace tg {

bool ParseInputScript(const std::string& text, std::vector<ScriptedInputEvent>& out, std::string* error);

} // namespace tg
