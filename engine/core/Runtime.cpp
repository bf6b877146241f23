// The world behind the frame: call lists, creation and destruction calls, continuations and
// delayed calls. The order of every call here is the one written in docs/architecture.md.

#include "engine/core/Runtime.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tg {

namespace {
// The running engine's world. The engine destroys its objects before its parts go, so the part
// goes empty; a behaviour destroyed outside an engine finds the stand-in's lists (never freed at
// program exit, so even a static destructor finds them).
const EngineState<Runtime> s_World;
} // namespace

Runtime& Runtime::Get() { return s_World.Get(); }

IPhysicsBackend* Runtime::Physics() {
    Engine* e = Engine::Get();
    return e ? e->physics() : nullptr;
}

std::string ObjectPath(const GameObject& go) {
    std::string path = go.Name();
    for (const Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject().Name() + "/" + path;
    return path;
}

// ---- call lists --------------------------------------------------------------------------

static constexpr uint32_t kListBits[3] = {kCbUpdate, kCbFixedUpdate, kCbLateUpdate};

void Runtime::ListAdd(Behaviour* b) {
    uint32_t mask = b->CallbackMask();
    for (int i = 0; i < 3; ++i) {
        if ((mask & kListBits[i]) && b->m_Slot[i] < 0) {
            b->m_Slot[i] = static_cast<int32_t>(lists[i].items.size());
            lists[i].items.push_back(b);
        }
    }
}

void Runtime::ListRemove(Behaviour* b) {
    for (int i = 0; i < 3; ++i) {
        if (b->m_Slot[i] >= 0) {
            lists[i].items[static_cast<size_t>(b->m_Slot[i])] = nullptr;
            ++lists[i].holes;
            b->m_Slot[i] = -1;
        }
    }
    // Outside a frame nothing walks the lists, so many removals (a scene unloading, a tool
    // cloning and destroying) can be compacted at once instead of piling up holes.
    if (!inFrame && lists[0].holes + lists[1].holes + lists[2].holes > 1024) CompactLists();
}

void Runtime::CompactLists() {
    for (int i = 0; i < 3; ++i) {
        PhaseList& l = lists[i];
        if (l.holes == 0) continue;
        size_t w = 0;
        for (size_t r = 0; r < l.items.size(); ++r) {
            if (Behaviour* b = l.items[r]) {
                b->m_Slot[i] = static_cast<int32_t>(w);
                l.items[w++] = b;
            }
        }
        l.items.resize(w);
        l.holes = 0;
    }
}

// ---- creation and enabling -----------------------------------------------------------------

static bool ReceivesCalls(const GameObject& go) {
    return go.scene() && go.scene()->Internal_Live() && go.IsAlive() && !go.Internal_DestroyQueued();
}

void Runtime::Refresh(Behaviour* b) {
    GameObject& go = b->gameObject();
    bool should = b->IsAlive() && b->m_Enabled && b->m_Awoken && ReceivesCalls(go) && go.activeInHierarchy();
    if (should == b->m_Notified) return;
    b->m_Notified = should;
    if (should) {
        ListAdd(b);
        if (!b->m_Started && !b->m_StartQueued) {
            b->m_StartQueued = true;
            startQueue.emplace_back(b);
        }
        b->OnEnable();
    } else {
        ListRemove(b);
        b->OnDisable();
    }
}

void Runtime::ActivateTree(GameObject& root) {
    if (constructionDepth > 0 || !ReceivesCalls(root) || !root.activeInHierarchy()) return;
    // Components added by an Awake are activated by AddComponent itself; walking by index (and
    // the idempotent steps) keeps this loop correct while the list grows.
    for (size_t i = 0; i < root.Components().size(); ++i) {
        Component* c = root.Components()[i].get();
        auto* b = dynamic_cast<Behaviour*>(c);
        if (!b || !b->IsAlive()) continue;
        if (!root.IsAlive() || !root.activeInHierarchy()) return;
        if (!b->m_Awoken) {
            b->m_Awoken = true;
            b->Awake();
        }
        if (b->IsAlive()) Refresh(b);
    }
    std::vector<Ref<GameObject>> children;
    for (int i = 0; i < root.transform().childCount(); ++i) children.emplace_back(&root.transform().GetChild(i)->gameObject());
    for (auto& ch : children)
        if (GameObject* g = ch.Get())
            if (g->activeSelf()) ActivateTree(*g);
}

void Runtime::DeactivateTree(GameObject& root) {
    for (size_t i = 0; i < root.Components().size(); ++i) {
        if (auto* b = dynamic_cast<Behaviour*>(root.Components()[i].get())) {
            Refresh(b);
            StopCoroutinesOf(b);
        }
    }
    std::vector<Ref<GameObject>> children;
    for (int i = 0; i < root.transform().childCount(); ++i) children.emplace_back(&root.transform().GetChild(i)->gameObject());
    for (auto& ch : children)
        if (GameObject* g = ch.Get())
            if (g->activeSelf()) DeactivateTree(*g);
}

void Runtime::ComponentAdded(Component& c) {
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (!b || constructionDepth > 0) return;
    GameObject& go = c.gameObject();
    if (!ReceivesCalls(go) || !go.activeInHierarchy()) return;
    b->m_Awoken = true;
    b->Awake();
    if (b->IsAlive()) Refresh(b);
}

void Runtime::RunStarts() {
    // Behaviours enabled by a Start get theirs in the same pass, before any update sees them.
    for (size_t i = 0; i < startQueue.size(); ++i) {
        Behaviour* b = startQueue[i].Get();
        if (!b) continue;
        b->m_StartQueued = false;
        if (b->m_Started || !b->m_Notified) continue;
        b->m_Started = true;
        if (b->CallbackMask() & kCbStart) b->Start();
    }
    startQueue.clear();
}

// ---- destruction ----------------------------------------------------------------------------

static void MarkTree(GameObject& go) {
    go.MarkDestroyed();
    for (auto& c : go.Components()) c->MarkDestroyed();
    for (int i = 0; i < go.transform().childCount(); ++i) MarkTree(go.transform().GetChild(i)->gameObject());
}

void Runtime::QueueDestroy(Object* o) {
    if (!o || o->Internal_DestroyQueued()) return;
    o->Internal_SetDestroyQueued();
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        MarkTree(*go);
    } else {
        o->MarkDestroyed();
    }
    pendingDestroy.push_back(o);
}

static bool AncestorQueued(const GameObject& go) {
    for (const Transform* t = go.transform().parent(); t; t = t->parent())
        if (t->gameObject().Internal_DestroyQueued()) return true;
    return false;
}

void Runtime::TreeCalls(GameObject& go) {
    Runtime& rt = *this;
    for (size_t i = 0; i < go.Components().size(); ++i) {
        Component* c = go.Components()[i].get();
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
            if (b->m_Notified) {
                b->m_Notified = false;
                rt.ListRemove(b);
                b->OnDisable();
            }
            rt.StopCoroutinesOf(b);
            rt.CancelInvokesOf(b, nullptr);
            if (b->m_Awoken) {
                b->m_Awoken = false;
                b->OnDestroy();
            }
        }
    }
    for (int i = 0; i < go.transform().childCount(); ++i) TreeCalls(go.transform().GetChild(i)->gameObject());
    if (IPhysicsBackend* physics = Runtime::Physics()) {
        for (auto& c : go.Components()) physics->OnDestroyed(*c);
        physics->OnDestroyed(go);
    }
}

void Runtime::DestroyTreeCalls(GameObject& go) {
    MarkTree(go);
    TreeCalls(go);
}

static void CollectTree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (int i = 0; i < go.transform().childCount(); ++i) CollectTree(go.transform().GetChild(i)->gameObject(), out);
}

void Runtime::DestroyNow(Object* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        o->Internal_SetDestroyQueued();
        DestroyTreeCalls(*go);
        std::vector<GameObject*> tree;
        CollectTree(*go, tree);
        go->transform().Internal_Detach();
        Scene* s = go->scene();
        if (!s) return;
        auto& objs = s->Internal_Objects();
        std::vector<std::unique_ptr<GameObject>> doomed;
        std::sort(tree.begin(), tree.end());
        size_t w = 0;
        for (size_t r = 0; r < objs.size(); ++r) {
            if (std::binary_search(tree.begin(), tree.end(), objs[r].get())) doomed.push_back(std::move(objs[r]));
            else objs[w++] = std::move(objs[r]);
        }
        objs.resize(w);
        // Children (created later, so further back) go first: no destructor sees a freed parent.
        while (!doomed.empty()) doomed.pop_back();
        return;
    }
    auto* c = dynamic_cast<Component*>(o);
    if (!c) return;
    GameObject& go = c->gameObject();
    o->Internal_SetDestroyQueued();
    c->MarkDestroyed();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (b->m_Notified) {
            b->m_Notified = false;
            ListRemove(b);
            b->OnDisable();
        }
        StopCoroutinesOf(b);
        CancelInvokesOf(b, nullptr);
        if (b->m_Awoken) {
            b->m_Awoken = false;
            b->OnDestroy();
        }
    }
    if (IPhysicsBackend* physics = Physics()) physics->OnDestroyed(*c);
    go.Internal_RemoveComponent(c);
}

void Runtime::ProcessDestroys() {
    // Destroy calls may queue more destructions; they go in the same pass.
    for (size_t i = 0; i < pendingDestroy.size(); ++i) {
        Object* o = pendingDestroy[i];
        if (!o) continue;  // destroyed at once meanwhile
        if (auto* go = dynamic_cast<GameObject*>(o)) {
            if (AncestorQueued(*go)) continue;  // goes with its ancestor
        } else if (auto* c = dynamic_cast<Component*>(o)) {
            GameObject& owner = c->gameObject();
            if (owner.Internal_DestroyQueued() || AncestorQueued(owner)) continue;
        }
        DestroyNow(o);
    }
    pendingDestroy.clear();
}

void Runtime::UnloadScene(Scene* s) {
    if (!s) return;
    // Every object gets its calls before any memory goes, so destroy calls may still read others.
    for (GameObject* root : s->GetRootGameObjects()) DestroyTreeCalls(*root);
    // Queued destructions of this scene's objects are moot now.
    pendingDestroy.erase(std::remove_if(pendingDestroy.begin(), pendingDestroy.end(),
                                        [&](Object* o) {
                                            if (auto* go = dynamic_cast<GameObject*>(o)) return go->scene() == s;
                                            if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject().scene() == s;
                                            return false;
                                        }),
                         pendingDestroy.end());
    auto it = std::find_if(scenes.begin(), scenes.end(), [&](auto& p) { return p.get() == s; });
    if (active == s) active = nullptr;
    if (keep == s) keep = nullptr;
    if (it != scenes.end()) {
        std::unique_ptr<Scene> doomed = std::move(*it);
        scenes.erase(it);
        doomed.reset();
    }
}

void Runtime::UnloadAll() {
    while (!scenes.empty()) UnloadScene(scenes.back().get());
    for (auto& [id, e] : coroutines)
        if (e.handle) e.handle.destroy();
    coroutines.clear();
    coroutinesByOwner.clear();
    waitFrame.clear();
    waitFixed.clear();
    waitEnd.clear();
    invokes.clear();
    startQueue.clear();
    pendingDestroy.clear();
    timedDestroy.clear();
    loads.clear();
    for (auto& l : lists) { l.items.clear(); l.holes = 0; }
    active = keep = nullptr;
}

// ---- continuations ------------------------------------------------------------------------

uint64_t Runtime::StartCoroutine(Behaviour* owner, Coroutine::Handle h) {
    if (!h) return 0;
    if (!owner->IsAlive() || !ReceivesCalls(owner->gameObject()) || !owner->gameObject().activeInHierarchy()) {
        Debug::LogError("[{0}] Coroutine couldn't be started because the object is inactive or destroyed",
                        owner->gameObject().Name());
        h.destroy();
        return 0;
    }
    uint64_t id = nextCoroutineId++;
    CoroutineEntry& e = coroutines[id];
    e.id = id;
    e.owner = owner;
    e.life = owner->Life();
    e.handle = h;
    h.promise().owner = "[" + owner->gameObject().Name() + "] " + owner->TypeName();
    coroutinesByOwner[owner].push_back(id);
    Resume(e);
    return id;
}

void Runtime::Finish(uint64_t id) {
    auto it = coroutines.find(id);
    if (it == coroutines.end()) return;
    if (it->second.handle) it->second.handle.destroy();
    auto owned = coroutinesByOwner.find(it->second.owner);
    if (owned != coroutinesByOwner.end()) {
        auto& ids = owned->second;
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        if (ids.empty()) coroutinesByOwner.erase(owned);
    }
    coroutines.erase(it);
}

void Runtime::Resume(CoroutineEntry& e) {
    uint64_t id = e.id;
    e.running = true;
    e.handle.resume();
    // Map nodes are stable: `e` is still valid unless Finish ran, which it cannot while running.
    e.running = false;
    if (e.stopped || e.handle.done()) {
        Finish(id);
        return;
    }
    File(e);
}

void Runtime::File(CoroutineEntry& e) {
    const WaitRequest& w = e.handle.promise().wait;
    e.kind = w.kind;
    e.frameFiled = Time::frameCount();
    switch (w.kind) {
    case WaitKind::Seconds: e.wakeAt = Time::Internal_TimeD() + w.seconds; waitFrame.push_back(e.id); break;
    case WaitKind::NextFrame:
    case WaitKind::Until: waitFrame.push_back(e.id); break;
    case WaitKind::FixedUpdate: waitFixed.push_back(e.id); break;
    case WaitKind::EndOfFrame: waitEnd.push_back(e.id); break;
    }
}

static bool OwnerRuns(const CoroutineEntry& e) {
    return e.life->alive && e.owner->gameObject().activeInHierarchy();
}

void Runtime::ResumeList(std::vector<uint64_t>& list) {
    std::vector<uint64_t> now;
    now.swap(list);
    for (uint64_t id : now) {
        auto it = coroutines.find(id);
        if (it == coroutines.end()) continue;
        CoroutineEntry& e = it->second;
        if (e.stopped || !OwnerRuns(e)) { Finish(id); continue; }
        Resume(e);
    }
}

void Runtime::ResumeFrameWaits() {
    std::vector<uint64_t> now;
    now.swap(waitFrame);
    int frame = Time::frameCount();
    for (uint64_t id : now) {
        auto it = coroutines.find(id);
        if (it == coroutines.end()) continue;
        CoroutineEntry& e = it->second;
        if (e.stopped || !OwnerRuns(e)) { Finish(id); continue; }
        // Every wait of this phase lasts at least until the next frame: game time does not move
        // within a frame, so a wait begun in this frame's update cannot be over yet.
        bool ready = e.frameFiled < frame;
        if (ready) {
            switch (e.kind) {
            case WaitKind::Seconds: ready = Time::Internal_TimeD() + 1e-5 >= e.wakeAt; break;
            case WaitKind::Until: {
                auto& pred = e.handle.promise().wait.until;
                ready = !pred || pred();
                break;
            }
            default: break;
            }
        }
        if (ready) Resume(e);
        else waitFrame.push_back(id);
    }
}

void Runtime::StopCoroutine(uint64_t id) {
    auto it = coroutines.find(id);
    if (it == coroutines.end()) return;
    if (it->second.running) it->second.stopped = true;  // ends when it yields
    else Finish(id);
}

void Runtime::StopCoroutinesOf(const Behaviour* owner) {
    auto owned = coroutinesByOwner.find(owner);
    if (owned == coroutinesByOwner.end()) return;
    // In the order they were started; a copy, since finishing one edits the list.
    const std::vector<uint64_t> ids = owned->second;
    for (uint64_t id : ids) StopCoroutine(id);
}

// ---- delayed calls -------------------------------------------------------------------------

void Runtime::RunInvokes() {
    double now = Time::Internal_TimeD();
    // Calls scheduled while this runs wait for the next frame, so a call that schedules itself
    // with no delay cannot spin; a repeating call catches up when its period is below a frame.
    // Game time is a sum of float frame times, so due times get 10 µs of slack for rounding.
    uint64_t seqLimit = nextInvokeSeq;
    for (int guard = 0; guard < 10000; ++guard) {
        InvokeEntry* next = nullptr;
        for (auto& e : invokes)
            if (!e.cancelled && e.seq < seqLimit && e.at <= now + 1e-5 && (!next || e.at < next->at || (e.at == next->at && e.seq < next->seq)))
                next = &e;
        if (!next) break;
        InvokeEntry call = *next;
        if (call.repeat > 0) next->at += call.repeat;
        else next->cancelled = true;
        if (!call.life->alive) { next->cancelled = true; continue; }
        // Inactive objects get no calls: a single call due while inactive is dropped, a
        // repeating one skips its turn.
        if (!call.owner->gameObject().activeInHierarchy() || !ReceivesCalls(call.owner->gameObject())) continue;
        call.owner->CallOperation(call.operation);
    }
    invokes.erase(std::remove_if(invokes.begin(), invokes.end(), [](const InvokeEntry& e) { return e.cancelled || !e.life->alive; }),
                  invokes.end());

    for (size_t i = 0; i < timedDestroy.size();) {
        if (timedDestroy[i].at <= now + 1e-5) {
            TimedDestroy t = timedDestroy[i];
            timedDestroy.erase(timedDestroy.begin() + static_cast<long>(i));
            if (t.life->alive) QueueDestroy(t.target);
        } else {
            ++i;
        }
    }
}

void Runtime::CancelInvokesOf(const Behaviour* owner, const std::string* operation) {
    for (auto& e : invokes)
        if (e.owner == owner && (!operation || e.operation == *operation)) e.cancelled = true;
}

// ---- scenes -------------------------------------------------------------------------------

Scene* Runtime::EnsureActiveScene() {
    if (!active) {
        auto s = std::make_unique<Scene>("Untitled", -1);
        s->Internal_SetLive(true);
        active = s.get();
        scenes.push_back(std::move(s));
    }
    return active;
}

Scene* Runtime::KeepScene() {
    if (!keep) {
        auto s = std::make_unique<Scene>("DontDestroyOnLoad", -1);
        s->Internal_SetLive(true);
        keep = s.get();
        scenes.push_back(std::move(s));
    }
    return keep;
}

void Runtime::MoveTree(GameObject& go, Scene* to) {
    Scene* from = go.scene();
    if (from == to) return;
    std::vector<GameObject*> tree;
    CollectTree(go, tree);
    for (GameObject* g : tree) {
        if (from) {
            auto& objs = from->Internal_Objects();
            auto pos = std::find_if(objs.begin(), objs.end(), [&](auto& p) { return p.get() == g; });
            if (pos != objs.end()) {
                to->Internal_Objects().push_back(std::move(*pos));
                objs.erase(pos);
            }
        }
        g->Internal_SetScene(to);
    }
}

void Runtime::MakeLive(std::unique_ptr<Scene> s) {
    // The old scenes go first (their destroy calls run), then the new one wakes.
    std::vector<Scene*> old;
    for (auto& p : scenes)
        if (p.get() != keep) old.push_back(p.get());
    for (Scene* o : old) UnloadScene(o);
    Scene* fresh = s.get();
    fresh->Internal_SetLive(true);
    active = fresh;
    scenes.push_back(std::move(s));
    for (GameObject* root : fresh->GetRootGameObjects()) ActivateTree(*root);
}

} // namespace tg
