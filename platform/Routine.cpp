/*
 * Recycles coroutine frames and passes control between nested routines. Awaiting a child routine
 * records its parent and jumps straight into the child, whose end jumps back. Awaiting a timed
 * wait instead writes the resume conditions into the RoutineTask and suspends. One task serves the
 * whole chain, and its current handle names the innermost routine, the one to resume.
 */
#include "platform/Routine.h"

#include <array>
#include <new>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace lanehop {

namespace {
// Free lists of coroutine frames by 64-byte size class, up to 4 KiB; larger frames use the heap.
constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 64;
constexpr std::size_t kParked = 64;
std::array<std::vector<void*>, kClasses>& FreeFrames() {
    // Never freed: frames parked here stay reachable until the process ends.
    static auto* lists = [] {
        auto* l = new std::array<std::vector<void*>, kClasses>();
        // Room for the frames a busy scene parks, so giving one back in play takes nothing.
        for (auto& v : *l)
            v.reserve(kParked);
        return l;
    }();
    return *lists;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    // Rounds up to whole classes: 100 bytes is class 2 and takes 128. Class 63, at 4032 bytes, is
    // the largest one kept in lists.
    std::size_t cls = (size + kClass - 1) / kClass;
    if (cls >= kClasses) return ::operator new(size);
    auto& list = FreeFrames()[cls];
    if (!list.empty()) {
        void* p = list.back();
        list.pop_back();
        return p;
    }
    // Takes the full class size, since a later frame of up to that size may reuse the block.
    return ::operator new(cls* kClass);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) {
    // Must match the rounding in operator new, or a block would land in the wrong list.
    std::size_t cls = (size + kClass - 1) / kClass;
    if (cls >= kClasses) return ::operator delete(p);
    FreeFrames()[cls].push_back(p);
}

void Routine::promise_type::unhandled_exception() {
    // The exception goes no further: the routine then reaches its final suspend, and a waiting
    // parent continues as after a normal end.
    LogError("a routine ended with an exception");
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.parent) {
        // Set before the jump, so the task no longer points at the finished child.
        if (p.task) p.task->current = p.parent;
        return p.parent;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> awaiting) noexcept {
    auto& child = h_.promise();
    // Inherited so that waits inside the child are recorded on the same task.
    child.task = awaiting.promise().task;
    child.parent = awaiting;
    if (child.task) child.task->current = h_;
    return h_;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
    RoutineTask* t = h.promise().task;
    if (!t) return;
    Engine& e = Engine::Get();
    t->current = h;
    t->wait = kind;
    e.NoteWait(kind);
    // Even a wait of zero seconds asks for the next frame at the earliest.
    t->minFrame = Time::frameCount + 1;
    switch (kind) {
        case WaitKind::Scaled:
            t->until = Time::time + seconds;
            break;
        case WaitKind::Unscaled:
            t->until = Time::unscaledTime + seconds;
            break;
        case WaitKind::EndOfFrame:
            // Asked for in frame 10, this allows frame 10 itself, or 11 if the end-of-frame pass
            // is already running.
            t->minFrame = Time::frameCount + (e.inEndOfFramePass() ? 1 : 0);
            break;
        case WaitKind::FixedUpdate:
            t->minFixed = e.fixedStepsDone() + 1;
            break;
        default:
            break;
    }
}

}  // namespace lanehop
