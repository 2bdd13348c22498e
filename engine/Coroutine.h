#pragma once
// C++20 coroutines from <coroutine>, or, where the standard library still
// keeps them in <experimental/coroutine> (the libc++ of the browser build),
// the same names brought into std so the engine spells them one way.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::noop_coroutine_promise;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif
