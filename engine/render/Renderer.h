#pragma once
// Renderers and materials. Visibility is set by culling each frame (also headless).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"

namespace tg {

struct Texture;

class Material : public Object {
public:
    Color color = Color::White();
    Color emission = Color::Black();
    std::shared_ptr<Texture> texture;   // optional
    std::string shader = "standard";    // "standard", "unlit", "glass", "additive"
    bool transparent = false;
    float smoothness = 0.3f;
    std::string textureName;
    void Reflect(Reflector& r);
};

// Per-renderer overrides of material values without copying the materials.
struct MaterialPropertyBlock {
    bool hasColor = false;
    Color color;
    bool hasEmission = false;
    Color emission;
    void SetColor(Color c) { hasColor = true; color = c; }
    void SetEmission(Color c) { hasEmission = true; emission = c; }
    void Clear() { hasColor = hasEmission = false; }
};

class Renderer : public Component {
public:
    Renderer() = default;
    Renderer(const Renderer& o) = default;

    bool enabled() const { return m_Enabled; }
    void SetEnabled(bool e) { m_Enabled = e; }
    // Seen by any camera in the last culling.
    bool isVisible() const { return m_Visible; }
    // World-space bounds.
    virtual Bounds bounds() const = 0;

    std::vector<std::shared_ptr<Material>> materials;   // one per sub-mesh
    std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials[0]; }
    MaterialPropertyBlock propertyBlock;
    bool castShadows = true;

    void Reflect(Reflector& r) override;

    void Internal_SetVisible(bool v) { m_Visible = v; }

protected:
    bool m_Enabled = true;
    bool m_Visible = false;
};

class MeshFilter final : public Component {
    TG_COMPONENT(MeshFilter)
public:
    std::shared_ptr<Mesh> mesh;   // shared with the template until written through MutableMesh
    std::string meshName;         // content name: "generated:box", "generated:wheel" …
    // A private copy for this object (denting writes here).
    Mesh& MutableMesh();
    void Reflect(Reflector& r) override;
private:
    bool m_Owned = false;
};

class MeshRenderer final : public Renderer {
    TG_COMPONENT(MeshRenderer)
public:
    Bounds bounds() const override;  // the mesh filter's mesh bounds transformed to world
};

} // namespace tg
