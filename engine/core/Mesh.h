#pragma once
// Triangle meshes, readable and writable at run time. Writers call MarkChanged (or the setters do)
// so the drawing backend re-uploads once and colliders rebuild.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Geometry.h"

namespace tg {

class Mesh : public Object {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Color> colors;      // optional, per vertex
    // Triangles per sub-mesh (one material slot each); indices into vertices.
    std::vector<std::vector<uint32_t>> subMeshes{{}};

    std::vector<uint32_t>& triangles() { return subMeshes[0]; }
    const std::vector<uint32_t>& triangles() const { return subMeshes[0]; }
    int subMeshCount() const { return static_cast<int>(subMeshes.size()); }

    const Bounds& bounds() const { return m_Bounds; }
    void RecalculateBounds();
    void RecalculateNormals();
    // Bumps the version: renderers re-upload, mesh colliders rebuild.
    void MarkChanged() { ++m_Version; }
    uint64_t version() const { return m_Version; }
    // True when there are at least one triangle and three distinct vertices and every index is in
    // range and every vertex finite.
    bool IsValid() const;

private:
    Bounds m_Bounds;
    uint64_t m_Version = 1;
};

} // namespace tg
