/*
 * Moves and dresses the level through small components that mostly work alone, each from its own
 * engine callbacks. The closest link is between the curved world and the camera: CurveController
 * eases the curvature, sends it to the shaders, rolls the camera, and puts a cullFixer on a main
 * camera it had to look up. Rain_Snow depends on car_count being set from outside and does nothing
 * until then. The rest move objects, fade a text or switch the finish camera path.
 */
#include "flow/LevelScenery.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Curve.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "flow/TextMesh.h"

namespace tg {

TG_REGISTER_COMPONENT(CurveController);
TG_REGISTER_COMPONENT(cullFixer);
TG_REGISTER_COMPONENT(Rain_Snow);
TG_REGISTER_COMPONENT(MoveRB);
TG_REGISTER_COMPONENT(Move_Car);
TG_REGISTER_COMPONENT(DisappearingText);
TG_REGISTER_COMPONENT(Camera_path_Enabled_disabled);
TG_REGISTER_COMPONENT(Camera_path_On_Off);

// ---- CurveController

namespace {

// The latest controller to wake. OnDestroy clears it only if it still points to the one being
// destroyed, so an old controller cannot wipe out its successor.
Ref<CurveController> s_Static;

void WriteCurvature(float x, float y, float dist) {
    Shader::SetGlobalFloat("_CurvatureX", x);
    Shader::SetGlobalFloat("_CurvatureY", y);
    Shader::SetGlobalFloat("_Dist", dist);
}

// The camera's local rotation with its pitch and yaw kept and the roll replaced.
Quaternion WithRoll(const Transform& cam, float rollDegrees) {
    const Vector3 e = cam.localEulerAngles();
    return Quaternion::Euler({e.x, e.y, rollDegrees});
}

} // namespace

CurveController* CurveController::Static() { return s_Static.Get(); }

void CurveController::Awake() {
    // The random start stays in CurveX and CurveY, the values the easing begins from. At 2000
    // degrees per unit, 0.002 rolls the camera by at most 4 degrees either way.
    startX = Random::Range(-0.002f, 0.002f);
    startY = Random::Range(-0.002f, 0.002f);
    CurveX = TargetX = startX;
    CurveY = TargetY = startY;
    Shader::SetGlobalFloat("_CurvatureX", startX);
    Shader::SetGlobalFloat("_CurvatureY", startY);
    TargetX = EndX;
    TargetY = -EndY;
    // A zero period would flip every frame; such a level keeps its targets.
    if (TimeToChange > 0) {
        // With a period of 10, the vertical target flips at 10, 20 and 30 s and the sideways one
        // at 40 and 80 s, so each sideways bend lasts through four vertical flips.
        InvokeRepeating("XCurve", 4 * TimeToChange, 4 * TimeToChange);
        InvokeRepeating("YCurve", TimeToChange, TimeToChange);
    }
    s_Static = Ref<CurveController>(this);
    if (Transform* cam = CameraTransform()) {
        cam->SetLocalRotation(WithRoll(*cam, RollFor(CurveX)));
        m_RolledAtStart = true;
    }
    // Sends the targets, not the random start. With canUpdate off this is what the shaders keep;
    // otherwise the next Update replaces it with the eased values.
    WriteCurvature(TargetX, TargetY, Distance);
}

Transform* CurveController::CameraTransform() {
    if (Transform* t = camTrans.Get()) return t;
    Camera* cam = Camera::main();
    if (!cam) return nullptr;
    // Storing the camera ends the search for later calls. A camTrans set in the scene returns
    // above, so that camera gets no cullFixer from here.
    camTrans = Ref<Transform>(&cam->transform());
    if (!cam->GetComponent<cullFixer>()) cam->gameObject().AddComponent<cullFixer>();
    return &cam->transform();
}

void CurveController::Update() {
    Transform* cam = CameraTransform();
    if (cam && !m_RolledAtStart) {
        // The camera came after this component: it gets the roll of the creation now.
        cam->SetLocalRotation(WithRoll(*cam, RollFor(CurveX)));
        m_RolledAtStart = true;
    }
    // Comes after the late-camera roll on purpose: a level with fixed curvature still needs its
    // camera tilted once.
    if (!canUpdate) return;
    const float dt = Time::deltaTime();
    // Each frame closes a share of the remaining gap. At speed 1 and 60 frames a second that is
    // about 1/60, so the change is quick at first and slows near the target.
    CurveX = Mathf::Lerp(CurveX, TargetX, SpeedToChange * dt);
    CurveY = Mathf::Lerp(CurveY, TargetY, SpeedToChange * dt);
    WriteCurvature(CurveX, CurveY, Distance);
    // The roll is eased a second time, by about a sixth of the gap per frame at 60 frames a
    // second. WithRoll takes the camera's present pitch and yaw, so whatever steers those is not
    // undone.
    if (cam) cam->SetLocalRotation(Quaternion::Lerp(cam->localRotation(), WithRoll(*cam, RollFor(CurveX)), dt * 10));
}

void CurveController::OnDestroy() {
    if (s_Static.Get() == this) s_Static.Reset();
}

void CurveController::Reflect(Reflector& r) {
    r.Field("EndX", EndX);
    r.Field("EndY", EndY);
    r.Field("SpeedToChange", SpeedToChange);
    r.Field("TimeToChange", TimeToChange);
    r.Field("Distance", Distance);
    r.Field("canUpdate", canUpdate);
    r.Field("camTrans", camTrans);
    // These names match the strings Awake gives to InvokeRepeating; change both together.
    r.Method("XCurve", [this] { XCurve(); });
    r.Method("YCurve", [this] { YCurve(); });
}

// ---- cullFixer

void cullFixer::Start() {
    m_Camera = GetComponent<Camera>();
    if (!m_Camera) m_Camera = Camera::main();
    // Read once. OnPreRender puts this value back each time, so a later change of the drawn view
    // has to go into originalValue, not into the camera's fieldOfView.
    if (m_Camera) originalValue = m_Camera->fieldOfView;
}

void cullFixer::OnPreCull() {
    // The wide view is meant for culling alone. OnPreRender must restore the normal one before
    // drawing, or the picture itself would be drawn at 179 degrees.
    if (m_Camera) m_Camera->fieldOfView = kCullFieldOfView;
}

void cullFixer::OnPreRender() {
    if (m_Camera) m_Camera->fieldOfView = originalValue;
}

// ---- Rain_Snow

int Rain_Snow::car_count = 0;

Rain_Snow::Weather Rain_Snow::ForBuildIndex(int buildIndex) {
    using S = Switch;
    // Snow comes first, rain second. Level 2 hides the snow and leaves the rain as it is; level 6
    // shows both.
    switch (buildIndex) {
        case 1: case 3: case 8: return {S::Shown, S::Unchanged};
        case 2: case 4: case 5: case 7: case 9: case 10: return {S::Hidden, S::Unchanged};
        case 6: return {S::Shown, S::Shown};
        default: return {};
    }
}

void Rain_Snow::Update() {
    const Scene* scene = SceneManager::GetActiveScene();
    if (!scene) return;
    const Weather w = ForBuildIndex(scene->buildIndex());
    if (w.snow == Switch::Unchanged && w.rain == Switch::Unchanged) return;
    if (car_count <= 0) return;
    // The rigs are root objects of the level, so one pass over its roots finds them all. A search
    // by name for each rig (eight a frame, seven of them for rigs that are not there) walked every
    // object of the level eight times a frame: half of a level's processor time.
    constexpr std::string_view kRig = "PlayerController_Car_";
    // One flag per rig index, so a second root object with the same name is ignored.
    std::vector<bool> done(static_cast<size_t>(car_count), false);
    for (GameObject* rig : scene->GetRootGameObjects()) {
        const std::string_view name = rig->Name();
        // Allows one to nine characters after the prefix. Nine digits are at most 999,999,999,
        // which fits an int, so the stoi below cannot overflow.
        if (name.size() <= kRig.size() || name.size() > kRig.size() + 9 || name.substr(0, kRig.size()) != kRig) continue;
        const std::string_view number = name.substr(kRig.size());
        // Accepts only the form std::to_string would give: "7" and "0" pass, "07" and "7b" do not.
        if (number.find_first_not_of("0123456789") != std::string_view::npos || (number.size() > 1 && number[0] == '0')) continue;
        const int i = std::stoi(std::string(number));
        // An inactive rig is skipped before it is marked done, so an active one of the same name
        // further on can still be used.
        if (i >= car_count || done[static_cast<size_t>(i)] || !rig->activeInHierarchy()) continue;
        done[static_cast<size_t>(i)] = true;   // the first rig of a name, as a search by name finds
        // The weather objects start hidden in the rig, so they are found by path below it.
        auto apply = [&](const char* path, Switch s) {
            if (s == Switch::Unchanged) return;
            if (Transform* t = rig->transform().Find(path)) t->gameObject().SetActive(s == Switch::Shown);
        };
        apply(kSnowPath, w.snow);
        apply(kRainPath, w.rain);
    }
}

// ---- MoveRB

void MoveRB::Start() {
    if (Transform* parent = transform().parent()) {
        // The end points are turned into world space once, so a parent that moves later does not
        // carry the path along.
        GlobalStartPosition = parent->TransformPoint(StartPosition);
        GlobalEndPosition = parent->TransformPoint(EndPosition);
    } else {
        GlobalStartPosition = StartPosition;
        GlobalEndPosition = EndPosition;
    }
    RB = Ref<Rigidbody>(GetComponent<Rigidbody>());
    if (Rigidbody* rb = RB.Get()) rb->MovePosition(GlobalStartPosition);
    else transform().SetPosition(GlobalStartPosition);  // a body-less object still shuttles
    TargetPosition = GlobalEndPosition;
}

Vector3 MoveRB::CurrentPosition() const {
    if (const Rigidbody* rb = RB.Get()) return rb->position();
    return transform().position();
}

void MoveRB::FixedUpdate() {
    const Vector3 here = CurrentPosition();
    // MoveTowards stops on the target instead of passing it, which is what lets this comparison
    // detect arrival. The turn takes effect in the same step, so the body does not pause at the
    // ends. At speed 10 and a step of 0.02 s it moves 0.2 m.
    if (here == TargetPosition) TargetPosition = TargetPosition == GlobalStartPosition ? GlobalEndPosition : GlobalStartPosition;
    const Vector3 next = Vector3::MoveTowards(here, TargetPosition, Time::fixedDeltaTime() * Speed);
    Rigidbody* rb = RB.Get();
    if (UseRBMovePosition && rb) rb->MovePosition(next);
    else transform().SetPosition(next);
}

void MoveRB::Reflect(Reflector& r) {
    r.Field("StartPosition", StartPosition);
    r.Field("EndPosition", EndPosition);
    r.Field("Speed", Speed);
    r.Field("UseRBMovePosition", UseRBMovePosition);
}

// ---- Move_Car

void Move_Car::Update() {
    Transform& t = transform();
    // Scaling by the frame time keeps the speed independent of the frame rate: at 50 frames a
    // second each frame adds 0.1 m.
    t.SetPosition(t.position() + t.forward() * (kSpeed * Time::deltaTime()));
}

// ---- DisappearingText

namespace {

Coroutine Fade(DisappearingText* self, float duration) {
    float timer = duration;
    // Opacity is the share of time left: with 3 s, it is 0.5 after 1.5 s. A duration of zero or
    // less skips the loop, and with it the division, and removes the object at once. If the text
    // is gone the timer still runs, so the object is removed on time.
    while (timer > 0) {
        timer -= Time::deltaTime();
        if (TextMesh* text = self->Text.Get()) {
            Color c = text->color;
            c.a = timer / duration;
            text->SetColor(c);
        }
        // No wait after the last step, so the object is destroyed in the frame in which the text
        // runs out.
        if (timer > 0) co_await NextFrame();
    }
    Destroy(&self->gameObject());
}

} // namespace

void DisappearingText::StartFade() {
    // Several bodies can pass during one fade. Without this flag each would start its own
    // coroutine on the same text. It is never cleared, since the fade ends with the object's
    // removal.
    if (m_Fading) return;
    m_Fading = true;
    StartCoroutine(Fade(this, DisappearTime));
}

void DisappearingText::OnTriggerEnter(Collider&) {
    if (Action == DisappearAction::Enter) StartFade();
}

void DisappearingText::OnTriggerExit(Collider&) {
    if (Action == DisappearAction::Exit) StartFade();
}

void DisappearingText::Reflect(Reflector& r) {
    // The position of each name is its enum value, Enter = 0 and Exit = 1, and the null entry
    // marks the end of the list.
    static const char* const kActions[] = {"Enter", "Exit", nullptr};
    r.Field("Text", Text);
    r.Field("DisappearTime", DisappearTime);
    r.Field("Action", Action, kActions);
}

// ---- finish camera path

void Camera_path_Enabled_disabled::Start() {
    if (GameObject* o = Camera_path_object.Get()) o->SetActive(false);
}

void Camera_path_Enabled_disabled::Reflect(Reflector& r) { r.Field("Camera_path_object", Camera_path_object); }

void Camera_path_On_Off::Disable_Camera_path() {
    // Set before the path is looked up, so time returns to normal speed even when the path object
    // is absent.
    Time::SetTimeScale(1);
    if (GameObject* o = Camera_path.Get()) o->SetActive(false);
}

void Camera_path_On_Off::Reflect(Reflector& r) {
    r.Field("Camera_path", Camera_path);
    r.Method("Disable_Camera_path", [this] { Disable_Camera_path(); });
}

} // namespace tg
