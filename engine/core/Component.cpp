// Behaviours: the enabled flag, delayed calls by operation name and continuations.

#include "engine/core/Component.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace tg {

namespace {

// Walks Reflect looking for one operation; fields are skipped.
class OperationFinder final : public ValueSkippingReflector {
public:
    // Keeps a reference to the name, so the string must outlive the finder.
    explicit OperationFinder(const std::string& name) : ValueSkippingReflector(false), m_Name(name) {}
    std::function<void()> found;
    void Method(const char* name, std::function<void()> fn) override {
        // The first operation listed under the name wins; later duplicates are ignored.
        if (!found && m_Name == name) found = std::move(fn);
    }

private:
    const std::string& m_Name;
};

} // namespace

// Out of line: headers that see only Component.h still link.
Transform& Component::transform() const { return gameObject().transform(); }
const std::string& Component::tag() const { return gameObject().tag(); }

// Invoke entries and coroutines hold this behaviour as their owner, so they are dropped before the
// pointer dies. A null name cancels every operation.
Behaviour::~Behaviour() {
    Runtime& rt = Runtime::Get();
    rt.ListRemove(this);
    rt.StopCoroutinesOf(this);
    rt.CancelInvokesOf(this, nullptr);
}

void Behaviour::SetEnabled(bool e) {
    if (e == m_Enabled) return;
    m_Enabled = e;
    // The flag is already changed here, so the refresh sees the new value; on a behaviour that is
    // no longer alive only the flag changes.
    if (IsAlive()) Runtime::Get().Refresh(this);
}

bool Behaviour::isActiveAndEnabled() const { return m_Enabled && IsAlive() && gameObject().activeInHierarchy(); }

void Behaviour::Invoke(const std::string& operation, float delaySeconds) {
    InvokeRepeating(operation, delaySeconds, -1.0f);
}

// Each call adds its own entry, even for an operation already waiting. The name is not checked
// here against the listed operations.
void Behaviour::InvokeRepeating(const std::string& operation, float delaySeconds, float repeatSeconds) {
    if (!IsAlive()) return;
    if (!std::isfinite(delaySeconds)) delaySeconds = 0;
    if (std::isnan(repeatSeconds)) repeatSeconds = -1;
    if (repeatSeconds == 0) {
        // A zero period would call every frame many times over; once is what was meant.
        Debug::LogError("[{0}] InvokeRepeating of {1} with a period of 0 s runs once", gameObject().Name(), operation);
        repeatSeconds = -1;
    }
    Runtime& rt = Runtime::Get();
    InvokeEntry e;
    e.seq = rt.nextInvokeSeq++;
    e.owner = this;
    e.life = Life();
    e.operation = operation;
    // At time 10, a delay of 2.5 is due at 12.5, while a delay of -3 counts as 0 and is due at 10.
    e.at = Time::Internal_TimeD() + (delaySeconds > 0 ? delaySeconds : 0);
    // A negative period marks a single call, which is how Invoke uses this method.
    e.repeat = repeatSeconds;
    rt.invokes.push_back(std::move(e));
}

void Behaviour::CancelInvoke(const std::string& operation) { Runtime::Get().CancelInvokesOf(this, &operation); }
void Behaviour::CancelInvoke() { Runtime::Get().CancelInvokesOf(this, nullptr); }

bool Behaviour::IsInvoking(const std::string& operation) const {
    // Cancelled entries can still be in the list, so they must be skipped rather than counted as
    // waiting.
    for (auto& e : Runtime::Get().invokes)
        if (e.owner == this && !e.cancelled && e.operation == operation) return true;
    return false;
}

// The walk through Reflect only picks the function out; it runs after the walk has ended. True
// means the operation was found and called, and says nothing about its outcome.
bool Behaviour::TryCallOperation(const std::string& operation) {
    OperationFinder finder(operation);
    Reflect(finder);
    if (!finder.found) return false;
    finder.found();
    return true;
}

bool Behaviour::CallOperation(const std::string& operation) {
    if (TryCallOperation(operation)) return true;
    Debug::LogError("[{0}] {1} has no operation named \"{2}\"", gameObject().Name(), TypeName(), operation);
    return false;
}

uint64_t Behaviour::StartCoroutine(Coroutine&& c) { return Runtime::Get().StartCoroutine(this, c.Release()); }
void Behaviour::StopCoroutine(uint64_t handle) {
    auto& cos = Runtime::Get().coroutines;
    auto it = cos.find(handle);
    // A handle that is unknown, or that belongs to another behaviour, is ignored, so one behaviour
    // cannot stop another's coroutine.
    if (it != cos.end() && it->second.owner == this) Runtime::Get().StopCoroutine(handle);
}

} // namespace tg
