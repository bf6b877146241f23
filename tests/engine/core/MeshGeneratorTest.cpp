// Generated meshes: every kind builds a valid, outward-facing mesh of the asked size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/MeshGenerator.h"
#include "engine/math/Quaternion.h"

namespace tg {
namespace {

// Six times the enclosed volume, by the divergence theorem; positive when the triangles face
// outwards with our clockwise-from-outside winding.
double SignedVolume6(const Mesh& m) {
    double v = 0;
    for (auto& tris : m.subMeshes)
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            Vector3 a = m.vertices[tris[i]], b = m.vertices[tris[i + 1]], c = m.vertices[tris[i + 2]];
            v += Vector3::Dot(a, Vector3::Cross(b, c));
        }
    return v;
}

MeshGeneratorSpec Spec(const char* kind, Vector3 size = {1, 1, 1}) {
    MeshGeneratorSpec s;
    s.kind = kind;
    s.size = size;
    return s;
}

// The hatchback's hull with its two wheel arches.
MeshGeneratorSpec Arched() {
    MeshGeneratorSpec s;
    s.kind = "car_hull";
    s.size = {1.72f, 0.62f, 3.95f};
    s.segments = 48;
    s.subdivisions = 8;
    s.arches = {1.375f, -1.125f};
    s.archRadius = 0.38f;
    s.archCentre = -0.36f;
    return s;
}

// A coupe-like hull: a profiled side view (low nose, flat top, a lip at the tail), crowned, with
// flares over its arches.
MeshGeneratorSpec Profiled() {
    MeshGeneratorSpec s = Arched();
    s.profile = {{0, 0.12f, 0.93f}, {0.03f, 0.03f, 1.03f}, {0.11f, 0, 1}, {0.58f, 0, 1}, {0.78f, 0, 0.92f},
                 {0.95f, 0.04f, 0.83f}, {1, 0.14f, 0.78f}};
    s.roundness = 0.45f;
    s.crown = 0.04f;
    s.archFlare = 0.05f;
    return s;
}

// A panel record laid on `hull`: its region and its frame (origin and tilt, relative to the hull).
MeshGeneratorSpec PanelOn(const MeshGeneratorSpec& hull, const char* side, Vector3 lo, Vector3 hi, Vector3 origin, float tilt) {
    MeshGeneratorSpec s = hull;
    s.kind = "car_panel";
    s.panel = side;
    s.panelMin = lo;
    s.panelMax = hi;
    s.panelOrigin = origin;
    s.panelTilt = tilt;
    return s;
}
MeshGeneratorSpec Bonnet() { return PanelOn(Profiled(), "top", {-0.7f, 0, 0.5f}, {0.7f, 0, 1.8f}, {0, 0.3f, 1.15f}, 4); }

struct Case {
    const char* name;
    MeshGeneratorSpec spec;
    bool closed;          // encloses a volume
    int subMeshes;
    Vector3 size;         // expected bounds size (0 = not checked)
};

class Generated : public ::testing::TestWithParam<Case> {};

TEST_P(Generated, IsValidOutwardAndSized) {
    const Case& c = GetParam();
    std::string err;
    auto mesh = MeshGenerator::Generate(c.spec, &err);
    ASSERT_TRUE(mesh) << err;
    EXPECT_TRUE(mesh->IsValid());
    EXPECT_EQ(mesh->subMeshCount(), c.subMeshes);
    EXPECT_EQ(mesh->normals.size(), mesh->vertices.size());
    for (auto& n : mesh->normals) ASSERT_NEAR(n.Magnitude(), 1.0f, 1e-3f);
    if (c.closed) {
        // Inverse-distance volume check: a box of size s holds s.x·s.y·s.z; curved shapes less.
        double vol = SignedVolume6(*mesh) / 6.0;
        EXPECT_GT(vol, 0) << "faces point inwards";
        if (c.size.x > 0) { EXPECT_LE(vol, c.size.x * c.size.y * c.size.z * 1.001); }
    }
    if (c.size.x > 0) {
        Vector3 s = mesh->bounds().Size();
        EXPECT_NEAR(s.x, c.size.x, 1e-3f);
        EXPECT_NEAR(s.y, c.size.y, 1e-3f);
        EXPECT_NEAR(s.z, c.size.z, 1e-3f);
    }
}

MeshGeneratorSpec Wheel() {
    MeshGeneratorSpec s = Spec("wheel");
    s.radius = 0.35f;
    s.width = 0.24f;
    return s;
}
MeshGeneratorSpec Road() {
    MeshGeneratorSpec s = Spec("road");
    s.points = {{0, 0, 0}, {0, 0, 40}, {30, 0, 70}};
    s.width = 8;
    s.kerbWidth = 0.6f;
    s.banking = {0, 5, 0};
    s.segments = 60;
    return s;
}
MeshGeneratorSpec Terrain() {
    MeshGeneratorSpec s = Spec("terrain", {100, 10, 100});
    s.resolution = 17;
    return s;
}
MeshGeneratorSpec Sphere() {
    MeshGeneratorSpec s = Spec("sphere");
    s.radius = 2;
    return s;
}
MeshGeneratorSpec Cylinder() {
    MeshGeneratorSpec s = Spec("cylinder");
    s.radius = 0.5f;
    s.height = 3;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Generated, ::testing::Values(
    Case{"box", Spec("box", {2, 1, 4}), true, 1, {2, 1, 4}},
    Case{"subdivided_box", Spec("subdivided_box", {3, 2, 1}), true, 1, {3, 2, 1}},
    Case{"sphere", Sphere(), true, 1, {4, 4, 4}},
    Case{"cylinder", Cylinder(), true, 1, {1, 3, 1}},
    Case{"wheel", Wheel(), false, 2, {0.24f, 0.7f, 0.7f}},
    Case{"ramp", Spec("ramp", {4, 1, 6}), true, 1, {4, 1, 6}},
    Case{"plane", Spec("plane", {10, 0, 20}), false, 1, {10, 0, 20}},
    Case{"car_hull", Spec("car_hull", {1.8f, 0.7f, 4.2f}), true, 1, {1.8f, 0.7f, 4.2f}},
    Case{"car_hull_with_arches", Arched(), true, 1, {1.72f, 0.62f, 3.95f}},
    Case{"car_hull_profiled", Profiled(), true, 1, {0, 0, 0}},
    Case{"car_cabin", Spec("car_cabin", {1.5f, 0.5f, 2.0f}), false, 2, {0, 0, 0}},
    Case{"car_panel", Bonnet(), true, 1, {0, 0, 0}},
    Case{"tray", Spec("tray", {1.9f, 0.45f, 2.0f}), true, 1, {1.9f, 0.45f, 2.0f}},
    Case{"bumper", Spec("bumper", {1.8f, 0.3f, 0.3f}), true, 1, {0, 0, 0}},
    Case{"lamp", Spec("lamp", {0.3f, 0.15f, 0.1f}), false, 2, {0, 0, 0}},
    Case{"road", Road(), false, 3, {0, 0, 0}},
    Case{"terrain", Terrain(), false, 1, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshGeneratorErrors, BadRecordsAreRefusedWithAReason) {
    struct Row { const char* name; MeshGeneratorSpec spec; const char* mentions; };
    MeshGeneratorSpec noKind;
    MeshGeneratorSpec zeroBox = Spec("box", {0, 1, 1});
    MeshGeneratorSpec nanBox = Spec("box", {std::nanf(""), 1, 1});
    MeshGeneratorSpec shortRoad = Spec("road");
    shortRoad.points = {{0, 0, 0}};
    MeshGeneratorSpec badHeights = Terrain();
    badHeights.heights = {1, 2, 3};
    MeshGeneratorSpec unknown = Spec("teapot");
    MeshGeneratorSpec sidewaysPanel = Bonnet();
    sidewaysPanel.panel = "underneath";
    MeshGeneratorSpec emptyPanel = Bonnet();
    emptyPanel.panelMax.z = emptyPanel.panelMin.z;
    const Row rows[] = {
        {"no kind", noKind, "no kind"},
        {"zero-sized box", zeroBox, "size"},
        {"box of NaN", nanBox, "size"},
        {"road with one point", shortRoad, "points"},
        {"terrain with too few heights", badHeights, "heights"},
        {"unknown kind", unknown, "unknown kind"},
        {"panel on no side", sidewaysPanel, "top, left or right"},
        {"panel of no length", emptyPanel, "panelMin"},
    };
    for (const Row& r : rows) {
        std::string err;
        EXPECT_EQ(MeshGenerator::Generate(r.spec, &err), nullptr) << r.name;
        EXPECT_NE(err.find(r.mentions), std::string::npos) << r.name << ": " << err;
    }
}

TEST(MeshGeneratorRoad, BankingLiftsTheOutsideEdgeAndKerbsStandUp) {
    MeshGeneratorSpec s = Spec("road");
    s.points = {{0, 0, 0}, {0, 0, 100}};
    s.width = 10;
    s.banking = {10, 10};
    s.kerbWidth = 1;
    s.segments = 10;
    Mesh m = MeshGenerator::Road(s);
    float leftY = -1e9f, rightY = 1e9f;
    for (uint32_t i : m.subMeshes[0]) {
        if (m.vertices[i].x < -4) leftY = std::max(leftY, m.vertices[i].y);
        if (m.vertices[i].x > 4) rightY = std::min(rightY, m.vertices[i].y);
    }
    EXPECT_NEAR(leftY, 5 * std::sin(10 * 3.14159265f / 180), 1e-3f);
    EXPECT_NEAR(rightY, -5 * std::sin(10 * 3.14159265f / 180), 1e-3f);
    EXPECT_FALSE(m.subMeshes[1].empty());
    // Straight road: its length follows the points.
    EXPECT_NEAR(m.bounds().Size().z, 100, 1e-2f);
}

TEST(MeshGeneratorRoad, AClosedRoadMeetsItselfWithoutASeam) {
    // Ovals like the sandbox's (straights of 6 m points, hairpins of radius R), and a banked ring.
    auto oval = [](float straight, float radius, float step) {
        std::vector<Vector3> pts;
        const int n = static_cast<int>(straight / step), arc = static_cast<int>(3.14159265f * radius / step);
        for (int i = 0; i < n; ++i) pts.push_back({0, 0.03f, i * step});
        for (int i = 0; i < arc; ++i) {
            const float a = 3.14159265f * i / arc;
            pts.push_back({radius - radius * std::cos(a), 0.03f, straight + radius * std::sin(a)});
        }
        for (int i = 0; i < n; ++i) pts.push_back({2 * radius, 0.03f, straight - i * step});
        for (int i = 0; i < arc; ++i) {
            const float a = 3.14159265f * i / arc;
            pts.push_back({radius + radius * std::cos(a), 0.03f, -radius * std::sin(a)});
        }
        return pts;
    };
    struct Row { const char* name; std::vector<Vector3> points; std::vector<float> banking; };
    std::vector<Vector3> ring;
    for (int i = 0; i < 24; ++i) ring.push_back({50 * std::cos(i * 0.2618f), 1, 50 * std::sin(i * 0.2618f)});
    const Row rows[] = {
        {"sandbox oval", oval(180, 40, 6), {}},
        {"small oval", oval(30, 12, 3), {}},
        {"banked ring", ring, std::vector<float>(24, 8.0f)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MeshGeneratorSpec s = Spec("road");
        s.points = r.points;
        s.banking = r.banking;
        s.closed = true;
        s.width = 12;
        s.kerbWidth = 0.8f;
        s.segments = static_cast<int>(r.points.size()) * 2;
        Mesh m = MeshGenerator::Road(s);
        // The asphalt strip is laid first: a left and a right vertex per station, the last
        // station back at the first. They must coincide exactly, or a hairline crack shows the
        // ground through the road.
        const size_t last = 2 * static_cast<size_t>(s.segments);
        ASSERT_GT(m.vertices.size(), last + 1);
        EXPECT_EQ(m.vertices[0].x, m.vertices[last].x);
        EXPECT_EQ(m.vertices[0].y, m.vertices[last].y);
        EXPECT_EQ(m.vertices[0].z, m.vertices[last].z);
        EXPECT_EQ(m.vertices[1].x, m.vertices[last + 1].x);
        EXPECT_EQ(m.vertices[1].y, m.vertices[last + 1].y);
        EXPECT_EQ(m.vertices[1].z, m.vertices[last + 1].z);
        // And the closing stretch runs on in the same direction (no kink at the join).
        const Vector3 before = (m.vertices[last] - m.vertices[last - 2]).Normalized();
        const Vector3 after = (m.vertices[2] - m.vertices[0]).Normalized();
        EXPECT_GT(Vector3::Dot(before, after), 0.99f);
    }
}

TEST(MeshGeneratorTerrain, TheMeshFollowsTheHeightGrid) {
    MeshGeneratorSpec s = Spec("terrain", {20, 5, 20});
    s.resolution = 3;
    s.heights = {0, 0, 0, 0, 4, 0, 0, 0, 0};  // a bump in the middle
    auto m = MeshGenerator::Generate(s);
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->bounds().Max().y, 4, 1e-4f);
    EXPECT_NEAR(MeshGenerator::TerrainHeight(s, 0, 0), 4, 1e-4f);
    EXPECT_NEAR(MeshGenerator::TerrainHeight(s, 5, 0), 2, 1e-4f);
    EXPECT_NEAR(MeshGenerator::TerrainHeight(s, -10, -10), 0, 1e-4f);
}

TEST(MeshGeneratorWheel, TyreAndRimFaceOutwards) {
    auto m = MeshGenerator::Generate(Wheel());
    ASSERT_TRUE(m);
    // The top of the tread faces up, the outer rim faces along the axle.
    size_t top = 0, side = 0;
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        if (m->vertices[i].y > m->vertices[top].y) top = i;
        if (m->vertices[i].x > m->vertices[side].x) side = i;
    }
    EXPECT_GT(m->normals[top].y, 0.5f);
    EXPECT_GT(m->normals[side].x, 0.5f);
}

// Body meshes are dented vertex by vertex: no edge may be much longer than the spacing the record
// asks for, while the outline stays what it was.
struct DenseCase {
    const char* name;
    MeshGeneratorSpec spec;
    float maxEdge;  // m, longest triangle edge allowed
};

class DenseBody : public ::testing::TestWithParam<DenseCase> {};

TEST_P(DenseBody, HasNoLongEdges) {
    auto m = MeshGenerator::Generate(GetParam().spec);
    ASSERT_TRUE(m);
    float longest = 0;
    for (const auto& tris : m->subMeshes)
        for (size_t i = 0; i + 2 < tris.size(); i += 3)
            for (int e = 0; e < 3; ++e) {
                const Vector3 a = m->vertices[tris[i + e]], b = m->vertices[tris[i + (e + 1) % 3]];
                // Cap fans run to the section's centre by design; they are the flat nose and tail.
                if (std::fabs(a.z - b.z) < 1e-5f && std::fabs(std::fabs(a.z) - m->bounds().extents.z) < 1e-4f) continue;
                longest = std::max(longest, (a - b).Magnitude());
            }
    EXPECT_LT(longest, GetParam().maxEdge);
}

MeshGeneratorSpec Dense(const char* kind, Vector3 size, int segments, int subdivisions) {
    MeshGeneratorSpec s = Spec(kind, size);
    s.segments = segments;
    s.subdivisions = subdivisions;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Vehicles, DenseBody, ::testing::Values(
    DenseCase{"hull_48_stations_64_around", Dense("car_hull", {1.72f, 0.62f, 3.95f}, 48, 8), 0.15f},
    // The wheel wells' roofs climb from the floor to the arches: a little longer there.
    DenseCase{"hull_with_arches", Arched(), 0.17f},
    DenseCase{"bumper_24_stations_16_around", Dense("bumper", {1.6856f, 0.217f, 0.22f}, 24, 4), 0.17f}),
    [](const auto& info) { return std::string(info.param.name); });

// Over each wheel the flank's lower edge follows the arch (round, highest over the axle), between
// the wheels it reaches down to the sill, and the floor under the middle of the car stays flat.
TEST(MeshGeneratorCarHull, WheelArchesAreRoundNotchesInTheFlanks) {
    const MeshGeneratorSpec s = Arched();
    auto m = MeshGenerator::Generate(s);
    ASSERT_TRUE(m);
    const float bottom = -s.size.y / 2, hw = s.size.x / 2;
    // Lowest point of the outer flank (beyond 80 % of the half width) within 2 cm of z.
    auto flankLow = [&](float z) {
        float low = 1e9f;
        for (const Vector3& v : m->vertices)
            if (std::fabs(v.x) > 0.8f * hw && std::fabs(v.z - z) < 0.02f) low = std::min(low, v.y);
        return low;
    };
    for (float axle : s.arches) {
        SCOPED_TRACE(axle);
        const float top = s.archCentre + s.archRadius;
        EXPECT_NEAR(flankLow(axle), top, 0.01f) << "the arch's crown over the axle";
        const float half = s.archRadius * 0.625f, atHalf = s.archCentre + std::sqrt(s.archRadius * s.archRadius - half * half);
        EXPECT_NEAR(flankLow(axle + half), atHalf, 0.02f) << "round: lower towards its ends";
        EXPECT_NEAR(flankLow(axle - half), atHalf, 0.02f);
    }
    EXPECT_LT(flankLow(0.1f), bottom + 0.08f) << "between the wheels the flank comes down to the sill";
    float floor = 1e9f;
    for (const Vector3& v : m->vertices)
        if (std::fabs(v.x) < 0.3f * hw && std::fabs(v.z - s.arches[0]) < 0.05f) floor = std::min(floor, v.y);
    EXPECT_NEAR(floor, bottom, 1e-3f) << "the floor between the wheels is untouched";
}

// The side view passes through the profile's stations and stays between neighbouring stations'
// heights (no bump before a steep tail); the crown lifts the middle of the top, not its edges.
TEST(MeshGeneratorCarHull, AProfiledHullFollowsItsSideViewAndItsCrown) {
    const MeshGeneratorSpec s = Profiled();
    auto m = MeshGenerator::Generate(s);
    ASSERT_TRUE(m);
    const float hh = s.size.y / 2, hl = s.size.z / 2;
    // Highest point within 1 cm of z over the middle of the top (|x| < 5 cm), and near its edge.
    auto topAt = [&](float z, float maxX) {
        float top = -1e9f;
        for (const Vector3& v : m->vertices)
            if (std::fabs(v.x) < maxX && std::fabs(v.z - z) < 0.045f) top = std::max(top, v.y);
        return top;
    };
    for (size_t k = 0; k < s.profile.size(); ++k) {
        const Vector3 key = s.profile[k];
        const float z = std::clamp(-hl + key.x * 2 * hl, -hl + 0.01f, hl - 0.01f);
        SCOPED_TRACE(key.x);
        EXPECT_NEAR(topAt(z, 0.05f), -hh + 2 * hh * key.z + s.crown, 0.02f) << "through the station";
        EXPECT_NEAR(MeshGenerator::HullTop(s, 0, z), -hh + 2 * hh * key.z + s.crown, 0.01f);
        if (k + 1 < s.profile.size()) {
            const Vector3 next = s.profile[k + 1];
            const float hi = -hh + 2 * hh * std::max(key.z, next.z) + s.crown;
            for (float f = 0.1f; f < 1; f += 0.2f)
                EXPECT_LE(MeshGenerator::HullTop(s, 0, -hl + (key.x + (next.x - key.x) * f) * 2 * hl), hi + 1e-4f) << "no overshoot";
        }
    }
    EXPECT_NEAR(topAt(0, 0.05f) - MeshGenerator::HullTop(s, 0.5f, 0), s.crown * 0.5f * 0.5f / (0.86f * 0.86f), 0.003f)
        << "the crown falls off across the top";
}

// A panel's outer face lies its gap proud of the hull under it, its inner face inside the hull,
// whether it sits on the top (a tilted bonnet) or on a flank (a door, its frame at its middle).
TEST(MeshGeneratorCarPanel, PanelsLieOnTheHullTheyCover) {
    const MeshGeneratorSpec hullSpec = Profiled();
    auto hull = MeshGenerator::Generate(hullSpec);
    ASSERT_TRUE(hull);
    const MeshGeneratorSpec bonnet = Bonnet();
    auto b = MeshGenerator::Generate(bonnet);
    ASSERT_TRUE(b);
    const Quaternion tilt = Quaternion::Euler(bonnet.panelTilt, 0, 0);
    // Over the flat middle the gap stands straight up; where the top rounds off at the sides it is
    // along the slanting normal, so a little more measured upright.
    float nearest = 1e9f, farthest = -1e9f;
    for (const Vector3& v : b->vertices) {
        const Vector3 p = tilt * v + bonnet.panelOrigin;  // back in the hull's space
        ASSERT_TRUE(p.x > -0.72f && p.x < 0.72f && p.z > 0.48f && p.z < 1.82f) << "inside its region";
        const float above = p.y - MeshGenerator::HullTop(hullSpec, p.x, p.z);
        ASSERT_TRUE(above > bonnet.panelGap - bonnet.panelThickness - 0.012f && above < bonnet.panelGap + 0.012f) << p.x << " " << p.z;
        if (std::fabs(p.x) > 0.5f) continue;
        nearest = std::min(nearest, above);
        farthest = std::max(farthest, above);
    }
    EXPECT_NEAR(farthest, bonnet.panelGap, 0.003f) << "the outer face follows the hull's curves";
    EXPECT_NEAR(nearest, bonnet.panelGap - bonnet.panelThickness, 0.003f);

    // A door on the right flank between the arches: each vertex beside the hull's own outermost
    // point at its height and place.
    const MeshGeneratorSpec door = PanelOn(hullSpec, "right", {0, -0.2f, -0.5f}, {0, 0.18f, 0.6f}, {0.86f, 0, 0.05f}, 0);
    auto d = MeshGenerator::Generate(door);
    ASSERT_TRUE(d);
    float outer = -1e9f, inner = 1e9f;
    for (const Vector3& v : d->vertices) {
        const Vector3 p = v + door.panelOrigin;
        float flank = -1e9f;
        for (const Vector3& h : hull->vertices)
            if (std::fabs(h.y - p.y) < 0.03f && std::fabs(h.z - p.z) < 0.05f) flank = std::max(flank, h.x);
        ASSERT_GT(flank, 0.7f);
        outer = std::max(outer, p.x - flank);
        inner = std::min(inner, p.x - flank);
    }
    EXPECT_NEAR(outer, door.panelGap, 0.006f);
    EXPECT_NEAR(inner, door.panelGap - door.panelThickness, 0.008f);
}

TEST(MeshGeneratorCache, EqualRecordsShareOneMesh) {
    auto a = MeshGenerator::Generate(Spec("box", {1, 2, 3})), b = MeshGenerator::Generate(Spec("box", {1, 2, 3}));
    auto c = MeshGenerator::Generate(Spec("box", {1, 2, 4}));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

} // namespace
} // namespace tg
