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
//   {"kind": "car_hull", "size": [1.8, 0.7, 4.2], "profile": [[0, 0.1, 0.8], [0.5, 0, 1], [1, 0.15, 0.7]],
//    "crown": 0.04, "archFlare": 0.04}
//   {"kind": "car_panel", "size": [1.8, 0.7, 4.2], "profile": [...], "panel": "top",
//    "panelMin": [-0.7, 0, 1.0], "panelMax": [0.7, 0, 1.9], "panelOrigin": [0, 0.3, 1.45], "panelTilt": 9}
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
    // "car_cabin", "car_panel", "tray", "bumper", "lamp", "road", "terrain"; empty = no generated mesh.
    std::string kind;
    Vector3 size{1, 1, 1};        // m, full extents along local x, y, z (box, ramp, plane, hull…)
    float radius = 0.5f;          // m (sphere, cylinder, wheel, lamp)
    float width = 0.25f;          // m (wheel tread width, road width, tray wall)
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
    // car_hull side view: stations (t, bottom, top), t from 0 at the tail to 1 at the nose, bottom
    // and top as fractions of size.y above the hull's lowest point, joined by a smooth curve that
    // never overshoots its stations. Empty: a plain wedge dropping towards both ends.
    std::vector<Vector3> profile;
    float crown = 0.0f;           // m the top (and the cabin's roof) rises at the middle
    float archFlare = 0.0f;       // m the flanks bulge out over each arch
    // car_cabin: where the roof starts and ends along z, as fractions of the half length
    float roofFront = 0.18f;
    float roofBack = -0.6375f;
    // car_panel: a body panel (bonnet, door, boot lid) shaped to the car_hull of the same size,
    // profile, roundness, crown and flare: the hull's surface over a region, `panelGap` m proud
    // of it and `panelThickness` m thick. "top" covers panelMin.x … panelMax.x across and
    // panelMin.z … panelMax.z along the top; "left" and "right" cover panelMin.y … panelMax.y and
    // the z range on that flank. The mesh is in the panel's own frame: hull-space points minus
    // `panelOrigin`, turned back by `panelTilt` degrees about x (the panel object's position and
    // rotation, both relative to the hull).
    std::string panel = "top";
    Vector3 panelMin{0, 0, 0};
    Vector3 panelMax{0, 0, 0};
    Vector3 panelOrigin{0, 0, 0};
    float panelTilt = 0.0f;
    float panelThickness = 0.025f;
    float panelGap = 0.012f;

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
    static Mesh CarPanel(const MeshGeneratorSpec& spec);
    static Mesh Bumper(const MeshGeneratorSpec& spec);
    // An open-topped box, open at -z too (a pickup's bed, closed by its tailgate), walls `wall` thick.
    static Mesh Tray(Vector3 size, float wall, int subdivisions);
    static Mesh Lamp(const MeshGeneratorSpec& spec);

    // The top of a car_hull record at local (x, z), m: the surface the hull's mesh shows there
    // (its top edge, crown included; wheel arches aside).
    static float HullTop(const MeshGeneratorSpec& spec, float x, float z);
    // Height of a terrain record at local (x, z), m (the same surface the mesh shows).
    static float TerrainHeight(const MeshGeneratorSpec& spec, float x, float z);
    static void ClearCache();
};

} // namespace tg
