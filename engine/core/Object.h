#pragma once
// Base of everything the scene owns (objects, components, assets) and the reference type that
// reads absent once its target is destroyed.

#include <memory>
#include <string>
#include <type_traits>

namespace tg {

// Shared liveness flag: the owner clears it when destroyed; references keep the block alive.
struct ObjectLife {
    bool alive = true;
};

class Object {
public:
    Object() : m_Life(std::make_shared<ObjectLife>()) {}
    // A copy is a new object with its own identity and liveness.
    Object(const Object& o) : m_Name(o.m_Name), m_Life(std::make_shared<ObjectLife>()) {}
    Object& operator=(const Object& o) { m_Name = o.m_Name; return *this; }
    virtual ~Object() { m_Life->alive = false; }

    const std::string& Name() const { return m_Name; }
    void SetName(std::string n) { m_Name = std::move(n); }
    bool IsAlive() const { return m_Life->alive; }
    const std::shared_ptr<ObjectLife>& Life() const { return m_Life; }
    // Marks dead at once (used by destruction; the memory goes later).
    void MarkDestroyed() { m_Life->alive = false; }
    // A destruction is queued for the end of the frame (engine bookkeeping).
    bool Internal_DestroyQueued() const { return m_DestroyQueued; }
    void Internal_SetDestroyQueued() { m_DestroyQueued = true; }

protected:
    std::string m_Name;

private:
    std::shared_ptr<ObjectLife> m_Life;
    bool m_DestroyQueued = false;
};

// Non-owning reference to an Object (or subclass). Reads as null once the target is destroyed,
// in every presence test. Cheap to copy.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : m_Ptr(p), m_Life(p ? p->Life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : m_Ptr(o.Get()), m_Life(o.Get() ? o.Get()->Life() : nullptr) {}

    T* Get() const { return (m_Life && m_Life->alive) ? m_Ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    void Reset() { m_Ptr = nullptr; m_Life.reset(); }
    // The raw pointer even when dead (for remapping during cloning only).
    T* RawUnchecked() const { return m_Ptr; }

private:
    T* m_Ptr = nullptr;
    std::shared_ptr<ObjectLife> m_Life;
};

} // namespace tg
