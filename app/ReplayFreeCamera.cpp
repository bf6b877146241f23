/*
 * Steers a viewer's camera from live input in two stages. Feed turns the events into state: the
 * set of held keys, whether the left button is down, and the summed mouse movement. Update then
 * spends that state, turning and moving the camera object by real time. The object is created when
 * Tab first switches the camera on; after that the same object is switched on and off, so it comes
 * back where it was left.
 */
#include "app/ReplayFreeCamera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace tg::app {

namespace {
constexpr float kSpeed = 12.0f;           // m/s
constexpr float kFastFactor = 4.0f;       // with Shift
constexpr float kLookDegreesPerPixel = 0.2f;
constexpr float kDrawnAboveEverything = 1000.0f;  // camera depth: drawn last, on top
} // namespace

void ReplayFreeCamera::Feed(const std::vector<InputEvent>& live) {
    for (const InputEvent& e : live) {
        switch (e.kind) {
        case InputEvent::Kind::KeyDown:
            // Tab stays in m_Held until its KeyUp, so a KeyDown repeated while the key is down
            // toggles only once. The test must come before the insert below.
            if (e.key == KeyCode::Tab && !m_Held.count(KeyCode::Tab)) SetActive(!m_Active);
            m_Held.insert(e.key);
            break;
        case InputEvent::Kind::KeyUp: m_Held.erase(e.key); break;
        // A key released while another window has the focus may never send its KeyUp, and the
        // camera would fly on by itself.
        case InputEvent::Kind::FocusLost: m_Held.clear(), m_Looking = false; break;
        case InputEvent::Kind::MouseDown:
            if (e.mouseButton == 0) m_Looking = true;
            m_LastMouse = e.position;
            m_HaveMouse = true;
            break;
        case InputEvent::Kind::MouseUp:
            if (e.mouseButton == 0) m_Looking = false;
            break;
        case InputEvent::Kind::MouseMove:
            if (m_Looking && m_HaveMouse) m_LookDelta += e.position - m_LastMouse;
            m_LastMouse = e.position;
            m_HaveMouse = true;
            break;
        default: break;
        }
    }
}

void ReplayFreeCamera::SetActive(bool on) {
    m_Active = on;
    GameObject* go = m_Object.Get();
    if (on && !go) {
        go = GameObject::Create("ReplayFreeCamera");
        DontDestroyOnLoad(go);
        Camera* cam = go->AddComponent<Camera>();
        cam->depth = kDrawnAboveEverything;
        // Starts where the game's camera is, looking the same way.
        if (Camera* game = Camera::main(); game && game != cam) {
            go->transform().SetPositionAndRotation(game->transform().position(), game->transform().rotation());
            Vector3 e = game->transform().eulerAngles();
            // Brings the angle into the signed range Update clamps to: 350 becomes -10. Left at
            // 350 it would be clamped to 89 and the view would flip to the other vertical extreme.
            m_Pitch = e.x > 180 ? e.x - 360 : e.x;
            m_Yaw = e.y;
        }
        m_Object = go;
    }
    if (go) go->SetActive(on);
}

void ReplayFreeCamera::Update(float realDt) {
    GameObject* go = m_Object.Get();
    if (!m_Active || !go) {
        // Movement gathered while the camera is off is dropped, or the view would jump when it is
        // switched on.
        m_LookDelta = {};
        return;
    }
    Transform& t = go->transform();
    // Screen y grows upwards: moving the mouse up looks up.
    m_Yaw += m_LookDelta.x * kLookDegreesPerPixel;
    m_Pitch = std::clamp(m_Pitch - m_LookDelta.y * kLookDegreesPerPixel, -89.0f, 89.0f);
    m_LookDelta = {};
    // Set before the keys are read, so forward and right below already follow this frame's look.
    t.SetRotation(Quaternion::Euler(m_Pitch, m_Yaw, 0));
    auto held = [&](KeyCode a, KeyCode b) { return m_Held.count(a) || m_Held.count(b); };
    Vector3 move;
    if (held(KeyCode::W, KeyCode::UpArrow)) move += t.forward();
    if (held(KeyCode::S, KeyCode::DownArrow)) move -= t.forward();
    if (held(KeyCode::D, KeyCode::RightArrow)) move += t.right();
    if (held(KeyCode::A, KeyCode::LeftArrow)) move -= t.right();
    if (held(KeyCode::E, KeyCode::PageUp)) move += Vector3::Up();
    if (held(KeyCode::Q, KeyCode::PageDown)) move -= Vector3::Up();
    float speed = kSpeed * (held(KeyCode::LeftShift, KeyCode::RightShift) ? kFastFactor : 1.0f);
    // Normalizing keeps W and D together at 12 m/s instead of about 17; opposite keys cancel to
    // zero, which has no direction to normalize.
    if (move.SqrMagnitude() > 0) t.SetPosition(t.position() + move.Normalized() * speed * realDt);
}

} // namespace tg::app
