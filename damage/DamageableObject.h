#pragma once
// A vehicle part that collisions wear down: a wheel, the engine, a glass pane, a lamp. It holds a
// health value that damage lowers, raises an event for every change and one at death, and runs an
// overridable death behaviour. The vehicle's damage controller decides how much damage each part
// gets from an impact; this component only decides how a part takes it.
//
//   part->SetDamage(30);            // Health 100 -> 70, OnChangeHealthAction(-30)
//   part->SetDamage(120);           // Health -> -50, OnChangeHealthAction(-120), OnDeathAction, DoDeath
//
// A dead part (Health <= 0) takes no more damage and raises nothing; nothing heals a part, so a
// reset vehicle keeps its damage.

#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace tg {

class MeshFilter;

// One collision's impact, built by the vehicle damage controller and passed by value to listeners.
struct DamageData {
    Vector3 DamagePoint;    // world-space contact point, m
    Vector3 DamageForce;    // impact vector, world: direction and strength
    Vector3 SurfaceNormal;  // contact normal, world, unit
    float MassFactor = 0;   // scaling by the colliding masses
};

// What a designer sets on a DamageableObject: content fills it, a clone copies it; live state
// stays in the component.
struct DamageableObjectSettings {
    float Health = 100;                     // current health; may go below 0
    float MaxDamage = Mathf::Infinity;      // largest damage one hit can do
};

class DamageableObject : public Behaviour, public DamageableObjectSettings {
    TG_COMPONENT(DamageableObject)
public:
    DamageableObject() = default;
    // Clones copy the designer values only; events and caches start empty.
    DamageableObject(const DamageableObject& o) : Behaviour(o), DamageableObjectSettings(o) {}

    // Raised on every health change with the change (negative for damage).
    Action<float> OnChangeHealthAction;
    // Raised when the part dies.
    Action<> OnDeathAction;

    bool IsInited() const { return _IsInited; }
    float InitHealth() const { return _InitHealth; }       // Health at initialisation
    float HealthPercent() const { return _HealthPercent; } // Health / InitHealth in 0 … 1; 1 after init
    bool IsDead() const { return Health <= 0; }

    // The mesh filter on this object, found on first use (null when there is none).
    tg::MeshFilter* MeshFilter() const;
    // Mean vertex position of this object's mesh in its local frame, computed on first read and
    // kept; zero when the object has no mesh filter.
    Vector3 LocalCenterPoint() const;

    // One-time initialisation; a second call does nothing.
    virtual void InitDamageObject();
    // damage limited to 0 … MaxDamage.
    float GetClampedDamage(float damage) const;
    // Takes damage (see the file comment). Negative damage counts as 0.
    virtual void SetDamage(float damage);
    // Dies at once, with a health change event for the remaining health; nothing when dead.
    void Kill();
    // Raises the death event and runs the death behaviour without touching health.
    void Death();
    // The death behaviour; nothing in the base.
    virtual void DoDeath() {}

    // Creation hook: runs InitDamageObject through the override chain.
    void Awake() override;
    void Reflect(Reflector& r) override;

protected:
    bool _IsInited = false;
    float _InitHealth = 0;
    float _HealthPercent = 0;

private:
    mutable Ref<tg::MeshFilter> m_MeshFilter;
    mutable bool m_MeshFilterLooked = false;
    mutable std::optional<Vector3> m_LocalCenter;
};

// A part that an impact can also push out of place.
class MoveableDO : public DamageableObject {
    TG_COMPONENT(MoveableDO)
public:
    MoveableDO() = default;
    MoveableDO(const MoveableDO& o) = default;

    // Shifts the part by `damageVelocity`, m, in its parent's frame (local position += offset).
    virtual void MoveObject(Vector3 damageVelocity);
};

// Pairs a part with the largest damage proposed for it during one impact.
struct DamageableObjectData {
    explicit DamageableObjectData(tg::DamageableObject* part) : DamageableObject(part), Damage(0) {}

    Ref<tg::DamageableObject> DamageableObject;
    float Damage = 0;  // pending damage, 0 when nothing is pending

    // Keeps the larger of the pending damage and `damage`.
    void TrySetMaxDamage(float damage) {
        if (damage > Damage) Damage = damage;
    }
    // Delivers the pending damage through the part's SetDamage (when the part still exists), then
    // clears it.
    void ApplyDamage();
};

} // namespace tg
