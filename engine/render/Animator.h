#pragma once
// A small state animator driven by named parameters. Each binding ties one boolean parameter to
// a target: the target's local pose blends between its "false" and "true" poses, and objects are
// shown or hidden by the value. Lamps use "LightIsOn" and "IsBroken"; content adds its own.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace tg {

struct AnimatorParameter {
    std::string Name;
    bool Default = false;
    void Reflect(Reflector& r);
};

struct AnimatorBinding {
    std::string Parameter;           // boolean parameter name
    Ref<Transform> Target;           // optional: posed between the two poses below
    bool AnimatePose = false;
    Vector3 FalsePosition, TruePosition;   // local, m
    Vector3 FalseEuler, TrueEuler;         // local, deg
    float BlendTime = 0.25f;         // s for a full blend (0: jump)
    Ref<GameObject> ShowWhenTrue;    // optional
    Ref<GameObject> ShowWhenFalse;   // optional
    void Reflect(Reflector& r);
};

class Animator final : public Behaviour {
    TG_COMPONENT(Animator)
public:
    std::vector<AnimatorParameter> Parameters;
    std::vector<AnimatorBinding> Bindings;
    float speed = 1.0f;

    // Unknown names create the parameter (boolean, false).
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;   // false for an unknown name

    void Awake() override;
    void Update() override;
    void Reflect(Reflector& r) override;

private:
    std::unordered_map<std::string, bool> m_Bools;
    std::vector<float> m_Blend;   // per binding, 0 = false pose, 1 = true pose
};

} // namespace tg
