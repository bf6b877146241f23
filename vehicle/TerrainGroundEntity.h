#pragma once
// A surface per texture layer of a painted terrain. The dominant layer of every cell of the
// terrain's texture-weight grid is cached once (DominateTextures, one byte per cell at index
// width × x + z) so that a wheel's query is an array read.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vehicle/IGroundEntity.h"

namespace tg {

class TerrainCollider;
struct TerrainData;

struct TerrainGroundConfig {
    std::string Caption;               // designer label
    int TextureIndex = 0;              // terrain layer index (0 … 255)
    Ref<tg::GroundConfig> GroundConfig;
    void Reflect(Reflector& r);
};

// What a designer sets on a TerrainGroundEntity, and the grid stored with the scene: content
// fills it, a clone copies it; what is built on creation stays in the component.
struct TerrainGroundEntitySettings {
    Ref<GroundConfig> DefaultConfig;              // for layers without an entry
    std::vector<TerrainGroundConfig> GroundConfigs;  // surface per layer; the first entry of an index wins

    // Stored with the scene (or filled at creation when empty, see CacheDominantTextures).
    std::vector<uint8_t> DominateTextures;        // dominant layer per weight-grid cell
    float StepX = 0;                              // m, world size of one cell along x
    float StepZ = 0;                              // m, world size of one cell along z
};

class TerrainGroundEntity final : public IGroundEntity, public TerrainGroundEntitySettings {
    TG_COMPONENT(TerrainGroundEntity)
public:
    TerrainGroundEntity() = default;
    TerrainGroundEntity(const TerrainGroundEntity& o) : IGroundEntity(o), TerrainGroundEntitySettings(o) {}

    // Built on creation.
    std::map<uint8_t, Ref<GroundConfig>> GroundConfigsDictionary;
    Ref<TerrainCollider> Terrain;
    std::shared_ptr<tg::TerrainData> TerrainData;
    Vector3 TerrainPos;                           // world position of the terrain's origin corner

    // The surface of the cell under `position`; DefaultConfig for a layer without an entry and
    // for a position outside the terrain's grid.
    GroundConfig* GetGroundConfig(Vector3 position) override;

    // Fills DominateTextures, StepX and StepZ from the terrain's texture weights and logs
    // "Dominant textures cached". Run on creation when the scene stores no cache.
    void CacheDominantTextures();

    void Awake() override;
    void Reflect(Reflector& r) override;

private:
    int GridWidth() const;
};

} // namespace tg
