// Collider components and the terrain height grid. The shapes themselves are built by the world
// (PhysicsColliders.cpp) from these designer values.

#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"
#include "engine/core/MeshFilter.h"

namespace tg {

TG_REGISTER_COMPONENT(BoxCollider);
TG_REGISTER_COMPONENT(SphereCollider);
TG_REGISTER_COMPONENT(CapsuleCollider);
TG_REGISTER_COMPONENT(MeshCollider);
TG_REGISTER_COMPONENT(TerrainCollider);

void PhysicMaterial::Reflect(Reflector& r) {
    r.Field("dynamicFriction", dynamicFriction);
    r.Field("staticFriction", staticFriction);
    r.Field("bounciness", bounciness);
}

// The pointer is registered before the derived part exists, so DescribeShape must not be called
// through it until construction has finished.
Collider::Collider() {
    PhysicsRegistry::Get().colliders.push_back(this);
    ++PhysicsRegistry::Get().version;
}

// Copies the designer settings but not the handle or the dirty flag. The clone starts with a null
// handle and a dirty shape, and registers itself separately.
Collider::Collider(const Collider& o) : Component(o), ColliderSettings(o) {
    PhysicsRegistry::Get().colliders.push_back(this);
    ++PhysicsRegistry::Get().version;
}

// Without terrain data the grid fields stay zero. Only the number of heights is described, so
// editing heights in place leaves the description equal and needs Internal_MarkShapeDirty.
ShapeDescription TerrainCollider::DescribeShape() const {
    ShapeDescription d;
    d.kind = ShapeDescription::Kind::Terrain;
    if (const TerrainData* t = terrainData.get()) {
        d.terrainResolution = t->resolution;
        d.terrainWidth = t->size.x;
        d.terrainLength = t->size.z;
        d.terrainHeightCount = t->heights.size();
    }
    return d;
}

Collider::~Collider() {
    // The derived part is already destroyed here, so removal cannot rely on DescribeShape.
    if (m_Handle && m_Handle->world) m_Handle->world->RemoveCollider(*this, false);
    PhysicsRegistry::Remove(PhysicsRegistry::Get().colliders, this);
}

// Unlike the trigger and material setters, this does not mark the shape dirty.
void Collider::SetEnabled(bool e) { m_Enabled = e; }

void Collider::SetIsTrigger(bool t) {
    // Setting the same value again must not cost a shape rebuild.
    if (m_IsTrigger == t) return;
    m_IsTrigger = t;
    Internal_MarkShapeDirty();
}

void Collider::SetMaterial(const PhysicMaterial& m) {
    m_Material = m;
    Internal_MarkShapeDirty();
}

void Collider::Internal_MarkShapeDirty() { m_ShapeDirty = true; }

Rigidbody* Collider::attachedRigidbody() const {
    // The body the simulation has attached wins; the hierarchy search answers while there is no
    // such body.
    if (m_Handle && m_Handle->body) return m_Handle->body->rb;
    return gameObject().GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
    if (m_Handle && m_Handle->world) {
        btVector3 mn, mx;
        if (m_Handle->object && m_Handle->inWorld) {
            // A collider with its own collision object already has a world transform to measure
            // with.
            m_Handle->object->getCollisionShape()->getAabb(m_Handle->object->getWorldTransform(), mn, mx);
        } else if (m_Handle->body && m_Handle->body->body && m_Handle->childIndex >= 0 &&
                   m_Handle->childIndex < m_Handle->body->compound->getNumChildShapes()) {
            const btCompoundShape& c = *m_Handle->body->compound;
            // The child transform is relative to the body, so the body's goes on the left: an
            // unrotated body at (10, 0, 0) with a child at (0, 2, 0) measures around (10, 2, 0).
            btTransform t = m_Handle->body->body->getWorldTransform() * c.getChildTransform(m_Handle->childIndex);
            c.getChildShape(m_Handle->childIndex)->getAabb(t, mn, mx);
        } else {
            // Bullet leaves mn and mx unset by default, so this case must return before they are
            // read. The answer is a zero-size box at the object's position.
            return Bounds(transform().position(), Vector3::Zero());
        }
        Bounds b;
        b.SetMinMax(FromBt(mn), FromBt(mx));
        return b;
    }
    return Bounds(transform().position(), Vector3::Zero());
}

void Collider::Reflect(Reflector& r) {
    r.Field("enabled", m_Enabled);
    r.Field("isTrigger", m_IsTrigger);
    r.Field("material", m_Material);
    // Set on every pass, whatever the reflector does with the fields. Derived classes visit their
    // sizes after this call, and the flag still covers them.
    m_ShapeDirty = true;
}

void BoxCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r.Field("center", center);
    r.Field("size", size);
}

void SphereCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r.Field("center", center);
    r.Field("radius", radius);
}

void CapsuleCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r.Field("center", center);
    r.Field("radius", radius);
    r.Field("height", height);
    r.Field("direction", direction);
}

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> m) {
    m_Mesh = std::move(m);
    Internal_MarkShapeDirty();
}

// Tries the sources in order and keeps a generated or named mesh in m_Mesh, so later calls and
// sharedMesh() return the same one. SetSharedMesh with null drops it and lets the next call
// resolve again.
std::shared_ptr<Mesh> MeshCollider::Internal_ResolveMesh() {
    if (m_Mesh) return m_Mesh;
    if (!generator.empty()) {
        m_Mesh = MeshGenerator::Generate(generator);
        if (m_Mesh) return m_Mesh;
    }
    if (!m_MeshName.empty()) {
        m_Mesh = MeshGenerator::FromName(m_MeshName);
        if (m_Mesh) return m_Mesh;
    }
    // Not stored, so a later change of the filter's mesh is picked up on the next call.
    if (auto* mf = gameObject().GetComponent<MeshFilter>()) return mf->sharedMesh();
    return nullptr;
}

void MeshCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r.Field("convex", convex);
    r.Field("mesh", m_MeshName);
    r.Field("generator", generator);
}

// ---- terrain ---------------------------------------------------------------------------------

float TerrainData::HeightAt(int xIndex, int zIndex) const {
    // The product is taken in size_t because a side of 50000 would already overflow int. A grid
    // with too few heights reads as flat 0.
    if (resolution < 2 || heights.size() < static_cast<size_t>(resolution) * resolution) return 0.0f;
    xIndex = Mathf::Clamp(xIndex, 0, resolution - 1);
    zIndex = Mathf::Clamp(zIndex, 0, resolution - 1);
    // Rows run along x: with resolution 3, x = 1 and z = 2 read element 2 × 3 + 1 = 7.
    float h = heights[static_cast<size_t>(zIndex) * resolution + xIndex];
    return std::isfinite(h) ? h : 0.0f;
}

float TerrainData::SampleHeight(float localX, float localZ) const {
    // Written as !(a > 0) so that a NaN size is rejected too.
    if (resolution < 2 || !(size.x > 0) || !(size.z > 0)) return 0.0f;
    // There is one fewer cell than samples per side: width 100, resolution 5 and localX 30 give
    // 0.3 × 4 = 1.2, which is cell 1 with tx = 0.2.
    float fx = Mathf::Clamp(localX / size.x, 0.0f, 1.0f) * (resolution - 1);
    float fz = Mathf::Clamp(localZ / size.z, 0.0f, 1.0f) * (resolution - 1);
    // Must precede the casts below, since converting NaN or infinity to int is undefined.
    if (!std::isfinite(fx) || !std::isfinite(fz)) return 0.0f;
    // The far edge belongs to the last cell with tx = 1, so x0 + 1 stays a real sample.
    int x0 = Mathf::Min(static_cast<int>(fx), resolution - 2);
    int z0 = Mathf::Min(static_cast<int>(fz), resolution - 2);
    float tx = fx - x0, tz = fz - z0;
    // The collision grid splits each cell along the same diagonal (x0,z0)-(x1,z1), so sampling
    // the matching triangle keeps this height equal to what a ray finds.
    float h00 = HeightAt(x0, z0), h10 = HeightAt(x0 + 1, z0);
    float h01 = HeightAt(x0, z0 + 1), h11 = HeightAt(x0 + 1, z0 + 1);
    // Each half is a flat triangle, not a bilinear patch. With h00 = 0, h10 = 2, h11 = 10, tx =
    // 0.75 and tz = 0.25 the height is 1.5 + 2 = 3.5. Where tx equals tz both formulas agree, so
    // there is no step across the diagonal.
    if (tx >= tz) return h00 + (h10 - h00) * tx + (h11 - h10) * tz;
    return h00 + (h11 - h01) * tx + (h01 - h00) * tz;
}

bool TerrainData::CheckSizes(std::string& why) const {
    auto outside = [&](const char* field, int v, int lo, int hi) {
        if (v >= lo && v <= hi) return false;
        why = std::string("TerrainData ") + field + " must be " + std::to_string(lo) + " … " + std::to_string(hi) + ", got " + std::to_string(v);
        return true;
    };
    // Stops at the first size out of range, so why names just that one, and it is left untouched
    // when all pass. Array lengths are not checked here.
    return !outside("resolution", resolution, 2, kMaxResolution) &&
           !outside("alphamapResolution", alphamapResolution, 1, kMaxAlphamapResolution) && !outside("layerCount", layerCount, 1, kMaxLayers);
}

std::vector<float> TerrainData::WeightsAt(float localX, float localZ) const {
    int layers = Mathf::Clamp(layerCount, 1, kMaxLayers);
    std::vector<float> out(static_cast<size_t>(layers), 0.0f);
    int res = Mathf::Max(1, alphamapResolution);
    // Missing or unusable weights put everything on layer 0, so callers still get weights that sum
    // to 1.
    if (layerCount > kMaxLayers || res > kMaxAlphamapResolution || alphamaps.size() < static_cast<size_t>(res) * res * layers ||
        !(size.x > 0) || !(size.z > 0)) {
        out[0] = 1.0f;
        return out;
    }
    // Weights belong to cells rather than corners, so this scales by res, not res - 1, and does
    // not blend: size 100, res 4 and localX 60 give 2.4, cell 2. A position at 100 gives 4 and is
    // clamped to cell 3.
    float fx = localX / size.x * res, fz = localZ / size.z * res;
    int cx = std::isfinite(fx) ? Mathf::Clamp(static_cast<int>(Mathf::Floor(fx)), 0, res - 1) : 0;
    int cz = std::isfinite(fz) ? Mathf::Clamp(static_cast<int>(Mathf::Floor(fz)), 0, res - 1) : 0;
    // A cell's layer weights sit together: res 4, 3 layers, cx 2 and cz 1 start at (4 + 2) × 3 =
    // 18.
    size_t base = (static_cast<size_t>(cz) * res + cx) * layers;
    for (int i = 0; i < layers; ++i) out[static_cast<size_t>(i)] = alphamaps[base + i];
    return out;
}

// Checks nothing itself; HeightAt and WeightsAt test array lengths on each read, and CheckSizes is
// a separate call.
void TerrainData::Reflect(Reflector& r) {
    r.Field("resolution", resolution);
    r.Field("size", size);
    r.Field("heights", heights);
    r.Field("layerCount", layerCount);
    r.Field("alphamapResolution", alphamapResolution);
    r.Field("alphamaps", alphamaps);
    r.Field("layerNames", layerNames);
}

void TerrainCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    // Field needs an object to refer to, so empty data is created first. Existing data is visited
    // in place, so other holders of the same pointer see any change.
    if (!terrainData) terrainData = std::make_shared<TerrainData>();
    r.Field("terrainData", *terrainData);
}

} // namespace tg
