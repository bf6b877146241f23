#pragma once
// A glass pane (a window, a lamp's lens): when it dies it swaps its glass material slot to a
// broken look (or vanishes when there is none), sprays shards and plays a breaking sound at its
// position. Lamps derive from it.

#include <memory>
#include <vector>

#include "damage/DamageableObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Renderer.h"

namespace tg {

class ParticleSystem;

// What a designer sets on a GlassDO: content fills it, a clone copies it; live state
// stays in the component.
struct GlassDOSettings {
    MaterialRef BrokenGlassMaterial;        // shown in the glass slot after death; may be empty
    Ref<ParticleSystem> ShardsParticles;    // shard burst at death; its object stays inactive until then
    int GlassMaterialIndex = 0;             // which material slot of the renderer is the glass
    AudioClipRef DestroyClip;               // played once at the pane's position at death
};

class GlassDO : public DamageableObject, public GlassDOSettings {
    TG_COMPONENT(GlassDO)
public:
    GlassDO() = default;
    GlassDO(const GlassDO& o) : DamageableObject(o), GlassDOSettings(o) {}

    // Same guard as the base; also hides the shards and takes the renderer's own materials.
    void InitDamageObject() override;
    void DoDeath() override;
    void Reflect(Reflector& r) override;

protected:
    Ref<tg::Renderer> Renderer;                         // the renderer on this object, found at init
    std::vector<std::shared_ptr<Material>> Materials;   // the renderer's material instances
    std::shared_ptr<Material> DefaultGlassMaterial;     // Materials[GlassMaterialIndex] at init
};

} // namespace tg
