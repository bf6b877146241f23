#pragma once
// Designer-set fields. Every component, settings asset and plain configuration record lists its
// designer fields once, in `void Reflect(Reflector& r)`; the same list serves the content loader
// (JSON), template cloning (reference remapping), the debug inspector and named operations.
//
//   struct GearboxConfig {
//       float ChangeUpGearTime = 0.3f;
//       void Reflect(tg::Reflector& r) { r.Field("ChangeUpGearTime", ChangeUpGearTime); }
//   };

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Curve.h"
#include "engine/math/Geometry.h"

namespace tg {

// Type-erased access to one Ref<T> field.
class RefAccess {
public:
    virtual ~RefAccess() = default;
    virtual Object* Get() const = 0;             // live target or null
    virtual Object* GetRaw() const = 0;          // target pointer even when dead
    // Assigns when `o` is null or of the field's type; returns false (and leaves the field) otherwise.
    virtual bool Set(Object* o) = 0;
    virtual const char* TypeName() const = 0;    // for messages
};

template <class T>
class RefAccessT final : public RefAccess {
public:
    explicit RefAccessT(Ref<T>& r) : m_Ref(r) {}
    Object* Get() const override { return m_Ref.Get(); }
    Object* GetRaw() const override { return m_Ref.RawUnchecked(); }
    bool Set(Object* o) override {
        if (!o) { m_Ref.Reset(); return true; }
        if (T* t = dynamic_cast<T*>(o)) { m_Ref = Ref<T>(t); return true; }
        return false;
    }
    const char* TypeName() const override { return typeid(T).name(); }
private:
    Ref<T>& m_Ref;
};

template <class T>
concept Reflectable = requires(T& t, class Reflector& r) { t.Reflect(r); };

class Reflector {
public:
    virtual ~Reflector() = default;

    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, int& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vector2& v) = 0;
    virtual void Field(const char* name, Vector3& v) = 0;
    virtual void Field(const char* name, Quaternion& v) = 0;  // content writes Euler degrees
    virtual void Field(const char* name, Color& v) = 0;
    virtual void Field(const char* name, AnimationCurve& v) = 0;
    virtual void Field(const char* name, Bounds& v) = 0;
    virtual void RefField(const char* name, RefAccess& ref) = 0;
    // Enumerations travel as their integer; `names` (null-terminated) lets content use member names.
    virtual void EnumField(const char* name, int& v, const char* const* names) = 0;

    // Lists: the visitor reads or sets `count`; return false to skip the list.
    virtual bool BeginList(const char* name, size_t& count) = 0;
    virtual void BeginElement(size_t index) = 0;
    virtual void EndElement() = 0;
    virtual void EndList() = 0;
    // Nested records: return false to skip.
    virtual bool BeginRecord(const char* name) = 0;
    virtual void EndRecord() = 0;

    // An argument-less public operation, callable by name (delayed calls, button bindings).
    virtual void Method(const char* name, std::function<void()> fn) { (void)name; (void)fn; }

    template <class T>
    void Field(const char* name, Ref<T>& r) { RefAccessT<T> a(r); RefField(name, a); }

    template <class E>
        requires std::is_enum_v<E>
    void Field(const char* name, E& e, const char* const* names = nullptr) {
        int v = static_cast<int>(e);
        EnumField(name, v, names);
        e = static_cast<E>(v);
    }

    template <Reflectable R>
    void Field(const char* name, R& rec) {
        if (BeginRecord(name)) { rec.Reflect(*this); EndRecord(); }
    }

    template <class T>
    void Field(const char* name, std::vector<T>& list) {
        size_t count = list.size();
        if (!BeginList(name, count)) return;
        list.resize(count);
        for (size_t i = 0; i < count; ++i) {
            BeginElement(i);
            if constexpr (std::is_same_v<T, bool>) {
                bool b = list[i]; Field("", b); list[i] = b;
            } else {
                Field("", list[i]);
            }
            EndElement();
        }
        EndList();
    }
};

// A visitor that passes over every value: a base for walks that only look at references or
// operations. `walkNested` says whether lists and nested records are entered.
class ValueSkippingReflector : public Reflector {
public:
    explicit ValueSkippingReflector(bool walkNested) : m_WalkNested(walkNested) {}

    void Field(const char*, bool&) override {}
    void Field(const char*, int&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, std::string&) override {}
    void Field(const char*, Vector2&) override {}
    void Field(const char*, Vector3&) override {}
    void Field(const char*, Quaternion&) override {}
    void Field(const char*, Color&) override {}
    void Field(const char*, AnimationCurve&) override {}
    void Field(const char*, Bounds&) override {}
    void RefField(const char*, RefAccess&) override {}
    void EnumField(const char*, int&, const char* const*) override {}
    bool BeginList(const char*, size_t&) override { return m_WalkNested; }
    void BeginElement(size_t) override {}
    void EndElement() override {}
    void EndList() override {}
    bool BeginRecord(const char*) override { return m_WalkNested; }
    void EndRecord() override {}
    using Reflector::Field;

private:
    bool m_WalkNested;
};

} // namespace tg
