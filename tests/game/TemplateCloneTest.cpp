// Every designer field of every component type survives template cloning: each reflected value is
// set away from its default, the object is cloned, and the clone must read back the same values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "support/EngineWorld.h"

namespace tg {
namespace {

// Objects a reference field may be pointed at: one of every component type and settings asset,
// all outside the cloned tree (so the clone keeps them as they are).
struct Targets {
    // Plain pointers that own nothing: the pool object keeps its components alive and the assets
    // list below keeps the settings assets, so both must outlive every use of this list.
    std::vector<Object*> all;
    std::vector<std::unique_ptr<Asset>> assets;
};

// Moves every value away from its default: a value no constructor would choose by chance.
class Poker final : public Reflector {
public:
    // Reflect hands each field over by reference, so changing the argument here changes the
    // component itself.
    explicit Poker(const Targets& t) : m_Targets(t) {}
    std::vector<std::string> unset;  // reference fields no target fits

    void Field(const char*, bool& v) override { v = !v; }
    void Field(const char*, int& v) override { v += 7; }
    // Adding 0.625 to a value such as 1e30 would be lost to rounding, and infinity would stay
    // infinity, so those get a fixed number instead.
    void Field(const char*, float& v) override { v = std::abs(v) < 1e30f ? v + 0.625f : 1234.5f; }  // "no limit" values too
    void Field(const char*, std::string& v) override { v += "~poked"; }
    void Field(const char*, Vector2& v) override { v += Vector2(0.5f, -1.5f); }
    void Field(const char*, Vector3& v) override { v += Vector3(0.5f, -1.5f, 2.5f); }
    void Field(const char*, Quaternion& v) override { v = Quaternion::Euler(11, 23, 37) * v; }
    // Halving before adding keeps the channels within 0 to 1: red 1 becomes 0.6 and red 0 becomes
    // 0.1.
    void Field(const char*, Color& v) override { v = Color(v.r * 0.5f + 0.1f, v.g * 0.5f + 0.2f, v.b * 0.5f + 0.3f, 0.4f); }
    void Field(const char*, AnimationCurve& v) override { v.AddKey({v.Length() + 3.0f, 0.75f, 0.25f, -0.25f}); }
    void Field(const char*, Bounds& v) override { v.center += Vector3(1, 2, 3); v.extents += Vector3(0.5f, 0.5f, 0.5f); }
    // Tries the targets in order and keeps the first one the reference accepts. The current target
    // is skipped, because setting it again would leave the field at its default. A field that
    // accepts none is noted in unset, which the test reports as a failure.
    void RefField(const char* name, RefAccess& ref) override {
        for (Object* o : m_Targets.all)
            if (o != ref.GetRaw() && ref.Set(o)) return;
        unset.push_back(std::string(name) + " (" + ref.TypeName() + ")");
    }
    // Steps to the next named value and wraps at the end of the null-terminated name list: with
    // three names, 2 becomes 0. With no names, or just one, there is nothing to wrap around, so
    // the number simply goes up by one.
    void EnumField(const char*, int& v, const char* const* names) override {
        int count = 0;
        while (names && names[count]) ++count;
        v = count > 1 ? (v + 1) % count : v + 1;
    }
    // Asks for two more elements, so that a list which is empty by default still has elements
    // whose fields can be poked.
    bool BeginList(const char*, size_t& count) override { count += 2; return true; }
    void BeginElement(size_t) override {}
    void EndElement() override {}
    void EndList() override {}
    // Returning true lets the walk go into nested records, so their fields are poked as well.
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
    using Reflector::Field;

private:
    // Held by reference, so the Targets must outlive the Poker.
    const Targets& m_Targets;
};

// Writes every value as "path=value" lines; references as the target's address.
class Recorder final : public Reflector {
public:
    std::vector<std::string> lines;

    void Field(const char* n, bool& v) override { Put(n, v ? "true" : "false"); }
    void Field(const char* n, int& v) override { Put(n, std::to_string(v)); }
    void Field(const char* n, float& v) override { Put(n, Num(v)); }
    void Field(const char* n, std::string& v) override { Put(n, "\"" + v + "\""); }
    void Field(const char* n, Vector2& v) override { Put(n, Num(v.x) + "," + Num(v.y)); }
    void Field(const char* n, Vector3& v) override { Put(n, Vec(v)); }
    void Field(const char* n, Quaternion& v) override { Put(n, Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + "," + Num(v.w)); }
    void Field(const char* n, Color& v) override { Put(n, Num(v.r) + "," + Num(v.g) + "," + Num(v.b) + "," + Num(v.a)); }
    void Field(const char* n, AnimationCurve& v) override {
        std::string s;
        for (const Keyframe& k : v.Keys()) s += Num(k.time) + ":" + Num(k.value) + ":" + Num(k.inTangent) + ":" + Num(k.outTangent) + " ";
        Put(n, s);
    }
    void Field(const char* n, Bounds& v) override { Put(n, Vec(v.center) + "|" + Vec(v.extents)); }
    // Comparing addresses demands that a clone points at the very same outside object, not at an
    // equal copy of it.
    void RefField(const char* n, RefAccess& ref) override {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(ref.GetRaw()));
        Put(n, buf);
    }
    void EnumField(const char* n, int& v, const char* const*) override { Put(n, std::to_string(v)); }
    // The list's name goes on the path before the count is written, so a list "Wheels" of two
    // gives "Wheels.count=2", and a field "x" in its first element gives "Wheels.0.x=...". A clone
    // with a list of another length therefore differs even if the elements they share agree.
    bool BeginList(const char* n, size_t& count) override { Push(n); Put("count", std::to_string(count)); return true; }
    void BeginElement(size_t i) override { Push(std::to_string(i)); }
    // Each Begin call above pushes one path step and its End call pops it. An unbalanced pair
    // would put wrong prefixes on the lines that follow.
    void EndElement() override { m_Path.pop_back(); }
    void EndList() override { m_Path.pop_back(); }
    bool BeginRecord(const char* n) override { Push(n); return true; }
    void EndRecord() override { m_Path.pop_back(); }
    using Reflector::Field;

private:
    // Nine significant digits are enough to tell any two different finite floats apart, so equal
    // text means equal values.
    static std::string Num(float f) { char b[32]; std::snprintf(b, sizeof b, "%.9g", f); return b; }
    static std::string Vec(Vector3 v) { return Num(v.x) + "," + Num(v.y) + "," + Num(v.z); }
    void Push(const std::string& s) { m_Path.push_back(s); }
    void Put(const std::string& name, const std::string& value) {
        std::string path;
        for (const std::string& p : m_Path) path += p + ".";
        lines.push_back(path + name + "=" + value);
    }
    std::vector<std::string> m_Path;
};

// Takes the component by non-const reference because Reflect is shared with the Poker, which
// writes; the Recorder only reads.
std::vector<std::string> Record(Component& c) {
    Recorder r;
    c.Reflect(r);
    return r.lines;
}

class TemplateClone : public testing::EngineWorld {};

TEST_F(TemplateClone, EveryReflectedFieldOfEveryComponentTypeSurvivesCloning) {
    // Everything stays inactive: nothing wakes, so the values are exactly what was set.
    GameObject* pool = GameObject::Create("Targets");
    // Switched off before any component is added, so that none of them wakes on being added.
    pool->SetActive(false);
    Targets targets;
    targets.all.push_back(pool);
    // An object comes with its own Transform, so this one is listed by hand and the loop below
    // skips that type.
    targets.all.push_back(&pool->transform());
    for (const std::string& name : Registry::ComponentTypeNames())
        if (name != "Transform") targets.all.push_back(pool->AddComponentByName(name));
    for (const std::string& name : Registry::AssetTypeNames()) {
        // The assets list owns the new asset. Its address stays the same when the list grows,
        // because only the unique_ptr moves, so the plain pointer taken next remains valid.
        targets.assets.push_back(Registry::FindAssetType(name)->create());
        targets.all.push_back(targets.assets.back().get());
    }

    const std::vector<std::string> names = Registry::ComponentTypeNames();
    // Transform gets special treatment in both loops; this makes sure the type is really among
    // those tested.
    ASSERT_NE(std::find(names.begin(), names.end(), "Transform"), names.end());
    for (const std::string& type : names) {
        SCOPED_TRACE(type);
        GameObject* root = GameObject::Create("Template");
        root->SetActive(false);
        // The component sits on a child, so it is inactive through its parent and the cloning has
        // to carry a hierarchy, not just one object.
        GameObject* holder = GameObject::Create("Holder", &root->transform());
        Component* original = type == "Transform" ? &holder->transform() : holder->AddComponentByName(type);
        ASSERT_NE(original, nullptr);
        // Recorded before poking, as the baseline that shows which values moved.
        std::vector<std::string> defaults = Record(*original);

        Poker poke(targets);
        original->Reflect(poke);
        // Read back from the component rather than taken from the Poker, so if a field adjusts
        // what it is given, the clone is compared with what the original really holds.
        std::vector<std::string> poked = Record(*original);
        // A line found in both recordings means the field kept its default, and a clone that
        // dropped it would still look right. Such a field fails here instead of passing unnoticed.
        for (const std::string& line : poked)
            // Flags may be set by the field before them (a centre of mass marks itself set).
            if (std::find(defaults.begin(), defaults.end(), line) != defaults.end() &&
                !line.ends_with("=true") && !line.ends_with("=false"))
                ADD_FAILURE() << "could not move " << line << " away from its default";
        for (const std::string& field : poke.unset) ADD_FAILURE() << "no object fits the reference " << field;

        GameObject* clone = Instantiate(*root);
        Transform* cloneHolder = clone->transform().Find("Holder");
        ASSERT_NE(cloneHolder, nullptr);
        Component* copy = nullptr;
        // The holder has a Transform besides the component under test, so the copy is picked by
        // its type name.
        for (const auto& c : cloneHolder->gameObject().Components())
            if (std::string(c->TypeName()) == type) copy = c.get();
        ASSERT_NE(copy, nullptr);
        // Compares whole lists, so a missing, extra or reordered line fails as well as a changed
        // value.
        EXPECT_EQ(Record(*copy), poked);
        DestroyImmediate(root);
        DestroyImmediate(clone);
    }
    // Destroyed last, since the components poked in each round refer to objects in this pool.
    DestroyImmediate(pool);
}

} // namespace
} // namespace tg
