#include "engine/core/MeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/math/Curve.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

namespace tg {

namespace {
std::map<std::string, std::shared_ptr<Mesh>>& MeshCache() {
    static std::map<std::string, std::shared_ptr<Mesh>> cache;
    return cache;
}
} // namespace

// Winding: triangles run clockwise when seen from outside (the side their normal points to), so
// that Cross(b − a, c − a) is the outward normal in our left-handed axes.

void MeshGeneratorSpec::Reflect(Reflector& r) {
    r.Field("kind", kind);
    r.Field("size", size);
    r.Field("radius", radius);
    r.Field("width", width);
    r.Field("height", height);
    r.Field("segments", segments);
    r.Field("subdivisions", subdivisions);
    r.Field("offset", offset);
    r.Field("rimRadius", rimRadius);
    r.Field("points", points);
    r.Field("banking", banking);
    r.Field("kerbWidth", kerbWidth);
    r.Field("kerbHeight", kerbHeight);
    r.Field("closed", closed);
    r.Field("uvPerMetre", uvPerMetre);
    r.Field("resolution", resolution);
    r.Field("heights", heights);
    r.Field("seed", seed);
    r.Field("noiseScale", noiseScale);
    r.Field("roundness", roundness);
    r.Field("cabinTaper", cabinTaper);
    r.Field("arches", arches);
    r.Field("archRadius", archRadius);
    r.Field("archCentre", archCentre);
    r.Field("profile", profile);
    r.Field("crown", crown);
    r.Field("archFlare", archFlare);
    r.Field("roofFront", roofFront);
    r.Field("roofBack", roofBack);
    r.Field("panel", panel);
    r.Field("panelMin", panelMin);
    r.Field("panelMax", panelMax);
    r.Field("panelOrigin", panelOrigin);
    r.Field("panelTilt", panelTilt);
    r.Field("panelThickness", panelThickness);
    r.Field("panelGap", panelGap);
}

std::string MeshGeneratorSpec::Key() const {
    std::ostringstream s;
    s.precision(7);
    s << kind << '|' << size.x << ',' << size.y << ',' << size.z << '|' << radius << '|' << width << '|'
      << height << '|' << segments << '|' << subdivisions << '|' << offset.x << ',' << offset.y << ','
      << offset.z << '|' << rimRadius << '|' << kerbWidth << '|' << kerbHeight << '|' << closed << '|'
      << uvPerMetre << '|' << resolution << '|' << seed << '|' << noiseScale << '|' << roundness << '|'
      << cabinTaper << '|';
    for (auto& p : points) s << p.x << ',' << p.y << ',' << p.z << ';';
    s << '|';
    for (float b : banking) s << b << ';';
    s << '|' << archRadius << ',' << archCentre << ':';
    for (float z : arches) s << z << ';';
    s << '|';
    for (auto& p : profile) s << p.x << ',' << p.y << ',' << p.z << ';';
    s << '|' << crown << ',' << archFlare << ',' << roofFront << ',' << roofBack << '|' << panel << ':'
      << panelMin.x << ',' << panelMin.y << ',' << panelMin.z << ',' << panelMax.x << ',' << panelMax.y << ','
      << panelMax.z << ',' << panelOrigin.x << ',' << panelOrigin.y << ',' << panelOrigin.z << ',' << panelTilt
      << ',' << panelThickness << ',' << panelGap;
    s << '|' << heights.size() << ':';
    // Heights can be large; a running hash keeps the key short.
    uint64_t h = 1469598103934665603ull;
    for (float v : heights) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        h = (h ^ bits) * 1099511628211ull;
    }
    s << h;
    return s.str();
}

namespace {

struct Builder {
    Mesh m;
    explicit Builder(int subMeshes = 1) { m.subMeshes.assign(static_cast<size_t>(subMeshes), {}); }

    uint32_t V(Vector3 p, Vector3 n, Vector2 uv, Color c = Color::White()) {
        m.vertices.push_back(p);
        m.normals.push_back(n);
        m.uv.push_back(uv);
        m.colors.push_back(c);
        return static_cast<uint32_t>(m.vertices.size() - 1);
    }
    void Tri(int sub, uint32_t a, uint32_t b, uint32_t c) {
        auto& t = m.subMeshes[static_cast<size_t>(sub)];
        t.push_back(a); t.push_back(b); t.push_back(c);
    }
    // Corners clockwise seen from outside: bottom-left, top-left, top-right, bottom-right.
    void Quad(int sub, uint32_t bl, uint32_t tl, uint32_t tr, uint32_t br) {
        Tri(sub, bl, tl, tr);
        Tri(sub, bl, tr, br);
    }
    // A flat face grid: centre c, outward normal n, up v, half sizes hu (along u) and hv.
    void Face(int sub, Vector3 c, Vector3 n, Vector3 v, float hu, float hv, int div, Color col = Color::White()) {
        Vector3 u = Vector3::Cross(n, v);  // viewer's right when looking at the face
        div = std::max(1, div);
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (int j = 0; j <= div; ++j) {
            for (int i = 0; i <= div; ++i) {
                float fu = -1.0f + 2.0f * i / div, fv = -1.0f + 2.0f * j / div;
                V(c + u * (fu * hu) + v * (fv * hv), n, {0.5f + 0.5f * fu, 0.5f + 0.5f * fv}, col);
            }
        }
        auto idx = [&](int i, int j) { return base + static_cast<uint32_t>(j * (div + 1) + i); };
        for (int j = 0; j < div; ++j)
            for (int i = 0; i < div; ++i) Quad(sub, idx(i, j), idx(i, j + 1), idx(i + 1, j + 1), idx(i + 1, j));
    }
    void BoxFaces(int sub, Vector3 c, Vector3 h, int div, Color col = Color::White()) {
        Face(sub, c + Vector3{0, 0, h.z}, {0, 0, 1}, {0, 1, 0}, h.x, h.y, div, col);
        Face(sub, c + Vector3{0, 0, -h.z}, {0, 0, -1}, {0, 1, 0}, h.x, h.y, div, col);
        Face(sub, c + Vector3{h.x, 0, 0}, {1, 0, 0}, {0, 1, 0}, h.z, h.y, div, col);
        Face(sub, c + Vector3{-h.x, 0, 0}, {-1, 0, 0}, {0, 1, 0}, h.z, h.y, div, col);
        Face(sub, c + Vector3{0, h.y, 0}, {0, 1, 0}, {0, 0, 1}, h.x, h.z, div, col);
        Face(sub, c + Vector3{0, -h.y, 0}, {0, -1, 0}, {0, 0, -1}, h.x, h.z, div, col);
    }
    // Flat triangle with its own normal (clockwise from outside).
    void FlatTri(int sub, Vector3 a, Vector3 b, Vector3 c, Color col = Color::White()) {
        Vector3 n = Vector3::Cross(b - a, c - a).Normalized();
        Tri(sub, V(a, n, {0, 0}, col), V(b, n, {0, 1}, col), V(c, n, {1, 1}, col));
    }
    void FlatQuad(int sub, Vector3 bl, Vector3 tl, Vector3 tr, Vector3 br, Color col = Color::White()) {
        Vector3 n = Vector3::Cross(tl - bl, tr - bl).Normalized();
        if (n.SqrMagnitude() < 0.5f) n = Vector3::Cross(tr - bl, br - bl).Normalized();
        Quad(sub, V(bl, n, {0, 0}, col), V(tl, n, {0, 1}, col), V(tr, n, {1, 1}, col), V(br, n, {1, 0}, col));
    }
    // The same flat face as a div × div grid of shared vertices (bilinear between the corners), so
    // a dent can bend it.
    void GridQuad(int sub, Vector3 bl, Vector3 tl, Vector3 tr, Vector3 br, int div, Color col = Color::White()) {
        div = std::max(1, div);
        if (div == 1) { FlatQuad(sub, bl, tl, tr, br, col); return; }
        Vector3 n = Vector3::Cross(tl - bl, tr - bl).Normalized();
        if (n.SqrMagnitude() < 0.5f) n = Vector3::Cross(tr - bl, br - bl).Normalized();
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (int j = 0; j <= div; ++j) {
            float fv = static_cast<float>(j) / div;
            Vector3 left = bl + (tl - bl) * fv, right = br + (tr - br) * fv;
            for (int i = 0; i <= div; ++i) {
                float fu = static_cast<float>(i) / div;
                V(left + (right - left) * fu, n, {fu, fv}, col);
            }
        }
        auto idx = [&](int i, int j) { return base + static_cast<uint32_t>(j * (div + 1) + i); };
        for (int j = 0; j < div; ++j)
            for (int i = 0; i < div; ++i) Quad(sub, idx(i, j), idx(i, j + 1), idx(i + 1, j + 1), idx(i + 1, j));
    }
    Mesh Done(Vector3 offset = {}) {
        if (offset.SqrMagnitude() > 0)
            for (auto& v : m.vertices) v += offset;
        m.RecalculateBounds();
        m.MarkChanged();
        return std::move(m);
    }
};

// A closed ring of points (a cross-section) lofted through stations. Each station gives the
// ring's centre and scale; ring points are in (x, y) of the section, lofted along z.
void LoftRings(Builder& b, int sub, const std::vector<std::vector<Vector3>>& rings, bool capEnds) {
    if (rings.size() < 2) return;
    size_t n = rings[0].size();
    std::vector<uint32_t> base(rings.size());
    for (size_t s = 0; s < rings.size(); ++s) {
        base[s] = static_cast<uint32_t>(b.m.vertices.size());
        for (size_t i = 0; i < n; ++i)
            b.V(rings[s][i], {0, 1, 0}, {static_cast<float>(i) / n, static_cast<float>(s) / (rings.size() - 1)});
    }
    // Rings run clockwise seen from the front (+z), so stepping backwards along the stations keeps
    // the outside clockwise.
    for (size_t s = 0; s + 1 < rings.size(); ++s)
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            b.Quad(sub, base[s] + static_cast<uint32_t>(i), base[s + 1] + static_cast<uint32_t>(i),
                   base[s + 1] + static_cast<uint32_t>(j), base[s] + static_cast<uint32_t>(j));
        }
    if (capEnds) {
        for (int end = 0; end < 2; ++end) {
            const auto& ring = end == 0 ? rings.front() : rings.back();
            Vector3 c{};
            for (auto& p : ring) c += p;
            c = c / static_cast<float>(n);
            Vector3 nrm = end == 0 ? Vector3{0, 0, -1} : Vector3{0, 0, 1};
            uint32_t ci = b.V(c, nrm, {0.5f, 0.5f});
            uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
            for (auto& p : ring) b.V(p, nrm, {0.5f, 0.5f});
            for (size_t i = 0; i < n; ++i) {
                uint32_t a = first + static_cast<uint32_t>(i), d = first + static_cast<uint32_t>((i + 1) % n);
                if (end == 0) b.Tri(sub, ci, a, d); else b.Tri(sub, ci, d, a);
            }
        }
    }
}

// Rounded-rectangle section of half width hw and half height hh; corners cut by `round`
// (fraction of the smaller half size). Points run clockwise seen from +z (x right, y up).
std::vector<Vector2> RoundedSection(float hw, float hh, float round, int perCorner, float topNarrow = 0) {
    std::vector<Vector2> pts;
    float r = Mathf::Clamp01(round) * std::min(hw, hh);
    // Corner centres: top-left, top-right, bottom-right, bottom-left; clockwise seen from +z with
    // x to the viewer's left... we walk: top-left → top-right → bottom-right → bottom-left.
    struct C { float cx, cy, a0; };
    float thw = hw * (1 - topNarrow);
    C cs[4] = {{-(thw - r), hh - r, 180}, {thw - r, hh - r, 90}, {hw - r, -(hh - r), 0}, {-(hw - r), -(hh - r), 270}};
    for (auto& c : cs) {
        for (int k = 0; k <= perCorner; ++k) {
            float a = (c.a0 - 90.0f * k / perCorner) * Mathf::Deg2Rad;
            pts.push_back({c.cx + r * std::cos(a), c.cy + r * std::sin(a)});
        }
    }
    return pts;
}

// Splits the edges of closed rings (the sections of a loft, all with the same number of points)
// so that the largest ring has about `target` points: each edge is cut into as many equal pieces
// as it needs in the ring where it is longest, the same in every ring, so the rings still match
// point for point and keep every original corner point (and so the section's exact shape).
void DensifyRings(std::vector<std::vector<Vector3>>& rings, int target) {
    if (rings.empty() || rings[0].size() < 2) return;
    const size_t n = rings[0].size();
    float perimeter = 0;
    std::vector<float> longest(n, 0.0f);
    for (const auto& ring : rings) {
        float p = 0;
        for (size_t i = 0; i < n; ++i) {
            const float len = (ring[(i + 1) % n] - ring[i]).Magnitude();
            longest[i] = std::max(longest[i], len);
            p += len;
        }
        perimeter = std::max(perimeter, p);
    }
    if (target <= static_cast<int>(n) || !(perimeter > 0)) return;
    const float maxEdge = perimeter / static_cast<float>(target);
    std::vector<int> pieces(n);
    for (size_t i = 0; i < n; ++i) pieces[i] = std::max(1, static_cast<int>(std::ceil(longest[i] / maxEdge - 1e-4f)));
    for (auto& ring : rings) {
        std::vector<Vector3> out;
        for (size_t i = 0; i < n; ++i) {
            const Vector3 a = ring[i], b = ring[(i + 1) % n];
            for (int k = 0; k < pieces[i]; ++k) out.push_back(a + (b - a) * (static_cast<float>(k) / pieces[i]));
        }
        ring = std::move(out);
    }
}

Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f;
}

bool Positive(Vector3 v) { return v.x > 0 && v.y > 0 && v.z > 0 && v.IsFinite(); }

} // namespace

Mesh MeshGenerator::Box(Vector3 size) {
    Builder b;
    b.BoxFaces(0, {}, size * 0.5f, 1);
    return b.Done();
}

Mesh MeshGenerator::SubdividedBox(Vector3 size, int subdivisions) {
    Builder b;
    b.BoxFaces(0, {}, size * 0.5f, Mathf::Clamp(subdivisions, 1, 64));
    return b.Done();
}

Mesh MeshGenerator::Sphere(float radius, int segments) {
    Builder b;
    int seg = Mathf::Clamp(segments, 6, 128), rings = std::max(3, seg / 2);
    for (int j = 0; j <= rings; ++j) {
        float v = static_cast<float>(j) / rings, phi = v * Mathf::PI;  // from the top
        for (int i = 0; i <= seg; ++i) {
            float u = static_cast<float>(i) / seg, th = u * 2 * Mathf::PI;
            Vector3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            b.V(n * radius, n, {u, 1 - v});
        }
    }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < seg; ++i) {
            uint32_t a = static_cast<uint32_t>(j * (seg + 1) + i), c = a + static_cast<uint32_t>(seg + 1);
            b.Quad(0, c, a, a + 1, c + 1);
        }
    return b.Done();
}

Mesh MeshGenerator::Cylinder(float radius, float height, int segments) {
    Builder b;
    int seg = Mathf::Clamp(segments, 3, 256);
    float h = height * 0.5f;
    for (int i = 0; i <= seg; ++i) {
        float u = static_cast<float>(i) / seg, th = -u * 2 * Mathf::PI;
        Vector3 n{std::cos(th), 0, std::sin(th)};
        b.V(n * radius + Vector3{0, -h, 0}, n, {u, 0});
        b.V(n * radius + Vector3{0, h, 0}, n, {u, 1});
    }
    for (int i = 0; i < seg; ++i) {
        uint32_t a = static_cast<uint32_t>(2 * i);
        b.Quad(0, a + 2, a + 3, a + 1, a);
    }
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? h : -h;
        Vector3 n{0, cap ? 1.0f : -1.0f, 0};
        uint32_t c = b.V({0, y, 0}, n, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
        for (int i = 0; i <= seg; ++i) {
            float th = -static_cast<float>(i) / seg * 2 * Mathf::PI;
            b.V({std::cos(th) * radius, y, std::sin(th) * radius}, n, {0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
        }
        for (int i = 0; i < seg; ++i) {
            uint32_t a = first + static_cast<uint32_t>(i);
            if (cap) b.Tri(0, c, a, a + 1); else b.Tri(0, c, a + 1, a);
        }
    }
    Mesh m = b.Done();
    m.RecalculateBounds();
    return m;
}

Mesh MeshGenerator::Wheel(float radius, float width, float rimFraction, int segments) {
    // The axle is local x. A tyre profile (tread, rounded shoulders, sidewalls) is swept around
    // the axle; the rim is a dished disc with five spokes and a hub on each side.
    Builder b(2);
    int seg = Mathf::Clamp(segments, 8, 128);
    float hw = width * 0.5f, rr = Mathf::Clamp(rimFraction, 0.2f, 0.95f) * radius;
    // Profile points (x across the tread, radial distance), outer side first, left to right.
    std::vector<Vector2> prof = {
        {-hw * 0.92f, rr}, {-hw, rr + (radius - rr) * 0.35f}, {-hw, radius - (radius - rr) * 0.3f},
        {-hw * 0.8f, radius * 0.985f}, {-hw * 0.45f, radius}, {hw * 0.45f, radius},
        {hw * 0.8f, radius * 0.985f}, {hw, radius - (radius - rr) * 0.3f}, {hw, rr + (radius - rr) * 0.35f},
        {hw * 0.92f, rr}};
    std::vector<std::vector<Vector3>> rings;
    size_t np = prof.size();
    std::vector<uint32_t> base;
    for (int i = 0; i <= seg; ++i) {
        float th = static_cast<float>(i) / seg * 2 * Mathf::PI;
        base.push_back(static_cast<uint32_t>(b.m.vertices.size()));
        for (size_t k = 0; k < np; ++k) {
            Vector3 p{prof[k].x, std::cos(th) * prof[k].y, std::sin(th) * prof[k].y};
            // Darker rubber on the tread, lighter lettering band on the sidewall.
            Color c = (k == 1 || k == 8) ? Color(0.16f, 0.16f, 0.17f) : Color(0.09f, 0.09f, 0.1f);
            b.V(p, {0, 1, 0}, {static_cast<float>(k) / (np - 1), static_cast<float>(i) / seg * 8}, c);
        }
    }
    for (int i = 0; i < seg; ++i)
        for (size_t k = 0; k + 1 < np; ++k) {
            uint32_t a = base[static_cast<size_t>(i)] + static_cast<uint32_t>(k), c = base[static_cast<size_t>(i + 1)] + static_cast<uint32_t>(k);
            b.Quad(0, a, a + 1, c + 1, c);
        }
    // Rim: a disc on each side, dished inwards, with spokes standing out.
    for (int side = -1; side <= 1; side += 2) {
        float xOut = side * hw * 0.78f, xIn = side * hw * 0.35f;
        Vector3 n{static_cast<float>(side), 0, 0};
        Color metal{0.78f, 0.79f, 0.82f}, dark{0.35f, 0.36f, 0.38f};
        uint32_t hub = b.V({xOut, 0, 0}, n, {0.5f, 0.5f}, metal);
        uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
        for (int i = 0; i <= seg; ++i) {
            float th = static_cast<float>(i) / seg * 2 * Mathf::PI;
            float spoke = std::pow(std::fabs(std::cos(2.5f * th)), 8.0f);  // five spokes
            float rIn = rr * 0.28f;
            Color c = spoke > 0.3f ? metal : dark;
            b.V({xIn + (xOut - xIn) * (0.4f + 0.6f * spoke), std::cos(th) * rIn, std::sin(th) * rIn}, n, {0, 0}, metal);
            b.V({xIn + (xOut - xIn) * spoke, std::cos(th) * rr * 0.8f, std::sin(th) * rr * 0.8f}, n, {0, 0}, c);
            b.V({xOut, std::cos(th) * rr, std::sin(th) * rr}, n, {0, 0}, metal);
        }
        for (int i = 0; i < seg; ++i) {
            uint32_t a = first + static_cast<uint32_t>(3 * i), c = a + 3;
            if (side > 0) {
                b.Tri(1, hub, c, a);
                b.Quad(1, a, c, c + 1, a + 1);
                b.Quad(1, a + 1, c + 1, c + 2, a + 2);
            } else {
                b.Tri(1, hub, a, c);
                b.Quad(1, a, a + 1, c + 1, c);
                b.Quad(1, a + 1, a + 2, c + 2, c + 1);
            }
        }
    }
    Mesh m = b.Done();
    // The sweep above runs the other way round from our clockwise-outside rule: flip it once.
    for (auto& tris : m.subMeshes)
        for (size_t i = 0; i + 2 < tris.size(); i += 3) std::swap(tris[i + 1], tris[i + 2]);
    m.RecalculateNormals();
    return m;
}

Mesh MeshGenerator::Ramp(Vector3 size) {
    Builder b;
    float hx = size.x * 0.5f, hz = size.z * 0.5f, y = size.y;
    Vector3 a{-hx, 0, -hz}, bb{hx, 0, -hz}, c{hx, 0, hz}, d{-hx, 0, hz}, e{-hx, y, hz}, f{hx, y, hz};
    b.FlatQuad(0, a, e, f, bb);   // slope, seen from above and behind
    b.FlatQuad(0, c, f, e, d);    // back wall (+z)
    b.FlatQuad(0, a, bb, c, d);   // bottom
    b.FlatTri(0, a, d, e);        // left side
    b.FlatTri(0, bb, f, c);       // right side
    return b.Done();
}

Mesh MeshGenerator::Plane(Vector3 size, int subdivisions) {
    Builder b;
    b.Face(0, {}, {0, 1, 0}, {0, 0, 1}, size.x * 0.5f, size.z * 0.5f, Mathf::Clamp(subdivisions, 1, 256));
    // Repeat the texture per metre-ish so ground textures keep their scale on large planes.
    for (auto& uv : b.m.uv) uv = {uv.x * size.x * 0.1f, uv.y * size.z * 0.1f};
    return b.Done();
}

Mesh MeshGenerator::Road(const MeshGeneratorSpec& s) {
    Builder b(3);
    const auto& P = s.points;
    size_t n = P.size();
    if (n < 2) return b.Done();
    int samples = Mathf::Clamp(s.segments, 2, 20000);
    size_t spans = s.closed ? n : n - 1;
    auto pointAt = [&](long i) -> Vector3 {
        if (s.closed) return P[static_cast<size_t>(((i % static_cast<long>(n)) + static_cast<long>(n)) % static_cast<long>(n))];
        if (i < 0) return P[0] * 2.0f - P[1];
        if (i >= static_cast<long>(n)) return P[n - 1] * 2.0f - P[n - 2];
        return P[static_cast<size_t>(i)];
    };
    auto bankAt = [&](float u) {  // u in point units
        if (s.banking.empty()) return 0.0f;
        long i = static_cast<long>(std::floor(u));
        float t = u - static_cast<float>(i);
        auto at = [&](long k) {
            size_t m = s.banking.size();
            if (s.closed) return s.banking[static_cast<size_t>(((k % static_cast<long>(m)) + static_cast<long>(m)) % static_cast<long>(m))];
            return s.banking[static_cast<size_t>(Mathf::Clamp(static_cast<int>(k), 0, static_cast<int>(m) - 1))];
        };
        return at(i) + (at(i + 1) - at(i)) * t;
    };
    struct Station { Vector3 p, right, up; float dist; };
    std::vector<Station> st;
    float dist = 0;
    const float span = static_cast<float>(spans);
    // A closed road wraps its parameter, so its last station is computed as its first (the two
    // meet exactly: no crack shows the ground through the join) and the direction at the join
    // comes from both sides of it.
    auto wrap = [&](float u) {
        if (!s.closed) return Mathf::Clamp(u, 0.0f, span);
        u = std::fmod(u, span);
        return u < 0 ? u + span : u;
    };
    auto curveAt = [&](float u) {
        u = wrap(u);
        long i = std::min(static_cast<long>(std::floor(u)), static_cast<long>(spans) - 1);
        float t = u - static_cast<float>(i);
        return CatmullRom(pointAt(i - 1), pointAt(i), pointAt(i + 1), pointAt(i + 2), t);
    };
    for (int k = 0; k <= samples; ++k) {
        float u = wrap(static_cast<float>(k) / samples * span);
        Vector3 p = curveAt(u);
        Vector3 fwd = (curveAt(u + 0.01f) - curveAt(u - 0.01f)).Normalized();
        if (fwd.SqrMagnitude() < 0.5f) fwd = Vector3::Forward();
        Vector3 right = Vector3::Cross(Vector3::Up(), fwd).Normalized();
        if (right.SqrMagnitude() < 0.5f) right = Vector3::Right();
        Vector3 up = Vector3::Cross(fwd, right);
        float bank = bankAt(u) * Mathf::Deg2Rad;
        Vector3 rb = right * std::cos(bank) - up * std::sin(bank);
        Vector3 ub = Vector3::Cross(fwd, rb);
        if (!st.empty()) dist += Vector3::Distance(st.back().p, p);
        st.push_back({p, rb, ub, dist});
    }
    float hw = s.width * 0.5f, kw = std::max(0.0f, s.kerbWidth), kh = s.kerbHeight, sh = 2.5f;
    // Asphalt: one strip; v runs along the distance.
    std::vector<uint32_t> L, R;
    for (auto& x : st) {
        L.push_back(b.V(x.p - x.right * hw, x.up, {0, x.dist * s.uvPerMetre}));
        R.push_back(b.V(x.p + x.right * hw, x.up, {1, x.dist * s.uvPerMetre}));
    }
    for (size_t k = 0; k + 1 < st.size(); ++k) b.Quad(0, L[k], L[k + 1], R[k + 1], R[k]);
    // Kerbs: raised red and white blocks about 1 m long each side.
    float edge = hw;
    if (kw > 0) {
        for (size_t k = 0; k + 1 < st.size(); ++k) {
            bool red = static_cast<int>(std::floor(st[k].dist / 1.0f)) % 2 == 0;
            Color c = red ? Color(0.85f, 0.1f, 0.08f) : Color(0.95f, 0.95f, 0.95f);
            for (int side = -1; side <= 1; side += 2) {
                auto pt = [&](size_t i, float off, float hgt) { return st[i].p + st[i].right * (side * off) + st[i].up * hgt; };
                Vector3 a0 = pt(k, hw, 0), a1 = pt(k, hw + kw * 0.3f, kh), a2 = pt(k, hw + kw, kh);
                Vector3 b0 = pt(k + 1, hw, 0), b1 = pt(k + 1, hw + kw * 0.3f, kh), b2 = pt(k + 1, hw + kw, kh);
                if (side > 0) { b.FlatQuad(1, a0, b0, b1, a1, c); b.FlatQuad(1, a1, b1, b2, a2, c); }
                else { b.FlatQuad(1, a0, a1, b1, b0, c); b.FlatQuad(1, a1, a2, b2, b1, c); }
            }
        }
        edge = hw + kw;
    }
    // Shoulders slope down from the edge, so the road never floats above the ground beside it.
    for (size_t k = 0; k + 1 < st.size(); ++k) {
        for (int side = -1; side <= 1; side += 2) {
            float h0 = kw > 0 ? kh : 0.0f;
            auto pt = [&](size_t i, float off, float hgt) { return st[i].p + st[i].right * (side * off) + st[i].up * hgt; };
            Vector3 a0 = pt(k, edge, h0), a1 = pt(k, edge + sh, -0.6f), b0 = pt(k + 1, edge, h0), b1 = pt(k + 1, edge + sh, -0.6f);
            Color c{0.42f, 0.40f, 0.34f};
            if (side > 0) b.FlatQuad(2, a0, b0, b1, a1, c); else b.FlatQuad(2, a0, a1, b1, b0, c);
        }
    }
    return b.Done(s.offset);
}

float MeshGenerator::TerrainHeight(const MeshGeneratorSpec& s, float x, float z) {
    int res = Mathf::Clamp(s.resolution, 2, 1025);
    float fx = (x / s.size.x + 0.5f) * (res - 1), fz = (z / s.size.z + 0.5f) * (res - 1);
    if (static_cast<int>(s.heights.size()) >= res * res) {
        fx = Mathf::Clamp(fx, 0.0f, static_cast<float>(res - 1));
        fz = Mathf::Clamp(fz, 0.0f, static_cast<float>(res - 1));
        int i = std::min(static_cast<int>(fx), res - 2), j = std::min(static_cast<int>(fz), res - 2);
        float tx = fx - i, tz = fz - j;
        auto H = [&](int a, int c) { return s.heights[static_cast<size_t>(c * res + a)]; };
        float h0 = H(i, j) + (H(i + 1, j) - H(i, j)) * tx, h1 = H(i, j + 1) + (H(i + 1, j + 1) - H(i, j + 1)) * tx;
        return h0 + (h1 - h0) * tz;
    }
    // Noise hills: two octaves, flattened towards the centre so a course can start on level ground.
    float ox = static_cast<float>(s.seed) * 17.13f, oz = static_cast<float>(s.seed) * 31.7f;
    float n = PerlinNoise(x * s.noiseScale + ox, z * s.noiseScale + oz) * 0.75f +
              PerlinNoise(x * s.noiseScale * 3.1f + oz, z * s.noiseScale * 3.1f + ox) * 0.25f;
    float r = std::sqrt((x * x) / (s.size.x * s.size.x) + (z * z) / (s.size.z * s.size.z)) * 2.0f;
    return n * s.size.y * Mathf::Clamp01(r);
}

Mesh MeshGenerator::Terrain(const MeshGeneratorSpec& s) {
    Builder b;
    int res = Mathf::Clamp(s.resolution, 2, 1025);
    for (int j = 0; j < res; ++j)
        for (int i = 0; i < res; ++i) {
            float x = (static_cast<float>(i) / (res - 1) - 0.5f) * s.size.x, z = (static_cast<float>(j) / (res - 1) - 0.5f) * s.size.z;
            float h = TerrainHeight(s, x, z);
            b.V({x, h, z}, {0, 1, 0}, {x * 0.1f, z * 0.1f});
        }
    for (int j = 0; j + 1 < res; ++j)
        for (int i = 0; i + 1 < res; ++i) {
            uint32_t a = static_cast<uint32_t>(j * res + i);
            b.Quad(0, a, a + static_cast<uint32_t>(res), a + static_cast<uint32_t>(res) + 1, a + 1);
        }
    Mesh m = b.Done(s.offset);
    m.RecalculateNormals();
    // Grass on the flat, dry earth and rock on the slopes.
    for (size_t k = 0; k < m.vertices.size(); ++k) {
        float slope = 1.0f - m.normals[k].y;
        Color grass{0.32f, 0.5f, 0.22f}, earth{0.5f, 0.42f, 0.3f}, rock{0.48f, 0.47f, 0.45f};
        m.colors[k] = slope < 0.15f ? Color::Lerp(grass, earth, slope / 0.15f) : Color::Lerp(earth, rock, (slope - 0.15f) / 0.3f);
    }
    return m;
}

namespace {
// Wheel arches: every point of the hull's flanks (outside 70 % of the half width) that lies inside
// an arch's circle moves up onto the circle, so the flank shows a round notch over the wheel and
// the floor beside the wheel rises into a wheel well. Stations are added at each arch's ends and
// every few centimetres across it, so the curve is round at any station count.
void CutArches(std::vector<std::vector<Vector3>>& rings, const MeshGeneratorSpec& s, float hw, float hh) {
    const float R = s.archRadius;
    if (R <= 0 || s.arches.empty() || rings.size() < 2) return;
    // More stations over the arches: copies of the ring shape at the new z (the sections change
    // slowly along the body, so the nearest station's shape is close enough).
    std::vector<float> extra;
    for (float za : s.arches)
        for (int k = -8; k <= 8; ++k) extra.push_back(za + R * static_cast<float>(k) / 8.0f);
    for (float z : extra) {
        auto it = std::lower_bound(rings.begin(), rings.end(), z, [](const std::vector<Vector3>& r, float v) { return r[0].z < v; });
        if (it == rings.begin() || it == rings.end()) continue;
        if (std::fabs((*it)[0].z - z) < 0.01f || std::fabs((*(it - 1))[0].z - z) < 0.01f) continue;
        const std::vector<Vector3>& a = *(it - 1);
        const std::vector<Vector3>& c = *it;
        const float t = (z - a[0].z) / std::max(1e-4f, c[0].z - a[0].z);
        std::vector<Vector3> ring(a.size());
        for (size_t i = 0; i < a.size(); ++i) ring[i] = Vector3::Lerp(a[i], c[i], t);
        rings.insert(it, ring);
    }
    // The well's roof slopes from the floor (inside 40 % of the half width) up to the arch (from
    // 80 % out), so no edge of the floor gets long and the well dents like the rest.
    const float inner = hw * 0.4f, outer = hw * 0.8f, topLimit = hh * 0.6f;
    for (auto& ring : rings)
        for (Vector3& p : ring) {
            const float ax = std::fabs(p.x);
            if (ax <= inner) continue;
            const float f = Mathf::SmoothStep(0.0f, 1.0f, Mathf::Clamp01((ax - inner) / (outer - inner)));
            for (float za : s.arches) {
                const float d = p.z - za;
                if (std::fabs(d) >= R) continue;
                const float edge = std::min(topLimit, s.archCentre + std::sqrt(R * R - d * d));
                // The flank's lower edge follows the arch; the rounded sill under it stays tucked in.
                if (p.y < edge) p.y += (edge - p.y) * f;
            }
        }
}
} // namespace

namespace {
// The hull's side view and sections, shared by the hull's mesh and the panels laid on it.
class HullShape {
public:
    struct Station {
        float halfWidth, bottom, top, round;
        float CornerRadius() const { return Mathf::Clamp01(round) * std::min(halfWidth, (top - bottom) * 0.5f); }
    };

    explicit HullShape(const MeshGeneratorSpec& s) : s_(s), keys_(s.profile) {
        std::stable_sort(keys_.begin(), keys_.end(), [](const Vector3& a, const Vector3& b) { return a.x < b.x; });
        hw_ = s.size.x * 0.5f;
        hh_ = s.size.y * 0.5f;
        hl_ = s.size.z * 0.5f;
    }
    float HalfLength() const { return hl_; }

    Station At(float z) const { return At(z, Mathf::Clamp01((z + hl_) / (2 * hl_))); }
    // t: 0 at the tail … 1 at the nose, the same place as z.
    Station At(float z, float t) const {
        const float endT = std::fabs(t * 2 - 1);                // 0 middle … 1 ends
        float bottom = -hh_, top;
        if (keys_.empty()) {
            const float nose = t > 0.5f ? 1.0f : 0.75f;         // the nose drops more than the tail
            const float hScale = 1.0f - std::pow(endT, 4.0f) * (1.0f - 0.55f * nose) * 0.9f;
            top = -hh_ + 2 * hh_ * hScale;
        } else {
            bottom = -hh_ + 2 * hh_ * Keyed(t, false);
            top = -hh_ + 2 * hh_ * Keyed(t, true);
            if (top < bottom + 0.02f) top = bottom + 0.02f;
        }
        const float wScale = 1.0f - std::pow(endT, 6.0f) * 0.12f;
        return {hw_ * wScale + Flare(z), bottom, top, s_.roundness + endT * 0.2f};
    }

    // The section at z: a rounded outline, clockwise seen from the front, before the crown.
    std::vector<Vector2> Section(const Station& st) const {
        const float ch = (st.top - st.bottom) * 0.5f, cy = (st.top + st.bottom) * 0.5f;
        auto sec = RoundedSection(st.halfWidth, ch, st.round, 3, 0.08f);
        for (auto& p : sec) p.y += cy;
        return sec;
    }

    // How far the crown lifts a section point: most at the middle of the top, nothing on the
    // flanks (the lift fades in over the top corners' rounding).
    float CrownLift(const Station& st, float x, float y) const {
        if (!(s_.crown > 0)) return 0;
        const float r = std::max(1e-4f, st.CornerRadius());
        const float across = Mathf::Clamp01(1.0f - (x / st.halfWidth) * (x / st.halfWidth));
        return s_.crown * across * Mathf::SmoothStep(0.0f, 1.0f, Mathf::Clamp01((y - (st.top - r)) / r));
    }

    // The top surface at (x, z), crown included.
    float Top(float x, float z) const {
        const Station st = At(z);
        const auto sec = Section(st);
        float y = st.bottom;
        bool found = false;
        for (size_t i = 0; i < sec.size(); ++i) {
            const Vector2 a = sec[i], b = sec[(i + 1) % sec.size()];
            if ((x < std::min(a.x, b.x)) || (x > std::max(a.x, b.x))) continue;
            const float f = std::fabs(b.x - a.x) > 1e-6f ? (x - a.x) / (b.x - a.x) : 1.0f;
            const float yy = a.y + (b.y - a.y) * f;
            if (!found || yy > y) y = yy;
            found = true;
        }
        return y + CrownLift(st, x, y);
    }

    // The right flank's point at height y on the section at z (the left is its mirror).
    Vector2 Flank(float y, float z) const {
        const Station st = At(z);
        const auto sec = Section(st);
        float x = 0;
        bool found = false;
        for (size_t i = 0; i < sec.size(); ++i) {
            const Vector2 a = sec[i], b = sec[(i + 1) % sec.size()];
            if ((y < std::min(a.y, b.y)) || (y > std::max(a.y, b.y))) continue;
            const float f = std::fabs(b.y - a.y) > 1e-6f ? (y - a.y) / (b.y - a.y) : 1.0f;
            const float xx = a.x + (b.x - a.x) * f;
            if (!found || xx > x) x = xx;
            found = true;
        }
        return {x, y + CrownLift(st, x, y)};
    }

private:
    // A monotone cubic through the profile's stations: it passes through each and never bulges
    // beyond the values on either side of a span, so a steep tail does not bump up before it.
    float Keyed(float t, bool top) const {
        const auto v = [&](size_t i) { return top ? keys_[i].z : keys_[i].y; };
        const size_t n = keys_.size();
        if (n == 1 || t <= keys_[0].x) return v(0);
        if (t >= keys_[n - 1].x) return v(n - 1);
        size_t i = 0;
        while (i + 2 < n && t > keys_[i + 1].x) ++i;
        const auto slope = [&](size_t j) {
            const float h = keys_[j + 1].x - keys_[j].x;
            return h > 1e-6f ? (v(j + 1) - v(j)) / h : 0.0f;
        };
        const auto tangent = [&](size_t j) {
            if (j == 0) return slope(0);
            if (j == n - 1) return slope(n - 2);
            const float a = slope(j - 1), b = slope(j);
            return a * b > 0 ? 2 * a * b / (a + b) : 0.0f;
        };
        const float h = keys_[i + 1].x - keys_[i].x;
        if (h <= 1e-6f) return v(i + 1);
        const float u = (t - keys_[i].x) / h, u2 = u * u, u3 = u2 * u;
        return (2 * u3 - 3 * u2 + 1) * v(i) + (u3 - 2 * u2 + u) * h * tangent(i) + (-2 * u3 + 3 * u2) * v(i + 1) +
               (u3 - u2) * h * tangent(i + 1);
    }

    // The flanks swell over the wheels, fading out over one and a half arch radii either side.
    float Flare(float z) const {
        if (!(s_.archFlare > 0) || !(s_.archRadius > 0)) return 0;
        float bump = 0;
        for (float za : s_.arches) {
            const float d = std::fabs(z - za) / (1.5f * s_.archRadius);
            if (d < 1) bump = std::max(bump, 0.5f + 0.5f * std::cos(d * Mathf::PI));
        }
        return s_.archFlare * bump;
    }

    const MeshGeneratorSpec& s_;
    std::vector<Vector3> keys_;
    float hw_ = 0, hh_ = 0, hl_ = 0;
};
} // namespace

float MeshGenerator::HullTop(const MeshGeneratorSpec& spec, float x, float z) { return HullShape(spec).Top(x, z); }

Mesh MeshGenerator::CarHull(const MeshGeneratorSpec& s) {
    // A lofted body: a rounded section along z following the side view of `profile` (or a plain
    // wedge whose height drops towards the nose and tail), the width pulled in a little at the
    // ends and swelling over the arches, the top crowned.
    // Dense enough to dent smoothly: `segments` + 1 stations along the length and 8 ×
    // `subdivisions` points around each section (24 and 6: 25 × 48).
    Builder b;
    const HullShape shape(s);
    float hw = s.size.x * 0.5f, hh = s.size.y * 0.5f, hl = s.size.z * 0.5f;
    const int stations = std::clamp(s.segments + 1, 13, 257);
    const int around = std::clamp(8 * s.subdivisions, 16, 512);
    std::vector<std::vector<Vector3>> rings;
    for (int k = 0; k < stations; ++k) {
        float t = static_cast<float>(k) / (stations - 1);  // 0 tail … 1 nose
        float z = -hl + t * 2 * hl;
        std::vector<Vector3> ring;
        for (auto& p : shape.Section(shape.At(z, t))) ring.push_back({p.x, p.y, z});
        rings.push_back(ring);
    }
    DensifyRings(rings, around);
    if (s.crown > 0)
        for (auto& ring : rings) {
            const HullShape::Station st = shape.At(ring[0].z);  // every point of a ring shares its z
            for (Vector3& p : ring) p.y += shape.CrownLift(st, p.x, p.y);
        }
    CutArches(rings, s, hw, hh);
    LoftRings(b, 0, rings, true);
    Mesh m = b.Done(s.offset);
    m.RecalculateNormals();
    return m;
}

Mesh MeshGenerator::CarPanel(const MeshGeneratorSpec& s) {
    // A shell laid on the hull: the hull's surface over the panel's region as a grid of cells no
    // longer than 10 cm (at least `subdivisions` along the longer side), moved out along the
    // surface's normal by the gap, with an inner face `panelThickness` below and edges joining them.
    Builder b;
    const HullShape hull(s);
    const bool top = s.panel == "top";
    const float side = s.panel == "left" ? -1.0f : 1.0f;
    const Vector3 lo = s.panelMin, hi = s.panelMax;
    // Along the top the grid follows the centre line's length, so a steep nose or hatch gets as
    // many rows as a flat bonnet.
    std::vector<float> zs, lengths;
    const int samples = 64;
    for (int k = 0; k <= samples; ++k) {
        const float z = lo.z + (hi.z - lo.z) * static_cast<float>(k) / samples;
        const float y = top ? hull.Top(0, z) : 0.0f;
        if (!zs.empty()) {
            const float dz = z - zs.back(), dy = y - (top ? hull.Top(0, zs.back()) : 0.0f);
            lengths.push_back(lengths.back() + std::sqrt(dz * dz + dy * dy));
        } else {
            lengths.push_back(0);
        }
        zs.push_back(z);
    }
    const float extentV = lengths.back(), extentU = top ? hi.x - lo.x : hi.y - lo.y;
    const float cell = std::min(0.1f, std::max(extentU, extentV) / static_cast<float>(std::clamp(s.subdivisions, 1, 64)));
    const int nu = std::clamp(static_cast<int>(std::ceil(extentU / std::max(cell, 1e-3f))), 2, 128);
    const int nv = std::clamp(static_cast<int>(std::ceil(extentV / std::max(cell, 1e-3f))), 2, 128);
    const auto zAt = [&](float f) {
        const float want = f * extentV;
        size_t k = 1;
        while (k + 1 < lengths.size() && lengths[k] < want) ++k;
        const float span = std::max(1e-6f, lengths[k] - lengths[k - 1]);
        return zs[k - 1] + (zs[k] - zs[k - 1]) * Mathf::Clamp01((want - lengths[k - 1]) / span);
    };
    std::vector<Vector3> surface;
    for (int j = 0; j <= nv; ++j) {
        const float z = zAt(static_cast<float>(j) / nv);
        for (int i = 0; i <= nu; ++i) {
            const float u = static_cast<float>(i) / nu;
            if (top) {
                const float x = lo.x + (hi.x - lo.x) * u;
                surface.push_back({x, hull.Top(x, z), z});
            } else {
                const Vector2 f = hull.Flank(lo.y + (hi.y - lo.y) * u, z);
                surface.push_back({side * f.x, f.y, z});
            }
        }
    }
    const auto at = [&](int i, int j) { return static_cast<size_t>(j * (nu + 1) + i); };
    const Vector3 outward = top ? Vector3{0, 1, 0} : Vector3{side, 0, 0};
    std::vector<Vector3> normals(surface.size());
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            const Vector3 du = surface[at(std::min(i + 1, nu), j)] - surface[at(std::max(i - 1, 0), j)];
            const Vector3 dv = surface[at(i, std::min(j + 1, nv))] - surface[at(i, std::max(j - 1, 0))];
            Vector3 n = Vector3::Cross(du, dv).Normalized();
            if (Vector3::Dot(n, outward) < 0) n = n * -1.0f;
            if (n.SqrMagnitude() < 0.5f) n = outward;
            normals[at(i, j)] = n;
        }
    const Quaternion back = Quaternion::Euler(s.panelTilt, 0, 0).Inverse();
    const auto local = [&](Vector3 p) { return back * (p - s.panelOrigin); };
    std::vector<Vector3> outer(surface.size()), inner(surface.size());
    for (size_t k = 0; k < surface.size(); ++k) {
        outer[k] = local(surface[k] + normals[k] * s.panelGap);
        inner[k] = local(surface[k] + normals[k] * (s.panelGap - s.panelThickness));
    }
    const Vector3 out = back * outward;
    // Corners in order round the quad; wound so the face looks towards `facing`.
    const auto quad = [&](uint32_t a, uint32_t c, uint32_t d, uint32_t e, Vector3 facing) {
        const Vector3 n = Vector3::Cross(b.m.vertices[c] - b.m.vertices[a], b.m.vertices[d] - b.m.vertices[a]);
        if (Vector3::Dot(n, facing) >= 0) b.Quad(0, a, c, d, e); else b.Quad(0, a, e, d, c);
    };
    for (int face = 0; face < 2; ++face) {
        const std::vector<Vector3>& pts = face == 0 ? outer : inner;
        const uint32_t base = static_cast<uint32_t>(b.m.vertices.size());
        for (int j = 0; j <= nv; ++j)
            for (int i = 0; i <= nu; ++i)
                b.V(pts[at(i, j)], face == 0 ? out : out * -1.0f, {static_cast<float>(i) / nu, static_cast<float>(j) / nv});
        const auto idx = [&](int i, int j) { return base + static_cast<uint32_t>(at(i, j)); };
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i)
                quad(idx(i, j), idx(i, j + 1), idx(i + 1, j + 1), idx(i + 1, j), face == 0 ? out : out * -1.0f);
    }
    // The edges: a strip round the rim, each quad facing away from the panel's middle.
    Vector3 middle{};
    for (const Vector3& p : outer) middle += p;
    middle = middle / static_cast<float>(outer.size());
    std::vector<size_t> rim;
    for (int i = 0; i < nu; ++i) rim.push_back(at(i, 0));
    for (int j = 0; j < nv; ++j) rim.push_back(at(nu, j));
    for (int i = nu; i > 0; --i) rim.push_back(at(i, nv));
    for (int j = nv; j > 0; --j) rim.push_back(at(0, j));
    for (size_t k = 0; k < rim.size(); ++k) {
        const size_t p = rim[k], q = rim[(k + 1) % rim.size()];
        const Vector3 facing = (outer[p] + outer[q]) * 0.5f - middle;
        const uint32_t a = b.V(outer[p], facing.Normalized(), {0, 0}), c = b.V(outer[q], facing.Normalized(), {1, 0});
        const uint32_t d = b.V(inner[q], facing.Normalized(), {1, 1}), e = b.V(inner[p], facing.Normalized(), {0, 1});
        quad(a, c, d, e, facing);
    }
    Mesh m = b.Done(s.offset);
    m.RecalculateNormals();
    return m;
}

Mesh MeshGenerator::CarCabin(const MeshGeneratorSpec& s) {
    // The greenhouse: a roof (body) on four sloped glass sides; `roofFront` and `roofBack` set
    // how far the windscreen and the rear window lean (the defaults lean the windscreen back more
    // than the rear window), `crown` bows the roof up across its width.
    // Every face a grid of `subdivisions` × `subdivisions` quads, so the roof and glass can dent.
    Builder b(2);
    const int div = std::clamp(s.subdivisions, 1, 64);
    float hw = s.size.x * 0.5f, h = s.size.y, hl = s.size.z * 0.5f;
    float tw = hw * (1.0f - Mathf::Clamp01(s.cabinTaper));
    const float roofFront = hl * Mathf::Clamp(s.roofFront, -1.0f, 1.0f);
    const float roofBack = std::min(roofFront - 0.05f, hl * Mathf::Clamp(s.roofBack, -1.0f, 1.0f));
    Vector3 bfl{-hw, 0, hl}, bfr{hw, 0, hl}, bbl{-hw, 0, -hl}, bbr{hw, 0, -hl};
    Vector3 tfl{-tw, h, roofFront}, tfr{tw, h, tfl.z}, tbl{-tw, h, roofBack}, tbr{tw, h, tbl.z};
    Color glass{0.1f, 0.14f, 0.18f, 0.55f};
    b.GridQuad(1, bfr, tfr, tfl, bfl, div, glass);   // windscreen (faces +z)
    b.GridQuad(1, bbl, tbl, tbr, bbr, div, glass);   // rear window
    b.GridQuad(1, bfl, tfl, tbl, bbl, div, glass);   // left windows
    b.GridQuad(1, bbr, tbr, tfr, bfr, div, glass);   // right windows
    // Roof slightly thicker than the glass edges, with a small overhang.
    Vector3 up{0, 0.04f, 0};
    const auto crownAt = [&](float x) { return s.crown > 0 ? Vector3{0, s.crown * Mathf::Clamp01(1.0f - (x / tw) * (x / tw)), 0} : Vector3{}; };
    const uint32_t roof = static_cast<uint32_t>(b.m.vertices.size());
    b.GridQuad(0, tbl + up, tfl + up, tfr + up, tbr + up, div);
    for (size_t k = roof; k < b.m.vertices.size(); ++k) b.m.vertices[k] += crownAt(b.m.vertices[k].x);
    b.FlatQuad(0, tfl, tfl + up, tbl + up, tbl);
    b.FlatQuad(0, tbr, tbr + up, tfr + up, tfr);
    if (s.crown > 0) {
        // The roof's front and back edges rise with the crown, in as many pieces as the roof has.
        for (int i = 0; i < div; ++i) {
            const float x0 = -tw + 2 * tw * static_cast<float>(i) / div, x1 = -tw + 2 * tw * static_cast<float>(i + 1) / div;
            const Vector3 f0{x0, h, tfl.z}, f1{x1, h, tfl.z}, r0{x0, h, tbl.z}, r1{x1, h, tbl.z};
            b.FlatQuad(0, f1, f1 + up + crownAt(x1), f0 + up + crownAt(x0), f0);
            b.FlatQuad(0, r0, r0 + up + crownAt(x0), r1 + up + crownAt(x1), r1);
        }
    } else {
        b.FlatQuad(0, tfr, tfr + up, tfl + up, tfl);
        b.FlatQuad(0, tbl, tbl + up, tbr + up, tbr);
    }
    // Pillars: thin body strips on the glass corners so the glass reads as windows.
    auto pillar = [&](Vector3 a, Vector3 c, Vector3 outward) {
        Vector3 side = Vector3::Cross(c - a, outward).Normalized() * 0.05f;
        Vector3 o = outward * 0.01f;
        b.FlatQuad(0, a - side + o, c - side + o, c + side + o, a + side + o);
    };
    pillar(bfl, tfl, Vector3(-1, 0, 1).Normalized());
    pillar(bfr, tfr, Vector3(1, 0, 1).Normalized());
    pillar(bbl, tbl, Vector3(-1, 0, -1).Normalized());
    pillar(bbr, tbr, Vector3(1, 0, -1).Normalized());
    return b.Done(s.offset);
}

Mesh MeshGenerator::Tray(Vector3 size, float wall, int subdivisions) {
    // Floor, two sides and a front wall, `wall` m thick, inside `size`; open at the top and at -z.
    Builder b;
    const Vector3 h = size * 0.5f;
    const float t = Mathf::Clamp(wall, 0.005f, std::min({h.x, h.y, h.z}));
    const int div = Mathf::Clamp(subdivisions, 1, 64);
    b.BoxFaces(0, {0, -h.y + t * 0.5f, 0}, {h.x, t * 0.5f, h.z}, div);
    b.BoxFaces(0, {-h.x + t * 0.5f, 0, 0}, {t * 0.5f, h.y, h.z}, div);
    b.BoxFaces(0, {h.x - t * 0.5f, 0, 0}, {t * 0.5f, h.y, h.z}, div);
    b.BoxFaces(0, {0, 0, h.z - t * 0.5f}, {h.x - t, h.y, t * 0.5f}, div);
    return b.Done();
}

Mesh MeshGenerator::Bumper(const MeshGeneratorSpec& s) {
    Builder b;
    float hw = s.size.x * 0.5f, hh = s.size.y * 0.5f, hl = s.size.z * 0.5f;
    std::vector<std::vector<Vector3>> rings;
    // Lofted across x (the bumper's length): sections in the (z, y) plane; `segments` stations
    // and 4 × `subdivisions` points around, so it dents smoothly.
    const int st = std::clamp(s.segments, 7, 256);
    const int around = std::clamp(4 * s.subdivisions, 16, 256);
    for (int k = 0; k < st; ++k) {
        float t = static_cast<float>(k) / (st - 1), x = -hw + 2 * hw * t;
        float wrap = std::pow(std::fabs(2 * t - 1), 3.0f) * hl * 0.8f;  // ends wrap back
        auto sec = RoundedSection(hl, hh, 0.5f, 3);
        std::vector<Vector3> ring;
        for (auto& p : sec) ring.push_back({x, p.y, p.x - wrap});
        rings.push_back(ring);
    }
    DensifyRings(rings, around);
    // Lofting along +x: swap so the outside stays clockwise (the section runs in z, y).
    for (auto& ring : rings) std::reverse(ring.begin(), ring.end());
    LoftRings(b, 0, rings, true);
    Mesh m = b.Done(s.offset);
    m.RecalculateNormals();
    return m;
}

Mesh MeshGenerator::Lamp(const MeshGeneratorSpec& s) {
    // A shallow housing facing +z with a glass lens (sub-mesh 1). The size gives the lens
    // rectangle (x, y) and the depth (z); radius > 0 with size.x == size.y would still be square,
    // so round lamps use "segments" ≥ 8 and the radius.
    Builder b(2);
    float hd = s.size.z * 0.5f;
    if (s.radius > 0 && s.segments >= 8 && s.size.x == s.size.y) {
        Mesh c = Cylinder(s.radius, s.size.z, s.segments);
        // Turn the cylinder's y axis to z.
        for (auto& v : c.vertices) v = {v.x, v.z, v.y};
        for (auto& n : c.normals) n = {n.x, n.z, n.y};
        for (size_t i = 0; i + 2 < c.triangles().size(); i += 3) std::swap(c.triangles()[i + 1], c.triangles()[i + 2]);
        b.m = c;
        b.m.subMeshes.resize(2);
        Builder g(1);
        g.Face(0, {0, 0, hd + 0.002f}, {0, 0, 1}, {0, 1, 0}, s.radius * 0.9f, s.radius * 0.9f, 1);
        uint32_t off = static_cast<uint32_t>(b.m.vertices.size());
        for (size_t i = 0; i < g.m.vertices.size(); ++i) b.V(g.m.vertices[i], g.m.normals[i], g.m.uv[i]);
        for (auto t : g.m.subMeshes[0]) b.m.subMeshes[1].push_back(t + off);
        return b.Done(s.offset);
    }
    float hw = s.size.x * 0.5f, hh = s.size.y * 0.5f;
    b.BoxFaces(0, {0, 0, -hd * 0.2f}, {hw, hh, hd * 0.8f}, 1, Color(0.2f, 0.2f, 0.22f));
    b.Face(1, {0, 0, hd + 0.002f}, {0, 0, 1}, {0, 1, 0}, hw * 0.92f, hh * 0.85f, 1);
    return b.Done(s.offset);
}

std::shared_ptr<Mesh> MeshGenerator::Generate(const MeshGeneratorSpec& s, std::string* error) {
    auto& cache = MeshCache();
    auto fail = [&](const std::string& why) -> std::shared_ptr<Mesh> {
        if (error) *error = "mesh generator \"" + s.kind + "\": " + why;
        return nullptr;
    };
    if (s.kind.empty()) return fail("no kind given");
    std::string key = s.Key();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Mesh m;
    const std::string& k = s.kind;
    bool sizeNeeded = k == "box" || k == "subdivided_box" || k == "ramp" || k == "car_hull" || k == "car_cabin" || k == "car_panel" || k == "tray" || k == "bumper" || k == "lamp";
    if (sizeNeeded && !Positive(s.size)) return fail("\"size\" must be three positive numbers");
    if ((k == "sphere" || k == "cylinder" || k == "wheel") && !(s.radius > 0 && std::isfinite(s.radius)))
        return fail("\"radius\" must be positive");
    // Counts from content have upper bounds; above them the mesh is refused, not built.
    if (s.segments > MeshGeneratorSpec::kMaxSegments) return fail("\"segments\" is at most " + std::to_string(MeshGeneratorSpec::kMaxSegments) + ", got " + std::to_string(s.segments));
    if (s.subdivisions > MeshGeneratorSpec::kMaxSubdivisions)
        return fail("\"subdivisions\" is at most " + std::to_string(MeshGeneratorSpec::kMaxSubdivisions) + ", got " + std::to_string(s.subdivisions));
    if (k == "box") m = Box(s.size);
    else if (k == "subdivided_box") m = SubdividedBox(s.size, s.subdivisions);
    else if (k == "tray") m = Tray(s.size, s.width, s.subdivisions);
    else if (k == "sphere") m = Sphere(s.radius, s.segments);
    else if (k == "cylinder") {
        if (!(s.height > 0)) return fail("\"height\" must be positive");
        m = Cylinder(s.radius, s.height, s.segments);
    } else if (k == "wheel") {
        if (!(s.width > 0)) return fail("\"width\" must be positive");
        m = Wheel(s.radius, s.width, s.rimRadius, s.segments);
    } else if (k == "ramp") m = Ramp(s.size);
    else if (k == "plane") {
        if (!(s.size.x > 0 && s.size.z > 0)) return fail("\"size\" x and z must be positive");
        m = Plane(s.size, s.subdivisions);
    } else if (k == "road") {
        if (s.points.size() < 2) return fail("\"points\" needs at least two points");
        if (!(s.width > 0)) return fail("\"width\" must be positive");
        for (auto& p : s.points) if (!p.IsFinite()) return fail("\"points\" holds a value that is not a number");
        m = Road(s);
    } else if (k == "terrain") {
        if (!(s.size.x > 0 && s.size.z > 0)) return fail("\"size\" x and z must be positive");
        int res = Mathf::Clamp(s.resolution, 2, 1025);
        if (!s.heights.empty() && static_cast<int>(s.heights.size()) != res * res)
            return fail("\"heights\" holds " + std::to_string(s.heights.size()) + " values, expected resolution² = " + std::to_string(res * res));
        m = Terrain(s);
    } else if (k == "car_hull") m = CarHull(s);
    else if (k == "car_cabin") m = CarCabin(s);
    else if (k == "car_panel") {
        if (s.panel != "top" && s.panel != "left" && s.panel != "right")
            return fail("\"panel\" must be top, left or right, got \"" + s.panel + "\"");
        if (!(s.panelMax.z > s.panelMin.z) || (s.panel == "top" ? !(s.panelMax.x > s.panelMin.x) : !(s.panelMax.y > s.panelMin.y)))
            return fail("\"panelMin\" must be below \"panelMax\" along z and across the panel");
        if (!(s.panelThickness > 0) || !std::isfinite(s.panelGap) || !std::isfinite(s.panelTilt) || !s.panelOrigin.IsFinite())
            return fail("\"panelThickness\" must be positive and the panel's place finite");
        m = CarPanel(s);
    }
    else if (k == "bumper") m = Bumper(s);
    else if (k == "lamp") m = Lamp(s);
    else return fail("unknown kind (expected box, subdivided_box, sphere, cylinder, wheel, ramp, plane, road, terrain, car_hull, car_cabin, car_panel, tray, bumper or lamp)");
    if (k != "road" && k != "terrain" && k != "car_hull" && k != "car_cabin" && k != "car_panel" && k != "bumper" && k != "lamp" && s.offset.SqrMagnitude() > 0) {
        for (auto& v : m.vertices) v += s.offset;
        m.RecalculateBounds();
    }
    auto mesh = std::make_shared<Mesh>(std::move(m));
    mesh->SetName("generated:" + k);
    cache[key] = mesh;
    return mesh;
}

std::shared_ptr<Mesh> MeshGenerator::FromName(const std::string& name, std::string* error) {
    const std::string prefix = "generated:";
    if (name.rfind(prefix, 0) != 0) {
        if (error) *error = "mesh name \"" + name + "\" is not a generated mesh (expected \"generated:KIND\")";
        return nullptr;
    }
    MeshGeneratorSpec s;
    s.kind = name.substr(prefix.size());
    if (s.kind == "road") s.points = {{0, 0, 0}, {0, 0, 50}};
    if (s.kind == "car_hull") s.size = {1.8f, 0.7f, 4.2f};
    if (s.kind == "car_cabin") s.size = {1.6f, 0.55f, 2.2f};
    if (s.kind == "bumper") s.size = {1.8f, 0.25f, 0.25f};
    if (s.kind == "lamp") s.size = {0.3f, 0.15f, 0.08f};
    if (s.kind == "terrain") s.size = {100, 5, 100};
    if (s.kind == "plane") s.size = {10, 0, 10};
    return Generate(s, error);
}

void MeshGenerator::ClearCache() {
    // Meshes already handed out stay alive in their filters.
    MeshCache().clear();
}

} // namespace tg
