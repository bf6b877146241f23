#pragma once
// Components and behaviours. A component lives on one GameObject; a Behaviour adds the enabled
// flag and the lifecycle calls of the frame (see docs/architecture.md for their order).

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace tg {

class GameObject;
class Transform;
class Collider;
class Camera;
struct Collision;
class Coroutine;

// Which lifecycle calls a component type overrides, so the frame only walks the components that
// have work (10,000 idle components cost nothing per frame).
enum CallbackBits : uint32_t {
    kCbUpdate = 1u << 0,
    kCbFixedUpdate = 1u << 1,
    kCbLateUpdate = 1u << 2,
    kCbStart = 1u << 3,
    kCbCollision = 1u << 4,
    kCbTrigger = 1u << 5,
    kCbPreCull = 1u << 6,
    kCbAll = 0xffffffffu,
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o) {}  // owner is set by whoever adds the copy
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    GameObject& gameObject() const { return *m_GameObject; }
    Transform& transform() const;
    const std::string& tag() const;

    // Same searches as GameObject, relative to this component's object.
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInParent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Designer fields; the base lists none.
    virtual void Reflect(Reflector& r) { (void)r; }
    // The registered type name ("CarController").
    virtual const char* TypeName() const = 0;
    virtual uint32_t CallbackMask() const { return 0; }

    // Engine bookkeeping, not for game code.
    void Internal_SetOwner(GameObject* go) { m_GameObject = go; }

private:
    GameObject* m_GameObject = nullptr;
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o), m_Enabled(o.m_Enabled) {}
    ~Behaviour() override;

    bool enabled() const { return m_Enabled; }
    void SetEnabled(bool e);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle (see docs/architecture.md for the order).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision& c) { (void)c; }
    virtual void OnCollisionStay(const Collision& c) { (void)c; }
    virtual void OnCollisionExit(const Collision& c) { (void)c; }
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnJointBreak(float breakForce) { (void)breakForce; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnPreCull() {}
    virtual void OnPreRender() {}

    // Delayed calls by operation name (operations are listed with Reflector::Method).
    void Invoke(const std::string& operation, float delaySeconds);
    void InvokeRepeating(const std::string& operation, float delaySeconds, float repeatSeconds);
    void CancelInvoke(const std::string& operation);
    void CancelInvoke();
    bool IsInvoking(const std::string& operation) const;
    // Calls a listed operation at once; false, with an error naming it, when this component
    // lists none of that name.
    bool CallOperation(const std::string& operation);
    // The same without the error, for callers that try several components in turn.
    bool TryCallOperation(const std::string& operation);

    // Continuations (C++20 coroutines, see engine/core/Coroutine.h). They stop when the
    // behaviour is destroyed or its object deactivated.
    uint64_t StartCoroutine(Coroutine&& c);
    void StopCoroutine(uint64_t handle);

    bool Internal_Started() const { return m_Started; }

private:
    friend struct Runtime;
    bool m_Enabled = true;
    bool m_Started = false;
    bool m_Awoken = false;
    // Frame bookkeeping (never copied by a clone): slots in the update, fixed-update and
    // late-update lists (−1 when absent), and whether a before-first-frame call is queued.
    bool m_Notified = false;
    bool m_StartQueued = false;
    int32_t m_Slot[3] = {-1, -1, -1};
};

// Compile-time detection of the callbacks a type overrides: when T does not override Update,
// &T::Update still has the type `void (Behaviour::*)()`.
template <class T>
constexpr uint32_t CallbackMaskOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        uint32_t m = 0;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) m |= kCbUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) m |= kCbFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) m |= kCbLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::Start), void (Behaviour::*)()>) m |= kCbStart;
        if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Behaviour::*)(const Collision&)>
                      || !std::is_same_v<decltype(&T::OnCollisionStay), void (Behaviour::*)(const Collision&)>
                      || !std::is_same_v<decltype(&T::OnCollisionExit), void (Behaviour::*)(const Collision&)>)
            m |= kCbCollision;
        if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Behaviour::*)(Collider&)>
                      || !std::is_same_v<decltype(&T::OnTriggerExit), void (Behaviour::*)(Collider&)>)
            m |= kCbTrigger;
        if constexpr (!std::is_same_v<decltype(&T::OnPreCull), void (Behaviour::*)()>
                      || !std::is_same_v<decltype(&T::OnPreRender), void (Behaviour::*)()>)
            m |= kCbPreCull;
        return m;
    }
}

// Put inside every concrete component class:
//   class CarController : public VehicleController { TG_COMPONENT(CarController) ... };
// and once in its .cpp:  TG_REGISTER_COMPONENT(CarController);
#define TG_COMPONENT(Type)                                                               \
public:                                                                                  \
    static constexpr const char* kTypeName = #Type;                                      \
    const char* TypeName() const override { return kTypeName; }                          \
    uint32_t CallbackMask() const override { return ::tg::CallbackMaskOf<Type>(); }      \
                                                                                         \
private:

} // namespace tg
