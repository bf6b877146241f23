#pragma once
// Collider shapes. A collider belongs to the nearest Rigidbody on its object or above it; with
// none it is static. Sizes are in the collider object's local space (its scale applies).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MeshGenerator.h"

namespace tg {

class Rigidbody;
class Mesh;
struct ColliderHandle;

struct PhysicMaterial {
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    void Reflect(Reflector& r);
};

struct TerrainData;

// What a collider's shape is built from: its kind and every designer value that sizes it. The
// world keeps the description a shape was built from and rebuilds the shape when the collider's
// description no longer equals it. A plain value: describing a collider allocates nothing.
struct ShapeDescription {
    enum class Kind : uint8_t { None, Box, Sphere, Capsule, Mesh, Terrain };
    Kind kind = Kind::None;
    Vector3 center;                      // box, sphere, capsule
    Vector3 size;                        // box
    float radius = 0;                    // sphere, capsule
    float height = 0;                    // capsule
    int direction = 1;                   // capsule
    bool convex = false;                 // mesh
    int terrainResolution = 0;           // terrain: the grid's shape (its heights are read at build)
    float terrainWidth = 0, terrainLength = 0;
    size_t terrainHeightCount = 0;
    bool operator==(const ShapeDescription&) const = default;
};

// What a designer sets on every collider (each shape adds its own sizes): content fills it, a
// clone copies it; the shape's handle stays in the component.
struct ColliderSettings {
    bool m_Enabled = true;
    bool m_IsTrigger = false;
    PhysicMaterial m_Material;
};

class Collider : public Component, protected ColliderSettings {
public:
    Collider();
    Collider(const Collider& o);
    ~Collider() override;

    bool enabled() const { return m_Enabled; }
    void SetEnabled(bool e);
    bool isTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool t);
    const PhysicMaterial& material() const { return m_Material; }
    void SetMaterial(const PhysicMaterial& m);
    // The body this collider belongs to (nearest above, self included), or null when static.
    Rigidbody* attachedRigidbody() const;
    // World bounds of the shape.
    Bounds bounds() const;
    // The shape as its fields stand now.
    virtual ShapeDescription DescribeShape() const = 0;

    void Reflect(Reflector& r) override;

    ColliderHandle* Internal_Handle() const { return m_Handle; }
    void Internal_SetHandle(ColliderHandle* h) { m_Handle = h; }
    // Shape parameters changed: the backend rebuilds the shape before the next step.
    void Internal_MarkShapeDirty();
    bool Internal_ShapeDirty() const { return m_ShapeDirty; }
    void Internal_ClearShapeDirty() { m_ShapeDirty = false; }

protected:
    bool m_ShapeDirty = true;
    ColliderHandle* m_Handle = nullptr;
};

class BoxCollider final : public Collider {
    TG_COMPONENT(BoxCollider)
public:
    Vector3 center;
    Vector3 size = Vector3::One();
    void SetCenter(Vector3 c) { center = c; Internal_MarkShapeDirty(); }
    void SetSize(Vector3 s) { size = s; Internal_MarkShapeDirty(); }
    ShapeDescription DescribeShape() const override {
        ShapeDescription d;
        d.kind = ShapeDescription::Kind::Box;
        d.center = center;
        d.size = size;
        return d;
    }
    void Reflect(Reflector& r) override;
};

class SphereCollider final : public Collider {
    TG_COMPONENT(SphereCollider)
public:
    Vector3 center;
    float radius = 0.5f;
    ShapeDescription DescribeShape() const override {
        ShapeDescription d;
        d.kind = ShapeDescription::Kind::Sphere;
        d.center = center;
        d.radius = radius;
        return d;
    }
    void Reflect(Reflector& r) override;
};

// Axis 0 = x, 1 = y, 2 = z. Height includes both caps.
class CapsuleCollider final : public Collider {
    TG_COMPONENT(CapsuleCollider)
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    ShapeDescription DescribeShape() const override {
        ShapeDescription d;
        d.kind = ShapeDescription::Kind::Capsule;
        d.center = center;
        d.radius = radius;
        d.height = height;
        d.direction = direction;
        return d;
    }
    void Reflect(Reflector& r) override;
};

// Convex hull when the collider belongs to a moving body (or `convex` is set), triangle mesh when
// static. Setting the mesh to none and back rebuilds it. A degenerate mesh is reported once,
// naming the object, and left out.
class MeshCollider final : public Collider {
    TG_COMPONENT(MeshCollider)
public:
    std::shared_ptr<Mesh> sharedMesh() const { return m_Mesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> m);
    bool convex = false;
    // Content: the mesh to build when none is set; with neither, the object's MeshFilter mesh.
    MeshGeneratorSpec generator;
    ShapeDescription DescribeShape() const override {
        ShapeDescription d;
        d.kind = ShapeDescription::Kind::Mesh;
        d.convex = convex;
        return d;
    }
    void Reflect(Reflector& r) override;
    // The mesh the shape is built from: the shared mesh, else the generated one, else the
    // object's MeshFilter mesh (null when there is none).
    std::shared_ptr<Mesh> Internal_ResolveMesh();
private:
    std::shared_ptr<Mesh> m_Mesh;
    std::string m_MeshName;  // content mesh name ("generated:box" or a content path)
};

// Terrain height grid with per-cell texture (layer) weights. Heights in metres above the
// object's origin; the grid spans `size` (x and z) with `resolution` samples per side.
struct TerrainData {
    // Upper bounds of the sizes content may give; a terrain above any of them is refused.
    static constexpr int kMaxResolution = 4097;
    static constexpr int kMaxAlphamapResolution = 4096;
    static constexpr int kMaxLayers = 32;

    int resolution = 2;                 // samples per side (≥ 2)
    Vector3 size{100, 10, 100};         // x width, y unused, z length
    std::vector<float> heights;         // resolution × resolution, row-major by z then x
    int layerCount = 1;
    int alphamapResolution = 1;         // cells per side of the weight map
    std::vector<float> alphamaps;       // alphamapResolution² × layerCount, weights sum to 1 per cell
    std::vector<std::string> layerNames;

    float HeightAt(int xIndex, int zIndex) const;
    // Bilinear height at a local (x, z) position; clamps outside.
    float SampleHeight(float localX, float localZ) const;
    // Weights of every layer at the cell under a local (x, z) position.
    std::vector<float> WeightsAt(float localX, float localZ) const;
    // False, with the reason, when a size lies outside its bounds (resolution 2 … 4097,
    // alphamapResolution 1 … 4096, layerCount 1 … 32).
    bool CheckSizes(std::string& why) const;
    void Reflect(Reflector& r);
};

class TerrainCollider final : public Collider {
    TG_COMPONENT(TerrainCollider)
public:
    std::shared_ptr<TerrainData> terrainData;
    ShapeDescription DescribeShape() const override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
