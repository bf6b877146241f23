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
    // After RecalculateNormalsWhenRead, read them through EnsureNormals() (the drawing upload does).
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Color> colors;      // optional, per vertex
    // Triangles per sub-mesh (one material slot each); indices into vertices.
    std::vector<std::vector<uint32_t>> subMeshes{{}};

    std::vector<uint32_t>& triangles() { return subMeshes[0]; }
    const std::vector<uint32_t>& triangles() const { return subMeshes[0]; }
    int subMeshCount() const { return static_cast<int>(subMeshes.size()); }

    // The box of the finite vertices (as of the last RecalculateBounds, or of the vertices now
    // after RecalculateBoundsWhenRead).
    const Bounds& bounds() const;
    void RecalculateBounds();
    void RecalculateNormals();
    // The same results, computed when they are next read instead of now: a mesh rewritten many
    // times between two reads (dents in a crash, a car nobody draws) computes them once or never.
    // Each marks the mesh changed at once; a later RecalculateBounds/RecalculateNormals or a
    // direct write of `normals` after EnsureNormals stands as usual.
    void RecalculateBoundsWhenRead();
    void RecalculateNormalsWhenRead();
    // Brings `normals` up to date when RecalculateNormalsWhenRead is pending.
    void EnsureNormals();
    // Bumps the version: renderers re-upload, mesh colliders rebuild.
    void MarkChanged() { ++m_Version; }
    uint64_t version() const { return m_Version; }
    // True when there are at least one triangle and three distinct vertices and every index is in
    // range and every vertex finite.
    bool IsValid() const;

private:
    mutable Bounds m_Bounds;
    mutable bool m_BoundsPending = false;
    bool m_NormalsPending = false;
    uint64_t m_Version = 1;
};

} // namespace tg
