// Ground surfaces: the surface record, the per-object and per-terrain-layer entities, and the
// scene's ground detection.

#include <cmath>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/common/Settings.h"
#include "vehicle/GroundConfig.h"
#include "vehicle/GroundDetection.h"
#include "vehicle/IGroundEntity.h"
#include "vehicle/TerrainGroundEntity.h"

namespace tg {

// Answers which ground surface lies under a wheel. GroundDetection looks up the ground entity on a
// touched object and remembers it, and it also supplies the scene's default surface. A terrain
// entity turns a world position into a grid cell, the cell into its strongest texture layer, and
// the layer into a GroundConfig. That path needs Awake to have run first, since it fills the layer
// dictionary, the terrain position and, where needed, the cell cache. Positions or layers with no
// match get the entity's own DefaultConfig.
TG_REGISTER_ASSET(GroundConfig);
TG_REGISTER_COMPONENT(ObjectGroundEntity);
TG_REGISTER_COMPONENT(TerrainGroundEntity);
TG_REGISTER_COMPONENT(GroundDetection);

void GroundConfig::Reflect(Reflector& r) {
    r.Field("Caption", Caption);
    // Only the clip's name passes through the reflector, not the audio data.
    r.Field("IdleAudioClip", IdleAudioClip.name);
    r.Field("SlipAudioClip", SlipAudioClip.name);
    r.Field("IdleParticles", IdleParticles);
    r.Field("SlipParticles", SlipParticles);
    r.Field("TemperatureDependent", TemperatureDependent);
    r.Field("SpeedDependent", SpeedDependent);
    r.Field("WheelStiffness", WheelStiffness);
}

void ObjectGroundEntity::Reflect(Reflector& r) { r.Field("GroundConfig", GroundConfig); }

// ---- terrain ---------------------------------------------------------------------------------

void TerrainGroundConfig::Reflect(Reflector& r) {
    r.Field("Caption", Caption);
    r.Field("TextureIndex", TextureIndex);
    r.Field("GroundConfig", GroundConfig);
}

// The grid is square, so one width serves both axes. 0 means no terrain data, and GetGroundConfig
// then answers with DefaultConfig.
int TerrainGroundEntity::GridWidth() const {
    return TerrainData ? TerrainData->alphamapResolution : 0;
}

void TerrainGroundEntity::Awake() {
    GroundConfigsDictionary.clear();
    for (const TerrainGroundConfig& entry : GroundConfigs) {
        // Narrowed to the byte type of a cached cell, so that the lookup in GetGroundConfig
        // compares like with like.
        const auto index = static_cast<uint8_t>(entry.TextureIndex);
        // The first entry for a layer wins; a later duplicate is logged and skipped.
        if (GroundConfigsDictionary.count(index)) {
            Debug::LogError("[TerrainGroundDetection.GroundConfigs] The value [{0}] is already in the dictionary",
                            static_cast<int>(index));
            continue;
        }
        GroundConfigsDictionary[index] = entry.GroundConfig;
    }
    Terrain = Ref<TerrainCollider>(GetComponent<TerrainCollider>());
    TerrainData = Terrain ? Terrain->terrainData : nullptr;
    // Read once: cell lookups assume the terrain stays where it stood at Awake.
    TerrainPos = transform().position();
    if (std::string why; TerrainData && !TerrainData->CheckSizes(why)) {
        // The weight map would not fit in memory or in an index: every wheel gets the default surface.
        Debug::LogError("[{0}] {1}: the terrain's surfaces fall back to the default", gameObject().Name(), why);
        TerrainData = nullptr;
        DominateTextures.clear();
        return;
    }
    // The cache is built here when the scene does not store one, so a terrain written by hand
    // or generated at load needs no editor step.
    const int w = GridWidth();
    // A stored cache of the right length is kept as it is, without comparing it with the weights.
    // After repainting or resizing a terrain, run CacheDominantTextures again. A width of 512
    // needs 262144 entries.
    if (TerrainData && (DominateTextures.size() != static_cast<size_t>(w) * static_cast<size_t>(w) ||
                        StepX <= 0 || StepZ <= 0))
        CacheDominantTextures();
}

void TerrainGroundEntity::CacheDominantTextures() {
    if (!TerrainData) {
        Terrain = Ref<TerrainCollider>(GetComponent<TerrainCollider>());
        TerrainData = Terrain ? Terrain->terrainData : nullptr;
        if (!TerrainData) return;
    }
    // Checked again because this method can run without Awake, or after Awake dropped the terrain
    // data. It must come before the width is squared for the allocation below.
    if (std::string why; !TerrainData->CheckSizes(why)) return;
    const int w = GridWidth();
    if (w <= 0) return;
    // Metres per cell: a terrain 1000 long with 500 cells gives a step of 2.
    StepX = TerrainData->size.x / static_cast<float>(w);
    StepZ = TerrainData->size.z / static_cast<float>(w);
    DominateTextures.assign(static_cast<size_t>(w) * static_cast<size_t>(w), 0);
    for (int x = 0; x < w; ++x) {
        for (int z = 0; z < w; ++z) {
            // The weights of exactly this cell: sample at its centre.
            const float lx = (static_cast<float>(x) + 0.5f) * StepX;
            const float lz = (static_cast<float>(z) + 0.5f) * StepZ;
            const std::vector<float> weights = TerrainData->WeightsAt(lx, lz);
            int best = 0;
            float bestWeight = 0;
            // A cell stores its layer in one byte, so layers from 256 up are not considered. If no
            // weight is above zero, the cell keeps layer 0.
            for (size_t layer = 0; layer < weights.size() && layer < 256; ++layer) {
                if (weights[layer] > bestWeight) {  // strictly larger: the lowest index wins ties
                    bestWeight = weights[layer];
                    best = static_cast<int>(layer);
                }
            }
            // Cells with the same x lie together: with w = 4, x = 2 and z = 3 go to index 11.
            // GetGroundConfig must use the same layout.
            DominateTextures[static_cast<size_t>(w) * static_cast<size_t>(x) + static_cast<size_t>(z)] = static_cast<uint8_t>(best);
        }
    }
    Debug::Log("Dominant textures cached");
}

GroundConfig* TerrainGroundEntity::GetGroundConfig(Vector3 position) {
    const int w = GridWidth();
    if (w <= 0 || StepX <= 0 || StepZ <= 0) return DefaultConfig.Get();
    // Example: terrain at x = 100, step 2, wheel at x = 107 gives 3.5, which is cell 3.
    const float fx = (position.x - TerrainPos.x) / StepX;
    const float fz = (position.z - TerrainPos.z) / StepZ;
    // Outside the grid (a wheel past the terrain's edge, or a NaN position) gets the default
    // surface rather than a read outside the cache.
    if (!(fx >= 0 && fz >= 0 && fx < static_cast<float>(w) && fz < static_cast<float>(w)))
        return DefaultConfig.Get();
    const int ix = static_cast<int>(fx);
    const int iz = static_cast<int>(fz);
    const size_t i = static_cast<size_t>(w) * static_cast<size_t>(ix) + static_cast<size_t>(iz);
    // The cache can be shorter than the grid, for instance empty after a failed size check.
    if (i >= DominateTextures.size()) return DefaultConfig.Get();
    auto it = GroundConfigsDictionary.find(DominateTextures[i]);
    return it != GroundConfigsDictionary.end() ? it->second.Get() : DefaultConfig.Get();
}

void TerrainGroundEntity::Reflect(Reflector& r) {
    r.Field("DefaultConfig", DefaultConfig);
    r.Field("GroundConfigs", GroundConfigs);
    // Stored with the scene: the cache travels as a list of layer numbers.
    std::vector<int> cache(DominateTextures.begin(), DominateTextures.end());
    r.Field("DominateTextures", cache);
    // The list is copied back because the reflector may have replaced it while loading; when
    // saving, the same values return.
    DominateTextures.assign(cache.size(), 0);
    for (size_t i = 0; i < cache.size(); ++i) DominateTextures[i] = static_cast<uint8_t>(cache[i] & 0xff);
    r.Field("StepX", StepX);
    r.Field("StepZ", StepZ);
    r.Method("CacheDominantTextures", [this] { CacheDominantTextures(); });
}

// ---- ground detection --------------------------------------------------------------------------

GroundConfig* GroundDetection::GetDefaultGroundConfig() {
    if (!Instance()) {
        GameObject* prefab = nullptr;
        if (ResourcesSettings* resources = B::ResourcesSettings()) prefab = resources->DefaultGroundDetection.Get();
        if (prefab) Instantiate(*prefab);
        // Asked again, since the template may have brought an instance with it.
        if (Instance()) {
            Debug::Log("GroundDetection has been created");
        } else {
            // Without a template (or with one that carries no GroundDetection) every wheel would
            // ask again every step; one plain instance keeps the scene consistent.
            GameObject* go = GameObject::Create("GroundDetection");
            go->AddComponent<GroundDetection>();
            Debug::LogError("[GroundDetection] ResourcesSettings.DefaultGroundDetection {0}; an empty GroundDetection is used",
                            prefab ? "(" + prefab->Name() + ") holds no GroundDetection" : std::string("names no template"));
        }
    }
    GroundDetection* instance = Instance();
    // Null when the instance names no default surface, as with the plain one made above, so
    // callers must handle null.
    return instance ? instance->DefaultGroundConfig.Get() : nullptr;
}

// Unlike GetDefaultGroundConfig, this never creates the instance.
IGroundEntity* GroundDetection::GetGroundEntity(GameObject* object) {
    GroundDetection* instance = Instance();
    if (!instance) {
        Debug::LogError("Scene without GroundDetection");
        return nullptr;
    }
    if (!object) return nullptr;
    auto it = instance->GroundsDictionary.find(object);
    // A live object's entry is final, even when it holds no entity, so a ground entity added after
    // the first lookup is not noticed. If the object has been destroyed, its entry is looked up
    // afresh and overwritten.
    if (it != instance->GroundsDictionary.end() && it->second.object) return it->second.entity.Get();
    IGroundEntity* entity = object->GetComponent<IGroundEntity>();
    instance->GroundsDictionary[object] = Entry{Ref<GameObject>(object), Ref<IGroundEntity>(entity)};
    return entity;
}

void GroundDetection::Reflect(Reflector& r) {
    Singleton<GroundDetection>::Reflect(r);
    r.Field("DefaultGroundConfig", DefaultGroundConfig);
}

} // namespace tg
