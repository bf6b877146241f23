#pragma once
// Meshes made in code for content: primitives, roads, terrain and vehicle bodies. A MeshFilter's
// "generator" record names the kind and its sizes; a MeshCollider may use the same record.
//
//   {"kind": "box", "size": [2, 1, 4]}
//   {"kind": "wheel", "radius": 0.34, "width": 0.22, "segments": 24}
//   {"kind": "road", "points": [[0,0,0], [0,0,50], [20,0,90]], "width": 8, "banking": [0, 0, 6],
//    "kerbWidth": 0.6, "segments": 120}
//   {"kind": "terrain", "size": [200, 20, 200], "resolution": 65, "heights": [...] or "seed": 3}
//   {"kind": "car_hull", "size": [1.8, 0.7, 4.2]}
//
// Sub-meshes (material slots) per kind are listed with Generate; generated meshes with equal
// records are built once and shared (a MeshFilter copies before writing).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Mesh.h"
#include "engine/core/Reflect.h"

namespace tg {

struct MeshGeneratorSpec {
    // Upper bounds of the counts below; a spec above either is refused with an error.
    static constexpr int kMaxSegments = 20000;
    static constexpr int kMaxSubdivisions = 256;

    // "box", "subdivided_box", "sphere", "cylinder", "wheel", "ramp", "plane", "car_hull",
    // "car_cabin", "bumper", "lamp", "road", "terrain"; empty = no generated mesh.
    std::string kind;
    Vector3 size{1, 1, 1};        // m, full extents along local x, y, z (box, ramp, plane, hull…)
    float radius = 0.5f;          // m (sphere, cylinder, wheel, lamp)
    float width = 0.25f;          // m (wheel tread width, road width)
    float height = 1.0f;          // m (cylinder length along local y)
    int segments = 24;            // around a circle, or along a road
    int subdivisions = 4;         // per face edge (subdivided_box, plane)
    Vector3 offset{0, 0, 0};      // m, added to every vertex (pivot placement)

    // wheel
    float rimRadius = 0.62f;      // fraction of the radius where the rim meets the tyre
    // road: a Catmull-Rom spline through the points (local space), flat across its width
    std::vector<Vector3> points;
    std::vector<float> banking;   // deg per point, positive lifts the left edge (right turn)
    float kerbWidth = 0.0f;       // m on each side; 0 = no kerbs
    float kerbHeight = 0.06f;     // m
    bool closed = false;          // loop back to the first point
    float uvPerMetre = 0.1f;      // texture repeats along the road per metre
    // terrain: `resolution` × `resolution` heights over size.x × size.z, heights in metres
    // (row-major, x fastest); without heights, smooth noise of amplitude size.y and `seed`.
    int resolution = 33;
    std::vector<float> heights;
    int seed = 1;
    float noiseScale = 0.02f;     // noise frequency, 1/m
    // car bodies
    float roundness = 0.25f;      // 0 … 1, how much the hull's corners are cut
    float cabinTaper = 0.22f;     // 0 … 1, how much the cabin narrows towards its roof
    // car_hull wheel arches: round notches in the flanks over the wheels, centred at each z of
    // `arches` and at height `archCentre` (local, m), `archRadius` m round; the floor between the
    // flanks stays where it is.
    std::vector<float> arches;
    float archRadius = 0.0f;
    float archCentre = 0.0f;

    void Reflect(Reflector& r);
    bool empty() const { return kind.empty(); }
    // A text key that equal records share (cache key).
    std::string Key() const;
};

class MeshGenerator {
public:
    // Builds (or returns the cached) mesh for the record. Unknown kinds and bad sizes return
    // null and say why in `error`.
    // Sub-meshes: wheel 0 tyre, 1 rim; road 0 asphalt, 1 kerbs (red/white vertex colours),
    // 2 shoulders; car_cabin 0 body, 1 glass; lamp 0 housing, 1 glass; others one.
    static std::shared_ptr<Mesh> Generate(const MeshGeneratorSpec& spec, std::string* error = nullptr);
    // "generated:box" style names with default sizes.
    static std::shared_ptr<Mesh> FromName(const std::string& name, std::string* error = nullptr);

    static Mesh Box(Vector3 size);
    static Mesh SubdividedBox(Vector3 size, int subdivisions);
    static Mesh Sphere(float radius, int segments);
    static Mesh Cylinder(float radius, float height, int segments);
    static Mesh Wheel(float radius, float width, float rimFraction, int segments);
    static Mesh Ramp(Vector3 size);  // rises from y=0 at −z to size.y at +z
    static Mesh Plane(Vector3 size, int subdivisions);
    static Mesh Road(const MeshGeneratorSpec& spec);
    static Mesh Terrain(const MeshGeneratorSpec& spec);
    static Mesh CarHull(const MeshGeneratorSpec& spec);
    static Mesh CarCabin(const MeshGeneratorSpec& spec);
    static Mesh Bumper(const MeshGeneratorSpec& spec);
    static Mesh Lamp(const MeshGeneratorSpec& spec);

    // Height of a terrain record at local (x, z), m (the same surface the mesh shows).
    static float TerrainHeight(const MeshGeneratorSpec& spec, float x, float z);
    static void ClearCache();
};

} // namespace tg
