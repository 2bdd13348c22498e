#pragma once
// The message bus. Notify queues one delivery per subscriber; the bus hands
// out exactly one queued delivery per frame, oldest first, from one queue
// shared by the whole run. A delivery to a subscriber destroyed since it was
// queued is dropped and the next one goes out instead.
#include "core/MediatorMessage.h"
#include "core/Singleton.h"
#include "engine/Value.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace core {

// A bus handler: a callable with one untyped argument. Built from a method of
// an object it has identity (same method on the same object compares equal)
// and, when the object is a scene object or component, a lifetime.
class MediatorHandler {
public:
    using Function = std::function<void(const engine::Value&)>;

    MediatorHandler(Function fn) : impl_(std::make_shared<Impl>()) { impl_->fn = std::move(fn); }
    // A plain callable whose calls end when `owner` is destroyed.
    MediatorHandler(const engine::Object* owner, Function fn) : MediatorHandler(std::move(fn)) { Bind(owner); }

    template <class C> MediatorHandler(C* target, void (C::*method)(const engine::Value&))
        : impl_(std::make_shared<Impl>()) {
        impl_->fn = [target, method](const engine::Value& v) { (target->*method)(v); };
        impl_->target = target;
        impl_->method.assign(typeid(method).name());
        impl_->method.append(reinterpret_cast<const char*>(&method), sizeof method);
        if constexpr (std::is_base_of_v<engine::Object, C>) Bind(target);
        if constexpr (std::is_base_of_v<engine::Component, C>) impl_->component = target;
    }

    void operator()(const engine::Value& args) const { impl_->fn(args); }
    bool SameMethod(const MediatorHandler& o) const { return !impl_->method.empty() && impl_->method == o.impl_->method; }
    friend bool operator==(const MediatorHandler& a, const MediatorHandler& b) {
        return a.SameMethod(b) && a.impl_->target == b.impl_->target;
    }
    // False once the object it is bound to has been destroyed. A plain
    // callable has no object to watch: it lives while a list of the bus
    // holds it, since whatever it calls into may go once it is unregistered.
    bool Alive() const { return impl_->bound ? impl_->life && impl_->life->alive : impl_->registrations > 0; }
    const engine::Component* Subscriber() const { return impl_->component; }

private:
    // Shared, so that queueing a delivery copies a pointer, not the callable.
    struct Impl {
        Function fn;
        const void* target = nullptr;
        std::string method;
        engine::LifetimeRef life;
        bool bound = false;
        const engine::Component* component = nullptr;
        int registrations = 0; // lists of the bus holding it
    };
    friend class Mediator;
    void Bind(const engine::Object* owner) {
        if (!owner) return;
        impl_->bound = true;
        impl_->life = owner->LifetimeHandle();
    }

    std::shared_ptr<Impl> impl_;
};

class Mediator : public Singleton<Mediator> {
public:
    void Register(MediatorMessage token, MediatorHandler function);
    // Skips the registration when the list already holds a handler calling
    // the same method, whichever object it is bound to.
    void Register(MediatorMessage token, const void* subscriber, MediatorHandler function);
    // Empties the whole list of `token`, every subscriber's, and drops the
    // deliveries of `token` still queued.
    void Unregister(MediatorMessage token);
    void Unregister(MediatorMessage token, const MediatorHandler& function);
    void Notify(MediatorMessage token, engine::Value args = {});

    // Deliveries still queued, whatever their subscriber's state.
    static size_t Pending();
    size_t SubscriberCount(MediatorMessage token) const;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static void Held(const MediatorHandler& h, int change) { h.impl_->registrations += change; }

    struct Delivery {
        MediatorMessage token;
        MediatorHandler handler;
        engine::Value args;
    };
    struct Queue {
        std::deque<Delivery> current;
        uint64_t lastDeliveryFrame = 0;
    };
    static Queue& SharedQueue();

    std::map<MediatorMessage, std::vector<MediatorHandler>> actions;
};

} // namespace core
