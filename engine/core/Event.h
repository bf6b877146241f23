#pragma once
// Ordered subscriber lists. Subscribing appends; unsubscribing removes the first entry with the
// same key; raising calls the subscribers in subscription order (on a snapshot, so a subscriber
// may unsubscribe itself or others while being called); raising with no subscribers does nothing.

#include <functional>
#include <utility>
#include <vector>

namespace tg {

template <class... Args>
class Action {
public:
    using Callback = std::function<void(Args...)>;

    // `key` identifies the subscriber for removal: usually the subscribing component's `this`.
    void Subscribe(const void* key, Callback cb) { m_Subs.push_back({key, std::move(cb)}); }
    // Removes one matching entry; returns false when none matched.
    bool Unsubscribe(const void* key) {
        for (auto it = m_Subs.begin(); it != m_Subs.end(); ++it) {
            if (it->key == key) { m_Subs.erase(it); return true; }
        }
        return false;
    }
    void Invoke(Args... args) const {
        if (m_Subs.empty()) return;
        auto snapshot = m_Subs;
        for (auto& s : snapshot) s.cb(args...);
    }
    size_t Count() const { return m_Subs.size(); }
    bool Empty() const { return m_Subs.empty(); }
    void Clear() { m_Subs.clear(); }

private:
    struct Sub { const void* key; Callback cb; };
    std::vector<Sub> m_Subs;
};

} // namespace tg
