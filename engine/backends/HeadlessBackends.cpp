#include <algorithm>

#include "engine/audio/AudioMixer.h"
#include "engine/backends/Backends.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/render/Culling.h"
#include "engine/ui/UISystem.h"

namespace tg {

namespace {

class ScriptedInput final : public IInputBackend {
public:
    std::vector<ScriptedInputEvent> events;
    size_t next = 0;
    InputEventFilter filter;
    std::vector<InputEvent> due;
    void Poll() override {
        Input::BeginFrame();
        float now = Time::time();
        due.clear();
        while (next < events.size() && events[next].time <= now + 1e-6f) due.push_back(events[next++].event);
        if (filter) filter(due);
        for (const InputEvent& e : due) Input::Apply(e);
        Input::EndFrame(Time::unscaledDeltaTime());
        UISystem::ProcessPointers();
    }
};

// Nothing is drawn, so the traversal and culling only keep the renderers' visibility (and the
// cameras' notices) current for the game to read. They run on the first frame and then once every
// kCullInterval of game time instead of every frame: the game reads visibility through caches of
// half a second, and the runner's cost then follows the game's work, not the size of the scene.
class CullingOnly final : public IPresentationBackend {
public:
    static constexpr double kCullInterval = 0.25;  // s of game time
    FrameScene scene;
    double lastCull = -1;
    void Present() override {
        const double now = Time::Internal_TimeD();
        if (lastCull >= 0 && now >= lastCull && now - lastCull < kCullInterval) return;
        lastCull = now;
        Culling::GatherForVisibility(scene);
        Culling::RunCameras(scene);
    }
};

class SilentAudio final : public IAudioBackend {
public:
    void Update() override { AudioMixer::Update(Time::unscaledDeltaTime()); }
};

} // namespace

struct HeadlessBackends::Impl {
    Engine& engine;
    ScriptedInput input;
    CullingOnly present;
    SilentAudio audio;
    explicit Impl(Engine& e) : engine(e) {}
};

HeadlessBackends::HeadlessBackends(Engine& engine) : m_Impl(std::make_unique<Impl>(engine)) {
    Input::Reset();
    Input::LoadSettings(engine.options().contentRoot);
    Input::SetMouseAsTouch(engine.options().mobile);
    Application::SetOpenURLEnabled(false);
    UISystem::Reset();
    engine.SetInput(&m_Impl->input);
    engine.SetPresentation(&m_Impl->present);
    engine.SetAudio(&m_Impl->audio);
}

HeadlessBackends::~HeadlessBackends() {
    m_Impl->engine.SetInput(nullptr);
    m_Impl->engine.SetPresentation(nullptr);
    m_Impl->engine.SetAudio(nullptr);
}

void HeadlessBackends::Script(std::vector<ScriptedInputEvent> events) {
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    m_Impl->input.events = std::move(events);
    m_Impl->input.next = 0;
}

void HeadlessBackends::SetInputFilter(InputEventFilter filter) { m_Impl->input.filter = std::move(filter); }

} // namespace tg
