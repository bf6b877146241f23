#pragma once
// The drawing side of the frame, shared by the window and the headless runner: gather the
// cameras, renderers, lights and effects of the loaded scenes, give each camera its notices,
// and cull (which sets every renderer's visibility). The window then draws what each camera sees.

#include <functional>
#include <vector>

namespace tg {

class Camera;
class Renderer;
class Light;
class ParticleSystem;
class TrailRenderer;

struct FrameScene {
    std::vector<Camera*> cameras;          // enabled, on active objects, in depth order
    std::vector<Renderer*> renderers;      // enabled, on active objects
    std::vector<Light*> lights;
    std::vector<ParticleSystem*> particles;
    std::vector<TrailRenderer*> trails;
    void Clear();
};

class Culling {
public:
    static void Gather(FrameScene& out);
    // What culling alone needs, where nothing is drawn: the cameras (in the order Gather gives)
    // and the renderers (in no particular order), each renderer of the loaded scenes set
    // invisible as Gather does; no lights or effects. Its cost follows the renderers and
    // cameras, not every component of the world.
    static void GatherForVisibility(FrameScene& out);
    // For each camera: OnPreCull to the behaviours on its object, culling, OnPreRender, then
    // `draw` (if given) with the renderers it sees. Renderers no camera sees read invisible.
    static void RunCameras(FrameScene& scene,
                           const std::function<void(Camera&, const std::vector<Renderer*>&)>& draw = nullptr);
};

} // namespace tg
