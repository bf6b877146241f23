#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/audio/AudioMixer.h"
#include "engine/backends/Backends.h"
#include "engine/backends/ScriptParse.h"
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
        Culling::Gather(scene);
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

bool HeadlessBackends::LoadScript(const std::string& path, std::string* error) {
    std::string text, readError;
    if (!files::ReadCapped(path, files::kMaxScriptBytes, text, readError)) {
        if (error) *error = readError;
        return false;
    }
    std::vector<ScriptedInputEvent> events;
    std::string e;
    if (!ParseInputScript(text, events, &e)) {
        if (error) *error = path + ": " + e;
        return false;
    }
    Script(std::move(events));
    return true;
}

bool ParseInputScript(const std::string& text, std::vector<ScriptedInputEvent>& out, std::string* error) {
    using json = nlohmann::json;
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        if (error) *error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    if (!j.is_object() || !j.contains("events") || !j["events"].is_array()) {
        if (error) *error = "expected {\"events\": [...]}";
        return false;
    }
    using K = InputEvent::Kind;
    static const std::pair<const char*, K> kinds[] = {
        {"KeyDown", K::KeyDown}, {"KeyUp", K::KeyUp}, {"MouseMove", K::MouseMove}, {"MouseDown", K::MouseDown},
        {"MouseUp", K::MouseUp}, {"MouseWheel", K::MouseWheel}, {"FingerDown", K::FingerDown}, {"FingerMove", K::FingerMove},
        {"FingerUp", K::FingerUp}, {"GamepadButtonDown", K::GamepadButtonDown}, {"GamepadButtonUp", K::GamepadButtonUp},
        {"GamepadAxis", K::GamepadAxisMotion}, {"GamepadAdded", K::GamepadAdded}, {"GamepadRemoved", K::GamepadRemoved},
        {"FocusLost", K::FocusLost}};
    out.clear();
    for (size_t i = 0; i < j["events"].size(); ++i) {
        const json& ev = j["events"][i];
        std::string where = "events[" + std::to_string(i) + "]";
        auto fail = [&](const std::string& why) {
            if (error) *error = where + ": " + why;
            return false;
        };
        if (!ev.is_object()) return fail("expected an object");
        ScriptedInputEvent s;
        if (!ev.contains("time") || !ev["time"].is_number() || !(ev["time"].get<double>() >= 0)) return fail("\"time\" must be a number of seconds ≥ 0");
        s.time = ev["time"].get<float>();
        std::string kind = ev.value("kind", "");
        bool found = false;
        for (auto& [n, k] : kinds)
            if (kind == n) { s.event.kind = k; found = true; }
        if (!found) return fail("unknown \"kind\" \"" + kind + "\"");
        if (ev.contains("key")) {
            s.event.key = ev["key"].is_string() ? KeyFromName(ev["key"].get<std::string>()) : KeyCode::None;
            if (s.event.key == KeyCode::None) return fail("unknown \"key\" " + ev["key"].dump());
        }
        if (ev.contains("button")) {
            if (!ev["button"].is_string() || !GamepadButtonFromName(ev["button"].get<std::string>(), s.event.button))
                return fail("unknown controller \"button\" " + ev["button"].dump());
        }
        if (ev.contains("axis")) {
            if (!ev["axis"].is_string() || !GamepadAxisFromName(ev["axis"].get<std::string>(), s.event.axis))
                return fail("unknown controller \"axis\" " + ev["axis"].dump());
        }
        auto num = [&](const char* k, float& v) {
            if (!ev.contains(k)) return true;
            if (!ev[k].is_number()) return false;
            v = ev[k].get<float>();
            return std::isfinite(v);
        };
        float mb = 0, fid = 0, pad = 0;
        if (!num("x", s.event.position.x) || !num("y", s.event.position.y) || !num("value", s.event.value) ||
            !num("mouseButton", mb) || !num("finger", fid) || !num("gamepad", pad))
            return fail("\"x\", \"y\", \"value\", \"mouseButton\", \"finger\" and \"gamepad\" must be numbers");
        s.event.mouseButton = static_cast<int>(mb);
        s.event.fingerId = static_cast<int>(fid);
        s.event.gamepad = static_cast<int>(pad);
        out.push_back(s);
    }
    return true;
}

} // namespace tg
