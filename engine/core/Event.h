#pragma once
// Ordered subscriber lists. Subscribing appends and returns a `Subscription`, a handle that
// unsubscribes when it is destroyed or reset (and does nothing once the event is gone); raising
// calls the subscribers in subscription order (on a snapshot, so a subscriber may unsubscribe
// itself or others while being called); raising with no subscribers does nothing.
//
//   m_OnReset = vehicle->ResetVehicleAction.Subscribe([this] { OnResetCar(); });
//
// Keyed subscription (`Subscribe(key, fn)` / `Unsubscribe(key)`) stays for listeners named by
// their owner, such as a button's AddListener / RemoveListener.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tg {

namespace detail {
// What a subscription handle needs of its event: removal of one entry by its serial.
struct SubscriberList {
    virtual ~SubscriberList() = default;
    virtual void Remove(uint64_t serial) = 0;
};
} // namespace detail

// Ends one subscription when destroyed, reset or assigned over. Empty by default. A copy starts
// empty (a cloned component is not subscribed to what its original was); a move hands it over.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::SubscriberList> list, uint64_t serial)
        : m_List(std::move(list)), m_Serial(serial) {}
    Subscription(Subscription&& o) noexcept : m_List(std::move(o.m_List)), m_Serial(o.m_Serial) { o.m_List.reset(); }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            m_List = std::move(o.m_List);
            m_Serial = o.m_Serial;
            o.m_List.reset();
        }
        return *this;
    }
    Subscription(const Subscription&) {}
    Subscription& operator=(const Subscription& o) {
        if (this != &o) Reset();
        return *this;
    }
    ~Subscription() { Reset(); }

    // Unsubscribes now (nothing when empty or when the event is gone).
    void Reset() {
        if (auto list = m_List.lock()) list->Remove(m_Serial);
        m_List.reset();
    }
    // True while the subscription may still be called (its event lives and it was not reset).
    bool Active() const { return !m_List.expired(); }

private:
    std::weak_ptr<detail::SubscriberList> m_List;
    uint64_t m_Serial = 0;
};

template <class... Args>
class Action {
public:
    using Callback = std::function<void(Args...)>;

    Action() = default;
    // A copy has the same subscribers but its own list: handles end subscriptions of the original.
    Action(const Action& o) { m_List->subs = o.m_List->subs; }
    Action& operator=(const Action& o) {
        if (this != &o) m_List->subs = o.m_List->subs;
        return *this;
    }

    // Subscribes until the returned handle goes.
    Subscription Subscribe(Callback cb) {
        uint64_t serial = ++m_List->next;
        m_List->subs.push_back({nullptr, serial, std::move(cb)});
        return Subscription(m_List, serial);
    }
    // `key` identifies the subscriber for removal with Unsubscribe(key).
    void Subscribe(const void* key, Callback cb) { m_List->subs.push_back({key, ++m_List->next, std::move(cb)}); }
    // Removes one matching entry; returns false when none matched.
    bool Unsubscribe(const void* key) {
        auto& subs = m_List->subs;
        for (auto it = subs.begin(); it != subs.end(); ++it) {
            if (it->key == key && key) { subs.erase(it); return true; }
        }
        return false;
    }
    void Invoke(Args... args) const {
        if (m_List->subs.empty()) return;
        auto snapshot = m_List->subs;
        for (auto& s : snapshot) s.cb(args...);
    }
    size_t Count() const { return m_List->subs.size(); }
    bool Empty() const { return m_List->subs.empty(); }
    void Clear() { m_List->subs.clear(); }

private:
    struct Sub {
        const void* key;
        uint64_t serial;
        Callback cb;
    };
    struct List final : detail::SubscriberList {
        std::vector<Sub> subs;
        uint64_t next = 0;
        void Remove(uint64_t serial) override {
            for (auto it = subs.begin(); it != subs.end(); ++it)
                if (it->serial == serial) { subs.erase(it); return; }
        }
    };
    std::shared_ptr<List> m_List = std::make_shared<List>();
};

} // namespace tg
