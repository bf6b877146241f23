#pragma once
// Engine-internal: the world state behind objects, components and the frame. Game code never
// includes this; the public face is GameObject, Behaviour, SceneManager and Engine.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace tg {

class IPhysicsBackend;
namespace content { class SceneBuild; }

// One call list of the frame (updates, fixed updates or late updates) in enable order. Removal
// leaves a hole that the end of the frame compacts, so a list can change while it is walked.
struct PhaseList {
    std::vector<Behaviour*> items;
    size_t holes = 0;
};

struct CoroutineEntry {
    uint64_t id = 0;
    Behaviour* owner = nullptr;
    std::shared_ptr<ObjectLife> life;
    Coroutine::Handle handle;
    WaitKind kind = WaitKind::NextFrame;
    double wakeAt = 0;      // s of game or real time
    int frameFiled = 0;     // frame in which the wait began
    bool running = false;
    bool stopped = false;
};

struct InvokeEntry {
    uint64_t seq = 0;
    Behaviour* owner = nullptr;
    std::shared_ptr<ObjectLife> life;
    std::string operation;
    double at = 0;          // game s
    double repeat = -1;     // s; negative for a single call
    bool cancelled = false;
};

struct TimedDestroy {
    Object* target;
    std::shared_ptr<ObjectLife> life;
    double at;              // game s
};

struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncOperation> op;  // null for an immediate-at-end-of-frame load
    std::unique_ptr<Scene> staged;       // built but not yet live
    bool failed = false;
    // A background load builds its scene a slice per frame: the scene being built and the build.
    std::unique_ptr<Scene> building;
    std::shared_ptr<content::SceneBuild> build;
};

struct Runtime {
    static Runtime& Get();

    std::vector<std::unique_ptr<Scene>> scenes;  // live scenes, load order
    Scene* active = nullptr;
    Scene* keep = nullptr;  // objects kept across loads

    PhaseList lists[3];  // 0 update, 1 fixed update, 2 late update
    std::vector<Ref<Behaviour>> startQueue;
    std::vector<Object*> pendingDestroy;
    std::vector<TimedDestroy> timedDestroy;

    std::unordered_map<uint64_t, CoroutineEntry> coroutines;
    // Each owner's running continuations by id, so stopping an owner's visits only its own.
    std::unordered_map<const Behaviour*, std::vector<uint64_t>> coroutinesByOwner;
    std::vector<uint64_t> waitFrame, waitFixed, waitEnd;
    uint64_t nextCoroutineId = 1;

    std::vector<InvokeEntry> invokes;
    uint64_t nextInvokeSeq = 1;

    std::vector<PendingLoad> loads;

    int constructionDepth = 0;  // > 0 while a tree is being built: no lifecycle calls yet
    bool inFrame = false;
    static IPhysicsBackend* Physics();  // the current engine's, or null

    // Lifecycle.
    void Refresh(Behaviour* b);                     // OnEnable/OnDisable to match the state
    void ActivateTree(GameObject& go);              // Awake/OnEnable for a newly active tree
    void DeactivateTree(GameObject& go);            // OnDisable and stopped continuations
    void ComponentAdded(Component& c);
    void ListAdd(Behaviour* b);
    void ListRemove(Behaviour* b);
    void CompactLists();
    void RunStarts();
    template <class Fn>
    void RunPhase(int list, Fn&& fn) {
        PhaseList& l = lists[list];
        size_t n = l.items.size();
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = l.items[i];
            if (b && b->m_Started && b->IsAlive()) fn(*b);
        }
    }

    // Destruction.
    void QueueDestroy(Object* o);
    void ProcessDestroys();
    void DestroyNow(Object* o);
    void DestroyTreeCalls(GameObject& go);  // marks dead, then OnDisable/OnDestroy, backend notices
    void TreeCalls(GameObject& go);
    void UnloadScene(Scene* s);
    void UnloadAll();

    // Continuations and delayed calls.
    uint64_t StartCoroutine(Behaviour* owner, Coroutine::Handle h);
    void Resume(CoroutineEntry& e);
    void File(CoroutineEntry& e);
    void Finish(uint64_t id);
    void StopCoroutine(uint64_t id);
    void StopCoroutinesOf(const Behaviour* owner);
    void ResumeFrameWaits();
    void ResumeList(std::vector<uint64_t>& list);
    void RunInvokes();
    void CancelInvokesOf(const Behaviour* owner, const std::string* operation);

    // Scenes.
    Scene* EnsureActiveScene();
    Scene* KeepScene();
    void MoveTree(GameObject& go, Scene* to);
    void MakeLive(std::unique_ptr<Scene> s);  // replaces the loaded scenes, runs creation calls
    void ProcessLoads();
};

// Clones `original` into `scene` under `parent` (remapping references inside the tree) and runs
// its creation calls when the scene is live and no tree is being built.
GameObject* Internal_CloneInto(const GameObject& original, Scene* scene, Transform* parent, bool placeWorld,
                               Vector3 position, Quaternion rotation);

// Object paths for messages: "Car_0/Body/Wheels".
std::string ObjectPath(const GameObject& go);

} // namespace tg
