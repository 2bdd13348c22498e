#include "core/Mediator.h"

#include <algorithm>

namespace core {

Mediator::Queue& Mediator::SharedQueue() {
    static engine::PerEngine<Queue> queue;
    return queue.Get();
}

size_t Mediator::Pending() { return SharedQueue().current.size(); }

void Mediator::Awake() {
    // The bus keeps its own creation behaviour: a fresh subscription map and
    // no duplicate check. It tells the runner when deliveries are waiting.
    actions.clear();
    engine::Ref<Mediator> self(this);
    Owner().GetEngine().AddBusyProbe([self] { return self && !SharedQueue().current.empty(); });
}

void Mediator::Register(MediatorMessage token, MediatorHandler function) {
    Held(function, +1);
    actions[token].push_back(std::move(function));
}

void Mediator::Register(MediatorMessage token, const void* /*subscriber*/, MediatorHandler function) {
    auto& list = actions[token];
    if (std::any_of(list.begin(), list.end(), [&](const MediatorHandler& h) { return h.SameMethod(function); }))
        return;
    Held(function, +1);
    list.push_back(std::move(function));
}

void Mediator::Unregister(MediatorMessage token) {
    auto it = actions.find(token);
    if (it == actions.end()) return;
    for (auto& h : it->second) Held(h, -1);
    it->second.clear();
    // Subscribers unregister as they are destroyed: what was queued for them must not arrive.
    auto& queue = SharedQueue().current;
    queue.erase(std::remove_if(queue.begin(), queue.end(), [token](const Delivery& d) { return d.token == token; }),
                queue.end());
}

void Mediator::Unregister(MediatorMessage token, const MediatorHandler& function) {
    auto it = actions.find(token);
    if (it == actions.end()) return;
    auto& list = it->second;
    if (auto h = std::find(list.begin(), list.end(), function); h != list.end()) {
        Held(*h, -1);
        list.erase(h);
    }
}

void Mediator::Notify(MediatorMessage token, engine::Value args) {
    auto it = actions.find(token);
    if (it == actions.end()) return;
    auto& queue = SharedQueue().current;
    for (auto& handler : it->second) queue.push_back(Delivery{token, handler, args});
}

void Mediator::OnDestroy() {
    // The queue outlives this bus; the plain callables its lists held do not.
    for (auto& [token, list] : actions)
        for (auto& h : list) Held(h, -1);
    actions.clear();
    Singleton::OnDestroy();
}

size_t Mediator::SubscriberCount(MediatorMessage token) const {
    auto it = actions.find(token);
    return it == actions.end() ? 0 : it->second.size();
}

void Mediator::Update() {
    auto& q = SharedQueue();
    uint64_t frame = engine::Time::FrameCount();
    if (q.lastDeliveryFrame == frame) return; // one delivery per frame, however many buses
    while (!q.current.empty()) {
        Delivery d = std::move(q.current.front());
        q.current.pop_front();
        if (!d.handler.Alive()) continue; // its subscriber is gone: the next one goes out instead
        q.lastDeliveryFrame = frame;
        try {
            d.handler(d.args);
        } catch (const std::exception& e) {
            // Only this delivery is lost; name the subscriber when we know it.
            if (auto* c = d.handler.Subscriber())
                engine::LogHookException(c, "Mediator delivery", e.what());
            else
                throw;
        }
        return;
    }
}

} // namespace core
