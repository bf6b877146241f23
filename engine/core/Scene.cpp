// Scenes, the build list and scene changes at the end of the frame.

#include "engine/core/Scene.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Asset.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/EngineState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace tg {

Scene::~Scene() {
    // Children before parents is not needed: destructors never look at the hierarchy.
    while (!m_Objects.empty()) m_Objects.pop_back();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& go : m_Objects)
        if (go->IsAlive() && !go->transform().parent()) out.push_back(go.get());
    return out;
}

namespace {

struct BuildList {
    std::vector<std::string> scenes;
    std::string root;  // content root it was read from
    bool loaded = false;
};

// Read by each engine from its content root (again when the root changes).
const EngineState<BuildList> s_Build;

BuildList& Build() {
    BuildList& b = s_Build.Get();
    if (!b.loaded || b.root != Resources::ContentRoot()) {
        b.loaded = true;
        b.root = Resources::ContentRoot();
        b.scenes.clear();
        std::string error;
        if (!content::LoadBuildList(b.scenes, error)) Debug::LogError("{0}", error);
    }
    return b;
}

// A name from the build list, or a path under content/scenes/ without ".json".
std::string Resolve(const std::string& nameOrPath) {
    std::string n = nameOrPath;
    if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0) n.resize(n.size() - 5);
    return n;
}

std::unique_ptr<Scene> Stage(const std::string& name, std::string& error) {
    auto s = std::make_unique<Scene>(name, SceneManager::BuildIndexOf(name));
    Runtime& rt = Runtime::Get();
    ++rt.constructionDepth;
    bool ok = content::LoadSceneFile(name, *s, error);
    --rt.constructionDepth;
    if (!ok) return nullptr;
    return s;
}

// Time a background load may take at the end of a frame (it builds at least one root object per
// slice whatever the time).
constexpr double kLoadSliceSeconds = 0.008;

void Queue(const std::string& name, std::shared_ptr<AsyncOperation> op) {
    PendingLoad p;
    p.name = name;
    p.op = std::move(op);
    Runtime::Get().loads.push_back(std::move(p));
}

} // namespace

void Runtime::ProcessLoads() {
    if (loads.empty()) return;
    std::vector<PendingLoad> now;
    now.swap(loads);
    for (auto& p : now) {
        if (!p.staged && !p.failed && p.op) {
            // A background load builds a slice at the end of each frame, so the window keeps
            // drawing (and a loading bar moving) while a large scene is made.
            if (!p.build) {
                p.building = std::make_unique<Scene>(p.name, SceneManager::BuildIndexOf(p.name));
                p.build = std::make_shared<content::SceneBuild>(p.name, *p.building);
            }
            ++constructionDepth;
            bool ok = p.build->Step(kLoadSliceSeconds);
            --constructionDepth;
            if (!ok) {
                Debug::LogError("Scene \"{0}\" could not be loaded: {1}", p.name, p.build->error());
                p.op->progress = 1;
                p.op->isDone = true;
                continue;
            }
            // Built and waiting: 0.9 at most until the switch, and held there while activation is
            // held back.
            p.op->progress = 0.9f * p.build->progress();
            if (p.build->done()) {
                p.staged = std::move(p.building);
                p.build.reset();
                p.op->progress = 0.9f;
            }
            loads.push_back(std::move(p));
            continue;
        }
        if (!p.staged && !p.failed) {
            std::string error;
            p.staged = Stage(p.name, error);
            if (!p.staged) {
                Debug::LogError("Scene \"{0}\" could not be loaded: {1}", p.name, error);
                continue;
            }
        }
        if (p.op && !p.op->allowSceneActivation) {
            loads.push_back(std::move(p));
            continue;
        }
        MakeLive(std::move(p.staged));
        if (p.op) { p.op->progress = 1; p.op->isDone = true; }
    }
}

void SceneManager::LoadScene(int buildIndex) {
    std::string name = SceneNameAt(buildIndex);
    if (name.empty()) {
        Debug::LogError("Scene with build index {0} is not in the build list ({1} scenes)", buildIndex,
                        sceneCountInBuildSettings());
        return;
    }
    Queue(name, nullptr);
}

void SceneManager::LoadScene(const std::string& nameOrPath) { Queue(Resolve(nameOrPath), nullptr); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    std::string name = SceneNameAt(buildIndex);
    if (name.empty()) {
        Debug::LogError("Scene with build index {0} is not in the build list ({1} scenes)", buildIndex,
                        sceneCountInBuildSettings());
        op->progress = 1;
        op->isDone = true;
        return op;
    }
    Queue(name, op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& nameOrPath) {
    auto op = std::make_shared<AsyncOperation>();
    Queue(Resolve(nameOrPath), op);
    return op;
}

Scene* SceneManager::GetActiveScene() { return Runtime::Get().active; }

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(Build().scenes.size()); }

std::string SceneManager::SceneNameAt(int buildIndex) {
    auto& s = Build().scenes;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(s.size())) return {};
    return s[static_cast<size_t>(buildIndex)];
}

int SceneManager::BuildIndexOf(const std::string& nameOrPath) {
    std::string n = Resolve(nameOrPath);
    auto& s = Build().scenes;
    auto it = std::find(s.begin(), s.end(), n);
    return it == s.end() ? -1 : static_cast<int>(it - s.begin());
}

bool SceneManager::LoadSceneNow(const std::string& nameOrPath, std::string* error) {
    std::string name = Resolve(nameOrPath);
    std::string err;
    auto staged = Stage(name, err);
    if (!staged) {
        Debug::LogError("Scene \"{0}\" could not be loaded: {1}", name, err);
        if (error) *error = err;
        return false;
    }
    Runtime& rt = Runtime::Get();
    if (rt.inFrame) {
        // The objects being walked must not vanish mid-frame: the switch waits for its end.
        PendingLoad p;
        p.name = name;
        p.staged = std::move(staged);
        rt.loads.push_back(std::move(p));
        return true;
    }
    rt.MakeLive(std::move(staged));
    return true;
}

Scene* SceneManager::CreateEmptyScene(const std::string& name) {
    auto s = std::make_unique<Scene>(name, -1);
    Scene* raw = s.get();
    Runtime::Get().MakeLive(std::move(s));
    return raw;
}

} // namespace tg
