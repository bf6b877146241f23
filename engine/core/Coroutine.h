#pragma once
// Continuations as C++20 coroutines, run by the frame:
//
//   tg::Coroutine Blink() {
//       while (true) { Toggle(); co_await tg::WaitForSeconds(0.5f); }
//   }
//   StartCoroutine(Blink());
//
// Awaitables: WaitForSeconds (game time, scaled), NextFrame,
// WaitForFixedUpdate (after the next physics step), WaitForEndOfFrame, WaitUntil(predicate).
// A coroutine runs synchronously up to its first co_await inside StartCoroutine.

#include <coroutine>
#include <functional>
#include <string>

namespace tg {

enum class WaitKind { NextFrame, Seconds, FixedUpdate, EndOfFrame, Until };

struct WaitRequest {
    WaitKind kind = WaitKind::NextFrame;
    float seconds = 0;
    std::function<bool()> until;
};

class Coroutine {
public:
    struct promise_type {
        WaitRequest wait;
        std::string owner;  // "[object] Type" of the component that started it, for its error message
        Coroutine get_return_object() { return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine() = default;
    explicit Coroutine(Handle h) : m_Handle(h) {}
    Coroutine(Coroutine&& o) noexcept : m_Handle(o.m_Handle) { o.m_Handle = {}; }
    Coroutine& operator=(Coroutine&& o) noexcept;
    Coroutine(const Coroutine&) = delete;
    ~Coroutine();

    Handle Release() { Handle h = m_Handle; m_Handle = {}; return h; }

private:
    Handle m_Handle;
};

struct WaitAwaitable {
    WaitRequest req;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) { h.promise().wait = std::move(req); }
    void await_resume() const noexcept {}
};

inline WaitAwaitable WaitForSeconds(float s) { return {{WaitKind::Seconds, s, {}}}; }
inline WaitAwaitable NextFrame() { return {{WaitKind::NextFrame, 0, {}}}; }
inline WaitAwaitable WaitForFixedUpdate() { return {{WaitKind::FixedUpdate, 0, {}}}; }
inline WaitAwaitable WaitForEndOfFrame() { return {{WaitKind::EndOfFrame, 0, {}}}; }
inline WaitAwaitable WaitUntil(std::function<bool()> p) { return {{WaitKind::Until, 0, std::move(p)}}; }

} // namespace tg
