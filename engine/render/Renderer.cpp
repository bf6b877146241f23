/*
 * Loads named materials from the content root's materials.json, reflects materials and renderers,
 * and keeps a list of the mesh renderers that exist. A MaterialRef resolves its name through
 * Material::Find, which asks Library(); that reads the file on first use and starts over when the
 * content root changes. Materials are handed out as shared pointers, so a change made through one
 * holder shows for the others. Mesh renderers enter the list in their constructors and leave it in
 * the destructor.
 */
#include "engine/core/Files.h"
#include "engine/render/Renderer.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/EngineState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"

namespace tg {

TG_REGISTER_COMPONENT(MeshRenderer);

void Material::Reflect(Reflector& r) {
    r.Field("name", m_Name);
    r.Field("color", color);
    r.Field("emission", emission);
    r.Field("shader", shader);
    r.Field("transparent", transparent);
    r.Field("smoothness", smoothness);
    r.Field("texture", textureName);
    r.Field("textureScale", textureScale);
}

namespace {

// Reads material fields from a JSON object (the library file); unknown keys are reported once.
bool ReadMaterial(const nlohmann::json& j, Material& m, std::string& err) {
    // A missing key counts as success and leaves the colour as it was; only a malformed value
    // fails, with the reason in err. Three numbers give an opaque colour: [1, 0.5, 0] is read with
    // alpha 1.
    auto col = [&](const char* key, Color& c) {
        if (!j.contains(key)) return true;
        const auto& a = j[key];
        if (!a.is_array() || a.size() < 3 || a.size() > 4) { err = std::string("\"") + key + "\" must be [r, g, b] or [r, g, b, a]"; return false; }
        for (auto& v : a) if (!v.is_number()) { err = std::string("\"") + key + "\" holds a non-number"; return false; }
        c = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a.size() == 4 ? a[3].get<float>() : 1.0f};
        return true;
    };
    if (!col("color", m.color) || !col("emission", m.emission)) return false;
    // From here on a value of the wrong type is skipped and the field keeps its default, whereas a
    // malformed colour above rejects the whole material.
    if (j.contains("shader") && j["shader"].is_string()) m.shader = j["shader"];
    if (j.contains("transparent") && j["transparent"].is_boolean()) m.transparent = j["transparent"];
    if (j.contains("smoothness") && j["smoothness"].is_number()) m.smoothness = j["smoothness"];
    if (j.contains("texture") && j["texture"].is_string()) m.textureName = j["texture"];
    if (j.contains("textureScale") && j["textureScale"].is_array() && j["textureScale"].size() == 2)
        m.textureScale = {j["textureScale"][0].get<float>(), j["textureScale"][1].get<float>()};
    return true;
}

struct MaterialLibrary {
    std::string root;
    bool loaded = false;
    std::map<std::string, std::shared_ptr<Material>> byName;
    std::map<std::string, bool> reported;
};

// The running engine's materials (game code may change a shared one), read again when the
// content root changes.
const EngineState<MaterialLibrary> s_Library;

MaterialLibrary& Library() {
    MaterialLibrary& lib = s_Library.Get();
    // Assigning an empty library also clears `loaded` and `reported`, so the new root's file is
    // read and its unknown names are logged afresh. Materials from the old root live on for as
    // long as someone holds them.
    if (lib.root != Resources::ContentRoot()) { lib = {}; lib.root = Resources::ContentRoot(); }
    if (!lib.loaded) {
        // Set before the read, so a missing or broken file is not tried again at every lookup.
        lib.loaded = true;
        std::string path = lib.root + "/materials.json";
        std::string text, readError;
        if (files::ReadCapped(path, files::kMaxSettingsBytes, text, readError)) {
            try {
                auto j = nlohmann::json::parse(text);
                if (!j.is_object()) throw std::runtime_error("the file must hold one object of named materials");
                for (auto& [name, v] : j.items()) {
                    if (!name.empty() && name[0] == '_') continue;  // a comment, as anywhere in content
                    auto m = std::make_shared<Material>();
                    m->SetName(name);
                    std::string err;
                    // A bad entry is logged and skipped, and the ones after it still load. err
                    // stays empty when the value is not an object, which selects the general
                    // message.
                    if (!v.is_object() || !ReadMaterial(v, *m, err)) {
                        Debug::LogError("{0}: material \"{1}\": {2}", path, name, err.empty() ? "expected an object of material fields" : err);
                        continue;
                    }
                    lib.byName[name] = m;
                }
            } catch (const std::exception& e) {
                Debug::LogError("{0}: {1}", path, e.what());
            }
        }
    }
    return lib;
}

} // namespace

std::shared_ptr<Material> Material::Find(const std::string& name) {
    auto& lib = Library();
    if (auto it = lib.byName.find(name); it != lib.byName.end()) return it->second;
    // operator[] adds an unseen name as false, so the first miss logs and later ones return null
    // quietly.
    if (!lib.reported[name]) {
        lib.reported[name] = true;
        Debug::LogError("Material \"{0}\" is not in {1}/materials.json", name, lib.root);
    }
    return nullptr;
}

const std::shared_ptr<Material>& MaterialRef::get() const {
    // Looks up again only when the name differs from the one last resolved. A null result is
    // remembered too, so an unknown name does not search the library on each call. A reference
    // built from a material starts out resolved with both names empty, and so returns that
    // material until a name is set.
    if (!m_Resolved || m_ResolvedName != name) {
        if (!name.empty()) m_Material = Material::Find(name);
        else if (!m_Resolved) m_Material.reset();
        m_Resolved = true;
        m_ResolvedName = name;
    }
    return m_Material;
}

bool MaterialPropertyBlock::SetColor(const std::string& property, Color c) {
    if (property == "_EmissionColor") { SetEmission(c); return true; }
    if (property == "_Color" || property == "_BaseColor") { SetColor(c); return true; }
    return false;
}

void Renderer::Reflect(Reflector& r) {
    r.Field("enabled", m_Enabled);
    size_t n = materials.size();
    if (r.BeginList("materials", n)) {
        materials.resize(n);
        for (size_t i = 0; i < n; ++i) {
            r.BeginElement(i);
            // Slots added by resize are null and need a material before it can be reflected.
            // Existing ones are edited in place, so a material shared with a clone changes for
            // both.
            if (!materials[i]) materials[i] = std::make_shared<Material>();
            if (r.BeginRecord("")) { materials[i]->Reflect(r); r.EndRecord(); }
            r.EndElement();
        }
        r.EndList();
    }
    r.Field("castShadows", castShadows);
    r.Field("receiveShadows", receiveShadows);
}

namespace {
// Never freed: a renderer that outlives the program's static objects still finds its list.
std::vector<MeshRenderer*>& AllMeshRenderers() {
    static auto* all = new std::vector<MeshRenderer*>;
    return *all;
}
}  // namespace

MeshRenderer::MeshRenderer() {
    // Taken before the push, so it is the slot this renderer is about to fill; the destructor
    // relies on all[m_AllIndex] being this object.
    m_AllIndex = AllMeshRenderers().size();
    AllMeshRenderers().push_back(this);
}

// A copy needs a slot of its own, as the original's index would make its destructor remove the
// wrong entry. The filter and the visibility are not copied either: the copy starts invisible
// until culling marks it.
MeshRenderer::MeshRenderer(const MeshRenderer& o) : Renderer(o) {
    m_AllIndex = AllMeshRenderers().size();
    AllMeshRenderers().push_back(this);
}

MeshRenderer::~MeshRenderer() {
    auto& all = AllMeshRenderers();
    // Removes in constant time by moving the last entry into the freed slot and telling it its new
    // index. Of four renderers, destroying the one at 1 moves the one at 3 there. For the last
    // entry both assignments change nothing and pop_back does the work. The order changes, so do
    // not destroy mesh renderers while looping over the list.
    all[m_AllIndex] = all.back();
    all[m_AllIndex]->m_AllIndex = m_AllIndex;
    all.pop_back();
}

const std::vector<MeshRenderer*>& MeshRenderer::Internal_All() { return AllMeshRenderers(); }

MeshFilter* MeshRenderer::meshFilter() const {
    MeshFilter* mf = m_Filter.Get();
    // The cached filter counts only while it sits on this same object; otherwise the object is
    // searched again. A miss is not remembered, so a renderer without a filter searches on every
    // call.
    if (!mf || &mf->gameObject() != &gameObject()) {
        mf = GetComponent<MeshFilter>();
        m_Filter = Ref<MeshFilter>(mf);
    }
    return mf;
}

Bounds MeshRenderer::bounds() const {
    MeshFilter* mf = meshFilter();
    const Transform& t = transform();
    // With no filter, no mesh or no vertices, the bounds shrink to a zero-size box at the object's
    // position, so callers still get a place in the world.
    if (!mf) return Bounds(t.position(), Vector3::Zero());
    const auto& m = mf->sharedMesh();
    if (!m || m->vertices.empty()) return Bounds(t.position(), Vector3::Zero());
    return m->bounds().Transformed(t.localToWorldMatrix());
}

} // namespace tg
