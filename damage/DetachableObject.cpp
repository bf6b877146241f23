#include "damage/DetachableObject.h"

#include <cmath>

#include "damage/DamageableObject.h"
#include "damage/VehicleDamageController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/VehicleController.h"

namespace tg {

TG_REGISTER_COMPONENT(DetachableObject);

namespace {
// A hinge whose anchor has been dragged this far (m, squared) from where it was made has torn.
constexpr float kTornAnchorDistanceSq = 0.5f * 0.5f;
// A loose panel never takes the vehicle's body below this mass, kg.
constexpr float kMinParentMass = 1.0f;
} // namespace

void PartJoint::Reflect(Reflector& r) {
    r.Field("hingeAnchor", hingeAnchor);
    r.Field("hingeAxis", hingeAxis);
    r.Field("useLimits", useLimits);
    r.Field("minLimit", minLimit);
    r.Field("maxLimit", maxLimit);
    r.Field("bounciness", bounciness);
    r.Field("useSpring", useSpring);
    r.Field("springTargetPosition", springTargetPosition);
    r.Field("springForce", springForce);
    r.Field("springDamper", springDamper);
}

void DetachableObject::Start() {
    if (_Started) return;
    _Started = true;
    // 1.
    TR = Ref<Transform>(&transform());
    DestroyableChilds.clear();
    for (DamageableObject* d : GetComponentsInChildren<DamageableObject>(false))
        DestroyableChilds.push_back(Ref<DamageableObject>(d));
    Colliders.clear();
    for (Collider* c : GetComponentsInChildren<Collider>(false)) Colliders.push_back(Ref<Collider>(c));
    // The body it hangs on: the highest ancestor's (the part itself does not count).
    Rigidbody* parentBody = nullptr;
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>()) parentBody = rb;
    _ParentBody = Ref<Rigidbody>(parentBody);
    if (VehicleDamageController* vdc = GetComponentInParent<VehicleDamageController>()) {
        _VehicleDamageController = Ref<VehicleDamageController>(vdc);
        Vehicle = Ref<VehicleController>(vdc->GetComponent<VehicleController>());
    }
    // 2.
    _InitialPos = transform().localPosition();
    _LooseHealth = LooseForce;
    if (LooseForce == 0) SetAsLoose();
}

void DetachableObject::SetDamageForce(float force) {
    if (!_Started) Start();  // a hit in the frame the vehicle was made
    if (_IsLoose || LooseForce <= 0) return;
    if (!std::isfinite(force)) return;
    if (UseLoseHealth) {
        _LooseHealth -= force;
        if (_LooseHealth <= 0) SetAsLoose();
    } else if (force >= LooseForce) {
        SetAsLoose();
    }
}

void DetachableObject::SetAsLoose() {
    // 1.
    if (_IsLoose) return;
    _IsLoose = true;

    // 2.
    Rigidbody* rb = GetComponent<Rigidbody>();
    if (!rb) rb = gameObject().AddComponent<Rigidbody>();
    _RB = Ref<Rigidbody>(rb);
    rb->SetMass(Mass);
    rb->SetDrag(Drag);
    rb->SetAngularDrag(AngularDrag);
    for (const Ref<Collider>& c : Colliders)
        if (Collider* col = c.Get()) col->SetEnabled(true);

    // 3.
    Rigidbody* parentBody = _ParentBody.Get();
    if (!parentBody) {
        transform().SetParent(nullptr, true);
        return;
    }

    // 4. The panel leaves with the vehicle's motion where it sits, so it does not jerk.
    rb->SetInterpolation(parentBody->interpolation());
    parentBody->SetMass(std::max(kMinParentMass, parentBody->mass() - Mass));
    const Vector3 at = transform().position();
    rb->SetVelocity(parentBody->GetPointVelocity(at));
    rb->SetAngularVelocity(parentBody->angularVelocity());
    // Loosened by a hit, the panel was held to the body by its mounts through the step in which
    // the body took that hit: the hinge that is left carried the panel's change of speed there.
    float impactLoad = 0;
    if (VehicleDamageController* vdc = _VehicleDamageController.Get(); vdc && vdc->InCollision())
        impactLoad = Mass * (parentBody->GetPointVelocity(at) - parentBody->GetPointVelocityBeforeStep(at)).Magnitude() /
                     Time::fixedDeltaTime();

    // 5.
    if (Joints.empty()) return;
    const PartJoint& j = Joints[static_cast<size_t>(Random::Range(0, static_cast<int>(Joints.size())))];
    HingeJoint* hinge = gameObject().AddComponent<HingeJoint>();
    hinge->autoConfigureConnectedAnchor = false;
    hinge->connectedBody = Ref<Rigidbody>(parentBody);
    hinge->anchor = j.hingeAnchor;
    hinge->axis = j.hingeAxis;
    // Where the pivot sits on the vehicle's body now. For a panel placed without a turn right
    // under the body's object this is InitialPos + hingeAnchor; measured through the transforms
    // it also holds for a turned panel (the rear bumper faces backwards), which would otherwise be
    // yanked across the car by the joint.
    hinge->connectedAnchor = parentBody->transform().InverseTransformPoint(transform().TransformPoint(j.hingeAnchor));
    hinge->enableCollision = false;
    hinge->useLimits = j.useLimits;
    hinge->limits.min = j.minLimit;
    hinge->limits.max = j.maxLimit;
    hinge->limits.bounciness = j.bounciness;
    hinge->useSpring = j.useSpring;
    hinge->spring.spring = j.springForce;
    hinge->spring.damper = j.springDamper;
    hinge->spring.targetPosition = j.springTargetPosition;
    hinge->breakForce = BreakForce;
    hinge->breakTorque = Joint::Mathf_Infinity();
    _Hinge = Ref<HingeJoint>(hinge);
    if (impactLoad > BreakForce) {
        // Torn off by the hit itself: the hinge is gone before it ever swings, and the per-frame
        // check lets the panel fall.
        Destroy(hinge);
        _Hinge = Ref<HingeJoint>();
        return;
    }

    // 6.
    if (Transform* parent = transform().parent())
        OnStartJointPos = parent->InverseTransformPoint(transform().TransformPoint(j.hingeAnchor));
}

void DetachableObject::Update() {
    // 1.
    if (!_IsLoose) return;
    // 2. Whatever sits on the panel (a lamp, a mirror glass) dies with it.
    if (!_ChildsIsDestroyed) {
        for (const Ref<DamageableObject>& d : DestroyableChilds)
            if (DamageableObject* part = d.Get()) part->Kill();
        _ChildsIsDestroyed = true;
    }
    // 3.
    HingeJoint* hinge = _Hinge.Get();
    if (!hinge) {
        Detach();
        return;
    }
    if (Transform* parent = transform().parent()) {
        const Vector3 start = parent->TransformPoint(OnStartJointPos);
        const Vector3 anchor = transform().TransformPoint(hinge->anchor);
        if ((start - anchor).SqrMagnitude() > kTornAnchorDistanceSq) Detach();
    }
}

void DetachableObject::Detach() {
    SetEnabled(false);
    _IsDetached = true;
    if (SetNewLayerAfterDetach) gameObject().SetLayer(LayerAfterDetach.value);
    transform().SetParent(nullptr, true);
}

void DetachableObject::OnJointBreak(float breakForce) {
    (void)breakForce;
    if (_IsDetached) return;
    Detach();
}

void DetachableObject::OnCollisionEnter(const Collision& c) {
    if (_IsDetached || !_IsLoose) return;
    if (VehicleDamageController* vdc = _VehicleDamageController.Get()) {
        vdc->OnCollision(c, false);
        if (VehicleController* v = Vehicle.Get()) v->OnCollisionEnter(c);
    }
}

void DetachableObject::Reflect(Reflector& r) {
    r.Field("Mass", Mass);
    r.Field("Drag", Drag);
    r.Field("AngularDrag", AngularDrag);
    r.Field("LooseForce", LooseForce);
    r.Field("BreakForce", BreakForce);
    r.Field("Joints", Joints);
    r.Field("DamageCheckPoints", DamageCheckPoints);
    r.Field("UseLoseHealth", UseLoseHealth);
    r.Field("SetNewLayerAfterDetach", SetNewLayerAfterDetach);
    r.Field("LayerAfterDetach", LayerAfterDetach);
    r.Method("SetAsLoose", [this] { SetAsLoose(); });
}

} // namespace tg
