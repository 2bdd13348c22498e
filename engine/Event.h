#pragma once
// Callback lists. A listener may be bound to an owner: once the owner is
// destroyed the listener is dropped and never called again.
#include "engine/Object.h"

#include <functional>
#include <vector>

namespace engine {

template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    int Subscribe(Handler handler) { return Add(std::move(handler), nullptr); }
    int Subscribe(const Object* owner, Handler handler) {
        return Add(std::move(handler), owner ? owner->LifetimeHandle() : nullptr, owner != nullptr);
    }
    void Unsubscribe(int id) {
        std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
    }
    void Clear() { listeners_.clear(); }

    bool HasSubscribers() const {
        for (auto& l : listeners_)
            if (Live(l)) return true;
        return false;
    }

    // Calls every live listener in subscription order. Listeners added while
    // raising wait for the next raise; listeners removed meanwhile are skipped.
    template <class... A> void Raise(A&&... args) {
        std::erase_if(listeners_, [](const Listener& l) { return !Live(l); });
        std::vector<int> ids;
        ids.reserve(listeners_.size());
        for (auto& l : listeners_) ids.push_back(l.id);
        for (int id : ids) {
            for (auto& l : listeners_) {
                if (l.id != id) continue;
                if (Live(l)) {
                    Handler h = l.fn; // the listener may unsubscribe itself
                    h(args...);
                }
                break;
            }
        }
    }

private:
    struct Listener {
        int id;
        Handler fn;
        LifetimeRef owner;
        bool bound;
    };
    static bool Live(const Listener& l) { return !l.bound || (l.owner && l.owner->alive); }
    int Add(Handler h, LifetimeRef owner, bool bound = false) {
        int id = nextId_++;
        listeners_.push_back({id, std::move(h), std::move(owner), bound});
        return id;
    }

    std::vector<Listener> listeners_;
    int nextId_ = 1;
};

} // namespace engine
