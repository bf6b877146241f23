// Scene objects: components, activation, searches, destruction and instantiation.

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace tg {

namespace {

// Numbers start at 1 and are not handed out twice, so two objects never tie when a search sorts by
// them.
uint64_t NextOrder() {
    static uint64_t next = 0;
    return ++next;
}

// The objects of each tag but the default one, so a search by tag visits the tagged objects
// instead of the whole world.
std::unordered_map<std::string, std::vector<GameObject*>>& TagIndex() {
    static std::unordered_map<std::string, std::vector<GameObject*>> index;
    return index;
}

// The index holds plain pointers, so an object must leave it before its tag changes or its memory
// goes. An entry is dropped with its last object, which keeps the map down to tags in use.
void Unindex(const std::string& tag, GameObject* go) {
    auto it = TagIndex().find(tag);
    if (it == TagIndex().end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), go), v.end());
    if (v.empty()) TagIndex().erase(it);
}

} // namespace

// The Transform goes straight into the list instead of through Internal_Add, so it takes index 0
// and no ComponentAdded call is made for it. The scene is only recorded here; Create and CloneTree
// add the object to the scene's list.
GameObject::GameObject(std::string name, Scene* scene) : m_Order(NextOrder()), m_Scene(scene) {
    m_Name = std::move(name);
    auto t = std::make_unique<Transform>();
    t->Internal_SetOwner(this);
    m_Transform = t.get();
    m_Components.push_back(std::move(t));
}

GameObject::~GameObject() {
    if (m_Tag != kUntagged) Unindex(m_Tag, this);
    MarkDestroyed();
    // Behaviours leave the call lists in their destructors; later components may refer to
    // earlier ones, so they go in reverse order of addition.
    while (!m_Components.empty()) m_Components.pop_back();
}

// The scene's object list owns the new object; the caller gets a plain pointer that dangles once
// the object is freed. A parent decides the scene, so parent and child start out in the same one.
GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    Runtime& rt = Runtime::Get();
    Scene* scene = parent ? parent->gameObject().scene() : rt.EnsureActiveScene();
    auto go = std::make_unique<GameObject>(name, scene);
    GameObject* raw = go.get();
    scene->Internal_Objects().push_back(std::move(go));
    if (parent) raw->transform().SetParent(parent, false);
    return raw;
}

void GameObject::SetLayer(int layer) { m_Layer = std::clamp(layer, 0, 31); }

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = m_Transform; t; t = t->parent())
        if (!t->gameObject().m_ActiveSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == m_ActiveSelf) return;
    // Only the ancestors are asked, since the object's own flag is about to change. Under an
    // inactive parent just the flag is stored, and activeInHierarchy takes it into account once
    // the ancestors are active.
    bool parentActive = !m_Transform->parent() || m_Transform->parent()->gameObject().activeInHierarchy();
    // Stored before the tree call, so behaviours called from there already read the new state.
    m_ActiveSelf = active;
    if (!parentActive) return;  // nothing changes below an inactive parent
    Runtime& rt = Runtime::Get();
    if (active) rt.ActivateTree(*this);
    else rt.DeactivateTree(*this);
}

Component* GameObject::Internal_Add(std::unique_ptr<Component> c) {
    if (!c) return nullptr;
    // A second Transform is freed on return and the caller gets the existing one. The
    // constructor's own Transform does not pass through here.
    if (dynamic_cast<Transform*>(c.get()) && m_Transform) {
        TG_ASSERT(false, "an object has exactly one Transform: use transform() instead of adding one");
        return m_Transform;
    }
    // Owner first, list second, runtime last: by the time ComponentAdded runs, the component knows
    // its object and is found among that object's components.
    c->Internal_SetOwner(this);
    Component* raw = c.get();
    m_Components.push_back(std::move(c));
    Runtime::Get().ComponentAdded(*raw);
    return raw;
}

Component* GameObject::AddComponentByName(const std::string& typeName) {
    const ComponentType* t = Registry::FindComponentType(typeName);
    if (!t) return nullptr;
    return Internal_Add(t->create());
}

// The fresh number places the object behind those already in the target scene: number 3, moved to
// a scene holding 5 and 8, might become 9. With the old number, tag searches would sort it ahead
// of them.
void GameObject::Internal_SetScene(Scene* s) {
    m_Scene = s;
    m_Order = NextOrder();
}

void GameObject::SetTag(std::string t) {
    // Returning here also keeps an object from entering the index twice under one tag.
    if (t == m_Tag) return;
    // Must run while m_Tag still holds the old tag, which is the key of the entry to remove.
    if (m_Tag != kUntagged) Unindex(m_Tag, this);
    m_Tag = std::move(t);
    if (m_Tag != kUntagged) TagIndex()[m_Tag].push_back(this);
}

void GameObject::Internal_RemoveComponent(Component* c) {
    // Only this one: another component of the object may still wait for its own destroy calls.
    for (size_t i = 1; i < m_Components.size(); ++i) {
        if (m_Components[i].get() != c) continue;
        // Ownership moves out and the slot is erased before the component dies at the return, so
        // its destructor never meets a null slot in the list. The search starts at index 1, so the
        // Transform cannot be removed this way.
        std::unique_ptr<Component> doomed = std::move(m_Components[i]);
        m_Components.erase(m_Components.begin() + static_cast<long>(i));
        return;
    }
}

// Appends to the list without clearing it, and includes components of inactive objects;
// FindObjectOfType and FindObjectsOfType filter those out afterwards.
void GameObject::Internal_AllComponents(std::vector<Component*>& out) {
    for (auto& s : Runtime::Get().scenes)
        for (auto& go : s->Internal_Objects())
            if (go->IsAlive())
                for (auto& c : go->m_Components)
                    if (c->IsAlive()) out.push_back(c.get());
}

// ---- searches -----------------------------------------------------------------------------

template <class Fn>
static void ForEachLiveObject(Fn&& fn) {
    // The callback returns true to end the walk. It runs while the scene lists are being iterated,
    // so it must not add objects to them or remove any.
    for (auto& s : Runtime::Get().scenes)
        for (auto& go : s->Internal_Objects())
            if (go->IsAlive() && go->activeInHierarchy())
                if (fn(*go)) return;
}

// A bare name matches an active object at any depth, while a path starts at a root. "/Car/Door"
// loses its leading slash and splits into "Car" and "Door"; "/Car" leaves the rest empty and so
// means the root object itself.
GameObject* GameObject::Find(const std::string& nameOrPath) {
    std::string path = nameOrPath;
    bool anchored = !path.empty() && path[0] == '/';
    if (anchored) path.erase(0, 1);
    size_t slash = path.find('/');
    GameObject* found = nullptr;
    if (slash == std::string::npos && !anchored) {
        ForEachLiveObject([&](GameObject& go) {
            if (go.Name() == path) { found = &go; return true; }
            return false;
        });
        return found;
    }
    std::string first = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    ForEachLiveObject([&](GameObject& go) {
        if (go.transform().parent() || go.Name() != first) return false;
        Transform* t = rest.empty() ? &go.transform() : go.transform().Find(rest);
        // The walk has only checked that the root is active, so the descendant is checked too. On
        // a miss the walk goes on: with two roots named "Car", the second still gets its turn.
        if (t && t->gameObject().activeInHierarchy()) { found = &t->gameObject(); return true; }
        return false;
    });
    return found;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
    // The index keeps objects in the order they were tagged, so the first result in world order
    // needs the full sorted list. The default tag is not indexed; its walk can stop at the first
    // match.
    if (tag != kUntagged) {
        std::vector<GameObject*> found = FindGameObjectsWithTag(tag);
        return found.empty() ? nullptr : found.front();
    }
    GameObject* found = nullptr;
    ForEachLiveObject([&](GameObject& go) {
        if (go.m_Tag == tag) { found = &go; return true; }
        return false;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
    std::vector<GameObject*> out;
    if (tag == kUntagged) {
        ForEachLiveObject([&](GameObject& go) {
            if (go.m_Tag == tag) out.push_back(&go);
            return false;
        });
        return out;
    }
    // The tagged objects of the live scenes, in the order a walk of the scenes would meet them:
    // scene by scene in load order, each scene's objects in creation order.
    auto it = TagIndex().find(tag);
    if (it == TagIndex().end()) return out;
    const auto& scenes = Runtime::Get().scenes;
    std::vector<std::pair<size_t, GameObject*>> live;
    for (GameObject* go : it->second) {
        if (!go->IsAlive() || !go->activeInHierarchy()) continue;
        // The index takes in tagged objects wherever they live. One whose scene is not in the
        // runtime's list gets no position here and is left out.
        for (size_t i = 0; i < scenes.size(); ++i)
            if (scenes[i].get() == go->scene()) {
                live.push_back({i, go});
                break;
            }
    }
    // Sorts by scene position, then by order number: (1, 3), (0, 9), (0, 4) becomes (0, 4), (0,
    // 9), (1, 3).
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->m_Order < b.second->m_Order;
    });
    for (auto& entry : live) out.push_back(entry.second);
    return out;
}

// ---- destruction --------------------------------------------------------------------------

void Destroy(Object* obj, float delaySeconds) {
    if (!obj || !obj->IsAlive()) return;
    if (dynamic_cast<Transform*>(obj)) {
        Debug::LogError("[{0}] A Transform cannot be destroyed on its own; destroy its object", obj->Name());
        return;
    }
    GameObject* owner = dynamic_cast<GameObject*>(obj);
    if (!owner)
        if (auto* c = dynamic_cast<Component*>(obj)) owner = &c->gameObject();
    // A component is judged by the scene of its object. The refusal is lifted while
    // constructionDepth is above zero, that is, while a tree is being cloned.
    if (owner && owner->scene() && !owner->scene()->Internal_Live() && Runtime::Get().constructionDepth == 0) {
        TG_ASSERT(false, "templates and loading scenes cannot be destroyed from game code: destroy the instance");
        return;
    }
    Runtime& rt = Runtime::Get();
    // A delay of 2 at time 10 is entered as due at 12. Zero, negative, NaN and infinite delays
    // skip the timer and are queued at once.
    if (delaySeconds > 0 && std::isfinite(delaySeconds)) {
        rt.timedDestroy.push_back({obj, obj->Life(), Time::Internal_TimeD() + delaySeconds});
        return;
    }
    rt.QueueDestroy(obj);
}

void DestroyImmediate(Object* obj) {
    if (!obj) return;
    if (dynamic_cast<Transform*>(obj)) {
        Debug::LogError("[{0}] A Transform cannot be destroyed on its own; destroy its object", obj->Name());
        return;
    }
    Runtime& rt = Runtime::Get();
    // A queued destruction of the same thing must not run again on freed memory. The entries are
    // blanked, not erased, so a pass over the queue that is under way (a destroy call destroying
    // something at once) keeps its place.
    std::replace(rt.pendingDestroy.begin(), rt.pendingDestroy.end(), obj, static_cast<Object*>(nullptr));
    // An object takes its subtree with it, so queued entries for its descendants and their
    // components must be blanked as well. They are collected before DestroyNow, while the tree can
    // still be walked.
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        std::vector<GameObject*> tree;
        std::vector<Object*> inside;
        std::function<void(GameObject&)> collect = [&](GameObject& g) {
            inside.push_back(&g);
            for (auto& c : g.Components()) inside.push_back(c.get());
            for (int i = 0; i < g.transform().childCount(); ++i) collect(g.transform().GetChild(i)->gameObject());
        };
        collect(*go);
        // Sorting once lets each queue entry be looked up by binary search instead of a scan of
        // the whole tree.
        std::sort(inside.begin(), inside.end());
        for (Object*& o : rt.pendingDestroy)
            if (std::binary_search(inside.begin(), inside.end(), o)) o = nullptr;
    }
    rt.DestroyNow(obj);
}

// ---- instantiation ------------------------------------------------------------------------

namespace {

// Walks Reflect and points every reference that targets the original tree at its clone.
class RemapReflector final : public ValueSkippingReflector {
public:
    explicit RemapReflector(const std::unordered_map<const Object*, Object*>& map)
        : ValueSkippingReflector(true), m_Map(map) {}
    // A target missing from the map leaves the reference alone, which covers null and objects
    // outside the cloned tree.
    void RefField(const char*, RefAccess& ref) override {
        auto it = m_Map.find(ref.GetRaw());
        if (it != m_Map.end()) ref.Set(it->second);
    }

private:
    const std::unordered_map<const Object*, Object*>& m_Map;
};

// Builds the clone from the root down, adding each object to the scene as it goes. The map and the
// component list are shared by the whole recursion, and Internal_CloneInto uses them afterwards to
// remap references.
GameObject* CloneTree(const GameObject& src, Scene* scene, Transform* parent,
                      std::unordered_map<const Object*, Object*>& map, std::vector<Component*>& clones) {
    auto owned = std::make_unique<GameObject>(src.Name(), scene);
    GameObject* go = owned.get();
    scene->Internal_Objects().push_back(std::move(owned));
    go->SetTag(src.tag());
    go->SetLayer(src.layer());
    // Sets the flag silently, because SetActive could send calls into a half-built tree.
    go->Internal_SetActiveSelf(src.activeSelf());
    map[&src] = go;
    // The local pose comes along; the caller places the clone's root.
    Transform& t = go->transform();
    t.SetLocalPosition(src.transform().localPosition());
    t.SetLocalRotation(src.transform().localRotation());
    t.SetLocalScale(src.transform().localScale());
    map[&src.transform()] = &t;
    for (auto& c : src.Components()) {
        // The clone was constructed with its own Transform, which is posed and mapped above, so
        // only the other live components are copied.
        if (c.get() == &src.transform() || !c->IsAlive()) continue;
        const ComponentType* type = Registry::FindComponentType(c->TypeName());
        if (!type || !type->clone) {
            TG_ASSERT(false, "a component type without TG_REGISTER_COMPONENT in its .cpp cannot be cloned");
            continue;
        }
        std::unique_ptr<Component> copy = type->clone(*c);
        Component* raw = go->Internal_Add(std::move(copy));
        map[c.get()] = raw;
        clones.push_back(raw);
    }
    if (parent) t.SetParent(parent, false);
    for (int i = 0; i < src.transform().childCount(); ++i) {
        const GameObject& child = src.transform().GetChild(i)->gameObject();
        if (child.IsAlive()) CloneTree(child, scene, &t, map, clones);
    }
    return go;
}

} // namespace

GameObject* Internal_CloneInto(const GameObject& original, Scene* scene, Transform* parent, bool placeWorld,
                               Vector3 position, Quaternion rotation) {
    Runtime& rt = Runtime::Get();
    std::unordered_map<const Object*, Object*> map;
    map.reserve(256);
    std::vector<Component*> clones;
    // A counter instead of a flag, so that a clone made during another clone does not end the
    // outer one's construction state.
    ++rt.constructionDepth;
    GameObject* root = CloneTree(original, scene, parent, map, clones);
    // Runs after CloneTree has attached the root to its parent, so the requested placement
    // replaces the copied local position and rotation.
    if (placeWorld) root->transform().SetPositionAndRotation(position, rotation);
    // Remapping waits for the complete map: a component on the root may refer to a child that is
    // cloned after it.
    RemapReflector remap(map);
    for (Component* c : clones) c->Reflect(remap);
    --rt.constructionDepth;
    // Activation comes last, so Awake and OnEnable find the clone in place with its references
    // already pointing inside it.
    rt.ActivateTree(*root);
    return root;
}

static Scene* TargetScene(Transform* parent) {
    if (parent) return parent->gameObject().scene();
    return Runtime::Get().EnsureActiveScene();
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    if (!original.IsAlive()) {
        Debug::LogError("[{0}] Instantiate was given an object that has been destroyed", original.Name());
        return nullptr;
    }
    // The root keeps its copied local pose; the empty position and rotation are ignored because
    // placeWorld is false.
    return Internal_CloneInto(original, TargetScene(parent), parent, false, {}, {});
}

GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
    if (!original.IsAlive()) {
        Debug::LogError("[{0}] Instantiate was given an object that has been destroyed", original.Name());
        return nullptr;
    }
    return Internal_CloneInto(original, TargetScene(parent), parent, true, position, rotation);
}

void DontDestroyOnLoad(GameObject* go) {
    if (!go || !go->IsAlive()) return;
    // The topmost ancestor is what moves, so passing a child carries its whole tree along. A tree
    // in a scene that is not live is left where it is.
    GameObject& root = go->transform().root()->gameObject();
    if (!root.scene() || !root.scene()->Internal_Live()) return;
    Runtime& rt = Runtime::Get();
    rt.MoveTree(root, rt.KeepScene());
}

} // namespace tg
