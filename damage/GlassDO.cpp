/*
 * Prepares a breakable pane at init and plays out its destruction at death. Init gives the
 * renderer its own copies of its materials and keeps that list, which death later edits and
 * assigns back. If init has not run, the renderer reference is empty, so death only triggers the
 * shards and the sound.
 */
#include "damage/GlassDO.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"

namespace tg {

TG_REGISTER_COMPONENT(GlassDO);

void GlassDO::InitDamageObject() {
    if (_IsInited) return;
    _IsInited = true;
    _InitHealth = Health;
    _HealthPercent = 1;
    if (ParticleSystem* shards = ShardsParticles.Get()) shards->gameObject().SetActive(false);
    Renderer = Ref<tg::Renderer>(GetComponent<tg::Renderer>());
    if (tg::Renderer* renderer = Renderer.Get()) {
        // Private instances, so a broken pane does not break every pane sharing the material.
        Materials.clear();
        // Empty slots stay as null entries, so GlassMaterialIndex still counts the same slots as
        // on the renderer.
        for (const auto& m : renderer->materials)
            Materials.push_back(m ? std::make_shared<Material>(*m) : nullptr);
        renderer->materials = Materials;
        // With three materials, indices 0 to 2 pass; -1 or 3 leaves DefaultGlassMaterial empty.
        if (GlassMaterialIndex >= 0 && GlassMaterialIndex < static_cast<int>(Materials.size()))
            DefaultGlassMaterial = Materials[static_cast<size_t>(GlassMaterialIndex)];
    }
}

void GlassDO::DoDeath() {
    if (tg::Renderer* renderer = Renderer.Get()) {
        const bool slotExists = GlassMaterialIndex >= 0 && GlassMaterialIndex < static_cast<int>(Materials.size());
        if (BrokenGlassMaterial && slotExists) {
            // DefaultGlassMaterial still holds the intact material after this slot is overwritten.
            Materials[static_cast<size_t>(GlassMaterialIndex)] = BrokenGlassMaterial.get();
            renderer->materials = Materials;
        } else if (!BrokenGlassMaterial) {
            // Hides the whole renderer, including slots that are not glass.
            renderer->SetEnabled(false);
        }
        // A slot index outside the renderer's materials is a designer slip: the material change
        // is skipped and the pane stays as it was.
    }
    if (ParticleSystem* shards = ShardsParticles.Get()) {
        // Init switched this object off, so it is activated before Play.
        shards->gameObject().SetActive(true);
        shards->Play();
    }
    if (DestroyClip) AudioSource::PlayClipAtPoint(DestroyClip, transform().position(), 1.0f);
}

void GlassDO::Reflect(Reflector& r) {
    DamageableObject::Reflect(r);
    r.Field("BrokenGlassMaterial", BrokenGlassMaterial.name);
    r.Field("ShardsParticles", ShardsParticles);
    r.Field("GlassMaterialIndex", GlassMaterialIndex);
    r.Field("DestroyClip", DestroyClip.name);
}

} // namespace tg
