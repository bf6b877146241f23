#pragma once
// A body panel (bonnet, door, boot lid, bumper, mirror) that starts rigidly attached, comes loose
// on a hinge with a rigid body of its own once enough damage force has reached its check points,
// and falls off as a free body when the hinge breaks or is pulled more than 0.5 m from where it
// was made. While it hangs, its own contacts are passed back to the vehicle, so hits on a hanging
// bumper still dent the car.
//
//   attached --(damage force, or LooseForce 0 at start)--> loose --(hinge broke, pulled away,
//   or no hinge)--> detached
//
// There is no way back: a reset vehicle keeps its loose and lost panels. The panel's colliders
// are best left disabled in content (the vehicle's own collider covers it while attached); they
// are switched on when it comes loose.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "game/common/Settings.h"

namespace tg {

class Collider;
class DamageableObject;
class HingeJoint;
class Rigidbody;
class Transform;
class VehicleController;
class VehicleDamageController;
struct Collision;

// One candidate hinge, in the panel's local frame.
struct PartJoint {
    Vector3 hingeAnchor;            // m, pivot
    Vector3 hingeAxis;              // axis of the swing
    bool useLimits = false;
    float minLimit = 0;             // deg
    float maxLimit = 0;             // deg
    float bounciness = 0;           // 0 … 1 at the limits
    bool useSpring = false;
    float springTargetPosition = 0; // deg
    float springForce = 0;
    float springDamper = 0;

    void Reflect(Reflector& r);
};

// What a designer sets on a DetachableObject: content fills it, a clone copies it; live state
// stays in the component.
struct DetachableObjectSettings {
    float Mass = 0.1f;            // kg moved from the vehicle's body to the panel when it comes loose
    float Drag = 0;               // 1/s, the loose panel's linear drag
    float AngularDrag = 0.05f;    // 1/s
    float LooseForce = 1;         // damage force to loosen it; 0 = loose from the start; < 0 = never
    float BreakForce = 25;        // N, breaks the hinge
    std::vector<PartJoint> Joints;          // candidate hinges; one picked at random
    std::vector<Vector3> DamageCheckPoints{Vector3::Zero()};  // local points where impacts are measured
    bool UseLoseHealth = true;    // accumulate damage force (true) or compare single forces
    bool SetNewLayerAfterDetach = false;
    Layer LayerAfterDetach;       // layer of the fallen panel
};

class DetachableObject : public Behaviour, public DetachableObjectSettings {
    TG_COMPONENT(DetachableObject)
public:
    DetachableObject() = default;
    // Clones copy the designer values only.
    DetachableObject(const DetachableObject& o) : Behaviour(o), DetachableObjectSettings(o) {}

    // Damage force from the vehicle's damage controller (one call per check point in range).
    void SetDamageForce(float force);
    // Turns the panel into a hinged body (or a free one without a hinge or a parent body).
    void SetAsLoose();

    bool IsLoose() const { return _IsLoose; }
    bool IsDetached() const { return _IsDetached; }
    tg::HingeJoint* Hinge() const { return _Hinge.Get(); }
    Vector3 InitialPos() const { return _InitialPos; }  // local position at start
    float LooseHealth() const { return _LooseHealth; }
    bool ChildsIsDestroyed() const { return _ChildsIsDestroyed; }
    Rigidbody* RB() const { return _RB.Get(); }
    Rigidbody* ParentBody() const { return _ParentBody.Get(); }

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& c) override;
    void OnJointBreak(float breakForce) override;
    void Reflect(Reflector& r) override;

private:
    void Detach();

    bool _ChildsIsDestroyed = false;
    std::vector<Ref<tg::DamageableObject>> DestroyableChilds;
    std::vector<Ref<Collider>> Colliders;
    Ref<tg::Transform> TR;
    Ref<Rigidbody> _RB;
    Ref<Rigidbody> _ParentBody;
    Ref<tg::VehicleDamageController> _VehicleDamageController;
    Ref<VehicleController> Vehicle;
    Vector3 OnStartJointPos;      // hinge anchor in the parent's local frame when the hinge was made
    float _LooseHealth = 0;
    bool _IsLoose = false;
    bool _IsDetached = false;
    bool _Started = false;
    Ref<tg::HingeJoint> _Hinge;
    Vector3 _InitialPos;
};

} // namespace tg
