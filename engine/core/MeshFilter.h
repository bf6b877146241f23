#pragma once
// The mesh of an object: shared with its template until written, built from a generator record
// or a content name on first use. Drawing (MeshRenderer) and collision (MeshCollider) both read it.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"
#include "engine/core/MeshGenerator.h"

namespace tg {

// What a designer sets on a MeshFilter: content fills it, a clone copies it (the mesh shared
// with the template until written through MutableMesh); whether the mesh is its own stays here.
struct MeshFilterSettings {
    std::shared_ptr<Mesh> mesh;
    std::string meshName;         // content name: "generated:box", "generated:wheel" …
    // Content: "generator": {"kind": "box", "size": [2, 1, 4], ...}; builds `mesh` when it is
    // absent (see MeshGenerator.h).
    MeshGeneratorSpec generator;
};

class MeshFilter final : public Component, public MeshFilterSettings {
    TG_COMPONENT(MeshFilter)
public:
    MeshFilter() = default;
    MeshFilter(const MeshFilter& o) : Component(o), MeshFilterSettings(o) {}

    // The mesh, built from `generator` (or `meshName`) on first use.
    const std::shared_ptr<Mesh>& sharedMesh();
    // A private copy for this object (denting writes here).
    Mesh& MutableMesh();
    void Reflect(Reflector& r) override;
private:
    bool m_Owned = false;
};

} // namespace tg
