// Settings assets: their designer fields and the cached access through B.

#include "game/common/Settings.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace tg {

TG_REGISTER_ASSET(Settings);
TG_REGISTER_ASSET(GameSettings);
TG_REGISTER_ASSET(ResourcesSettings);
TG_REGISTER_ASSET(LayerSettings);

const char* const kMeasurementSystemNames[] = {"KM", "Mile", nullptr};
const char* const kDriveTypeNames[] = {"FWD", "RWD", "AWD", nullptr};
const char* const kVehicleTypeNames[] = {"None", "Car", "CarWithTrailer", "Truck", "Trailer", "TruckWithTrailer", nullptr};

void GameSettings::Reflect(Reflector& r) {
    r.Field("EnumMeasurementSystem", EnumMeasurementSystem, kMeasurementSystemNames);
    r.Field("AvailableVehicles", AvailableVehicles);
    r.Field("StorePageAddress", StorePageAddress);
    r.Field("PrivacyPolicyAddress", PrivacyPolicyAddress);
}

void ResourcesSettings::Reflect(Reflector& r) {
    r.Field("PlayerControllerPrefab", PlayerControllerPrefab);
    r.Field("PlayerControllerPrefab_ForMobile", PlayerControllerPrefab_ForMobile);
    r.Field("DefaultGroundDetection", DefaultGroundDetection);
}

void LayerSettings::Reflect(Reflector& r) {
    r.Field("ResetCarTrigger", ResetCarTrigger);
    r.Field("RoadMask", RoadMask);
    r.Field("VehicleMask", VehicleMask);
}

void Settings::Reflect(Reflector& r) {
    r.Field("GameSettings", GameSettings);
    r.Field("ResourcesSettings", ResourcesSettings);
}

Ref<Settings> B::_Settings;

Settings* B::Settings() {
    // A Ref reads null once its asset is gone, so "not loaded yet" and "unloaded since" are the
    // same test, and an unloaded asset is never handed out.
    if (tg::Settings* cached = _Settings.Get()) return cached;
    _Settings = Resources::Load<tg::Settings>(kAssetName);
    return _Settings.Get();
}

GameSettings* B::GameSettings() {
    tg::Settings* s = Settings();
    return s ? s->GameSettings.Get() : nullptr;
}

ResourcesSettings* B::ResourcesSettings() {
    tg::Settings* s = Settings();
    return s ? s->ResourcesSettings.Get() : nullptr;
}

} // namespace tg
