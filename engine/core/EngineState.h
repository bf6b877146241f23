#pragma once
// The live state of the engine and its subsystems (the objects, scenes and call lists, the clock,
// templates and settings assets, the summary's sections, input, the user interface, the sound
// mix, caches of loaded sounds, textures and materials, shader globals, the frame's drawing
// figures, the scene's light settings, the physics layer table and gravity, the particle budget,
// the build list) belongs to the running Engine: each Engine makes one fresh part per subsystem when it is made and destroys them when
// it ends, so a new engine starts clean by construction and nothing of an ended one is left for
// the next (a test's, a tool's).
//
// A subsystem declares its part once in its .cpp and reaches it through the engine:
//
//     struct State { ... };
//     const EngineState<State> s_State;
//     State& S() { return s_State.Get(); }
//
// Outside any engine (a unit test of one subsystem, a tool) the calls reach a stand-in set of
// parts, made on first use and dropped whenever an engine starts or ends, so what is done there
// reaches no engine either.
//
// What stays outside, and why (docs/architecture.md, "State and its owner"): the type registry,
// the list of part kinds, the font, generated meshes and the drawing-kind table never change once
// filled, so every engine may share them; the lists of live cameras, canvases, bodies, colliders,
// wheels, joints and tagged objects hold only live objects and empty themselves as those are
// destroyed (which the engine does when it starts and ends); the random state lives below the
// engine and is seeded by it; the log, the platform, the screen, the quality level and the
// saved-progress store are the program's, set before or beside its engine.

#include <cstddef>
#include <memory>
#include <vector>

namespace tg {

class EngineStateSet;

namespace detail {
struct EngineStatePart {
    virtual ~EngineStatePart() = default;
};
using MakeEngineStatePart = std::unique_ptr<EngineStatePart> (*)();
// Adds a kind of part (from a static object, before main) and gives its index.
size_t AddEngineStateKind(MakeEngineStatePart make);
// The part of that kind of the running engine, or of the stand-in set outside one.
EngineStatePart& CurrentEngineStatePart(size_t kind);
// The running engine's set (null outside an engine), kept by Engine: the quick way to a part.
extern EngineStateSet* g_RunningEngineState;
} // namespace detail

// One part of every kind, made in the order the kinds were added and destroyed in reverse.
class EngineStateSet {
public:
    EngineStateSet();
    ~EngineStateSet();
    EngineStateSet(const EngineStateSet&) = delete;
    EngineStateSet& operator=(const EngineStateSet&) = delete;

    detail::EngineStatePart& Part(size_t kind);
    // The part of that kind if it is made, else null.
    detail::EngineStatePart* Find(size_t kind) const { return kind < m_Parts.size() ? m_Parts[kind].get() : nullptr; }
    // Destroys every part, latest first (a part whose destruction reaches an earlier one finds it).
    void Clear();

    // The set used while no engine runs, and dropping it (an engine starting or ending).
    static EngineStateSet& StandIn();
    static void DropStandIn();

private:
    std::vector<std::unique_ptr<detail::EngineStatePart>> m_Parts;
};

// A subsystem's part: `Get()` is the running engine's.
template <class T>
class EngineState {
public:
    EngineState() : m_Kind(detail::AddEngineStateKind(&Make)) {}
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    T& Get() const {
        if (EngineStateSet* running = detail::g_RunningEngineState)
            if (detail::EngineStatePart* p = running->Find(m_Kind)) return static_cast<Holder&>(*p).value;
        return static_cast<Holder&>(detail::CurrentEngineStatePart(m_Kind)).value;
    }

private:
    struct Holder final : detail::EngineStatePart {
        T value{};
    };
    static std::unique_ptr<detail::EngineStatePart> Make() { return std::make_unique<Holder>(); }

    size_t m_Kind;
};

} // namespace tg
