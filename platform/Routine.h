// platform/Routine.h — timed routines as C++20 coroutines.
//
//   Routine Blink() {
//       co_await WaitForSeconds(0.5f);
//       co_await NextFrame();
//   }
//   StartCoroutine(Blink());
//
// A routine runs at once up to its first wait. It ends when it returns, when it is stopped, or when
// its component is disabled or destroyed. A routine may co_await another Routine and go on when
// that one ends.
#pragma once
#include <coroutine>
#include <cstdint>
#include <utility>

namespace lanehop {

enum class WaitKind : std::uint8_t { None, NextFrame, Scaled, Unscaled, EndOfFrame, FixedUpdate };

struct RoutineTask;  // the engine's record of one started routine

class Routine {
public:
    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> parent;  // the routine awaiting this one, if any

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Coroutine frames are drawn from a free list, so steady play does not allocate.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    // Awaiting a routine runs it as a child and resumes the awaiting one when it ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> awaiting) noexcept;
    void await_resume() const noexcept {}

    std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

struct RoutineHandle {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != UINT32_MAX; }
    bool operator==(const RoutineHandle&) const = default;
};

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept;
    void await_resume() const noexcept {}
};

inline WaitAwaiter WaitForSeconds(float s) { return {WaitKind::Scaled, s}; }
inline WaitAwaiter WaitForSecondsRealtime(float s) { return {WaitKind::Unscaled, s}; }
inline WaitAwaiter WaitForEndOfFrame() { return {WaitKind::EndOfFrame, 0}; }
inline WaitAwaiter WaitForFixedUpdate() { return {WaitKind::FixedUpdate, 0}; }
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0}; }

}  // namespace lanehop
