#pragma once
// Renderers and materials. Visibility is set by culling each frame (also headless).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"
#include "engine/core/MeshFilter.h"

namespace tg {

struct Texture;

class Material : public Object {
public:
    Color color = Color::White();
    Color emission = Color::Black();    // added light, linear; black = none
    std::shared_ptr<Texture> texture;   // optional; resolved from textureName on first draw
    std::string shader = "standard";    // "standard", "unlit", "glass", "additive"
    bool transparent = false;
    float smoothness = 0.3f;            // 0 … 1, specular highlight sharpness
    std::string textureName;            // "generated:checker", "textures/asphalt.png" (under content/) …
    Vector2 textureScale{1, 1};         // uv repeat
    void Reflect(Reflector& r);

    // A named material of content/materials.json ({"NAME": {material fields}, ...}), loaded once
    // and shared; null (with one logged error) when the name is unknown.
    static std::shared_ptr<Material> Find(const std::string& name);
};

// A designer-set reference to a shared material by name, as content writes it: "lamp_on".
// Reflected as its name (a text field); the material is looked up on first use.
class MaterialRef {
public:
    MaterialRef() = default;
    MaterialRef(std::shared_ptr<Material> m) : m_Material(std::move(m)), m_Resolved(true) {}
    explicit MaterialRef(std::string name) : name(std::move(name)) {}

    std::string name;
    operator std::string&() { return name; }  // reflection reads and writes the name

    const std::shared_ptr<Material>& get() const;
    explicit operator bool() const { return get() != nullptr; }
    Material* operator->() const { return get().get(); }

private:
    mutable std::shared_ptr<Material> m_Material;
    mutable bool m_Resolved = false;
    mutable std::string m_ResolvedName;
};

// Per-renderer overrides of material values without copying the materials.
struct MaterialPropertyBlock {
    bool hasColor = false;
    Color color;
    bool hasEmission = false;
    Color emission;
    void SetColor(Color c) { hasColor = true; color = c; }
    void SetEmission(Color c) { hasEmission = true; emission = c; }
    // By shader property name: "_EmissionColor" sets the emission, "_Color" the colour; other
    // names are ignored (returns false).
    bool SetColor(const std::string& property, Color c);
    void Clear() { hasColor = hasEmission = false; }
};

// What a designer sets on every renderer: content fills it, a clone copies it (materials are
// shared with the original until replaced); visibility stays in the renderer.
struct RendererSettings {
    std::vector<std::shared_ptr<Material>> materials;   // one per sub-mesh
    MaterialPropertyBlock propertyBlock;
    bool castShadows = true;
    bool receiveShadows = true;

protected:
    bool m_Enabled = true;
};

class Renderer : public Component, public RendererSettings {
public:
    Renderer() = default;
    Renderer(const Renderer& o) : Component(o), RendererSettings(o) {}

    bool enabled() const { return m_Enabled; }
    void SetEnabled(bool e) { m_Enabled = e; }
    // Seen by any camera in the last culling.
    bool isVisible() const { return m_Visible; }
    // World-space bounds.
    virtual Bounds bounds() const = 0;

    std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials[0]; }

    // Content: "materials": [{material fields}, ...], "castShadows", "receiveShadows".
    void Reflect(Reflector& r) override;

    void Internal_SetVisible(bool v) { m_Visible = v; }

protected:
    bool m_Visible = false;
};

class MeshRenderer final : public Renderer {
    TG_COMPONENT(MeshRenderer)
public:
    MeshRenderer();
    MeshRenderer(const MeshRenderer& o);  // the copy finds its own filter
    ~MeshRenderer() override;
    Bounds bounds() const override;  // the mesh filter's mesh bounds transformed to world
    MeshFilter* meshFilter() const;  // the filter on the same object, or null

    // Every mesh renderer that exists, in no particular order (culling that only sets visibility
    // goes through these instead of every component of the world).
    static const std::vector<MeshRenderer*>& Internal_All();

private:
    mutable Ref<MeshFilter> m_Filter;  // found once; a filter added later is found on the next miss
    size_t m_AllIndex = 0;             // place in Internal_All()
};

} // namespace tg
