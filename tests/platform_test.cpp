#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform.h"

// AddressSanitizer pads every stack allocation with guard zones of its own
// and may keep locals off the stack altogether: the stack's place means
// nothing there.
#if defined(__SANITIZE_ADDRESS__)
#define QUILL_STACK_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_STACK_INSTRUMENTED 1
#endif
#endif

namespace quill {
namespace {

// Where within its block a local of the function that runOnSteadyStack
// calls stands.
uintptr_t placeSeen(int extraDepth) {
    if (extraDepth > 0) {
        // Frames of different sizes above the call move the stack pointer
        // as a longer environment or another path would.
        volatile char filler[48];
        filler[0] = static_cast<char>(extraDepth);
        const uintptr_t seen = placeSeen(extraDepth - 1);
        return seen + static_cast<uintptr_t>(filler[0] - extraDepth);
    }
    uintptr_t place = 0;
    platform::runOnSteadyStack([&] {
        int local = 0;
        place = reinterpret_cast<uintptr_t>(&local) % platform::STACK_PERIOD;
    });
    return place;
}

TEST(SteadyStack, TheCalledFunctionFindsTheStackInOnePlaceWhateverLiesAbove) {
#ifdef QUILL_STACK_INSTRUMENTED
    GTEST_SKIP() << "the sanitizer places stack data its own way";
#endif
    std::set<uintptr_t> places;
    for (int depth = 0; depth < 40; ++depth) places.insert(placeSeen(depth));
    EXPECT_EQ(places.size(), 1U);
}

TEST(SteadyStack, RunsTheFunctionOnceAndPassesItsResultsBack) {
    int calls = 0;
    platform::runOnSteadyStack([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quill
