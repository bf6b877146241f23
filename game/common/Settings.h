#pragma once
// The game's settings assets, the speed-unit constants and the shared enumerations.
//
// One designer-made asset named "Settings" (content/resources/Settings.json) configures the game;
// `B` finds it on first use and hands it out from then on:
//
//   if (GameSettings* game = B::GameSettings())
//       for (const Ref<GameObject>& vehicle : game->AvailableVehicles) ...
//
// The assets are read-only at run time.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace tg {

class GameObject;

// ---- enumerations (stored as 32-bit integers; content may use the member names) ---------------

enum class MeasurementSystem : int32_t { KM = 0, Mile = 1 };
enum class DriveType : int32_t { FWD = 0, RWD = 1, AWD = 2 };
enum class VehicleType : int32_t { None = 0, Car = 1, CarWithTrailer = 2, Truck = 3, Trailer = 4, TruckWithTrailer = 5 };

// Member names in value order, null-terminated, for Reflector::Field(name, e, names).
extern const char* const kMeasurementSystemNames[];
extern const char* const kDriveTypeNames[];
extern const char* const kVehicleTypeNames[];

// ---- unit constants -------------------------------------------------------------------------

struct C {
    static constexpr float KPHMult = 3.6f;        // m/s → km/h
    static constexpr float MPHMult = 2.2369363f;  // m/s → mph
};

// ---- value wrappers used in designer data ---------------------------------------------------

// A physics layer number (0 … 31). A component field of this type appears in content as
// {"value": 13}; a component that wants a bare number reflects `field.value` instead.
struct Layer {
    int32_t value = 0;

    constexpr Layer() = default;
    constexpr Layer(int32_t v) : value(v) {}
    constexpr operator int() const { return value; }
    void Reflect(Reflector& r) { r.Field("value", value); }
};

// The scene a menu button loads. `SceneAsset` is the designer's note of the scene file and is
// never read by the game; only `SceneName` counts.
struct SceneField {
    std::string SceneAsset;
    std::string SceneName;

    operator const std::string&() const { return SceneName; }
    void Reflect(Reflector& r) {
        r.Field("SceneAsset", SceneAsset);
        r.Field("SceneName", SceneName);
    }
};

// ---- settings assets ------------------------------------------------------------------------

// Game-wide rules.
class GameSettings final : public Asset {
    TG_ASSET(GameSettings)
public:
    MeasurementSystem EnumMeasurementSystem = MeasurementSystem::KM;  // unit of displayed speeds
    // Vehicle templates ("template:NAME"), each with a VehicleController on its root, in designer order.
    std::vector<Ref<GameObject>> AvailableVehicles;
    // Addresses the showroom opens: the publisher's other games in the app store, and the
    // privacy policy page (http, https or market addresses).
    std::string StorePageAddress;
    std::string PrivacyPolicyAddress;

    void Reflect(Reflector& r) override;
};

// Object templates the game instantiates.
class ResourcesSettings final : public Asset {
    TG_ASSET(ResourcesSettings)
public:
    Ref<GameObject> PlayerControllerPrefab;            // player rig on desktop and console
    Ref<GameObject> PlayerControllerPrefab_ForMobile;  // player rig with on-screen controls
    Ref<GameObject> DefaultGroundDetection;            // for a scene that has no ground detection

    void Reflect(Reflector& r) override;
};

// Layer masks as designer vocabulary; nothing in the game reads this asset.
class LayerSettings final : public Asset {
    TG_ASSET(LayerSettings)
public:
    int32_t ResetCarTrigger = 0;
    int32_t RoadMask = 0;
    int32_t VehicleMask = 0;

    void Reflect(Reflector& r) override;
};

// The root asset, named "Settings".
class Settings final : public Asset {
    TG_ASSET(Settings)
public:
    Ref<tg::GameSettings> GameSettings;            // "asset:NAME"
    Ref<tg::ResourcesSettings> ResourcesSettings;  // "asset:NAME"

    void Reflect(Reflector& r) override;
};

// Static access to the "Settings" asset. Each call hands out the cached asset while it is alive
// and loads it again when it is not (never loaded yet, or unloaded or destroyed since). Null when
// the asset cannot be loaded: the loader has logged why, and callers skip what needs it.
class B {
public:
    B() = delete;

    static tg::Settings* Settings();
    static tg::GameSettings* GameSettings();            // Settings()->GameSettings, or null
    static tg::ResourcesSettings* ResourcesSettings();  // Settings()->ResourcesSettings, or null

    static constexpr const char* kAssetName = "Settings";

private:
    static Ref<tg::Settings> _Settings;
};

} // namespace tg
