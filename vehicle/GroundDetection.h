#pragma once
// The scene's ground-surface directory: finds (and remembers) the ground entity of a collider a
// wheel touches, and supplies the default surface for everything else. A scene without one gets
// one from the settings' DefaultGroundDetection template the first time a wheel asks.

#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/common/Singleton.h"
#include "vehicle/GroundConfig.h"
#include "vehicle/IGroundEntity.h"

namespace tg {

// What a designer sets on the GroundDetection: content fills it, a clone copies it; the caches
// stay in the component.
struct GroundDetectionSettings {
    // Surface for colliders without a ground entity and for wheels in the air.
    Ref<GroundConfig> DefaultGroundConfig;
};

class GroundDetection : public Singleton<GroundDetection>, public GroundDetectionSettings {
    TG_COMPONENT(GroundDetection)
public:
    GroundDetection() = default;
    GroundDetection(const GroundDetection& o) : Singleton<GroundDetection>(o), GroundDetectionSettings(o) {}

    // The default surface of the scene's instance, creating the instance from the settings first
    // when the scene has none ("GroundDetection has been created").
    static GroundConfig* GetDefaultGroundConfig();
    // The ground entity on `object` itself (not its parents), looked up once per object and
    // cached, absent included. Logs "Scene without GroundDetection" and returns null when the
    // scene has no instance.
    static IGroundEntity* GetGroundEntity(GameObject* object);

    // Number of cached lookups (tests).
    size_t CachedObjectCount() const { return GroundsDictionary.size(); }

    void Reflect(Reflector& r) override;

private:
    struct Entry {
        Ref<GameObject> object;   // guards against a destroyed object's address being reused
        Ref<IGroundEntity> entity;
    };
    std::unordered_map<const GameObject*, Entry> GroundsDictionary;
};

} // namespace tg
