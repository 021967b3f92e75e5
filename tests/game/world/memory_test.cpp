// The play scene loaded again and again, as quests and games follow one another for
// hours, holds no more memory than the first loads did: every object, body, sound and
// routine of the old scene goes with it, and the caches stop growing once filled.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/PreferenceStore.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALON_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TALON_ASAN 1
#endif
#ifdef TALON_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace talon::test {
namespace {

// Bytes the program holds in live allocations.
std::size_t liveBytes() {
#ifdef TALON_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST(PlaySceneMemory, LoadingThePlaySceneAgainHoldsNoMoreMemory) {
    Runtime rt(RuntimeOptions::forTests());
    rt.prefs().setInt("Tutorial", 1);
    ASSERT_TRUE(rt.start("GamePlay"));
    auto again = [&] {
        ASSERT_TRUE(rt.engine().scenes().loadScene("GamePlay"));
        rt.step(60);
        ASSERT_EQ(rt.engine().scenes().activeSceneName(), "GamePlay");
    };
    // The first loads fill the caches (parsed files, models, sounds, pools).
    for (int i = 0; i < 2; ++i)
        again();
    const std::size_t objects = rt.engine().objects().size();
    const std::size_t before = liveBytes();
    for (int i = 0; i < 4; ++i)
        again();
    const std::size_t after = liveBytes();
    EXPECT_EQ(rt.engine().objects().size(), objects);
    // A scene left behind would be megabytes; a few lines of log are allowed for.
    EXPECT_LT(after, before + 256 * 1024) << "grew by " << (after - before) / 1024 << " KiB over 4 loads";
}

} // namespace
} // namespace talon::test
