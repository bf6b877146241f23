/*
 * Tracks a part's health and announces its loss and its death through events. InitDamageObject
 * must record the starting health before any hit, as _HealthPercent is measured against it.
 * SetDamage and Kill both finish with OnDeathAction followed by DoDeath, the same pair that Death
 * runs alone.
 */
#include "damage/DamageableObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "game/common/Extensions.h"

namespace tg {

TG_REGISTER_COMPONENT(DamageableObject);
TG_REGISTER_COMPONENT(MoveableDO);

void DamageableObject::Awake() { InitDamageObject(); }

void DamageableObject::InitDamageObject() {
    // Without this guard, a repeated call would take worn health as the new full value.
    if (_IsInited) return;
    _IsInited = true;
    _InitHealth = Health;
    _HealthPercent = 1;
}

float DamageableObject::GetClampedDamage(float damage) const {
    // NaN damage (a broken impact computation upstream) counts as no damage.
    if (!(damage > 0)) return 0;
    return Mathf::Clamp(damage, 0.0f, MaxDamage);
}

void DamageableObject::SetDamage(float damage) {
    damage = GetClampedDamage(damage);
    if (Health <= 0) return;
    Health -= damage;
    // A part designed with no health has nothing to lose: it reads fully worn.
    _HealthPercent = _InitHealth > 0 ? Mathf::Clamp01(Health / _InitHealth) : 0.0f;
    // Listeners already see the lowered health here. The value is the clamped damage, so a living
    // part hit for 0 still raises the event.
    SafeInvoke(OnChangeHealthAction, -damage);
    if (Health <= 0) {
        SafeInvoke(OnDeathAction);
        DoDeath();
    }
}

void DamageableObject::Kill() {
    if (Health <= 0) return;
    // Sent before the fields are cleared, so these listeners still read the old health, unlike in
    // SetDamage.
    SafeInvoke(OnChangeHealthAction, -Health);
    _HealthPercent = 0;
    Health = 0;
    SafeInvoke(OnDeathAction);
    DoDeath();
}

void DamageableObject::Death() {
    SafeInvoke(OnDeathAction);
    DoDeath();
}

tg::MeshFilter* DamageableObject::MeshFilter() const {
    // The flag remembers a failed search too, so a filter added later is not picked up.
    if (!m_MeshFilterLooked) {
        m_MeshFilterLooked = true;
        m_MeshFilter = Ref<tg::MeshFilter>(GetComponent<tg::MeshFilter>());
    }
    return m_MeshFilter.Get();
}

Vector3 DamageableObject::LocalCenterPoint() const {
    if (m_LocalCenter) return *m_LocalCenter;
    tg::MeshFilter* filter = MeshFilter();
    if (!filter) return Vector3::Zero();
    Vector3 sum;
    size_t count = 0;
    if (const auto& mesh = filter->sharedMesh()) {
        for (const Vector3& v : mesh->vertices) sum += v;
        count = mesh->vertices.size();
    }
    // A filter without vertices caches zero, which also avoids dividing by a zero count.
    m_LocalCenter = count > 0 ? sum / static_cast<float>(count) : Vector3::Zero();
    return *m_LocalCenter;
}

void DamageableObject::Reflect(Reflector& r) {
    r.Field("Health", Health);
    r.Field("MaxDamage", MaxDamage);
    r.Method("Kill", [this] { Kill(); });
}

void MoveableDO::MoveObject(Vector3 damageVelocity) {
    // One NaN or infinite offset would stick in the position through every later addition.
    if (!damageVelocity.IsFinite()) return;
    transform().SetLocalPosition(transform().localPosition() + damageVelocity);
}

void DamageableObjectData::ApplyDamage() {
    if (Damage > 0)
        if (tg::DamageableObject* part = DamageableObject.Get()) part->SetDamage(Damage);
    // Cleared even if the part is gone, so proposals of 10, 30 and 20 cause one hit of 30 and
    // nothing carries over.
    Damage = 0;
}

} // namespace tg
