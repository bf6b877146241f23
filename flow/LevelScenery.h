#pragma once
// The small components a level scene carries for atmosphere and moving scenery: the curved world
// (CurveController) and the camera fix that keeps bent geometry from being culled (cullFixer),
// the weather on the player's camera (Rain_Snow), bodies that shuttle between two points (MoveRB)
// or drive straight ahead (Move_Car), 3D texts that fade away when a body passes
// (DisappearingText) and the holders of the finish camera path (Camera_path_Enabled_disabled,
// Camera_path_On_Off). See docs/levels.md for where the levels use them.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"

namespace tg {

class Camera;
class Rigidbody;
class TextMesh;
class Transform;

// Bends the horizon slowly left and right, up and down: two curvatures ease toward targets that
// flip sign on timers, go to the world shader as "_CurvatureX", "_CurvatureY" and "_Dist", and
// the horizontal one rolls the main camera (2000 degrees per unit of curvature).
class CurveController : public Behaviour {
    TG_COMPONENT(CurveController)
public:
    // Designer-set.
    float EndX = 0, EndY = 0;       // curvature targets (per m², sideways and downwards)
    float SpeedToChange = 1;        // 1/s, how fast the curvature eases toward its target
    float TimeToChange = 10;        // s, period of the vertical flip; the sideways one takes 4×
    float Distance = 0;             // m, passed on as "_Dist"
    bool canUpdate = true;          // false: the curvature is set once and never eased
    Ref<Transform> camTrans;        // the main camera; empty: the main camera, found when needed

    // Run-time state.
    float startX = 0, startY = 0;   // random starting curvature, drawn at creation
    float CurveX = 0, CurveY = 0;   // current curvature
    float TargetX = 0, TargetY = 0; // current targets

    // The component created last (null once it is gone).
    static CurveController* Static();

    void XCurve() { TargetX = -TargetX; }
    void YCurve() { TargetY = -TargetY; }

    // Roll of the camera for a sideways curvature, degrees about its forward axis.
    static float RollFor(float curveX) { return curveX * 2000.0f; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    // The camera to roll: camTrans, else the main camera once there is one (a level's camera
    // comes with the player's rig, made after the scenery). A camera found this way also gets a
    // cullFixer, since bent geometry must not be culled by the straight view.
    Transform* CameraTransform();
    bool m_RolledAtStart = false;
};

// On a camera: culls with a 179 degree view (everything in front of it stays drawn, however the
// world bends) and draws with the field of view it had before the first frame.
class cullFixer : public Behaviour {
    TG_COMPONENT(cullFixer)
public:
    float originalValue = 60;   // deg, the camera's field of view taken before the first frame
    static constexpr float kCullFieldOfView = 179.0f;

    void Start() override;
    void OnPreCull() override;
    void OnPreRender() override;

private:
    Camera* m_Camera = nullptr;
};

// Per-level weather on the player's camera: by the build index of the loaded scene it shows or
// hides the snow (and in one level shows the rain) under each player rig's camera.
class Rain_Snow : public Behaviour {
    TG_COMPONENT(Rain_Snow)
public:
    // Player rigs "PlayerController_Car_" + i to look for, i < car_count; set by the finish gate.
    static int car_count;

    enum class Switch { Unchanged, Shown, Hidden };
    struct Weather {
        Switch snow = Switch::Unchanged;
        Switch rain = Switch::Unchanged;
    };
    // The weather of a build index (levels 1 to 10; any other index changes nothing).
    static Weather ForBuildIndex(int buildIndex);
    // Where the two weather objects sit under a rig.
    static constexpr const char* kSnowPath = "Camera/HorizontalAngle/VerticalAngle/CameraView/BaseCamera/DropsSnow";
    static constexpr const char* kRainPath = "Camera/HorizontalAngle/VerticalAngle/CameraView/BaseCamera/HR_Rain";

    void Update() override;
};

// A body that shuttles between two points at a steady speed.
class MoveRB : public Behaviour {
    TG_COMPONENT(MoveRB)
public:
    // Designer-set.
    Vector3 StartPosition{0, 0, 0};  // in the parent's space when the object has a parent
    Vector3 EndPosition{0, 0, 0};
    float Speed = 10;                // m/s
    bool UseRBMovePosition = false;  // move by a physics move (true) or by setting the position

    // Run-time state.
    Vector3 GlobalStartPosition{0, 0, 0};
    Vector3 GlobalEndPosition{0, 0, 0};
    Vector3 TargetPosition{0, 0, 0};
    Ref<Rigidbody> RB;

    void Start() override;
    void FixedUpdate() override;
    void Reflect(Reflector& r) override;

private:
    Vector3 CurrentPosition() const;
};

// Drives its object straight ahead along its own forward axis at 5 m/s, for ever.
class Move_Car : public Behaviour {
    TG_COMPONENT(Move_Car)
public:
    static constexpr float kSpeed = 5.0f;  // m/s
    void Update() override;
};

// A 3D text that fades out over DisappearTime once a body enters (or leaves) the trigger volume
// on its object, then removes its object. Any body starts it; a fade runs once.
class DisappearingText : public Behaviour {
    TG_COMPONENT(DisappearingText)
public:
    enum class DisappearAction { Enter = 0, Exit = 1 };

    // Designer-set.
    Ref<TextMesh> Text;                  // the text that fades
    float DisappearTime = 3;             // s
    DisappearAction Action = DisappearAction::Enter;

    bool Fading() const { return m_Fading; }

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Reflect(Reflector& r) override;

private:
    void StartFade();
    bool m_Fading = false;   // the running fade, once started
};

// Hides a camera path object before the first frame.
class Camera_path_Enabled_disabled : public Behaviour {
    TG_COMPONENT(Camera_path_Enabled_disabled)
public:
    Ref<GameObject> Camera_path_object;
    void Start() override;
    void Reflect(Reflector& r) override;
};

// Ends the finish camera path: the time scale back to 1 and the path hidden.
class Camera_path_On_Off : public Behaviour {
    TG_COMPONENT(Camera_path_On_Off)
public:
    Ref<GameObject> Camera_path;
    void Disable_Camera_path();
    void Reflect(Reflector& r) override;
};

} // namespace tg
