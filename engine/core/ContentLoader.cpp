// Reading content files. Every problem becomes one error text naming the file, the JSON path
// of the bad value (a JSON pointer such as /objects/0/components/1/Engine/MaxRPM), the object
// and field it belongs to, and what was expected. Nothing here throws past this file and no
// input can crash it: sizes, nesting and number ranges are checked before use.

#include "engine/core/Files.h"
#include "engine/core/ContentLoader.h"

#include <algorithm>
#include <chrono>

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace tg {

using json = nlohmann::json;

// Internal entry points of Resources that report the reason of a failure (Asset.cpp).
GameObject* Internal_LoadTemplate(const std::string& name, std::string& error);
Asset* Internal_LoadAsset(const std::string& name, std::string& error);

namespace content {
namespace {

// The root object has depth 0 and the test in BuildObject is depth > kMaxDepth, so a root may have
// 64 levels of objects below it and the next one is refused. This bounds the recursion between
// BuildObject and BuildChildren.
constexpr int kMaxDepth = 64;                    // object nesting in one file

// The demangler returns a malloc'ed buffer, so it is released with std::free, which also accepts
// the null of a failed call. When demangling fails, the raw name goes through the same shortening.
std::string Demangle(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : name;
    std::free(d);
    // "tg::CarController" → "CarController": designers know the type by its short name.
    size_t angle = out.find('<');
    // The search for "::" starts at the first '<' and runs backwards, so a namespace inside
    // template arguments is not taken for the outer one: "tg::Ref<tg::Light>" becomes
    // "Ref<tg::Light>", not "Light>".
    size_t cut = out.rfind("::", angle == std::string::npos ? std::string::npos : angle);
    if (cut != std::string::npos) out.erase(0, cut + 2);
    return out;
}

// Supplies the "got ..." half of the error texts. Lists are given by length and records by kind,
// and text is cut after 40 bytes, so a large wrong value cannot flood the message.
std::string Describe(const json& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case json::value_t::string: {
        std::string s = j.get<std::string>();
        if (s.size() > 40) s = s.substr(0, 40) + "...";
        return "the text \"" + s + "\"";
    }
    case json::value_t::array: return "a list of " + std::to_string(j.size());
    case json::value_t::object: return "a record";
    default: {
        std::string s = j.dump();
        return "the number " + s;
    }
    }
}

// A JSON pointer separates its steps with '/' and escapes with '~', so both must be replaced
// inside a key. One pass over the input keeps a fresh "~1" from being escaped again: "a/b~c"
// becomes "a~1b~0c".
std::string PointerEscape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

bool ReadFile(const std::string& path, std::string& text, std::string& error) {
    return files::ReadCapped(path, files::kMaxContentBytes, text, error);
}

// The parser throws on malformed input; the exception ends here and becomes an error text that
// starts with the label. On failure out is not assigned.
bool Parse(const std::string& text, const std::string& label, json& out, std::string& error) {
    try {
        out = json::parse(text);
        return true;
    } catch (const json::parse_error& e) {
        // nlohmann's text carries the line and column; drop its "[json.exception...]" prefix.
        std::string what = e.what();
        // Cuts after the first "] ", which closes the library's bracketed prefix; the 2 skips the
        // bracket and the space. Without a match the text stays whole.
        auto pos = what.find("] ");
        if (pos != std::string::npos) what = what.substr(pos + 2);
        error = label + ": malformed JSON: " + what;
        return false;
    } catch (const std::exception& e) {
        // Malformed syntax is not the only way to fail: a number too large for a double, such as
        // 1e999, is raised as out_of_range and arrives here, with the library's prefix left in the
        // text.
        error = label + ": malformed JSON: " + e.what();
        return false;
    }
}

// Shared state of one file being read.
struct Ctx {
    std::string label;        // file name for messages
    // Receives the objects that are built. It stays null while an asset is read, which is why
    // Resolve must test isAsset before it looks up a path.
    Scene* scene = nullptr;
    GameObject* templateRoot = nullptr;  // set when reading a template
    bool isAsset = false;
    // Filled together with failed, and just in the mode that stops at the first problem. In the
    // checker's mode both keep their initial values and the texts go to problems.
    std::string error;
    bool failed = false;
    // The checker's mode: every problem is added here and reading goes on past it (the bad value
    // keeps its default, a bad object is left out) instead of stopping at the first.
    std::vector<std::string>* problems = nullptr;
    // One component whose references still have to be resolved. Both pointers are borrowed: node
    // points into the parsed document and component into an object of the scene, so both must live
    // until RunFixups is done.
    struct Fixup {
        Component* component = nullptr;
        const json* node = nullptr;
        std::string pointer;
        std::string where;
    };
    std::vector<Fixup> fixups;

    // The first failure wins; later ones are dropped, since they may be mere consequences of it.
    // With a problem list, failed stays false, so code that must stop in both modes has to return
    // by itself and not rely on ctx.failed. An empty pointer means the whole document and is
    // printed as "/".
    void Fail(const std::string& pointer, const std::string& where, const std::string& what) {
        if (failed) return;
        std::string text = label + ": at " + (pointer.empty() ? "/" : pointer) + (where.empty() ? "" : " (" + where + ")") + ": " + what;
        if (problems) {
            problems->push_back(std::move(text));
            return;
        }
        failed = true;
        error = std::move(text);
    }
};

// A key such as "_note" is a remark in the content file; the unknown-key checks that call this
// pass over it.
bool IsComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

// Reads designer fields from JSON (values pass) or resolves their references (second pass,
// once every object of the file exists).
class JsonReflector final : public Reflector {
public:
    // The same Reflect method of a component or asset runs once for each pass. Values stores plain
    // fields; Refs walks the same keys again and stores references alone.
    enum class Pass { Values, Refs };

    // preSeen holds keys that are legal in the record although Reflect does not ask for them, such
    // as a component's "type"; without it Finish would report them as unknown. The top value is
    // kept by pointer and must outlive the reflector.
    JsonReflector(Ctx& ctx, Pass pass, const json& top, std::string pointer, std::string where,
                  std::set<std::string> preSeen)
        : m_Ctx(ctx), m_Pass(pass), m_Where(std::move(where)) {
        m_Stack.push_back({&top, std::move(pointer), "", std::move(preSeen), top.is_object()});
    }

    // Unknown keys of the top record (after Reflect).
    void Finish() { CheckUnknown(m_Stack.front()); }

    // The pattern of the plain fields: Look finds the value and notes its position for messages,
    // the Refs pass leaves at once, and a value of the wrong kind is reported while v keeps what
    // it had.
    void Field(const char* name, bool& v) override {
        if (const json* j = Look(name)) {
            if (!Values()) return;
            if (!j->is_boolean()) return Bad(*j, "true or false");
            v = j->get<bool>();
        }
    }
    // The value is read as a double first, so 3.0 and 3e2 pass as 3 and 300 while 2.5 is refused.
    void Field(const char* name, int& v) override {
        if (const json* j = Look(name)) {
            if (!Values()) return;
            double d = 0;
            if (!Number(*j, d)) return Bad(*j, "a whole number");
            // The range is compared while the value is still a double, because converting a double
            // outside the range of int is undefined behaviour.
            if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
                return Bad(*j, "a whole number within ±2147483647");
            v = static_cast<int>(d);
        }
    }
    void Field(const char* name, float& v) override {
        if (const json* j = Look(name)) {
            if (!Values()) return;
            double d = 0;
            if (!Number(*j, d)) return Bad(*j, "a number");
            // A value can fit a double and still not a float: 1e39 is finite here but turns
            // infinite once narrowed.
            if (!std::isfinite(static_cast<float>(d))) return Bad(*j, "a number within the float range");
            v = static_cast<float>(d);
        }
    }
    void Field(const char* name, std::string& v) override {
        if (const json* j = Look(name)) {
            if (!Values()) return;
            if (!j->is_string()) return Bad(*j, "a text");
            v = j->get<std::string>();
        }
    }
    void Field(const char* name, Vector2& v) override {
        if (const json* j = Look(name)) {
            if (!Values()) return;
            float f[2];
            if (!Floats(*j, f, 2, 2)) return Bad(*j, "a list of 2 numbers [x, y]");
            v = {f[0], f[1]};
        }
    }
    void Field(const char* name, Vector3& v) override {
        if (const json* j = Look(name)) {
            if (!Values()) return;
            float f[3];
            if (!Floats(*j, f, 3, 3)) return Bad(*j, "a list of 3 numbers [x, y, z]");
            v = {f[0], f[1], f[2]};
        }
    }
    // Rotations are written as three Euler angles, not as the four components of a quaternion, so
    // a list of four numbers is refused.
    void Field(const char* name, Quaternion& v) override {
        if (const json* j = Look(name)) {
            if (!Values()) return;
            float f[3];
            if (!Floats(*j, f, 3, 3)) return Bad(*j, "Euler angles in degrees [x, y, z]");
            v = Quaternion::Euler(f[0], f[1], f[2]);
        }
    }
    void Field(const char* name, Color& v) override {
        if (const json* j = Look(name)) {
            if (!Values()) return;
            // Floats writes as many entries as the list has, so [r, g, b] leaves the fourth at 1
            // and [r, g, b, a] replaces it.
            float f[4] = {1, 1, 1, 1};
            if (!Floats(*j, f, 3, 4)) return Bad(*j, "a colour [r, g, b] or [r, g, b, a]");
            v = {f[0], f[1], f[2], f[3]};
        }
    }
    // Accepts two spellings: a record with "points", whose [time, value] pairs go through
    // AnimationCurve::Smooth, or a plain list of keys with optional tangents. The curve is
    // assigned after the whole list has been read, so one bad entry leaves v as it was.
    void Field(const char* name, AnimationCurve& v) override {
        const json* j = Look(name);
        if (!j || !Values()) return;
        if (j->is_object()) {
            auto it = j->find("points");
            // The size test refuses any second key beside "points", including one that starts with
            // '_', because this record does not pass through CheckUnknown.
            if (it == j->end() || !it->is_array() || j->size() != 1)
                return Bad(*j, "{\"points\": [[time, value], ...]}");
            std::vector<std::pair<float, float>> pts;
            for (auto& p : *it) {
                float f[2];
                if (!Floats(p, f, 2, 2)) return Bad(*j, "points as [time, value] pairs");
                pts.emplace_back(f[0], f[1]);
            }
            v = AnimationCurve::Smooth(pts);
            return;
        }
        if (!j->is_array()) return Bad(*j, "keys [[time, value, inTangent, outTangent], ...]");
        std::vector<Keyframe> keys;
        for (auto& k : *j) {
            float f[4] = {0, 0, 0, 0};
            // Floats allows 2 to 4 numbers, so a length of 3, an inTangent without its outTangent,
            // has to be excluded separately. With two numbers both tangents stay 0: [0.5, 1]
            // becomes the key {0.5, 1, 0, 0}.
            if (!Floats(k, f, 2, 4) || k.size() == 3)
                return Bad(*j, "keys as [time, value] or [time, value, inTangent, outTangent]");
            keys.push_back({f[0], f[1], f[2], f[3]});
        }
        v = AnimationCurve(std::move(keys));
    }
    void Field(const char* name, Bounds& v) override {
        const json* j = Look(name);
        if (!j || !Values()) return;
        float c[3], s[3];
        auto ci = j->is_object() ? j->find("center") : j->end();
        auto si = j->is_object() ? j->find("size") : j->end();
        // The order of these tests matters: ci and si are dereferenced in the last two, after the
        // earlier ones have shown that both keys exist. The size test refuses extra keys.
        if (!j->is_object() || ci == j->end() || si == j->end() || j->size() != 2 || !Floats(*ci, c, 3, 3) ||
            !Floats(*si, s, 3, 3))
            return Bad(*j, "{\"center\": [x, y, z], \"size\": [x, y, z]}");
        v = Bounds({c[0], c[1], c[2]}, {s[0], s[1], s[2]});
    }
    // names is a list ended by a null pointer, or null when the member names are not known. Text
    // must match a name exactly, including case, and yields its index; without names only a number
    // can be accepted.
    void EnumField(const char* name, int& v, const char* const* names) override {
        const json* j = Look(name);
        if (!j || !Values()) return;
        std::string valid;
        if (names)
            for (int i = 0; names[i]; ++i) valid += (i ? ", " : "") + std::string(names[i]);
        if (j->is_string()) {
            std::string s = j->get<std::string>();
            if (names)
                for (int i = 0; names[i]; ++i)
                    if (s == names[i]) { v = i; return; }
            return Bad(*j, names ? "one of " + valid : std::string("the member's number"));
        }
        // A number names a member only when it is one: with the names known, 0 to their count - 1.
        int count = 0;
        while (names && names[count]) ++count;
        double d = 0;
        // With three names, 2 passes while 3, -1 and 1.5 are refused. Without names there is no
        // upper member to compare with, so the limit of 1e9 keeps the cast within the range of
        // int.
        if (Number(*j, d) && d == std::floor(d) && std::fabs(d) < 1e9 && (!names || (d >= 0 && d < count))) {
            v = static_cast<int>(d);
            return;
        }
        Bad(*j, names ? "one of " + valid + " (or its number, 0 to " + std::to_string(count - 1) + ")" : std::string("the member's number"));
    }
    // The kind of the value is tested before the pass, so a number in a reference field is already
    // refused while values are read. The lookup itself waits for the Refs pass.
    void RefField(const char* name, RefAccess& ref) override {
        const json* j = Look(name);
        if (!j) return;
        if (!j->is_string() && !j->is_null()) return Bad(*j, "a reference text (\"Path/To/Object\", \"Path:Type\", \"asset:NAME\", \"template:NAME\") or null");
        if (m_Pass != Pass::Refs) return;
        // Null or empty text clears the reference, which differs from leaving the key out: an
        // absent key keeps what the component already holds, for example from its template.
        if (j->is_null() || j->get<std::string>().empty()) {
            ref.Set(nullptr);
            return;
        }
        Resolve(j->get<std::string>(), ref);
    }
    // Hands the list's length to the caller and pushes a frame, in both passes, so that references
    // inside elements are reached in the second one. No frame is pushed when it returns false, so
    // EndList belongs to a true result alone.
    bool BeginList(const char* name, size_t& count) override {
        const json* j = Look(name);
        if (!j) return false;
        if (!j->is_array()) { Bad(*j, "a list"); return false; }
        count = j->size();
        Frame f{j, m_LastPointer, m_LastField, {}, false};
        m_Stack.push_back(std::move(f));
        return true;
    }
    void BeginElement(size_t index) override {
        Frame& list = m_Stack.back();
        // An index past the end gets a static null value instead of an invalid pointer; a named
        // field looked up below it then counts as absent.
        const json* e = list.node->is_array() && index < list.node->size() ? &(*list.node)[index] : nullptr;
        static const json kNull;
        // The new frame is complete before the vector grows, so reading from list is fine here.
        // After the push that reference may dangle and must not be used.
        m_Stack.push_back({e ? e : &kNull, list.pointer + "/" + std::to_string(index),
                           list.field + "[" + std::to_string(index) + "]", {}, false});
    }
    void EndElement() override { m_Stack.pop_back(); }
    void EndList() override { m_Stack.pop_back(); }
    bool BeginRecord(const char* name) override {
        const json* j = Look(name);
        if (!j) return false;
        if (!j->is_object()) { Bad(*j, "a record {...}"); return false; }
        m_Stack.push_back({j, m_LastPointer, m_LastField, {}, true});
        return true;
    }
    // Must run after the record's fields have been visited, because the keys that Look marked as
    // seen decide which ones are unknown.
    void EndRecord() override {
        CheckUnknown(m_Stack.back());
        m_Stack.pop_back();
    }

private:
    // One open level of the JSON tree. pointer is its JSON path and field its name as shown to the
    // designer, such as "Gears[2]"; seen collects the keys that were asked for.
    struct Frame {
        const json* node;
        std::string pointer;
        std::string field;
        std::set<std::string> seen;
        bool record;
    };

    bool Values() const { return m_Pass == Pass::Values; }

    // The JSON value of a field, or null when absent (the default stays) or after a failure.
    const json* Look(const char* name) {
        // After a failure each field looks absent, so the rest of Reflect runs through without
        // changing values or adding messages.
        if (m_Ctx.failed) return nullptr;
        Frame& f = m_Stack.back();
        // An empty name means the current value itself. This is how an element of a plain list is
        // read: after BeginElement(1) on [10, 20] a field without a name gets 20.
        if (!name || !*name) {
            m_LastPointer = f.pointer;
            m_LastField = f.field;
            return f.node;
        }
        if (!f.node->is_object()) return nullptr;
        auto it = f.node->find(name);
        if (it == f.node->end()) return nullptr;
        // Marked before the value is checked, so a known key with a bad value is reported once for
        // the value and not again as an unknown field.
        f.seen.insert(name);
        m_LastPointer = f.pointer + "/" + PointerEscape(name);
        // Builds the designer's path: a field Ratio inside element 2 of Gears is shown as
        // "Gears[2].Ratio", while m_LastPointer holds ".../Gears/2/Ratio".
        m_LastField = f.field.empty() ? name : f.field + "." + name;
        return &*it;
    }

    void CheckUnknown(Frame& f) {
        // Works in the Values pass alone, since the Refs pass sees the same keys and would report
        // them a second time.
        if (m_Pass != Pass::Values || m_Ctx.failed || !f.node->is_object()) return;
        for (auto it = f.node->begin(); it != f.node->end(); ++it) {
            if (f.seen.count(it.key()) || IsComment(it.key())) continue;
            m_Ctx.Fail(f.pointer + "/" + PointerEscape(it.key()), m_Where,
                       "unknown field \"" + (f.field.empty() ? it.key() : f.field + "." + it.key()) +
                           "\" (misspelt, or not a designer field of this type)");
            // One unknown key per record is reported, in the checker's mode too.
            return;
        }
    }

    // Reports at the place the latest Look left behind, so it has to be called before another
    // field is looked up. The result reads like: object "Car", component Engine, field MaxRPM:
    // expected a number, got true.
    void Bad(const json& j, const std::string& expected) {
        m_Ctx.Fail(m_LastPointer, m_Where + (m_LastField.empty() ? "" : ", field " + m_LastField),
                   "expected " + expected + ", got " + Describe(j));
    }

    static bool Number(const json& j, double& d) {
        if (!j.is_number()) return false;
        d = j.get<double>();
        return std::isfinite(d);
    }
    // out needs room for maxN numbers. Entries before a bad one are already written when this
    // returns false, so callers pass a local array and copy it to the field on success.
    static bool Floats(const json& j, float* out, size_t minN, size_t maxN) {
        if (!j.is_array() || j.size() < minN || j.size() > maxN) return false;
        for (size_t i = 0; i < j.size(); ++i) {
            double d;
            if (!Number(j[i], d) || !std::isfinite(static_cast<float>(d))) return false;
            out[i] = static_cast<float>(d);
        }
        return true;
    }

    // Splits a reference text and stores its target. "template:cars/Base:Engine" loses its first 9
    // characters, the last colon splits the rest into "cars/Base" and "Engine", and the template's
    // Engine component is offered to the field. After "asset:" the whole rest is the name, with no
    // type part.
    void Resolve(const std::string& text, RefAccess& ref) {
        std::string err;
        Object* target = nullptr;
        std::string typeName;
        std::string body = text;
        auto badRef = [&](const std::string& what) {
            m_Ctx.Fail(m_LastPointer, m_Where + ", field " + m_LastField, "reference \"" + text + "\": " + what);
        };
        if (body.rfind("asset:", 0) == 0) {
            target = Internal_LoadAsset(body.substr(6), err);
            if (!target) return badRef(err);
        } else {
            size_t colon = body.rfind(':');
            bool isTemplate = body.rfind("template:", 0) == 0;
            if (isTemplate) {
                body = body.substr(9);
                // The earlier index counted from the start of the full text and would be wrong
                // after the prefix is cut, so the colon is searched again.
                colon = body.rfind(':');
            }
            if (colon != std::string::npos) {
                typeName = body.substr(colon + 1);
                body = body.substr(0, colon);
            }
            GameObject* go = nullptr;
            if (isTemplate) {
                go = Internal_LoadTemplate(body, err);
                if (!go) return badRef(err);
            } else {
                // Must come before FindPath: an asset has no scene, and the lookup would go
                // through the null ctx.scene.
                if (m_Ctx.isAsset) return badRef("settings assets can refer only to \"asset:NAME\" and \"template:NAME\"");
                go = FindPath(body);
                if (!go) return badRef("no object at that path" + std::string(m_Ctx.templateRoot ? " (paths start below the template root; \".\" is the root)" : " (paths start with a root object's name)"));
            }
            target = go;
            if (!typeName.empty()) {
                target = nullptr;
                // An exact type name is tried first, in component order, so "Car:BoxCollider"
                // picks the first component of that very type even when an earlier component would
                // also fit the field.
                for (auto& c : go->Components())
                    if (typeName == c->TypeName()) { target = c.get(); break; }
                if (!target) {
                    // A base type ("Collider" for a BoxCollider): the first component that fits.
                    for (auto& c : go->Components())
                        if (ref.Set(c.get())) return;
                    return badRef("object \"" + body + "\" has no component " + typeName);
                }
            }
        }
        // Set reports whether the target fits the field's type; false is not yet an error, because
        // an object given without a type may still hold a suitable component.
        if (ref.Set(target)) return;
        if (!typeName.empty())
            return badRef("component " + typeName + " does not fit a field that wants " + Demangle(ref.TypeName()));
        // Lets a plain path stand for a component: "Car" in a field that wants a component takes
        // the first one on that object which fits.
        if (auto* go = dynamic_cast<GameObject*>(target))
            for (auto& c : go->Components())
                if (ref.Set(c.get())) return;
        badRef("expected a reference to " + Demangle(ref.TypeName()) + ", which that object does not have");
    }

    // In a template, paths start below its root: "." is the root, and "./Wheels/FL" and
    // "Wheels/FL" mean the same. In a scene the first step names a root object: "Car/Wheels/FL"
    // looks for a root "Car" and then for "Wheels/FL" below it.
    GameObject* FindPath(const std::string& path) {
        if (GameObject* root = m_Ctx.templateRoot) {
            if (path == ".") return root;
            std::string p = path.rfind("./", 0) == 0 ? path.substr(2) : path;
            Transform* t = root->transform().Find(p);
            return t ? &t->gameObject() : nullptr;
        }
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        // Root names may repeat. A root that has the name but not the rest of the path does not
        // end the search; the next root of that name is tried.
        for (GameObject* r : m_Ctx.scene->GetRootGameObjects()) {
            if (r->Name() != first) continue;
            if (slash == std::string::npos) return r;
            if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->gameObject();
        }
        return nullptr;
    }

    Ctx& m_Ctx;
    Pass m_Pass;
    std::string m_Where;
    std::vector<Frame> m_Stack;
    std::string m_LastPointer, m_LastField;
};

// Stores the plain values now and queues the component for its references, whose targets may stand
// further down in the file. Finish must follow Reflect, or known fields would count as unknown.
void ReadComponent(Ctx& ctx, Component& c, const json& j, const std::string& pointer, const std::string& where) {
    JsonReflector r(ctx, JsonReflector::Pass::Values, j, pointer, where, {"type"});
    c.Reflect(r);
    r.Finish();
    ctx.fixups.push_back({&c, &j, pointer, where});
}

// False means either absent or bad, and out is unchanged in both cases. The caller has to look at
// ctx.failed to tell them apart.
bool ReadVec3(Ctx& ctx, const json& obj, const char* key, const std::string& pointer, const std::string& where,
              Vector3& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return false;
    const json& a = *it;
    bool ok = a.is_array() && a.size() == 3;
    float f[3] = {0, 0, 0};
    for (size_t i = 0; ok && i < 3; ++i) {
        ok = a[i].is_number() && std::isfinite(a[i].get<double>()) && std::isfinite(static_cast<float>(a[i].get<double>()));
        if (ok) f[i] = static_cast<float>(a[i].get<double>());
    }
    if (!ok) {
        ctx.Fail(pointer + "/" + key, where, std::string("expected [x, y, z] numbers for \"") + key + "\", got " + Describe(a));
        return false;
    }
    out = {f[0], f[1], f[2]};
    return true;
}

// Declared ahead because BuildObject and BuildChildren call each other.
GameObject* BuildObject(Ctx& ctx, const json& j, const std::string& pointer, Transform* parent, int depth);

// Builds a new object for each entry. When the parent came from a template, these come in addition
// to the children it was cloned with; they are not matched to them by name.
void BuildChildren(Ctx& ctx, const json& j, const std::string& pointer, GameObject& go, int depth) {
    auto it = j.find("children");
    if (it == j.end()) return;
    if (!it->is_array()) return ctx.Fail(pointer + "/children", "object \"" + ObjectPath(go) + "\"", "expected a list of objects, got " + Describe(*it));
    for (size_t i = 0; i < it->size() && !ctx.failed; ++i)
        BuildObject(ctx, (*it)[i], pointer + "/children/" + std::to_string(i), &go.transform(), depth + 1);
}

// Builds one object and everything below it: create or clone, then plain properties, components
// and children. References are merely queued. An object created before a later error stays in
// ctx.scene, so a null result does not mean that the scene is unchanged.
GameObject* BuildObject(Ctx& ctx, const json& j, const std::string& pointer, Transform* parent, int depth) {
    if (ctx.failed) return nullptr;
    std::string parentWhere = parent ? "below \"" + ObjectPath(parent->gameObject()) + "\"" : "";
    if (depth > kMaxDepth) {
        ctx.Fail(pointer, parentWhere, "objects nest deeper than 64 levels");
        return nullptr;
    }
    if (!j.is_object()) {
        ctx.Fail(pointer, parentWhere, "expected an object record {\"name\": ..., \"components\": [...]}, got " + Describe(j));
        return nullptr;
    }
    static const std::set<std::string> kKeys = {"name", "tag", "layer", "active", "position", "rotation",
                                                "scale", "components", "children", "template"};
    // Keys are checked before anything is created, so a misspelt key leaves no half-built object
    // behind.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kKeys.count(it.key()) && !IsComment(it.key())) {
            ctx.Fail(pointer + "/" + PointerEscape(it.key()), parentWhere,
                     "unknown object key \"" + it.key() + "\" (expected name, tag, layer, active, position, rotation, scale, components, children or template)");
            return nullptr;
        }
    std::string name = "GameObject";
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) {
            ctx.Fail(pointer + "/name", parentWhere, "expected the object's name as text, got " + Describe(*it));
            return nullptr;
        }
        name = it->get<std::string>();
    }

    GameObject* go = nullptr;
    bool fromTemplate = false;
    if (auto it = j.find("template"); it != j.end()) {
        if (!it->is_string()) {
            ctx.Fail(pointer + "/template", parentWhere, "expected a template name, got " + Describe(*it));
            return nullptr;
        }
        std::string err;
        GameObject* tmpl = Internal_LoadTemplate(it->get<std::string>(), err);
        if (!tmpl) {
            ctx.Fail(pointer + "/template", parentWhere, err);
            return nullptr;
        }
        go = Internal_CloneInto(*tmpl, ctx.scene, parent, false, {}, {});
        fromTemplate = true;
        // Applied when the file gives a name; otherwise the default "GameObject" would replace the
        // name the clone already has.
        if (j.count("name")) go->SetName(name);
    } else {
        auto owned = std::make_unique<GameObject>(name, ctx.scene);
        go = owned.get();
        // The scene's list owns the object from here on. Moving the unique_ptr does not move the
        // object, so go stays valid.
        ctx.scene->Internal_Objects().push_back(std::move(owned));
        if (parent) go->transform().SetParent(parent, false);
    }
    // Computed after naming and parenting, so the messages below show the object's full path.
    std::string where = "object \"" + ObjectPath(*go) + "\"";

    if (auto it = j.find("tag"); it != j.end()) {
        if (!it->is_string()) { ctx.Fail(pointer + "/tag", where, "expected a tag text, got " + Describe(*it)); return nullptr; }
        go->SetTag(it->get<std::string>());
    }
    if (auto it = j.find("layer"); it != j.end()) {
        // Stricter than an int field: 3.0 is refused because it is not stored as an integer. The
        // range is tested before narrowing; otherwise 4294967296 could turn into layer 0.
        if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 31) {
            ctx.Fail(pointer + "/layer", where, "expected a layer number 0 … 31, got " + Describe(*it));
            return nullptr;
        }
        go->SetLayer(static_cast<int>(it->get<long long>()));
    }
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean()) { ctx.Fail(pointer + "/active", where, "expected true or false, got " + Describe(*it)); return nullptr; }
        go->Internal_SetActiveSelf(it->get<bool>());
    }
    Vector3 v;
    // The three vectors are optional, and an absent key leaves the transform as it is, which keeps
    // a template's own placement.
    if (ReadVec3(ctx, j, "position", pointer, where, v)) go->transform().SetLocalPosition(v);
    if (ReadVec3(ctx, j, "rotation", pointer, where, v)) go->transform().SetLocalRotation(Quaternion::Euler(v));
    if (ReadVec3(ctx, j, "scale", pointer, where, v)) go->transform().SetLocalScale(v);
    // ReadVec3 returns false for a missing key as well, so a bad vector is caught here. In the
    // checker's mode failed is not set and the components are still read.
    if (ctx.failed) return nullptr;

    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) {
            ctx.Fail(pointer + "/components", where, "expected a list of components, got " + Describe(*it));
            return nullptr;
        }
        for (size_t i = 0; i < it->size() && !ctx.failed; ++i) {
            const json& cj = (*it)[i];
            std::string cp = pointer + "/components/" + std::to_string(i);
            // find is called on records alone; the end iterator stands in for other kinds, so ti
            // is dereferenced below just when a "type" exists.
            auto ti = cj.is_object() ? cj.find("type") : cj.end();
            if (!cj.is_object() || ti == cj.end() || !ti->is_string()) {
                ctx.Fail(cp, where, "expected a component record {\"type\": \"Name\", ...}, got " + Describe(cj));
                if (ctx.problems) continue;  // the checker reads on to the next component
                return nullptr;
            }
            std::string type = ti->get<std::string>();
            if (type == "Transform") {
                ctx.Fail(cp + "/type", where, "the Transform is set with the object's position, rotation and scale");
                if (ctx.problems) continue;
                return nullptr;
            }
            Component* target = nullptr;
            // On a templated object an entry changes the first component of that type instead of
            // adding one: {"type": "Engine", "MaxRPM": 7000} sets MaxRPM and keeps the template's
            // other values. On a plain object two entries of one type give two components.
            if (fromTemplate)
                for (auto& c : go->Components())
                    if (type == c->TypeName()) { target = c.get(); break; }
            if (!target) {
                const ComponentType* t = Registry::FindComponentType(type);
                if (!t) {
                    ctx.Fail(cp + "/type", where, "unknown component type \"" + type + "\" (not registered)");
                    if (ctx.problems) continue;
                    return nullptr;
                }
                target = go->Internal_Add(t->create());
            }
            ReadComponent(ctx, *target, cj, cp, where + ", component " + type);
        }
    }
    BuildChildren(ctx, j, pointer, *go, depth);
    return ctx.failed ? nullptr : go;
}

// Runs Reflect a second time over the same JSON nodes, now storing references. It must wait until
// all objects of the file exist, so that an object can refer to one listed after it. In the normal
// mode it stops at the first reference that fails.
void RunFixups(Ctx& ctx) {
    for (auto& f : ctx.fixups) {
        if (ctx.failed) return;
        JsonReflector r(ctx, JsonReflector::Pass::Refs, *f.node, f.pointer, f.where, {"type"});
        if (f.component) f.component->Reflect(r);
    }
}

// The file's list of root objects, or null (with ctx failed) when the file is not {"objects": [...]}.
const json* ObjectList(Ctx& ctx, const json& doc) {
    if (!doc.is_object()) {
        ctx.Fail("", "", "expected a record {\"objects\": [...]}, got " + Describe(doc));
        return nullptr;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && !IsComment(it.key())) {
            ctx.Fail("/" + PointerEscape(it.key()), "", "unknown key \"" + it.key() + "\" (expected \"objects\")");
            return nullptr;
        }
    auto objs = doc.find("objects");
    if (objs == doc.end() || !objs->is_array()) {
        ctx.Fail("/objects", "", "expected a list of objects under \"objects\"");
        return nullptr;
    }
    return &*objs;
}

// Builds the roots in file order and resolves references after the last one. An empty list is
// accepted unless exactlyOne is set. first may be null when the caller does not need the object.
bool BuildObjects(Ctx& ctx, const json& doc, bool exactlyOne, GameObject** first) {
    const json* objs = ObjectList(ctx, doc);
    if (!objs) return false;
    if (exactlyOne && objs->size() != 1) {
        ctx.Fail("/objects", "", "a template holds exactly one root object, this one has " + std::to_string(objs->size()));
        return false;
    }
    for (size_t i = 0; i < objs->size() && !ctx.failed; ++i) {
        GameObject* go = BuildObject(ctx, (*objs)[i], "/objects/" + std::to_string(i), nullptr, 0);
        if (i == 0 && first) *first = go;
        // Set before RunFixups, since FindPath uses it to choose between template paths and scene
        // paths.
        if (i == 0 && exactlyOne) ctx.templateRoot = go;
    }
    if (!ctx.failed) RunFixups(ctx);
    return !ctx.failed;
}

std::string Root() { return Resources::ContentRoot(); }

bool SafeName(const std::string& name) { return files::SafeContentName(name); }

} // namespace

// Joins the parts without checking the name: "levels/level_01" becomes the content root plus
// "/scenes/levels/level_01.json". The readers in this file call SafeName before they use it.
std::string ScenePath(const std::string& sceneName) { return Root() + "/scenes/" + sceneName + ".json"; }

namespace {

bool ReadSceneText(Ctx& ctx, const std::string& text, const std::string& label, Scene& into, std::string& error) {
    // The queued fixups point into doc, so they must be resolved before it goes out of scope;
    // BuildObjects does that within this call. The pointers left in ctx.fixups afterwards must not
    // be used.
    json doc;
    if (!Parse(text, label, doc, error)) return false;
    ctx.label = label;
    ctx.scene = &into;
    bool ok = BuildObjects(ctx, doc, false, nullptr);
    // In the checker's mode ctx.error is empty, so error stays empty too and Check does not add a
    // collected problem twice.
    if (!ok) error = ctx.error;
    return ok;
}

bool ReadSceneFile(Ctx& ctx, const std::string& sceneName, Scene& into, std::string& error) {
    if (!SafeName(sceneName)) {
        error = "scene name \"" + sceneName + "\" is not a name from the build list or a path under " + Root() + "/scenes/";
        return false;
    }
    std::string path = ScenePath(sceneName), text;
    if (!ReadFile(path, text, error)) return false;
    return ReadSceneText(ctx, text, path, into, error);
}

// The holder scene owns what is built; the returned pointer is borrowed and is valid no longer
// than the objects in that scene.
GameObject* ReadTemplateFile(Ctx& ctx, const std::string& name, Scene& holder, std::string& error) {
    if (!SafeName(name)) {
        error = "template name \"" + name + "\" is not a path under " + Root() + "/templates/";
        return nullptr;
    }
    std::string path = Root() + "/templates/" + name + ".json", text;
    if (!ReadFile(path, text, error)) return nullptr;
    json doc;
    if (!Parse(text, path, doc, error)) return nullptr;
    ctx.label = path;
    ctx.scene = &holder;
    GameObject* root = nullptr;
    // References inside a template resolve against its root, so the root must exist before any
    // fixup: BuildObjects sets templateRoot right after building object 0.
    if (!BuildObjects(ctx, doc, true, &root)) {
        error = ctx.error;
        return nullptr;
    }
    return root;
}

// An asset is a single object with no others to wait for, so both passes run here directly without
// the fixup queue. Errors in the outer record go straight to error; those inside "fields" go
// through ctx.
std::unique_ptr<Asset> ReadAssetFile(Ctx& ctx, const std::string& name, std::string& error) {
    if (!SafeName(name)) {
        error = "asset name \"" + name + "\" is not a path under " + Root() + "/resources/";
        return nullptr;
    }
    std::string path = Root() + "/resources/" + name + ".json", text;
    if (!ReadFile(path, text, error)) return nullptr;
    json doc;
    if (!Parse(text, path, doc, error)) return nullptr;
    ctx.label = path;
    ctx.isAsset = true;
    if (!doc.is_object()) {
        error = path + ": at /: expected {\"type\": \"TypeName\", \"fields\": {...}}, got " + Describe(doc);
        return nullptr;
    }
    auto ti = doc.find("type");
    if (ti == doc.end() || !ti->is_string()) {
        error = path + ": at /type: expected the asset's type name as text";
        return nullptr;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "type" && it.key() != "fields" && !IsComment(it.key())) {
            error = path + ": at /" + PointerEscape(it.key()) + ": unknown key \"" + it.key() + "\" (expected type and fields)";
            return nullptr;
        }
    const AssetType* type = Registry::FindAssetType(ti->get<std::string>());
    if (!type) {
        error = path + ": at /type: unknown asset type \"" + ti->get<std::string>() + "\" (not registered)";
        return nullptr;
    }
    std::unique_ptr<Asset> asset = type->create();
    asset->SetName(name);
    // Static so that the reference below can bind to it. A file without "fields" is legal and
    // leaves the asset with the defaults it was created with.
    static const json kEmpty = json::object();
    auto fi = doc.find("fields");
    const json& fields = fi == doc.end() ? kEmpty : *fi;
    if (!fields.is_object()) {
        error = path + ": at /fields: expected a record of field values, got " + Describe(fields);
        return nullptr;
    }
    std::string where = "asset " + ti->get<std::string>();
    {
        JsonReflector r(ctx, JsonReflector::Pass::Values, fields, "/fields", where, {});
        asset->Reflect(r);
        r.Finish();
    }
    // References are resolved after the plain values were read without failure. In the checker's
    // mode failed stays false, so this pass runs even when problems were found.
    if (!ctx.failed) {
        JsonReflector r(ctx, JsonReflector::Pass::Refs, fields, "/fields", where, {});
        asset->Reflect(r);
    }
    if (ctx.failed) {
        error = ctx.error;
        return nullptr;
    }
    return asset;
}

// Runs a reader in the checker's mode: problems collected, the reader's own early error (a
// missing file, malformed JSON) added as one more.
template <class Read>
void Check(std::vector<std::string>& problems, Read read) {
    Ctx ctx;
    ctx.problems = &problems;
    std::string error;
    read(ctx, error);
    // Holds just the errors that a reader wrote directly; those passed to Ctx::Fail are already in
    // the list.
    if (!error.empty()) problems.push_back(error);
}

} // namespace

// ---- a scene built in slices ---------------------------------------------------------------

struct SceneBuild::State {
    std::string name;
    Scene* into = nullptr;
    json doc;                 // kept: the reference fixups point into it
    Ctx ctx;
    // Points to the list inside doc and is null until the first Step has parsed the file.
    const json* objects = nullptr;
    size_t next = 0;          // next root object to build
    int phase = 0;            // 0 read and parse, 1 root objects, 2 references, 3 done
    bool failed = false;
    std::string error;
};

// Reads nothing yet; the file is opened by the first Step. into is kept by pointer and must
// outlive the build.
SceneBuild::SceneBuild(const std::string& sceneName, Scene& into) : m_State(std::make_unique<State>()) {
    m_State->name = sceneName;
    m_State->into = &into;
}

// Defined here because the unique_ptr needs the complete State type to destroy it.
SceneBuild::~SceneBuild() = default;

// A failed build stays in the phase where it broke and never becomes done, so a loop that waits
// for the end has to test failed() as well.
bool SceneBuild::done() const { return m_State->phase == 3; }
bool SceneBuild::failed() const { return m_State->failed; }
const std::string& SceneBuild::error() const { return m_State->error; }

float SceneBuild::progress() const {
    const State& s = *m_State;
    switch (s.phase) {
    case 0: return 0.0f;
    case 1: {
        const size_t total = s.objects ? s.objects->size() : 0;
        // Reading the file counts as the first tenth and the roots share the next eight: with 5 of
        // 20 roots built this is 0.1 + 0.8 * 5 / 20 = 0.3. The last tenth is left for the
        // references.
        return total == 0 ? 0.9f : 0.1f + 0.8f * static_cast<float>(s.next) / static_cast<float>(total);
    }
    case 2: return 0.9f;
    default: return 1.0f;
    }
}

// Advances by at most one phase per call. True means no failure so far, not completion, so the
// caller repeats it until done() or a false result; calls after the end repeat the outcome without
// further work. The budget applies to the root objects alone, as parsing and references each take
// one undivided call.
bool SceneBuild::Step(double budgetSeconds) {
    State& s = *m_State;
    if (s.failed || s.phase == 3) return !s.failed;
    auto fail = [&](std::string e) {
        s.failed = true;
        s.error = std::move(e);
        return false;
    };
    if (s.phase == 0) {
        if (!SafeName(s.name))
            return fail("scene name \"" + s.name + "\" is not a name from the build list or a path under " + Root() + "/scenes/");
        std::string path = ScenePath(s.name), text, err;
        if (!ReadFile(path, text, err)) return fail(err);
        if (!Parse(text, path, s.doc, err)) return fail(err);
        s.ctx.label = path;
        s.ctx.scene = s.into;
        s.objects = ObjectList(s.ctx, s.doc);
        // s.ctx has no problem list, so it stops at the first error, and its text is copied to the
        // state that error() returns.
        if (!s.objects) return fail(s.ctx.error);
        s.phase = 1;
        return true;
    }
    if (s.phase == 1) {
        // An eighth of the roots per slice at most, so the progress moves in eight steps however
        // small the roots are; fewer when they take longer than the slice's time (at least one).
        const size_t total = s.objects->size();
        // The division rounds up: 20 roots give (20 + 7) / 8 = 3, so they are built in slices of 3
        // with 2 in the last, while 3 roots give 1 each. Despite its name this is the upper limit
        // for one slice.
        const size_t least = std::max<size_t>(1, (total + 7) / 8);
        const auto start = std::chrono::steady_clock::now();
        size_t built = 0;
        while (s.next < total) {
            BuildObject(s.ctx, (*s.objects)[s.next], "/objects/" + std::to_string(s.next), nullptr, 0);
            ++s.next;
            ++built;
            if (s.ctx.failed) return fail(s.ctx.error);
            // Tested after a root is built, so even a budget of 0 moves on by one root. A single
            // large root can exceed the budget, because it is not divided.
            if (built >= least ||
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= budgetSeconds)
                break;
        }
        if (s.next >= total) s.phase = 2;
        return true;
    }
    // Done in one call once all roots exist, since a reference may lead to any of them.
    RunFixups(s.ctx);
    if (s.ctx.failed) return fail(s.ctx.error);
    s.phase = 3;
    return true;
}

// label appears in messages alone and no file is opened, so the text can come from anywhere. On
// false, into may already hold the objects built before the error.
bool LoadSceneText(const std::string& text, const std::string& label, Scene& into, std::string& error) {
    Ctx ctx;
    return ReadSceneText(ctx, text, label, into, error);
}

bool LoadSceneFile(const std::string& sceneName, Scene& into, std::string& error) {
    Ctx ctx;
    return ReadSceneFile(ctx, sceneName, into, error);
}

GameObject* LoadTemplateFile(const std::string& name, Scene& holder, std::string& error) {
    Ctx ctx;
    return ReadTemplateFile(ctx, name, holder, error);
}

// The caller owns the result. Null means failure with the reason in error, and a partly read asset
// is destroyed on the way out.
std::unique_ptr<Asset> LoadAssetFile(const std::string& name, std::string& error) {
    Ctx ctx;
    return ReadAssetFile(ctx, name, error);
}

// Adds to problems without clearing it, so several files can share one list. The objects that
// could be read are still built into the given scene.
void CheckSceneFile(const std::string& sceneName, Scene& into, std::vector<std::string>& problems) {
    Check(problems, [&](Ctx& ctx, std::string& error) { ReadSceneFile(ctx, sceneName, into, error); });
}

void CheckTemplateFile(const std::string& name, Scene& holder, std::vector<std::string>& problems) {
    Check(problems, [&](Ctx& ctx, std::string& error) { ReadTemplateFile(ctx, name, holder, error); });
}

void CheckAssetFile(const std::string& name, std::vector<std::string>& problems) {
    Check(problems, [&](Ctx& ctx, std::string& error) { ReadAssetFile(ctx, name, error); });
}

// Reads the scene names in file order and appends them to scenes. It does not check that the
// scenes exist, and other keys in the file are ignored.
bool LoadBuildList(std::vector<std::string>& scenes, std::string& error) {
    std::string path = Root() + "/build.json", text;
    if (!ReadFile(path, text, error)) return false;
    json doc;
    if (!Parse(text, path, doc, error)) return false;
    auto it = doc.is_object() ? doc.find("scenes") : doc.end();
    if (it == doc.end() || !it->is_array()) {
        error = path + ": at /scenes: expected {\"scenes\": [\"menu\", \"levels/level_01\", ...]}";
        return false;
    }
    for (size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_string()) {
            error = path + ": at /scenes/" + std::to_string(i) + ": expected a scene name, got " + Describe((*it)[i]);
            // A bad entry empties the whole list, including anything the caller had in it, so a
            // partial list is not mistaken for the build list. The earlier error returns leave
            // scenes untouched.
            scenes.clear();
            return false;
        }
        scenes.push_back((*it)[i].get<std::string>());
    }
    return true;
}

} // namespace content
} // namespace tg
