// Ground surfaces: the scene's ground detection, its lookup cache and the terrain's per-layer
// surfaces.

#include <gtest/gtest.h>

#include <memory>

#include "VehicleFixture.h"
#include "engine/core/Log.h"
#include "vehicle/GroundDetection.h"
#include "vehicle/TerrainGroundEntity.h"

namespace tg::testing {
namespace {

// Checks how a scene object or a world point is turned into its ground config. One group of tests
// goes through the static GroundDetection calls, which share a single scene instance and its
// per-object cache; GetDefaultGroundConfig creates that instance, so it has to run before a lookup
// can succeed. The other group builds a terrain with a hand-painted weight map, activates it so
// that the dominant layer of each cell is cached, and then asks for configs at world points.
class Surfaces : public DrivetrainWorld {};

TEST_F(Surfaces, DefaultSurfaceCreatesTheSceneDetectionOnce) {
    LogRecorder log;
    ASSERT_EQ(GroundDetection::Instance(), nullptr);
    GroundConfig* first = GroundDetection::GetDefaultGroundConfig();
    ASSERT_NE(GroundDetection::Instance(), nullptr);
    EXPECT_EQ(GroundDetection::GetDefaultGroundConfig(), first);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption, "Asphalt");  // the shipping default surface
    int created = 0;
    // The comparison adds 0 or 1 per logged line, so the total counts creation messages; exactly
    // one means the second call reused the instance.
    for (auto& line : log.lines) created += line.second == "GroundDetection has been created";
    EXPECT_EQ(created, 1);
}

TEST_F(Surfaces, LookupBeforeAnyDetectionIsAnError) {
    LogRecorder log;
    GameObject* road = GameObject::Create("Road");
    // Nothing has called GetDefaultGroundConfig in this scene, so there is no instance to ask and
    // the lookup has to answer null and log.
    EXPECT_EQ(GroundDetection::GetGroundEntity(road), nullptr);
    EXPECT_TRUE(log.Contains("Scene without GroundDetection"));
}

TEST_F(Surfaces, EachObjectIsLookedUpOnceAbsentIncluded) {
    // Called for its side effect only: without the instance it creates, the lookups below would
    // fail.
    GroundDetection::GetDefaultGroundConfig();
    GroundDetection* detection = GroundDetection::Instance();
    GameObject* bare = GameObject::Create("Kerb");
    GameObject* road = GameObject::Create("Road");
    GroundConfig asphalt;
    road->AddComponent<ObjectGroundEntity>()->GroundConfig = Ref<GroundConfig>(&asphalt);

    EXPECT_EQ(GroundDetection::GetGroundEntity(bare), nullptr);
    EXPECT_NE(GroundDetection::GetGroundEntity(road), nullptr);
    // One entry holds the road's entity and the other the kerb's null, so a miss takes a place in
    // the cache too.
    EXPECT_EQ(detection->CachedObjectCount(), 2u);
    // An entity added after the first touch is not seen: the "none" stays cached.
    bare->AddComponent<ObjectGroundEntity>();
    EXPECT_EQ(GroundDetection::GetGroundEntity(bare), nullptr);
    EXPECT_EQ(GroundDetection::GetGroundEntity(road)->GetGroundConfig({5, 0, 5}), &asphalt);
    EXPECT_EQ(detection->CachedObjectCount(), 2u);
}

TEST_F(Surfaces, SecondDetectionInASceneRemovesItself) {
    GroundDetection::GetDefaultGroundConfig();
    GroundDetection* first = GroundDetection::Instance();
    GameObject* other = GameObject::Create("OtherDetection");
    // Held as a Ref because the component is expected to destroy itself; a raw pointer could not
    // be asked afterwards whether it is still alive.
    Ref<GroundDetection> second(other->AddComponent<GroundDetection>());
    engine->Frame(kStep);
    EXPECT_EQ(GroundDetection::Instance(), first);
    EXPECT_FALSE(second);
}

// A terrain of 3 × 3 weight cells over 30 m × 30 m with three layers.
class TerrainSurfaces : public DrivetrainWorld {
protected:
    TerrainGroundEntity* MakeTerrain(const std::vector<TerrainGroundConfig>& entries, Vector3 origin = {100, 0, -50}) {
        GameObject* go = GameObject::Create("Terrain");
        // The object stays inactive until the collider, its data, the default config and the
        // entries are all set, because activation is what builds the cache from them.
        go->SetActive(false);
        // The default origin is away from zero, so a lookup that forgot to subtract the terrain's
        // position would land in the wrong cell or outside.
        go->transform().SetPosition(origin);
        auto data = std::make_shared<TerrainData>();
        data->resolution = 2;
        data->size = {30, 5, 30};
        data->heights.assign(4, 0.0f);
        data->layerCount = 3;
        data->alphamapResolution = 3;
        // 3 × 3 cells with 3 layers each make 27 weights.
        data->alphamaps.assign(27, 0.0f);
        go->AddComponent<TerrainCollider>()->terrainData = data;
        // Paint: layer 1 over the whole x = 1 column, layer 2 at cell (2, 0), layer 0 elsewhere.
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 3; ++z) {
                int layer = x == 1 ? 1 : (x == 2 && z == 0 ? 2 : 0);
                SetWeight(*data, x, z, layer, 1.0f);
            }
        auto* entity = go->AddComponent<TerrainGroundEntity>();
        entity->DefaultConfig = Ref<GroundConfig>(&fallback);
        entity->GroundConfigs = entries;
        go->SetActive(true);
        return entity;
    }
    // Weight grid layout: (z × resolution + x) × layers + layer.
    static void SetWeight(TerrainData& data, int x, int z, int layer, float w) {
        // Widened before multiplying, so the index is computed in size_t and not in int.
        const size_t res = static_cast<size_t>(data.alphamapResolution);
        const size_t layers = static_cast<size_t>(data.layerCount);
        // For cell (2, 0) and layer 2 this is (0 × 3 + 2) × 3 + 2 = 8.
        data.alphamaps[(static_cast<size_t>(z) * res + static_cast<size_t>(x)) * layers + static_cast<size_t>(layer)] = w;
    }
    TerrainGroundConfig Entry(int index, GroundConfig* g) {
        TerrainGroundConfig e;
        e.TextureIndex = index;
        e.GroundConfig = Ref<GroundConfig>(g);
        return e;
    }

    GroundConfig fallback, grass, sand, mud;
};

// Sizes a designer (or a hostile file) can type: above their bounds the terrain's surfaces are
// refused with an error instead of a weight cache of gigabytes or an index that overflows.
TEST_F(TerrainSurfaces, OversizedWeightMapsAreRefusedWithAnError) {
    struct Case {
        int alphamapResolution, layerCount;
        const char* error;
    };
    // 46341 is the smallest resolution whose square, 2147488281, no longer fits a signed 32-bit
    // int. The last case keeps a valid resolution so that only the layer count can be the reason
    // for the refusal.
    const Case cases[] = {
        {2147483647, 3, "TerrainData alphamapResolution must be 1 … 4096, got 2147483647"},
        {100000, 3, "alphamapResolution must be 1 … 4096, got 100000"},
        {46341, 3, "alphamapResolution must be 1 … 4096, got 46341"},
        {3, 2147483647, "TerrainData layerCount must be 1 … 32, got 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A new recorder for each case, so that a message from an earlier size cannot satisfy this
        // one.
        LogRecorder log;
        GameObject* go = GameObject::Create("Huge");
        go->SetActive(false);
        auto data = std::make_shared<TerrainData>();
        data->size = {30, 5, 30};
        data->heights.assign(4, 0.0f);
        data->alphamapResolution = c.alphamapResolution;
        data->layerCount = c.layerCount;
        // Only 27 weights really exist, so code that trusted the declared sizes would read past
        // the end.
        data->alphamaps.assign(27, 1.0f);
        go->AddComponent<TerrainCollider>()->terrainData = data;
        auto* entity = go->AddComponent<TerrainGroundEntity>();
        entity->DefaultConfig = Ref<GroundConfig>(&fallback);
        go->SetActive(true);
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_TRUE(entity->DominateTextures.empty());
        // With no cells cached, every point has to fall back to the default config.
        EXPECT_EQ(entity->GetGroundConfig({5, 0, 5}), &fallback);
        const std::vector<float> weights = data->WeightsAt(5, 5);  // the first layer, all of it
        ASSERT_FALSE(weights.empty());
        // 32 is the upper bound on layers, so the declared count of 2147483647 must not decide the
        // size of the result.
        EXPECT_LE(weights.size(), 32u);
        EXPECT_EQ(weights[0], 1.0f);
        DestroyImmediate(go);
    }
}

TEST_F(TerrainSurfaces, CellLookupUsesTheDominantLayer) {
    LogRecorder log;
    // Layer 2 is painted but gets no entry here, which gives the probes a cell that must use the
    // default.
    TerrainGroundEntity* t = MakeTerrain({Entry(0, &grass), Entry(1, &sand)});
    EXPECT_TRUE(log.Contains("Dominant textures cached"));
    // 30 m over 3 cells gives 10 m per cell.
    EXPECT_FLOAT_EQ(t->StepX, 10);
    EXPECT_FLOAT_EQ(t->StepZ, 10);
    ASSERT_EQ(t->DominateTextures.size(), 9u);
    EXPECT_EQ(t->DominateTextures[3 * 1 + 2], 1);  // index width × x + z
    // Cell (2, 0) sits at index 6 here because z runs fastest, while in the weight grid x does.
    // Index 2 would be cell (0, 2), painted with layer 0, so swapped axes would show.
    EXPECT_EQ(t->DominateTextures[3 * 2 + 0], 2);

    struct Probe { const char* name; Vector3 p; GroundConfig* expected; };
    // World points become cells by subtracting the origin and dividing by 10: (115, -35) is 15 m
    // in on both axes, so cell (1, 1). The point at x = 99 gives -0.1, which a bare cast to int
    // would turn into cell 0, so it checks that negative offsets are rejected first.
    const Probe probes[] = {
        {"origin_corner_is_cell_0", {100, 0, -50}, &grass},
        {"middle_column", {115, 3, -35}, &sand},
        {"layer_without_entry_uses_default", {125, 0, -45}, &fallback},
        {"far_corner_inside", {129.9f, 0, -20.1f}, &grass},
        {"past_the_edge_uses_default", {131, 0, -40}, &fallback},
        {"before_the_origin_uses_default", {99, 0, -40}, &fallback},
        {"not_a_number_uses_default", {std::nanf(""), 0, 0}, &fallback},
    };
    for (const Probe& probe : probes) EXPECT_EQ(t->GetGroundConfig(probe.p), probe.expected) << probe.name;
}

TEST_F(TerrainSurfaces, DuplicateLayerEntriesKeepTheFirstAndReportEachOnce) {
    LogRecorder log;
    TerrainGroundEntity* t = MakeTerrain({Entry(2, &sand), Entry(2, &mud), Entry(1, &grass)});
    // This point is in cell (2, 0), the only one painted with layer 2, so it shows which of the
    // two entries won.
    EXPECT_EQ(t->GetGroundConfig({125, 0, -45}), &sand);
    EXPECT_TRUE(log.Contains("[TerrainGroundDetection.GroundConfigs] The value [2] is already in the dictionary"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(TerrainSurfaces, EqualWeightsGoToTheLowestLayerAndEmptyCellsToLayerZero) {
    TerrainGroundEntity* t = MakeTerrain({});
    auto& data = *t->TerrainData;
    std::fill(data.alphamaps.begin(), data.alphamaps.end(), 0.0f);
    SetWeight(data, 0, 0, 1, 0.5f);
    SetWeight(data, 0, 0, 2, 0.5f);
    // The cache was filled on activation and does not see weights written since, so it has to be
    // rebuilt by hand.
    t->CacheDominantTextures();
    EXPECT_EQ(t->DominateTextures[0], 1);
    // Index 4 is cell (1, 1), which held layer 1 before the weights were cleared; 0 also proves
    // that the rebuild replaced the old value.
    EXPECT_EQ(t->DominateTextures[4], 0);
}

} // namespace
} // namespace tg::testing
