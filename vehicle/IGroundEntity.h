#pragma once
// Says which ground surface a collider is. Put an ObjectGroundEntity on any collider's object for
// one surface over the whole object, or a TerrainGroundEntity on a painted terrain for a surface
// per texture layer. Wheels find the entity of the collider they touch through GroundDetection.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "vehicle/GroundConfig.h"

namespace tg {

class IGroundEntity : public Behaviour {
public:
    // The surface at a world position on this object (may be absent).
    virtual GroundConfig* GetGroundConfig(Vector3 position) = 0;
};

class ObjectGroundEntity final : public IGroundEntity {
    TG_COMPONENT(ObjectGroundEntity)
public:
    Ref<tg::GroundConfig> GroundConfig;  // designer-set: the surface of the whole object

    tg::GroundConfig* GetGroundConfig(Vector3 position) override { return GroundConfig.Get(); }
    void Reflect(Reflector& r) override;
};

} // namespace tg
