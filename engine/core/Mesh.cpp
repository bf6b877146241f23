// Mesh bounds, normals and validity.
//
// Winding: a triangle (a, b, c) faces the side from which it is seen clockwise, and its normal is
// (b − a) × (c − a) in the left-handed frame; e.g. (0,0,0), (0,0,1), (1,0,0) faces up (+y).

#include "engine/core/Mesh.h"

#include <cmath>

namespace tg {

const Bounds& Mesh::bounds() const {
    if (m_BoundsPending) const_cast<Mesh*>(this)->RecalculateBounds();
    return m_Bounds;
}

void Mesh::RecalculateBoundsWhenRead() {
    m_BoundsPending = true;
    MarkChanged();
}

void Mesh::RecalculateNormalsWhenRead() {
    m_NormalsPending = true;
    MarkChanged();
}

void Mesh::EnsureNormals() {
    if (!m_NormalsPending) return;
    const uint64_t version = m_Version;
    RecalculateNormals();
    m_Version = version;   // the change was marked when the normals were asked for
}

void Mesh::RecalculateBounds() {
    m_BoundsPending = false;
    bool any = false;
    Vector3 mn, mx;
    for (const Vector3& v : vertices) {
        if (!v.IsFinite()) continue;  // a broken vertex must not blow the box up to infinity
        if (!any) {
            mn = mx = v;
            any = true;
        } else {
            mn = Vector3::Min(mn, v);
            mx = Vector3::Max(mx, v);
        }
    }
    m_Bounds = Bounds();
    if (any) m_Bounds.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    // Each vertex takes the sum of the unnormalised face normals around it: |(b − a) × (c − a)| is
    // twice the face's area, so large faces weigh more and slivers barely count. Vertices that
    // several sub-meshes share are smoothed across all of them.
    m_NormalsPending = false;
    normals.assign(vertices.size(), Vector3::Zero());
    const size_t count = vertices.size();
    for (const auto& tris : subMeshes) {
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            uint32_t ia = tris[i], ib = tris[i + 1], ic = tris[i + 2];
            if (ia >= count || ib >= count || ic >= count) continue;
            Vector3 n = Vector3::Cross(vertices[ib] - vertices[ia], vertices[ic] - vertices[ia]);
            if (!n.IsFinite()) continue;
            normals[ia] += n;
            normals[ib] += n;
            normals[ic] += n;
        }
    }
    for (Vector3& n : normals) {
        // Divided by hand: Normalized() zeroes anything shorter than 1e-5, which the summed normals
        // of a finely subdivided small mesh can be.
        float mag = n.Magnitude();
        n = mag > 0.0f ? n / mag : Vector3::Up();  // unused or degenerate vertex: a harmless up
    }
    MarkChanged();
}

bool Mesh::IsValid() const {
    bool anyTriangle = false;
    const size_t count = vertices.size();
    for (const auto& tris : subMeshes) {
        if (tris.size() % 3 != 0) return false;
        if (!tris.empty()) anyTriangle = true;
        for (uint32_t idx : tris)
            if (idx >= count) return false;
    }
    if (!anyTriangle) return false;
    Vector3 distinct[3];
    int found = 0;
    for (const Vector3& v : vertices) {
        if (!v.IsFinite()) return false;
        if (found < 3) {
            bool seen = false;
            for (int i = 0; i < found; ++i)
                if (distinct[i].x == v.x && distinct[i].y == v.y && distinct[i].z == v.z) seen = true;
            if (!seen) distinct[found++] = v;
        }
    }
    return found >= 3;
}

} // namespace tg
