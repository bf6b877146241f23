#pragma once
// The window replay's own camera. The game hears only the recorded input; the viewer's live
// keyboard and mouse steer this camera instead. Tab switches between it and the game's camera:
// W A S D or the arrows fly, Q and E go down and up, Shift goes faster, and holding the left
// mouse button while moving the mouse looks around.

#include <set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/input/Input.h"

namespace tg {
class GameObject;
}

namespace tg::app {

class ReplayFreeCamera {
public:
    // The live events of a frame (before the recorded ones take their place).
    void Feed(const std::vector<InputEvent>& live);
    // Moves the camera by `realDt` s of real time (the replay may run faster or slower).
    void Update(float realDt);
    bool active() const { return m_Active; }

private:
    void SetActive(bool on);

    Ref<GameObject> m_Object;
    bool m_Active = false;
    std::set<KeyCode> m_Held;
    bool m_Looking = false;
    Vector2 m_LookDelta;
    Vector2 m_LastMouse;
    bool m_HaveMouse = false;
    float m_Yaw = 0, m_Pitch = 0;  // degrees
};

} // namespace tg::app
