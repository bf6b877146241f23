#pragma once
// Engine-internal: reading scenes, object templates, settings assets and the build list from
// the JSON files under the content folder. The format is written down in docs/content.md.

#include <memory>
#include <string>
#include <vector>

namespace tg {

class Asset;
class GameObject;
class Scene;

namespace content {

// Builds the objects of a scene file into `into` (not live: no calls). On failure returns false
// and `error` names the file, the JSON path, the object, the field and what was expected.
bool LoadSceneFile(const std::string& sceneName, Scene& into, std::string& error);
// The same for text already in memory (`label` stands for the file in messages; fuzzing).
bool LoadSceneText(const std::string& text, const std::string& label, Scene& into, std::string& error);
// A scene built a slice at a time (background loads): the file is read and parsed in the first
// step, root objects are made in the steps after (an eighth of them per step at most, fewer when
// the step's time budget runs out first, one at least), references are resolved in the last. The scene stays not live.
class SceneBuild {
public:
    SceneBuild(const std::string& sceneName, Scene& into);
    ~SceneBuild();
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;
    // One slice; false once the build has failed (error() says why, as LoadSceneFile would).
    bool Step(double budgetSeconds);
    bool done() const;
    bool failed() const;
    const std::string& error() const;
    float progress() const;   // 0 … 1
private:
    struct State;
    std::unique_ptr<State> m_State;
};

// One template's root object, built into `holder`.
GameObject* LoadTemplateFile(const std::string& name, Scene& holder, std::string& error);
std::unique_ptr<Asset> LoadAssetFile(const std::string& name, std::string& error);
// The content checker's readers: the same reading as above, but going on past each problem, so
// that `problems` ends with every one of them in the texts loading would give (a bad value keeps
// its default, a bad object is left out of `into`).
void CheckSceneFile(const std::string& sceneName, Scene& into, std::vector<std::string>& problems);
void CheckTemplateFile(const std::string& name, Scene& holder, std::vector<std::string>& problems);
void CheckAssetFile(const std::string& name, std::vector<std::string>& problems);
bool LoadBuildList(std::vector<std::string>& scenes, std::string& error);
// content/scenes/NAME.json (whether or not it exists).
std::string ScenePath(const std::string& sceneName);

} // namespace content
} // namespace tg
