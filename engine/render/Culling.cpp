#include "engine/render/Culling.h"

#include <algorithm>
#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/TrailRenderer.h"

namespace tg {

void FrameScene::Clear() {
    cameras.clear();
    renderers.clear();
    lights.clear();
    particles.clear();
    trails.clear();
}

void Culling::Gather(FrameScene& out) {
    out.Clear();
    static std::vector<Component*> all;
    all.clear();
    GameObject::Internal_AllComponents(all);
    for (Component* c : all) {
        if (!c->IsAlive()) continue;
        // Only drawing components matter here; a cheap name test skips the rest before casting.
        if (auto* r = dynamic_cast<Renderer*>(c)) {
            r->Internal_SetVisible(false);
            if (r->enabled() && r->gameObject().activeInHierarchy()) out.renderers.push_back(r);
        } else if (auto* b = dynamic_cast<Behaviour*>(c)) {
            if (!b->isActiveAndEnabled()) continue;
            if (auto* cam = dynamic_cast<Camera*>(b)) out.cameras.push_back(cam);
            else if (auto* l = dynamic_cast<Light*>(b)) out.lights.push_back(l);
            else if (auto* p = dynamic_cast<ParticleSystem*>(b)) out.particles.push_back(p);
            else if (auto* t = dynamic_cast<TrailRenderer*>(b)) out.trails.push_back(t);
        }
    }
    std::stable_sort(out.cameras.begin(), out.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
}

void Culling::RunCameras(FrameScene& scene, const std::function<void(Camera&, const std::vector<Renderer*>&)>& draw) {
    auto t0 = std::chrono::steady_clock::now();
    RenderStats& stats = RenderStats::last();
    stats.visibleRenderers = 0;
    stats.culledRenderers = 0;
    std::vector<Renderer*> visible;
    for (Camera* cam : scene.cameras) {
        if (!cam->IsAlive()) continue;
        for (auto& comp : cam->gameObject().Components()) {
            auto* b = dynamic_cast<Behaviour*>(comp.get());
            if (b && b->IsAlive() && b->isActiveAndEnabled() && (b->CallbackMask() & kCbPreCull)) b->OnPreCull();
        }
        if (!cam->IsAlive() || !cam->isActiveAndEnabled()) continue;
        visible.clear();
        Vector3 camPos = cam->transform().position();
        float farSq = cam->farClipPlane * cam->farClipPlane;
        for (Renderer* r : scene.renderers) {
            if (!r->IsAlive()) continue;
            if (!(cam->cullingMask & (1 << (r->gameObject().layer() & 31)))) continue;
            Bounds b = r->bounds();
            // Follow the world bend so that what the shader moves into view is not culled.
            b.center = Shader::BendWorldPoint(b.center, camPos);
            Vector3 d = b.center - camPos;
            float reach = b.extents.Magnitude();
            if (d.SqrMagnitude() > (cam->farClipPlane + reach) * (cam->farClipPlane + reach) && d.SqrMagnitude() > farSq) continue;
            if (!cam->CanSee(b)) continue;
            r->Internal_SetVisible(true);
            visible.push_back(r);
        }
        stats.visibleRenderers += static_cast<int>(visible.size());
        stats.culledRenderers += static_cast<int>(scene.renderers.size() - visible.size());
        for (auto& comp : cam->gameObject().Components()) {
            auto* b = dynamic_cast<Behaviour*>(comp.get());
            if (b && b->IsAlive() && b->isActiveAndEnabled() && (b->CallbackMask() & kCbPreCull)) b->OnPreRender();
        }
        if (draw) draw(*cam, visible);
    }
    stats.cullMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace tg
