#pragma once
// Scenes and the build list. Build index 0 is the menu, 1 … 10 the levels; content/build.json
// lists scene names in build order. A scene file is content/scenes/NAME.json.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace tg {

class Scene {
public:
    Scene(std::string name, int buildIndex) : m_Name(std::move(name)), m_BuildIndex(buildIndex) {}
    ~Scene();
    const std::string& name() const { return m_Name; }
    int buildIndex() const { return m_BuildIndex; }  // −1 when not in the build list
    std::vector<GameObject*> GetRootGameObjects() const;

    // Engine bookkeeping: the scene owns its objects (every object, flat, in creation order).
    std::vector<std::unique_ptr<GameObject>>& Internal_Objects() { return m_Objects; }
    // A live scene's objects get lifecycle calls; templates and scenes still loading do not.
    bool Internal_Live() const { return m_Live; }
    void Internal_SetLive(bool live) { m_Live = live; }

private:
    std::string m_Name;
    int m_BuildIndex;
    bool m_Live = false;
    std::vector<std::unique_ptr<GameObject>> m_Objects;
};

// Progress of a background load. The new scene replaces the old one at the end of the frame in
// which it finished (when activation is allowed).
struct AsyncOperation {
    float progress = 0;       // 0 … 1
    bool isDone = false;
    bool allowSceneActivation = true;
};

class SceneManager {
public:
    // Queue a load; the switch happens at the end of the current frame. Unknown names or indices
    // log an error and leave the current scene.
    static void LoadScene(int buildIndex);
    static void LoadScene(const std::string& nameOrPath);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& nameOrPath);

    static Scene* GetActiveScene();
    static int sceneCountInBuildSettings();
    static std::string SceneNameAt(int buildIndex);  // empty when out of range
    static int BuildIndexOf(const std::string& nameOrPath);  // −1 when not in the build list
    // Loads immediately, outside the frame (the runner's start, tests). Returns false with a
    // logged error for a missing or malformed scene file.
    static bool LoadSceneNow(const std::string& nameOrPath, std::string* error = nullptr);
    // An empty scene for tests and generated worlds.
    static Scene* CreateEmptyScene(const std::string& name);
};

} // namespace tg
