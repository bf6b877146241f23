#include "control/UserInput.h"

#include <algorithm>

#include "control/MobileUI.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Application.h"
#include "engine/ui/UISystem.h"
#include "feedback/CarLighting.h"
#include "vehicle/CarController.h"

namespace tg {

TG_REGISTER_COMPONENT(UserInput);

namespace {
// References, so an input whose scene went without its destroy call never reads as live.
std::vector<Ref<UserInput>>& LiveInputs() {
    static std::vector<Ref<UserInput>> inputs;
    return inputs;
}

bool Held(const Ref<CustomButton>& b) { return b && b->Pressed(); }
}  // namespace

std::vector<UserInput*> UserInput::Inputs() {
    auto& all = LiveInputs();
    std::erase_if(all, [](const Ref<UserInput>& r) { return !r; });
    std::vector<UserInput*> out;
    out.reserve(all.size());
    for (const Ref<UserInput>& r : all) out.push_back(r.Get());
    return out;
}

// ---- binding ---------------------------------------------------------------------------------

bool UserInput::Initialize(VehicleController* vehicle) {
    InitializePlayer::Initialize(vehicle);
    if (CarController* car = Car()) {
        m_CarLighting = Ref<tg::CarLighting>(car->GetComponent<tg::CarLighting>());
        // A car driven by a path-following AI keeps its driver: the player only watches it.
        car->Seat().Take(this, ControlClaim::Player, car->OwnControl());
    }
    return IsInitialized();
}

void UserInput::OnLeftTurn() { if (tg::CarLighting* l = CarLighting()) l->TurnsEnable(TurnsStates::Left); }
void UserInput::OnRightTurn() { if (tg::CarLighting* l = CarLighting()) l->TurnsEnable(TurnsStates::Right); }
void UserInput::OnAlarm() { if (tg::CarLighting* l = CarLighting()) l->TurnsEnable(TurnsStates::Alarm); }

bool UserInput::IsPointerOverUIObject(Vector2 position) { return UISystem::IsPointerOverUI(position); }

// ---- lifecycle -------------------------------------------------------------------------------

void UserInput::Awake() { LiveInputs().emplace_back(this); }

// Replaces the base's binding to TargetVehicle: the rig binds the input before its first frame,
// and the on-screen buttons are wired for the car bound by then.
void UserInput::Start() {
    MobileUI* ui = MobileUI::Instance();
    if (!ui) return;
    if (CarLighting()) {
        if (Button* b = ui->LightsButton.Get()) b->AddListener(this, [this] { if (auto* l = CarLighting()) l->SwitchMainLights(); });
        if (Button* b = ui->LeftTurnButton.Get()) b->AddListener(this, [this] { OnLeftTurn(); });
        if (Button* b = ui->RightTurnButton.Get()) b->AddListener(this, [this] { OnRightTurn(); });
        if (Button* b = ui->AlarmButton.Get()) b->AddListener(this, [this] { OnAlarm(); });
        m_WiredLights = true;
    }
    if (Car()) {
        if (Button* b = ui->ResetCarButton.Get()) b->AddListener(this, [this] { if (Vehicle()) Vehicle()->ResetVehicle(); });
        if (Button* b = ui->TrailerButton.Get()) b->AddListener(this, [this] { if (Car()) Car()->TryConnectDisconnectTrailer(); });
        m_WiredCar = true;
    }
}

void UserInput::OnDestroy() {
    std::erase_if(LiveInputs(), [this](const Ref<UserInput>& r) { return !r || r.RawUnchecked() == this; });
    OnDestroyAction.Invoke();
    MobileUI* ui = MobileUI::Instance();
    if (!ui) return;
    if (m_WiredLights)
        for (Ref<Button>* b : {&ui->LightsButton, &ui->LeftTurnButton, &ui->RightTurnButton, &ui->AlarmButton})
            if (Button* btn = b->Get()) btn->RemoveListener(this);
    if (m_WiredCar)
        for (Ref<Button>* b : {&ui->ResetCarButton, &ui->TrailerButton})
            if (Button* btn = b->Get()) btn->RemoveListener(this);
}

// ---- every frame -----------------------------------------------------------------------------

void UserInput::Update() {
    // Steering follows the target set last frame, so it lags the input by one frame.
    m_Horizontal = Mathf::MoveTowards(m_Horizontal, m_TargetHorizontal, Time::deltaTime() * HorizontalChangeSpeed);
    UpdateCameraDrag();
    UpdateAnalogue();
    if (Car()) UpdateCarCommands();
    if (CarLighting()) UpdateLights();
}

void UserInput::UpdateCameraDrag() {
    if (Application::isMobilePlatform()) {
        const int count = Input::touchCount();
        if (m_ManualCameraRotation) {
            if (count == 0) {
                m_ManualCameraRotation = false;
                return;
            }
            for (int i = 0; i < count; ++i) {
                const Touch t = Input::GetTouch(i);
                if (t.fingerId != FingerIDRotateCamera) continue;
                m_ViewDelta = (t.position - m_PrevMousePos) * CameraRotateSensitivity;
                m_PrevMousePos = t.position;
                return;
            }
            // The dragging finger is gone; other fingers never take the drag over.
            m_ManualCameraRotation = false;
        } else if (count > 0) {
            for (int i = 0; i < count; ++i) {
                const Touch t = Input::GetTouch(i);
                if (t.phase != TouchPhase::Began) continue;
                // A finger that lands on a button never drags, and neither does any other finger
                // that began in the same frame.
                if (IsPointerOverUIObject(t.position)) return;
                m_ManualCameraRotation = true;
                FingerIDRotateCamera = t.fingerId;
                m_ViewDelta = Vector2(0, 0);
                m_PrevMousePos = t.position;
                return;
            }
        }
        return;
    }
    // Desktop: the left mouse button alone drives the drag, also over on-screen controls.
    m_ManualCameraRotation = Input::GetMouseButton(0);
    const Vector3 m = Input::mousePosition();
    const Vector2 mouse(m.x, m.y);
    m_ViewDelta = (mouse - m_PrevMousePos) * CameraRotateSensitivity;
    m_PrevMousePos = mouse;
}

void UserInput::UpdateAnalogue() {
    MobileUI* ui = MobileUI::Instance();
    const float v = Input::GetAxis("Vertical");
    m_Acceleration = (ui && Held(ui->AccelerometrButton)) ? 1.0f : Mathf::Clamp(v, 0.0f, 1.0f);
    m_BrakeReverse = (ui && Held(ui->BrakeButton)) ? 1.0f : Mathf::Abs(Mathf::Clamp(v, -1.0f, 0.0f));
    if (ui && Held(ui->LeftButton)) m_TargetHorizontal = -1;  // left wins when both are held
    else if (ui && Held(ui->RightButton)) m_TargetHorizontal = 1;
    else m_TargetHorizontal = Input::GetAxis("Horizontal");
    m_Pitch = Input::GetAxis("Pitch");
}

void UserInput::UpdateCarCommands() {
    CarController* car = Car();
    if (Input::GetButtonDown("NextGear")) car->NextGear();
    if (Input::GetButtonDown("PrevGear")) car->PrevGear();
    if (Input::GetButtonDown("ConnectTrailer")) car->TryConnectDisconnectTrailer();
    if (Input::GetButtonDown("ResetCar") && Vehicle()) Vehicle()->ResetVehicle();
    if (Input::GetButtonDown("ChangeView")) OnChangeViewAction.Invoke();

    MobileUI* ui = MobileUI::Instance();
    m_HandBrake = Input::GetButton("HandBrake") || (ui && Held(ui->HandBrakeButton));
    // Boost follows a pointer being over the button, so a finger sliding onto it boosts at once.
    m_Boost = Input::GetButton("Boost") || (ui && ui->BoostButton && ui->BoostButton->IsPointerInside());
}

void UserInput::UpdateLights() {
    if (Input::GetButtonDown("SwitchLights")) if (tg::CarLighting* l = CarLighting()) l->SwitchMainLights();
    if (Input::GetButtonDown("LeftTurn")) OnLeftTurn();
    if (Input::GetButtonDown("RightTurn")) OnRightTurn();
    if (Input::GetButtonDown("AlarmTurn")) OnAlarm();
}

void UserInput::Reflect(Reflector& r) {
    InitializePlayer::Reflect(r);
    r.Field("HorizontalChangeSpeed", HorizontalChangeSpeed);
    r.Field("CameraRotateSensitivity", CameraRotateSensitivity);
    r.Method("OnLeftTurn", [this] { OnLeftTurn(); });
    r.Method("OnRightTurn", [this] { OnRightTurn(); });
    r.Method("OnAlarm", [this] { OnAlarm(); });
}

} // namespace tg
