#pragma once
// The human control source of the player's car. Every frame it reads the named input axes and
// buttons (keyboard, gamepad) and the on-screen mobile buttons, turns them into the six control
// values the car reads each physics step, forwards the one-shot commands (gears, trailer, reset,
// camera view, lights, turn signals) and measures the camera drag (left mouse button on desktop,
// one finger on a touch screen) that the camera rig turns into manual rotation.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "game/common/ICarControl.h"
#include "game/rig/InitializePlayer.h"

namespace tg {

class CarLighting;

class UserInput : public InitializePlayer, public ICarControl {
    TG_COMPONENT(UserInput)
public:
    // ---- designer data ------------------------------------------------------------------
    float HorizontalChangeSpeed = 10;   // steering units per second (full lock from centre in 0.1 s)
    float CameraRotateSensitivity = 1;  // ViewDelta per screen pixel of pointer movement

    // ---- control values (ICarControl) ----------------------------------------------------
    float Acceleration() const override { return m_Acceleration; }
    float BrakeReverse() const override { return m_BrakeReverse; }
    float Horizontal() const override { return m_Horizontal; }  // smoothed, negative = left
    float Pitch() const override { return m_Pitch; }
    bool HandBrake() const override { return m_HandBrake; }
    bool Boost() const override { return m_Boost; }

    // ---- camera drag ----------------------------------------------------------------------
    bool ManualCameraRotation() const { return m_ManualCameraRotation; }
    Vector2 ViewDelta() const { return m_ViewDelta; }        // px this frame × sensitivity
    Vector2 PrevMousePos() const { return m_PrevMousePos; }  // px, screen
    float TargetHorizontal() const { return m_TargetHorizontal; }

    // ---- events ---------------------------------------------------------------------------
    Action<> OnChangeViewAction;  // "ChangeView" pressed
    Action<> OnDestroyAction;

    // Every live UserInput, in creation order (added on creation, removed on destruction).
    static std::vector<UserInput*> Inputs();

    // ---- operations -------------------------------------------------------------------------
    bool Initialize(VehicleController* vehicle) override;
    void OnLeftTurn();
    void OnRightTurn();
    void OnAlarm();
    // True when a user-interface control lies under this screen point (px).
    static bool IsPointerOverUIObject(Vector2 position);
    // The lighting on the bound car, or null (then the light keys and buttons do nothing).
    tg::CarLighting* CarLighting() const { return m_CarLighting.Get(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    void UpdateCameraDrag();
    void UpdateAnalogue();
    void UpdateCarCommands();
    void UpdateLights();

    float m_Acceleration = 0, m_BrakeReverse = 0, m_Horizontal = 0, m_Pitch = 0;
    bool m_HandBrake = false, m_Boost = false;
    float m_TargetHorizontal = 0;
    bool m_ManualCameraRotation = false;
    Vector2 m_ViewDelta;
    Vector2 m_PrevMousePos;
    int FingerIDRotateCamera = -1;
    Ref<tg::CarLighting> m_CarLighting;
    // Which on-screen buttons Start wired, so OnDestroy removes exactly those.
    bool m_WiredLights = false;
    bool m_WiredCar = false;
};

} // namespace tg
