// Scenes, templates and settings assets from JSON: what loads, and the errors for what does not.

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/core/Asset.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Registry.h"

namespace tg::testing {
namespace {

// Writes small JSON scenes, templates and settings assets into the test's own content folder,
// loads them through the engine and checks the objects, or the error text, that result. Everything
// and Tuning list their fields in Reflect, and the names given there are the keys the JSON uses.
// One large scene covers the successful path, including references between objects, assets and
// templates. A table of broken scenes covers the messages, and a last test feeds randomly altered
// text straight to the scene parser. Files have to be written before the load that reads them.
enum class Drive { Front, Rear, All };
// Order must match Drive, since a name's index is its enum value: "Rear" is 1, and the number 2 in
// JSON means All. The closing nullptr is not a choice, which is why the error for 3 gives the
// range as 0 to 2.
const char* const kDriveNames[] = {"Front", "Rear", "All", nullptr};

// A plain record with its own Reflect, so it can be nested in a component or held in a list. Keys
// absent from the JSON leave the initialisers here in place.
struct GearsConfig {
    float ShiftTime = 0.3f;              // s
    std::vector<float> Ratios;
    void Reflect(Reflector& r) {
        r.Field("ShiftTime", ShiftTime);
        r.Field("Ratios", Ratios);
    }
};

class Tuning final : public Asset {
    TG_ASSET(Tuning)
public:
    float Grip = 1;
    // Points to the same asset type, so loading one asset can pull in another.
    Ref<Tuning> Fallback;
    void Reflect(Reflector& r) override {
        r.Field("Grip", Grip);
        r.Field("Fallback", Fallback);
    }
};
TG_REGISTER_ASSET(Tuning);

// One field of every kind the content format knows.
class Everything final : public Behaviour {
    TG_COMPONENT(Everything)
public:
    bool Flag = false;
    int Count = 0;
    float Mass = 1;
    std::string Label;
    Vector3 Offset;
    Quaternion Turn;
    Color Tint;
    AnimationCurve Torque;
    // Given in JSON either by name or by number.
    Drive DriveType = Drive::Front;
    GearsConfig Gears;
    std::vector<GearsConfig> Presets;
    std::vector<bool> Switches;
    Ref<Transform> Pivot;
    Ref<Everything> Peer;
    std::vector<Ref<GameObject>> Parts;
    Ref<Tuning> Settings;
    // Refers to the template's own root object, which is not part of the scene.
    Ref<GameObject> Template;

    // A JSON key that is not listed here fails the load as an unknown field, so a new member needs
    // its line here before content can set it.
    void Reflect(Reflector& r) override {
        r.Field("Flag", Flag);
        r.Field("Count", Count);
        r.Field("Mass", Mass);
        r.Field("Label", Label);
        r.Field("Offset", Offset);
        r.Field("Turn", Turn);
        r.Field("Tint", Tint);
        r.Field("Torque", Torque);
        r.Field("DriveType", DriveType, kDriveNames);
        r.Field("Gears", Gears);
        r.Field("Presets", Presets);
        r.Field("Switches", Switches);
        r.Field("Pivot", Pivot);
        r.Field("Peer", Peer);
        r.Field("Parts", Parts);
        r.Field("Settings", Settings);
        r.Field("Template", Template);
    }
};
TG_REGISTER_COMPONENT(Everything);

using Content = ContentTest;

TEST_F(Content, EveryFieldKindLoadsAndReferencesResolve) {
    Write("resources/grippy.json", R"({"type": "Tuning", "fields": {"Grip": 1.4, "Fallback": "asset:plain"}})");
    // With no "fields" record at all, Grip keeps its default of 1.
    Write("resources/plain.json", R"({"type": "Tuning"})");
    // Paths inside a template start at its root object: "." is the root and "Tip" its child. Scene
    // paths such as "Car/COM" begin with the name of a top-level object instead.
    Write("templates/cone.json", R"({"objects": [{"name": "Cone", "children": [{"name": "Tip", "position": [0, 1, 0]}],
        "components": [{"type": "Everything", "Pivot": "Tip", "Parts": [".", "Tip"]}]}]})");
    // The suffix ":Everything" in Peer picks a component on the object at that path. In the Cone_1
    // entry, the Everything record changes the component that came with the template, so Mass
    // becomes 9 while Pivot and Parts stay as the template set them.
    Write("scenes/all.json", R"({"_comment": "every kind", "objects": [
      {"name": "Car", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "Everything", "Flag": true, "Count": 3, "Mass": 1200, "Label": "hatch",
         "Offset": [0, -0.5, 0.1], "Turn": [0, 90, 0], "Tint": [1, 0, 0], "Torque": [[0, 100, 0, 0], [7000, 300, 0, 0]],
         "DriveType": "Rear", "Gears": {"ShiftTime": 0.2, "Ratios": [3.5, 2.1, 1.4]},
         "Presets": [{"ShiftTime": 0.5}, {"Ratios": [1]}], "Switches": [true, false, true],
         "Pivot": "Car/COM", "Peer": "Car/Wheels/FL:Everything", "Parts": ["Car/Wheels/FL", null],
         "Settings": "asset:grippy", "Template": "template:cone"}],
       "children": [{"name": "COM", "position": [0, -0.3, 0]},
                    {"name": "Wheels", "children": [{"name": "FL", "active": false, "components": [{"type": "Everything", "DriveType": 2}]}]}]},
      {"template": "cone", "name": "Cone_1", "position": [5, 0, 0],
       "components": [{"type": "Everything", "Mass": 9}]}]})");
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("all", &error)) << error;

    GameObject* car = GameObject::Find("Car");
    ASSERT_NE(car, nullptr);
    auto* e = car->GetComponent<Everything>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(car->tag(), "Player");
    EXPECT_EQ(car->layer(), 8);
    EXPECT_TRUE(car->transform().position() == (Vector3{1, 2, 3}));
    // A turn of 90 degrees about the vertical axis swings forward round to the right.
    EXPECT_TRUE(car->transform().forward() == Vector3::Right());
    EXPECT_TRUE(e->Flag);
    EXPECT_EQ(e->Count, 3);
    EXPECT_EQ(e->Mass, 1200);
    EXPECT_EQ(e->Label, "hatch");
    EXPECT_TRUE(e->Offset == (Vector3{0, -0.5f, 0.1f}));
    EXPECT_TRUE(e->Turn == Quaternion::Euler(0, 90, 0));
    // The JSON gives three numbers, and alpha is filled in as 1.
    EXPECT_EQ(e->Tint, Color(1, 0, 0, 1));
    // The first number of a key is its time and the second its value, so evaluating at the second
    // key's time returns 300.
    EXPECT_FLOAT_EQ(e->Torque.Evaluate(7000), 300);
    EXPECT_EQ(e->DriveType, Drive::Rear);
    EXPECT_FLOAT_EQ(e->Gears.ShiftTime, 0.2f);
    EXPECT_EQ(e->Gears.Ratios, (std::vector<float>{3.5f, 2.1f, 1.4f}));
    ASSERT_EQ(e->Presets.size(), 2u);
    EXPECT_FLOAT_EQ(e->Presets[0].ShiftTime, 0.5f);
    EXPECT_FLOAT_EQ(e->Presets[1].ShiftTime, 0.3f) << "a record's missing field keeps its default";
    EXPECT_EQ(e->Switches, (std::vector<bool>{true, false, true}));

    Transform* fl = car->transform().Find("Wheels/FL");
    ASSERT_NE(fl, nullptr);
    EXPECT_FALSE(fl->gameObject().activeSelf());
    EXPECT_EQ(e->Pivot.Get(), car->transform().Find("COM"));
    EXPECT_EQ(e->Peer.Get(), fl->gameObject().GetComponent<Everything>()) << "a reference may target an inactive object";
    EXPECT_EQ(e->Peer->DriveType, Drive::All);
    ASSERT_EQ(e->Parts.size(), 2u);
    EXPECT_EQ(e->Parts[0].Get(), &fl->gameObject());
    // A null in the list keeps its slot as an empty reference, so the size is still 2.
    EXPECT_FALSE(e->Parts[1]);
    ASSERT_TRUE(e->Settings);
    EXPECT_FLOAT_EQ(e->Settings->Grip, 1.4f);
    ASSERT_TRUE(e->Settings->Fallback);
    EXPECT_FLOAT_EQ(e->Settings->Fallback->Grip, 1);
    ASSERT_TRUE(e->Template);
    EXPECT_EQ(e->Template->Name(), "Cone");
    EXPECT_EQ(GameObject::Find("Cone"), nullptr) << "templates are not in the scene";

    // The template instance: its own references point into the instance; the override applied.
    GameObject* cone = GameObject::Find("Cone_1");
    ASSERT_NE(cone, nullptr);
    auto* ce = cone->GetComponent<Everything>();
    EXPECT_EQ(ce->Mass, 9);
    EXPECT_EQ(ce->Pivot.Get(), cone->transform().Find("Tip"));
    ASSERT_EQ(ce->Parts.size(), 2u);
    EXPECT_EQ(ce->Parts[0].Get(), cone);
    // The instance sits at x = 5 and Tip is 1 above it in local space, so its world position is
    // (5, 1, 0).
    EXPECT_TRUE(cone->transform().Find("Tip")->position() == (Vector3{5, 1, 0}));
}

struct BadCase {
    const char* name;
    std::string scene;                    // the text of content/scenes/bad.json
    // Matched as plain substrings, so rewording a loader message means updating these too.
    std::vector<std::string> mentions;    // each must appear in the error
};

class ContentErrors : public ContentTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ContentErrors, NameTheFileThePathAndWhatWasExpected) {
    const BadCase& c = GetParam();
    Write("scenes/bad.json", c.scene);
    // Written for every case, though the template_cycle scene is the one that uses it. The
    // template lists itself as a child, so expanding it would never end.
    Write("templates/loop.json", R"({"objects": [{"name": "L", "children": [{"template": "loop"}]}]})");
    std::string error;
    LogRecorder log;
    EXPECT_FALSE(SceneManager::LoadSceneNow("bad", &error));
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    for (const std::string& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << "missing \"" << m << "\" in: " << error;
    // A failed load must leave the scene that was active before it in place.
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "test") << "the current scene stays";
}

// Builds 80 objects, each the only child of the one before, and closes every bracket. The text is
// valid JSON, so the load fails on the depth limit of 64 and not on syntax.
std::string DeepNesting() {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < 80; ++i) s += R"({"name": "n", "children": [)";
    for (int i = 0; i < 80; ++i) s += "]}";
    return s + "]}";
}

// Paths in the messages count list entries from 0, so Ratios/1 is the "x" in [1, "x"]. The object
// is named by its path from the top, as in "A/B". Values just past a limit are covered as well: 3
// for an enum that ends at 2, and 1e30 for an int field.
INSTANTIATE_TEST_SUITE_P(Content, ContentErrors, ::testing::Values(
    BadCase{"malformed_json", R"({"objects": [)", {"malformed JSON", "line 1"}},
    BadCase{"not_a_record", R"([1, 2])", {"expected a record"}},
    BadCase{"unknown_component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
            {"/objects/0/components/0/type", "object \"A\"", "unknown component type \"Nope\""}},
    BadCase{"number_expected", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "Mass": "heavy"}]}]})",
            {"/objects/0/components/0/Mass", "component Everything", "field Mass", "expected a number", "heavy"}},
    BadCase{"nested_field", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Everything", "Gears": {"Ratios": [1, "x"]}}]}]}]})",
            {"/objects/0/children/0/components/0/Gears/Ratios/1", "object \"A/B\"", "expected a number"}},
    BadCase{"misspelt_field", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "Mas": 3}]}]})",
            {"/objects/0/components/0/Mas", "unknown field \"Mas\""}},
    BadCase{"vector_size", R"({"objects": [{"name": "A", "position": [1, 2]}]})", {"/objects/0/position", "[x, y, z]"}},
    BadCase{"enum_name", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "DriveType": "Sideways"}]}]})",
            {"/objects/0/components/0/DriveType", "one of Front, Rear, All"}},
    BadCase{"enum_number_outside", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "DriveType": 3}]}]})",
            {"/objects/0/components/0/DriveType", "or its number, 0 to 2"}},
    BadCase{"missing_path", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "Pivot": "A/Nowhere"}]}]})",
            {"/objects/0/components/0/Pivot", "no object at that path"}},
    BadCase{"wrong_component", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "Peer": "A:Transform"}]}]})",
            {"Peer", "component Transform does not fit a field that wants Everything"}},
    BadCase{"missing_asset", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "Settings": "asset:none"}]}]})",
            {"Settings", "resources/none.json", "file not found"}},
    BadCase{"template_cycle", R"({"objects": [{"template": "loop"}]})", {"contains itself"}},
    BadCase{"layer_range", R"({"objects": [{"name": "A", "layer": 40}]})", {"/objects/0/layer", "0 … 31"}},
    BadCase{"escape_the_folder", R"({"objects": [{"template": "../../etc/passwd"}]})", {"not a path under"}},
    BadCase{"too_deep", DeepNesting(), {"deeper than 64"}},
    BadCase{"huge_number", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "Count": 1e30}]}]})",
            {"Count", "whole number"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Content, SettingsAssetsLoadOnceAndFailOnceLogged) {
    Write("resources/a.json", R"({"type": "Tuning", "fields": {"Grip": 2}})");
    Write("resources/broken.json", R"({"type": "Tuning", "fields": {"Grip": true}})");
    Tuning* a = Resources::Load<Tuning>("a");
    ASSERT_NE(a, nullptr);
    // The same pointer comes back, so everyone who loads "a" shares one object and a change to it
    // is seen by all of them.
    EXPECT_EQ(a, Resources::Load<Tuning>("a"));
    EXPECT_FLOAT_EQ(a->Grip, 2);
    LogRecorder log;
    EXPECT_EQ(Resources::Load<Tuning>("broken"), nullptr);
    // The failure is remembered too: the second call returns null again without adding another
    // error to the log.
    EXPECT_EQ(Resources::Load<Tuning>("broken"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("broken.json: at /fields/Grip"));
}

// Passes if the loop runs to its end. The loader's result and error text are ignored, because many
// altered scenes are expected to fail and some may still load.
TEST(ContentFuzz, ArbitraryBytesNeverCrash) {
    // A small deterministic sweep over mutations of a valid scene; the libFuzzer target in
    // tests/fuzz goes much further.
    Debug::SetEcho(false);
    Engine engine({});
    std::string base = R"({"objects": [{"name": "A", "position": [1, 2, 3], "components": [{"type": "Everything", "Gears": {"Ratios": [1, 2]}, "Parts": ["A"]}], "children": [{"name": "B"}]}]})";
    // A fixed seed makes every run produce the same 3000 texts, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        std::string s = base;
        for (int k = 0; k < 3; ++k) {
            // Unsigned arithmetic wraps, which is well defined and keeps the sequence the same on
            // each platform.
            seed = seed * 1664525u + 1013904223u;
            // Edits overwrite or insert but never remove, so the text is never empty and the
            // remainder is always a valid index.
            size_t pos = seed % s.size();
            // The literal holds 15 characters, the last two being a backslash and the letter n, so
            // the remainder never selects the terminating zero. Higher bits choose the character
            // and bit 8 chooses between overwriting and inserting.
            char c = "{}[]\",:0-e.x \\n"[(seed >> 16) % 15];
            if ((seed >> 8) & 1) s[pos] = c;
            else s.insert(pos, 1, c);
        }
        // A new scene for each text keeps objects from a partly loaded one out of the next.
        Scene scratch("fuzz", -1);
        std::string error;
        content::LoadSceneText(s, "fuzz.json", scratch, error);
    }
    // The echo setting is shared by the whole process, so it is switched back on for the tests
    // that follow.
    Debug::SetEcho(true);
}

} // namespace
} // namespace tg::testing
