// Mesh bounds, normals (winding and area weighting) and the validity test colliders rely on.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/Mesh.h"
#include "engine/core/MeshGenerator.h"
#include "engine/math/Near.h"
#include "engine/math/Rows.h"

namespace tg {
namespace {

// A unit square in the ground plane, wound clockwise seen from above, so it faces up.
Mesh GroundSquare() {
    Mesh m;
    m.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    m.triangles() = {0, 1, 2, 0, 2, 3};
    return m;
}

TEST(Mesh, BoundsEncloseTheFiniteVertices) {
    Mesh m;
    m.vertices = {{-1, 0, 2}, {3, 4, -2}, {std::nanf(""), 100, 0}, {0, 1, 0}};
    m.RecalculateBounds();
    EXPECT_TRUE(Near(m.bounds().Min(), {-1, 0, -2}));
    EXPECT_TRUE(Near(m.bounds().Max(), {3, 4, 2}));
    Mesh empty;
    empty.RecalculateBounds();
    EXPECT_TRUE(Near(empty.bounds().Size(), Vector3::Zero(), 0));
}

TEST(Mesh, NormalsFollowTheWindingAndWeighByArea) {
    Mesh square = GroundSquare();
    uint64_t before = square.version();
    square.RecalculateNormals();
    ASSERT_EQ(square.normals.size(), 4u);
    for (const Vector3& n : square.normals) EXPECT_TRUE(Near(n, Vector3::Up())) << n;
    EXPECT_GT(square.version(), before);  // renderers pick up the new normals

    // A floor triangle (area 2) meets a wall of two triangles facing −x (area 1 each) along an
    // edge: the shared vertices lean towards the larger face.
    Mesh corner;
    corner.vertices = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {0, 1, 0}, {0, 1, 2}};
    corner.triangles() = {0, 1, 2, /* wall, seen from −x clockwise */ 0, 1, 3, 3, 1, 4};
    corner.RecalculateNormals();
    EXPECT_TRUE(Near(corner.normals[2], Vector3::Up()));
    EXPECT_TRUE(Near(corner.normals[4], Vector3::Left()));
    // Vertex 0: the floor's 4·up (twice its area) plus one wall triangle's 2·left.
    EXPECT_TRUE(Near(corner.normals[0], Vector3(-2, 4, 0).Normalized())) << corner.normals[0];
}

TEST(Mesh, NormalsSurviveBrokenTriangles) {
    Mesh m = GroundSquare();
    m.vertices.push_back({5, 5, 5});  // used by nothing
    m.triangles().insert(m.triangles().end(), {0, 1, 99});
    m.RecalculateNormals();
    ASSERT_EQ(m.normals.size(), 5u);
    EXPECT_TRUE(Near(m.normals[1], Vector3::Up()));
    EXPECT_TRUE(Near(m.normals[4], Vector3::Up()));  // a harmless default, never zero or NaN
}

// Normals and bounds asked for "when read" come out exactly as the eager calls give them for the
// vertices as they are when read, mark the mesh changed at once (so renderers and colliders see
// the change) and do not mark it again when computed; a mesh dented twice before a read computes
// once, from the second dent.
TEST(Mesh, NormalsAndBoundsWhenReadMatchTheEagerOnes) {
    MeshGeneratorSpec spec;
    spec.kind = "subdivided_box";
    spec.size = {2, 1, 4};
    spec.subdivisions = 6;
    auto generated = MeshGenerator::Generate(spec);
    ASSERT_TRUE(generated);
    Mesh eager = *generated;
    ASSERT_GT(eager.vertices.size(), 8u);
    Mesh lazy = eager;
    auto dent = [](Mesh& m, float depth) {
        for (size_t i = 0; i < m.vertices.size(); i += 3) m.vertices[i] += Vector3(0.1f, -depth, 0.05f * static_cast<float>(i % 7));
    };
    dent(lazy, 0.2f);
    const uint64_t before = lazy.version();
    lazy.RecalculateNormalsWhenRead();
    lazy.RecalculateBoundsWhenRead();
    EXPECT_GT(lazy.version(), before) << "marked changed at once";
    dent(lazy, 0.3f);   // a second dent before anything read the first
    lazy.RecalculateNormalsWhenRead();
    lazy.RecalculateBoundsWhenRead();
    dent(eager, 0.2f);
    dent(eager, 0.3f);
    eager.RecalculateNormals();
    eager.RecalculateBounds();
    EXPECT_EQ(lazy.bounds().center, eager.bounds().center);
    EXPECT_EQ(lazy.bounds().extents, eager.bounds().extents);
    const uint64_t marked = lazy.version();
    lazy.EnsureNormals();
    EXPECT_EQ(lazy.version(), marked) << "computing what was asked for is no new change";
    ASSERT_EQ(lazy.normals.size(), eager.normals.size());
    for (size_t i = 0; i < eager.normals.size(); ++i) ASSERT_EQ(lazy.normals[i], eager.normals[i]) << "normal " << i;
    // Nothing pending: the normals written by hand stay.
    lazy.normals[0] = Vector3::Forward();
    lazy.EnsureNormals();
    EXPECT_EQ(lazy.normals[0], Vector3::Forward());
}

struct Validity {
    const char* name;
    std::function<void(Mesh&)> change;
    bool valid;
};

const Validity kValidity[] = {
    {"a plain square", [](Mesh&) {}, true},
    {"no triangles", [](Mesh& m) { m.triangles().clear(); }, false},
    {"an index past the vertices", [](Mesh& m) { m.triangles()[4] = 4; }, false},
    {"a NaN vertex", [](Mesh& m) { m.vertices[3].y = std::nanf(""); }, false},
    {"an infinite vertex", [](Mesh& m) { m.vertices[0].x = INFINITY; }, false},
    {"all vertices in one place",
     [](Mesh& m) {
         for (Vector3& v : m.vertices) v = {1, 1, 1};
     },
     false},
    {"an index list cut short", [](Mesh& m) { m.triangles().pop_back(); }, false},
    {"triangles only in a second sub-mesh",
     [](Mesh& m) {
         m.subMeshes.push_back(m.triangles());
         m.triangles().clear();
     },
     true},
    {"a bad index in a second sub-mesh", [](Mesh& m) { m.subMeshes.push_back({0, 1, 7}); }, false},
};

class MeshValidity : public ::testing::TestWithParam<Validity> {};

TEST_P(MeshValidity, Judged) {
    Mesh m = GroundSquare();
    GetParam().change(m);
    EXPECT_EQ(m.IsValid(), GetParam().valid) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Mesh, MeshValidity, ::testing::ValuesIn(kValidity), RowName());

// Counts from content above their bounds are refused with an error, never built (a car hull of
// 2^31 subdivisions would overflow its vertex count).
TEST(Mesh, GeneratedMeshCountsAboveTheirBoundsAreRefused) {
    struct Case {
        const char* kind;
        int segments, subdivisions;
        const char* error;
    };
    const Case cases[] = {
        {"car_hull", 24, 2147483647, "\"subdivisions\" is at most 256, got 2147483647"},
        {"bumper", 2147483647, 4, "\"segments\" is at most 20000, got 2147483647"},
        {"sphere", 20001, 4, "\"segments\" is at most 20000, got 20001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MeshGeneratorSpec spec;
        spec.kind = c.kind;
        spec.size = {1.8f, 1.2f, 4.2f};
        spec.segments = c.segments;
        spec.subdivisions = c.subdivisions;
        std::string error;
        EXPECT_EQ(MeshGenerator::Generate(spec, &error), nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    MeshGeneratorSpec atBound;
    atBound.kind = "car_hull";
    atBound.size = {1.8f, 1.2f, 4.2f};
    atBound.segments = MeshGeneratorSpec::kMaxSegments;
    atBound.subdivisions = MeshGeneratorSpec::kMaxSubdivisions;
    std::string error;
    EXPECT_NE(MeshGenerator::Generate(atBound, &error), nullptr) << error;
}

} // namespace
} // namespace tg
