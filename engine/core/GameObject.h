#pragma once
// Scene objects: name, tag, layer (0 … 31), own active flag, one Transform (always the first
// component) and further components. Objects belong to a scene (or to a template, which never
// receives calls) and are created, found and destroyed through the functions below.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace tg {

class Scene;

class GameObject final : public Object {
public:
    ~GameObject() override;

    // Creates an active object in the active scene (or under `parent`, in the parent's scene).
    static GameObject* Create(const std::string& name, Transform* parent = nullptr);

    Transform& transform() { return *m_Transform; }
    const Transform& transform() const { return *m_Transform; }
    const std::string& tag() const { return m_Tag; }
    void SetTag(std::string t);
    bool CompareTag(const std::string& t) const { return m_Tag == t; }
    int layer() const { return m_Layer; }
    void SetLayer(int layer);  // 0 … 31, clamped
    Scene* scene() const { return m_Scene; }

    bool activeSelf() const { return m_ActiveSelf; }
    // Active and every ancestor active.
    bool activeInHierarchy() const;
    // Sends OnEnable/OnDisable to the behaviours whose active-and-enabled state changes.
    void SetActive(bool active);

    template <class T, class... Args> T* AddComponent(Args&&... args);
    Component* AddComponentByName(const std::string& typeName);  // null for an unknown type
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    // Self first, then ancestors.
    template <class T> T* GetComponentInParent() const;
    // Self first, then descendants depth-first in child order; active objects unless asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_Components; }

    // Searches of the whole loaded world (active objects only).
    static GameObject* Find(const std::string& nameOrPath);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);
    template <class T> static T* FindObjectOfType();
    template <class T> static std::vector<T*> FindObjectsOfType();

    // Engine bookkeeping.
    GameObject(std::string name, Scene* scene);
    Component* Internal_Add(std::unique_ptr<Component> c);
    void Internal_SetScene(Scene* s);
    uint64_t Internal_Order() const { return m_Order; }   // place in its scene's object order
    void Internal_SetActiveSelf(bool a) { m_ActiveSelf = a; }  // no calls (building trees)
    void Internal_RemoveComponent(Component* c);
    static void Internal_AllComponents(std::vector<Component*>& out);  // every live component of every loaded scene

private:
    static constexpr const char* kUntagged = "Untagged";
    std::string m_Tag = kUntagged;
    // Place in the world's creation order, renewed when the object moves to another scene (where
    // it goes to the end): a scene's objects are always in this order.
    uint64_t m_Order = 0;
    int m_Layer = 0;
    bool m_ActiveSelf = true;
    Scene* m_Scene = nullptr;
    Transform* m_Transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_Components;
};

// Deferred destruction: the object or component is marked and goes at the end of the frame, when
// it gets its destroy call. Destroying an object destroys its children. References read absent
// from the moment of the call.
void Destroy(Object* obj, float delaySeconds = 0.0f);
void DestroyImmediate(Object* obj);

// Clones a template (or any object) with all designer fields; references inside the cloned tree
// point into the clone, others are kept. Awake/OnEnable run inside the call; Start before the
// clone's first update.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& originalComponent, Vector3 position, Quaternion rotation, Transform* parent = nullptr) {
    GameObject* go = Instantiate(originalComponent.gameObject(), position, rotation, parent);
    return go ? go->GetComponent<T>() : nullptr;
}

// Keeps a root object across scene loads.
void DontDestroyOnLoad(GameObject* go);

// ---- templates ---------------------------------------------------------------------------

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    return static_cast<T*>(Internal_Add(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : m_Components)
        if (c->IsAlive())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : m_Components)
        if (c->IsAlive())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (t->gameObject().activeInHierarchy() || t == &transform())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* c = GetComponent<T>()) return c;
    for (int i = 0; i < transform().childCount(); ++i)
        if (T* c = transform().GetChild(i)->gameObject().GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    auto mine = GetComponents<T>();
    out.insert(out.end(), mine.begin(), mine.end());
    for (int i = 0; i < transform().childCount(); ++i) {
        auto sub = transform().GetChild(i)->gameObject().GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* GameObject::FindObjectOfType() {
    std::vector<Component*> all;
    Internal_AllComponents(all);
    for (Component* c : all)
        if (c->gameObject().activeInHierarchy())
            if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType() {
    std::vector<Component*> all;
    Internal_AllComponents(all);
    std::vector<T*> out;
    for (Component* c : all)
        if (c->gameObject().activeInHierarchy())
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}


template <class T> T* Component::GetComponent() const { return gameObject().GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent() const { return gameObject().GetComponentInParent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject().GetComponentInChildren<T>(inc); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
    return gameObject().GetComponentsInChildren<T>(inc);
}

} // namespace tg
