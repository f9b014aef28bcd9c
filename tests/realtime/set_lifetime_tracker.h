// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts how often the storage of a tracked result set is released.
//
// Include in exactly one source file of a test program: it replaces the
// global operators new and delete (on malloc and free, so that the pair stays
// matched under sanitizers too); delete looks each released address up among
// the tracked sets still alive. The registry uses relaxed atomics only, so it adds
// no ordering between threads that could hide a race from ThreadSanitizer.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/generated_set.h"

namespace realtime_test {

class SetLifetimeTracker {
public:
    static constexpr int kSlots = 64;

    // Hands over a set to be watched; its release is counted from now on.
    static ensemble::GeneratedSet* track(std::unique_ptr<ensemble::GeneratedSet> set)
    {
        ensemble::GeneratedSet* const raw = set.release();
        for (auto& slot : slots())
        {
            const void* expected = nullptr;
            if (slot.compare_exchange_strong(expected, raw, std::memory_order_relaxed))
            {
                tracked().fetch_add(1, std::memory_order_relaxed);
                return raw;
            }
        }
        std::abort();  // more live sets than any publication scheme here keeps
    }

    static void noteRelease(const void* p) noexcept
    {
        if (p == nullptr)
            return;
        for (auto& slot : slots())
        {
            const void* expected = p;
            if (slot.load(std::memory_order_relaxed) == p &&
                slot.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed))
            {
                released().fetch_add(1, std::memory_order_relaxed);
                return;
            }
        }
    }

    static bool isAlive(const void* p) noexcept
    {
        for (auto& slot : slots())
            if (slot.load(std::memory_order_relaxed) == p)
                return true;
        return false;
    }

    static long trackedCount() { return tracked().load(std::memory_order_relaxed); }
    static long releasedCount() { return released().load(std::memory_order_relaxed); }
    static long aliveCount() { return trackedCount() - releasedCount(); }

private:
    static std::atomic<const void*> (&slots())[kSlots]
    {
        static std::atomic<const void*> s[kSlots];
        return s;
    }
    static std::atomic<long>& tracked()
    {
        static std::atomic<long> n{0};
        return n;
    }
    static std::atomic<long>& released()
    {
        static std::atomic<long> n{0};
        return n;
    }
};

} // namespace realtime_test

// All four kept out of line: once inlined next to each other, malloc and
// operator delete (or new and free) would look mismatched to the compiler.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    if (void* const p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

__attribute__((noinline)) void operator delete(void* p) noexcept
{
    realtime_test::SetLifetimeTracker::noteRelease(p);
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    realtime_test::SetLifetimeTracker::noteRelease(p);
    std::free(p);
}

__attribute__((noinline)) void operator delete[](void* p) noexcept
{
    ::operator delete(p);
}

__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
