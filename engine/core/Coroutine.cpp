// Coroutine ownership. The frame resumes coroutines; an exception escaping one is logged and
// ends that coroutine only, so one faulty continuation cannot take the game down.

#include "engine/core/Coroutine.h"

#include <exception>

#include "engine/core/Log.h"

namespace tg {

void Coroutine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Debug::LogError("{0}: a continuation ended with an exception: {1}", owner, e.what());
    } catch (...) {
        Debug::LogError("{0}: a continuation ended with an unknown exception", owner);
    }
}

Coroutine& Coroutine::operator=(Coroutine&& o) noexcept {
    if (this != &o) {
        if (m_Handle) m_Handle.destroy();
        m_Handle = o.m_Handle;
        o.m_Handle = {};
    }
    return *this;
}

Coroutine::~Coroutine() {
    if (m_Handle) m_Handle.destroy();
}

} // namespace tg
