#pragma once
// Lifetime and weak handles. Every scene object and component owns a shared
// lifetime flag (made when first handed out); a Ref reads the flag before handing out its target, so code
// that outlives its target (events, the bus, routines, task continuations)
// sees an empty handle instead of a dangling pointer.
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace engine {

struct Lifetime {
    bool alive = true;
};
using LifetimeRef = std::shared_ptr<Lifetime>;

class Object {
public:
    Object() = default;
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Read from the object itself: the engine asks it of every object and
    // component it walks.
    bool IsAlive() const { return alive_; }
    // The shared flag is made when first asked for: most objects and
    // components are never handed out by a Ref, an owner or a bus. Asked on
    // the main thread, as every object is made and destroyed there.
    const LifetimeRef& LifetimeHandle() const {
        if (!life_) life_ = std::make_shared<Lifetime>(Lifetime{alive_});
        return life_;
    }

protected:
    void MarkDead() {
        alive_ = false;
        if (life_) life_->alive = false;
    }

private:
    mutable LifetimeRef life_;
    bool alive_ = true; // life_->alive, once there is one
    // When a queued Destroy is due; a later or equal request adds nothing.
    double destroyDue_ = std::numeric_limits<double>::infinity();
    friend class Engine;
};

// The lifetime flag of a target. An interface that is not itself an Object
// (a component seen through one of its interfaces) finds the flag of the
// object that implements it.
template <class T> LifetimeRef LifetimeOf(T* target) {
    if constexpr (std::is_base_of_v<Object, T>) {
        return target->LifetimeHandle();
    } else {
        static_assert(std::is_polymorphic_v<T>, "a Ref to a non-Object needs a polymorphic interface");
        auto* object = dynamic_cast<const Object*>(target);
        return object ? object->LifetimeHandle() : nullptr;
    }
}

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = LifetimeOf(target);
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const {
        T* p = Get();
        if (!p) throw std::logic_error("empty Ref dereferenced");
        return *p;
    }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        life_.reset();
        ptr_ = nullptr;
    }
    // Two handles are equal when they name the same target (live or not).
    friend bool operator==(const Ref& a, const Ref& b) { return a.ptr_ == b.ptr_; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    LifetimeRef life_;
    T* ptr_ = nullptr;
};

// The unqualified type name ("Datas" for core::Datas).
std::string TypeName(const std::type_info& type);
template <class T> std::string TypeName() { return TypeName(typeid(T)); }

} // namespace engine
