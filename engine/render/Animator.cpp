/*
 * Turns named booleans into poses and visibility. Awake fills in the declared defaults, SetBool
 * changes values, and Update reads them for each binding, moves that binding's blend toward 0 or 1
 * and applies the result to its target and objects. The blends match the bindings by index alone,
 * so reordering bindings at run time would pair them with each other's progress.
 */
#include "engine/render/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

namespace tg {

TG_REGISTER_COMPONENT(Animator);

void AnimatorParameter::Reflect(Reflector& r) {
    r.Field("Name", Name);
    r.Field("Default", Default);
}

void AnimatorBinding::Reflect(Reflector& r) {
    r.Field("Parameter", Parameter);
    r.Field("Target", Target);
    r.Field("AnimatePose", AnimatePose);
    r.Field("FalsePosition", FalsePosition);
    r.Field("TruePosition", TruePosition);
    r.Field("FalseEuler", FalseEuler);
    r.Field("TrueEuler", TrueEuler);
    r.Field("BlendTime", BlendTime);
    r.Field("ShowWhenTrue", ShowWhenTrue);
    r.Field("ShowWhenFalse", ShowWhenFalse);
}

void Animator::Reflect(Reflector& r) {
    r.Field("Parameters", Parameters);
    r.Field("Bindings", Bindings);
    r.Field("speed", speed);
}

void Animator::Awake() {
    // A value set before Awake wins over the default, and when two parameters share a name the
    // first one counts.
    for (auto& p : Parameters)
        if (!m_Bools.count(p.Name)) m_Bools[p.Name] = p.Default;
    m_Blend.assign(Bindings.size(), 0.0f);
    // Blends start at their end value, so a parameter that defaults to true shows its pose without
    // animating into it.
    for (size_t i = 0; i < Bindings.size(); ++i) m_Blend[i] = GetBool(Bindings[i].Parameter) ? 1.0f : 0.0f;
}

void Animator::SetBool(const std::string& name, bool value) { m_Bools[name] = value; }
bool Animator::GetBool(const std::string& name) const {
    auto it = m_Bools.find(name);
    return it != m_Bools.end() && it->second;
}

void Animator::Update() {
    // Bindings added since Awake start from the false pose.
    if (m_Blend.size() != Bindings.size()) m_Blend.resize(Bindings.size(), 0.0f);
    float dt = Time::deltaTime() * speed;
    for (size_t i = 0; i < Bindings.size(); ++i) {
        auto& b = Bindings[i];
        bool on = GetBool(b.Parameter);
        float target = on ? 1.0f : 0.0f;
        // The step is the share of a full blend that fits in this frame: with BlendTime 0.25 and a
        // scaled dt of 0.05 it is 0.2, so five updates go from 0 to 1. Testing BlendTime first
        // also avoids dividing by zero.
        m_Blend[i] = b.BlendTime > 0 ? Mathf::MoveTowards(m_Blend[i], target, dt / b.BlendTime) : target;
        if (b.AnimatePose)
            if (Transform* t = b.Target.Get()) {
                float k = m_Blend[i];
                t->SetLocalPosition(Vector3::LerpUnclamped(b.FalsePosition, b.TruePosition, k));
                t->SetLocalRotation(Quaternion::Slerp(Quaternion::Euler(b.FalseEuler), Quaternion::Euler(b.TrueEuler), k));
            }
        // The current state is compared first so that SetActive runs only on a change, not every
        // frame.
        if (GameObject* g = b.ShowWhenTrue.Get()) if (g->activeSelf() != on) g->SetActive(on);
        if (GameObject* g = b.ShowWhenFalse.Get()) if (g->activeSelf() == on) g->SetActive(!on);
    }
}

} // namespace tg
