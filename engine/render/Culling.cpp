/*
 * Collects what a frame needs from the loaded scenes and decides which renderers each camera sees.
 * One of the two gathering methods fills a FrameScene and marks its renderers invisible;
 * RunCameras then walks the cameras in depth order and marks what they see. Gathering must
 * therefore come first in each frame, or visibility left from the frame before would remain. The
 * scene holds raw pointers, which is why RunCameras checks that objects are still alive before
 * using them. Timings and counts go to the shared RenderStats.
 */
#include "engine/render/Culling.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/TrailRenderer.h"

namespace tg {

namespace {
// The same test as Camera::CanSee, but on planes the caller has fetched once, so the matrices are
// not rebuilt for each renderer.
bool InFrustum(const Vector4 (&planes)[6], const Bounds& b) {
    for (const Vector4& p : planes) {
        float d = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
        float r = std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
        if (d + r < 0) return false;
    }
    return true;
}
} // namespace

enum class DrawKind : uint8_t { Other, Renderer, Camera, Light, Particles, Trail };

// The drawing types are final, so their registered names identify them. Each type's name is one
// pointer, so the comparison of names runs once per type and is remembered by that pointer.
DrawKind KindOf(const char* typeName) {
    static std::unordered_map<const char*, DrawKind> known;
    auto it = known.find(typeName);
    if (it != known.end()) return it->second;
    DrawKind k = std::strcmp(typeName, MeshRenderer::kTypeName) == 0 ? DrawKind::Renderer
               : std::strcmp(typeName, Camera::kTypeName) == 0       ? DrawKind::Camera
               : std::strcmp(typeName, Light::kTypeName) == 0        ? DrawKind::Light
               : std::strcmp(typeName, ParticleSystem::kTypeName) == 0 ? DrawKind::Particles
               : std::strcmp(typeName, TrailRenderer::kTypeName) == 0  ? DrawKind::Trail
                                                                       : DrawKind::Other;
    known.emplace(typeName, k);
    return k;
}

void FrameScene::Clear() {
    cameras.clear();
    renderers.clear();
    lights.clear();
    particles.clear();
    trails.clear();
}

void Culling::Gather(FrameScene& out) {
    auto t0 = std::chrono::steady_clock::now();
    out.Clear();
    // Static so that its storage is reused from frame to frame; this also means Gather must not
    // run on two threads at once.
    static std::vector<Component*> all;
    all.clear();
    GameObject::Internal_AllComponents(all);
    for (Component* c : all) {
        DrawKind kind = KindOf(c->TypeName());
        if (kind == DrawKind::Other) continue;
        if (kind == DrawKind::Renderer) {
            auto* r = static_cast<MeshRenderer*>(c);
            // The reset comes before the enabled test, so a renderer that was switched off since
            // the last frame reads invisible as well.
            r->Internal_SetVisible(false);
            if (r->enabled() && r->gameObject().activeInHierarchy()) out.renderers.push_back(r);
            continue;
        }
        auto* b = static_cast<Behaviour*>(c);
        if (!b->isActiveAndEnabled()) continue;
        switch (kind) {
        case DrawKind::Camera: out.cameras.push_back(static_cast<Camera*>(c)); break;
        case DrawKind::Light: out.lights.push_back(static_cast<Light*>(c)); break;
        case DrawKind::Particles: out.particles.push_back(static_cast<ParticleSystem*>(c)); break;
        case DrawKind::Trail: out.trails.push_back(static_cast<TrailRenderer*>(c)); break;
        default: break;
        }
    }
    // A stable sort keeps cameras of equal depth in the order the walk met them, so their drawing
    // order does not flicker between frames.
    std::stable_sort(out.cameras.begin(), out.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    RenderStats::last().gatherMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

namespace {
// Index of a scene among the loaded ones, or -1 when it is not loaded (being built, unloaded).
int LoadedSceneIndex(const Scene* scene) {
    const auto& scenes = Runtime::Get().scenes;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].get() == scene) return static_cast<int>(i);
    return -1;
}
}  // namespace

void Culling::GatherForVisibility(FrameScene& out) {
    auto t0 = std::chrono::steady_clock::now();
    out.Clear();
    const Scene* lastScene = nullptr;
    bool lastLoaded = false;
    for (MeshRenderer* r : MeshRenderer::Internal_All()) {
        if (!r->IsAlive()) continue;
        GameObject& go = r->gameObject();
        if (!go.IsAlive()) continue;
        // Neighbouring renderers often share a scene, so the last lookup is remembered and the
        // scene list is searched only on a change. The starting pair, null and not loaded, also
        // makes an object without a scene be skipped.
        if (go.scene() != lastScene) {
            lastScene = go.scene();
            lastLoaded = LoadedSceneIndex(lastScene) >= 0;
        }
        if (!lastLoaded) continue;
        r->Internal_SetVisible(false);
        if (r->enabled() && go.activeInHierarchy()) out.renderers.push_back(r);
    }
    // The cameras as a walk of the scenes meets them (scene, object, component), then by depth.
    struct Placed {
        // The three fields before the camera are its sort key: scene index, the object's order,
        // and the camera's place in the object's component list, which separates two cameras on
        // one object.
        int scene;
        uint64_t object;
        size_t component;
        Camera* camera;
    };
    std::vector<Placed> placed;
    for (Camera* c : Camera::Internal_Enabled()) {
        // A camera whose object is gone or inactive can still be in the enabled list, so its state
        // is checked again here.
        if (!c->IsAlive() || !c->gameObject().IsAlive() || !c->isActiveAndEnabled()) continue;
        const int scene = LoadedSceneIndex(c->gameObject().scene());
        if (scene < 0) continue;
        const auto& comps = c->gameObject().Components();
        size_t at = 0;
        while (at < comps.size() && comps[at].get() != c) ++at;
        placed.push_back({scene, c->gameObject().Internal_Order(), at, c});
    }
    // The enabled list is in order of enabling, which changes when a camera is switched off and
    // on. Sorting by place removes that dependence, and no two cameras share all three keys, so a
    // plain sort is enough.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.scene != b.scene) return a.scene < b.scene;
        if (a.object != b.object) return a.object < b.object;
        return a.component < b.component;
    });
    for (const Placed& p : placed) out.cameras.push_back(p.camera);
    // Stability keeps the order made above among equal depths: cameras A, B, C with depths 1, 0, 0
    // come out as B, C, A.
    std::stable_sort(out.cameras.begin(), out.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    RenderStats::last().gatherMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Culling::RunCameras(FrameScene& scene, const std::function<void(Camera&, const std::vector<Renderer*>&)>& draw) {
    auto t0 = std::chrono::steady_clock::now();
    RenderStats& stats = RenderStats::last();
    // Both counts add up over the cameras, so a renderer seen by two cameras counts twice.
    stats.visibleRenderers = 0;
    stats.culledRenderers = 0;
    std::vector<Renderer*> visible;
    for (Camera* cam : scene.cameras) {
        if (!cam->IsAlive()) continue;
        for (auto& comp : cam->gameObject().Components()) {
            // Components that are not behaviours give null here and are passed over.
            auto* b = dynamic_cast<Behaviour*>(comp.get());
            if (b && b->IsAlive() && b->isActiveAndEnabled() && (b->CallbackMask() & kCbPreCull)) b->OnPreCull();
        }
        // An OnPreCull handler may have disabled or destroyed the camera. The planes and position
        // are read only after this, so a handler can still move the camera for the same frame.
        if (!cam->IsAlive() || !cam->isActiveAndEnabled()) continue;
        visible.clear();
        Vector4 planes[6];
        cam->GetFrustumPlanes(planes);
        Vector3 camPos = cam->transform().position();
        float farSq = cam->farClipPlane * cam->farClipPlane;
        bool bent = Shader::GetGlobalFloat("_CurvatureX") != 0 || Shader::GetGlobalFloat("_CurvatureY") != 0;
        for (Renderer* r : scene.renderers) {
            if (!r->IsAlive()) continue;
            // The mask on the layer keeps the shift within the 32 bits of an int. Layer 5 tests
            // bit value 32 of the culling mask.
            if (!(cam->cullingMask & (1 << (r->gameObject().layer() & 31)))) continue;
            Bounds b = r->bounds();
            // Follow the world bend so that what the shader moves into view is not culled.
            if (bent) b.center = Shader::BendWorldPoint(b.center, camPos);
            Vector3 d = b.center - camPos;
            // The radius of a sphere around the box, whichever way it faces. With a far plane of
            // 1000 and a reach of 5, anything centred more than 1005 m away is dropped before the
            // costlier plane tests. The distance is measured from the camera in all directions, so
            // this also trims the far corners of the view volume.
            float reach = b.extents.Magnitude();
            if (d.SqrMagnitude() > (cam->farClipPlane + reach) * (cam->farClipPlane + reach) && d.SqrMagnitude() > farSq) continue;
            if (!InFrustum(planes, b)) continue;
            // Visibility is only ever raised here, never lowered, so being missed by a later
            // camera does not undo it.
            r->Internal_SetVisible(true);
            visible.push_back(r);
        }
        stats.visibleRenderers += static_cast<int>(visible.size());
        stats.culledRenderers += static_cast<int>(scene.renderers.size() - visible.size());
        for (auto& comp : cam->gameObject().Components()) {
            auto* b = dynamic_cast<Behaviour*>(comp.get());
            if (b && b->IsAlive() && b->isActiveAndEnabled() && (b->CallbackMask() & kCbPreCull)) b->OnPreRender();
        }
        // The list is cleared and refilled for the next camera, so the callback must not keep a
        // reference to it.
        if (draw) draw(*cam, visible);
    }
    // The time covers the camera notices and the draw callback as well as culling itself.
    stats.cullMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace tg
