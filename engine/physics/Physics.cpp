// The static query functions, the layer table and the component registry.

#include "engine/core/Files.h"
#include "engine/physics/Physics.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Assert.h"
#include "engine/core/Asset.h"
#include "engine/core/EngineState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

// Queries are passed to the current PhysicsWorld and come back empty or false when there is none.
// Gravity and the layer table are kept in per-engine settings instead, so they can be read and
// changed without a world. The table is filled from content on first use: the layer functions call
// EnsureLoaded before they touch it, so a later load cannot undo a change made in code. Each
// change of the masks takes a new version, which lets a world see that its own masks are stale.
// The component registry is a single static for the whole process, built on first use.
PhysicsRegistry& PhysicsRegistry::Get() {
    static PhysicsRegistry r;
    return r;
}

namespace {
// Versions are never given twice in a process, so a world that outlives one engine's table never
// takes a later table for the one it worked its masks out from.
uint64_t NextLayerVersion() {
    static uint64_t last = 0;
    // Counting starts at 1, so no table ever carries version 0.
    return ++last;
}

// The fixed names, every layer colliding, nothing read from content yet.
LayerTable FreshLayerTable() {
    LayerTable t;
    t.version = NextLayerVersion();
    // Bit b of collides[a] is set when layers a and b collide, so a full word means a layer meets
    // all 32.
    for (auto& c : t.collides) c = 0xffffffffu;
    const std::pair<int, const char*> fixed[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"},
                                                  {4, "Water"}, {5, "UI"}, {8, "Vehicle"}, {9, "Road"},
                                                  {10, "Terrain"}, {11, "Obstacle"}, {12, "Trigger"},
                                                  {13, "DetachedPart"}, {14, "Wheel"}};
    // Indices not listed, such as 3 or 6, stay nameless until the content file names them. The
    // file may also rename the fixed ones.
    for (auto& [i, n] : fixed) t.names[i] = n;
    return t;
}

// The running engine's layers (read from its own content root) and gravity.
struct PhysicsSettings {
    LayerTable layers = FreshLayerTable();
    Vector3 gravity{0, -9.81f, 0};
};
const EngineState<PhysicsSettings> s_Settings;
} // namespace

LayerTable& LayerTable::Get() { return s_Settings.Get().layers; }

// Reads content/physics_layers.json once: {"layers": [{"index", "name"}], "ignoredPairs":
// [[a, b], ...]} with layers named or numbered. A missing or malformed file keeps the fixed names
// and lets every layer collide, with one logged error naming the file.
void LayerTable::EnsureLoaded() {
    if (loaded) return;
    // Set before the read, so a missing or broken file is tried and logged once and not again on
    // each layer lookup.
    loaded = true;
    std::string path = Resources::ContentRoot() + "/physics_layers.json";
    std::string text, error;
    if (!files::ReadCapped(path, files::kMaxSettingsBytes, text, error)) {
        Debug::LogError("[Physics] {0}: every layer collides with every other", error);
        return;
    }
    // The last argument turns exceptions off: bad text gives a discarded value, which the next
    // test catches.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Debug::LogError("[Physics] {0} is not valid JSON: every layer collides with every other", path);
        return;
    }
    if (j.contains("layers") && j["layers"].is_array()) {
        for (auto& e : j["layers"]) {
            if (!e.is_object() || !e.contains("index") || !e["index"].is_number_integer() || !e.contains("name") ||
                !e["name"].is_string()) {
                Debug::LogError("[Physics] {0}: each entry of \"layers\" needs an integer \"index\" and a \"name\"", path);
                continue;
            }
            int i = e["index"].get<int>();
            if (i < 0 || i > 31) {
                Debug::LogError("[Physics] {0}: layer index {1} is outside 0 … 31", path, i);
                continue;
            }
            // Names are stored before the pairs are read, so "ignoredPairs" can use names given in
            // this same file. If two entries share an index, the later one wins.
            names[i] = e["name"].get<std::string>();
        }
    }
    // Turns a number or a name into a layer index, with -1 for a number out of range: 12 stays 12,
    // 40 gives -1. When two layers share a name, the lower index is taken.
    auto layerOf = [&](const nlohmann::json& v) -> int {
        if (v.is_number_integer()) {
            int i = v.get<int>();
            return (i >= 0 && i < 32) ? i : -1;
        }
        if (v.is_string()) {
            for (int i = 0; i < 32; ++i)
                if (names[i] == v.get<std::string>()) return i;
        }
        return -1;
    };
    if (j.contains("ignoredPairs") && j["ignoredPairs"].is_array()) {
        for (auto& p : j["ignoredPairs"]) {
            // An entry that is not a two-element array gives -1 on both sides, so one test below
            // rejects wrong shapes and unknown layers alike.
            int a = p.is_array() && p.size() == 2 ? layerOf(p[0]) : -1;
            int b = p.is_array() && p.size() == 2 ? layerOf(p[1]) : -1;
            if (a < 0 || b < 0) {
                Debug::LogError("[Physics] {0}: \"ignoredPairs\" entry {1} is not a pair of known layers", path, p.dump());
                continue;
            }
            // Both words are changed to keep the table symmetric. The pair [8, 12] clears bit 12
            // of collides[8] and bit 8 of collides[12]; a pair such as [8, 8] stops a layer from
            // colliding with itself.
            collides[a] &= ~(1u << b);
            collides[b] &= ~(1u << a);
        }
    }
    // Reached only when the file parsed. The early returns leave the masks as they were, so they
    // keep the old version.
    version = NextLayerVersion();
}

// Worked out from the collider on each call, so a hit record that struck nothing gives null.
GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }
Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // Cleared first, so a miss or an absent world never leaves the caller with an earlier hit's
    // collider.
    hit = RaycastHit{};
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) return false;
    return w->Raycast(origin, direction, maxDistance, layerMask, triggers == QueryTriggerInteraction::Collide, hit);
}

// Answers only whether something was hit. Triggers are left out, since the full overload ignores
// them by default.
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) return {};
    return w->RaycastAll(origin, direction, maxDistance, layerMask);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask) {
    hit = RaycastHit{};
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) return false;
    return w->SphereCast(origin, radius, direction, maxDistance, layerMask, hit);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask) {
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) return {};
    return w->OverlapSphere(center, radius, layerMask);
}

Vector3 Physics::gravity() { return s_Settings.Get().gravity; }

void Physics::SetGravity(Vector3 g) {
    // One NaN or infinite component rejects the whole vector before either the settings or the
    // world is changed.
    if (!g.IsFinite()) {
        Debug::LogError("[Physics] gravity {0} {1} {2} is not finite: kept", g.x, g.y, g.z);
        return;
    }
    // Stored even when no world is running; a current world is told at once.
    s_Settings.Get().gravity = g;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    TG_ASSERT(a >= 0 && a <= 31 && b >= 0 && b <= 31, "layers are 0 to 31 (NameToLayer gives -1 for an unknown name)");
    // Guards the array index and the shift whatever the assert does, for instance when NameToLayer
    // returned -1.
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    LayerTable& t = LayerTable::Get();
    // Must come before the change: a load afterwards could clear bits that this call had just set.
    t.EnsureLoaded();
    if (ignore) {
        t.collides[a] &= ~(1u << b);
        t.collides[b] &= ~(1u << a);
    } else {
        t.collides[a] |= 1u << b;
        t.collides[b] |= 1u << a;
    }
    // Taken even when the bits were already as asked, so repeated calls make a world see its masks
    // as stale each time.
    t.version = NextLayerVersion();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    TG_ASSERT(a >= 0 && a <= 31 && b >= 0 && b <= 31, "layers are 0 to 31 (NameToLayer gives -1 for an unknown name)");
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    LayerTable& t = LayerTable::Get();
    t.EnsureLoaded();
    // A clear bit means ignored. One side is enough to look at, because every writer changes both.
    return (t.collides[a] & (1u << b)) == 0;
}

int Physics::NameToLayer(const std::string& name) {
    LayerTable& t = LayerTable::Get();
    t.EnsureLoaded();
    // Nameless layers are skipped, so an empty name is unknown and not a match for the first
    // unused index.
    for (int i = 0; i < 32; ++i)
        if (!t.names[i].empty() && t.names[i] == name) return i;
    return -1;
}

std::string Physics::LayerToName(int layer) {
    // An index out of range and a nameless layer both give an empty string.
    if (layer < 0 || layer > 31) return {};
    LayerTable& t = LayerTable::Get();
    t.EnsureLoaded();
    return t.names[layer];
}

std::unique_ptr<IPhysicsBackend> CreatePhysicsWorld() { return std::make_unique<PhysicsWorld>(); }

} // namespace tg
