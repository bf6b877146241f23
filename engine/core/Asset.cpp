// Settings assets and object templates, each loaded once by name and cached.

#include "engine/core/Asset.h"

#include <memory>
#include <set>
#include <unordered_map>

#include "engine/core/ContentLoader.h"
#include "engine/core/EngineState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace tg {

namespace {
// Loaded results and failures are both remembered by name, so a name that failed is neither read
// nor logged again until UnloadAll clears it.
struct Cache {
    std::string root = "content";
    std::unordered_map<std::string, std::unique_ptr<Asset>> assets;
    std::unordered_map<std::string, std::string> failedAssets;     // name → reason
    // Plain pointers into trees that holder owns, so this map must be emptied whenever holder is
    // reset.
    std::unordered_map<std::string, GameObject*> templates;
    std::unordered_map<std::string, std::string> failedTemplates;  // name → reason
    std::unique_ptr<Scene> holder;  // owns the template trees; never live
    std::set<std::string> loading;  // against a template or asset that includes itself
};
// The running engine's: its content root, and the templates and settings assets read from it.
const EngineState<Cache> s_Cache;
Cache& C() { return s_Cache.Get(); }
} // namespace

// Returns the cached asset or null with the reason in error; on success from the cache, error is
// left as the caller passed it.
Asset* Internal_LoadAsset(const std::string& name, std::string& error) {
    Cache& c = C();
    if (auto it = c.assets.find(name); it != c.assets.end()) return it->second.get();
    if (auto it = c.failedAssets.find(name); it != c.failedAssets.end()) {
        error = it->second;
        return nullptr;
    }
    // The prefix lets an asset and a template share a name: loading "car" as both gives
    // "asset:car" and "template:car", which is not a cycle.
    std::string key = "asset:" + name;
    // Reached when loading A asks for A again before the outer call has finished. The inner call
    // only reports the cycle; the outer one records whatever failure results.
    if (c.loading.count(key)) {
        error = "asset \"" + name + "\" refers to itself";
        return nullptr;
    }
    c.loading.insert(key);
    std::unique_ptr<Asset> a = content::LoadAssetFile(name, error);
    c.loading.erase(key);
    if (!a) {
        c.failedAssets[name] = error;
        Debug::LogError("Settings asset \"{0}\" could not be loaded: {1}", name, error);
        return nullptr;
    }
    Asset* raw = a.get();
    c.assets[name] = std::move(a);
    return raw;
}

GameObject* Internal_LoadTemplate(const std::string& name, std::string& error) {
    Cache& c = C();
    if (auto it = c.templates.find(name); it != c.templates.end()) return it->second;
    if (auto it = c.failedTemplates.find(name); it != c.failedTemplates.end()) {
        error = it->second;
        return nullptr;
    }
    std::string key = "template:" + name;
    if (c.loading.count(key)) {
        error = "template \"" + name + "\" contains itself";
        return nullptr;
    }
    if (!c.holder) c.holder = std::make_unique<Scene>("Templates", -1);
    c.loading.insert(key);
    // Built apart, so a failure leaves no half-made objects among the good templates.
    Scene scratch("Template " + name, -1);
    Runtime& rt = Runtime::Get();
    // Covers both the build and the move. There is no return before the matching decrement, and
    // one added there would leave the depth raised and the key stuck in loading.
    ++rt.constructionDepth;
    GameObject* root = content::LoadTemplateFile(name, scratch, error);
    // The tree has to leave scratch here, because scratch is destroyed when this function returns
    // and the cached pointer must outlive it.
    if (root) rt.MoveTree(*root, c.holder.get());
    --rt.constructionDepth;
    c.loading.erase(key);
    if (!root) {
        c.failedTemplates[name] = error;
        Debug::LogError("Template \"{0}\" could not be loaded: {1}", name, error);
        return nullptr;
    }
    c.templates[name] = root;
    return root;
}

// The reason is dropped because the first failure was already logged; later calls for the same
// name return null silently.
Asset* Resources::LoadAsset(const std::string& name) {
    std::string error;
    return Internal_LoadAsset(name, error);
}

GameObject* Resources::LoadTemplate(const std::string& name) {
    std::string error;
    return Internal_LoadTemplate(name, error);
}

void Resources::UnloadAll() {
    Cache& c = C();
    c.assets.clear();
    c.failedAssets.clear();
    c.templates.clear();
    c.failedTemplates.clear();
    c.holder.reset();
}

void Resources::SetContentRoot(const std::string& path) {
    // Compared as text, so "content" and "content/" count as different roots and drop the whole
    // cache, while repeating the same path keeps it.
    if (path == C().root) return;
    UnloadAll();
    C().root = path;
}

const std::string& Resources::ContentRoot() { return C().root; }

} // namespace tg
