// Records the calls a few behaviours receive over six frames and compares them, line by line,
// with the trace written in docs/architecture.md, so the documented frame order is the tested one.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Time.h"

namespace tg::testing {
namespace {

std::vector<std::string> g_Trace;
void Say(const std::string& s) { g_Trace.push_back(s); }

class Probe final : public Behaviour {
    TG_COMPONENT(Probe)
public:
    Probe() = default;
    explicit Probe(const std::string& name) { SetName(name); }
    // What A does in each frame's update (frame numbers count from the engine's start).
    Ref<GameObject> other;

    void Awake() override { Say(Name() + ".Awake"); }
    void OnEnable() override { Say(Name() + ".OnEnable"); }
    void Start() override {
        Say(Name() + ".Start");
        if (Name() == "A") {
            StartCoroutine(Run());
            Invoke("Ping", 0.05f);
        }
    }
    void FixedUpdate() override { Say(Name() + ".FixedUpdate"); }
    void Update() override {
        Say(Name() + ".Update");
        if (Name() != "A") return;
        switch (Time::frameCount()) {
        case 1: {
            GameObject* b = GameObject::Create("B");
            b->AddComponent<Probe>("B");
            other = b;
            break;
        }
        case 3: other->SetActive(false); break;
        case 4:
            other->SetActive(true);
            Destroy(other.Get());
            break;
        default: break;
        }
    }
    void LateUpdate() override { Say(Name() + ".LateUpdate"); }
    void OnDisable() override { Say(Name() + ".OnDisable"); }
    void OnDestroy() override { Say(Name() + ".OnDestroy"); }
    void Reflect(Reflector& r) override { r.Method("Ping", [this] { Say(Name() + ".Ping"); }); }

private:
    Coroutine Run() {
        Say("A.co start");
        co_await WaitForFixedUpdate();
        Say("A.co after physics step");
        co_await NextFrame();
        Say("A.co next frame");
        co_await WaitForEndOfFrame();
        Say("A.co end of frame");
    }
};

struct TracePhysics final : IPhysicsBackend {
    void Step(float) override { Say("physics.Step"); }
};
struct TraceInput final : IInputBackend {
    void Poll() override { Say("frame " + std::to_string(Time::frameCount())); }
};
struct TracePresent final : IPresentationBackend {
    void Present() override { Say("present"); }
};

// The lines of the fenced block that follows the "frame-trace" marker in the architecture notes;
// text after "#" on a line is commentary.
std::vector<std::string> DocumentedTrace() {
    std::ifstream in(std::string(TG_SOURCE_DIR) + "/docs/architecture.md");
    std::vector<std::string> out;
    std::string line;
    bool marker = false, inside = false;
    while (std::getline(in, line)) {
        if (!marker) { marker = line.find("<!-- frame-trace -->") != std::string::npos; continue; }
        if (line.rfind("```", 0) == 0) {
            if (inside) break;
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        out.push_back(line.substr(start));
    }
    return out;
}

TEST(FrameOrder, MatchesTheArchitectureNotes) {
    Debug::SetEcho(false);
    g_Trace.clear();
    TracePhysics physics;
    TraceInput input;
    TracePresent present;
    {
        Engine engine({});
        engine.SetPhysics(&physics);
        engine.SetInput(&input);
        engine.SetPresentation(&present);
        SceneManager::CreateEmptyScene("order");
        Say("setup");
        GameObject* a = GameObject::Create("A");
        a->AddComponent<Probe>("A");
        // 0.03 s frames against 0.02 s steps: one step, then two catching up, and so on.
        for (int frame = 1; frame <= 6; ++frame) {
            Time::SetTimeScale(frame == 5 ? 0.0f : 1.0f);
            engine.Frame(0.03f);
        }
        Say("teardown");
    }
    std::vector<std::string> expected = DocumentedTrace();
    ASSERT_FALSE(expected.empty()) << "docs/architecture.md lost its frame-trace block";
    EXPECT_EQ(g_Trace, expected);
    Debug::SetEcho(true);
}

} // namespace
} // namespace tg::testing
