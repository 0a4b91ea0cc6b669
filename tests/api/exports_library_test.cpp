// The exports that live in the handle layer: version, minting, release,
// unknown-handle results, and the fixed and unsupported operations.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TavrinSdk.h"
#include "api/handle_table.h"
#include "platform/core/clock.h"
#include "support/signal_disposition.h"

namespace {

// Runs body on a fresh thread, whose generator starts from its first draw.
void onFreshThread(const std::function<void()>& body) {
    // Joining before returning makes the body finish, and its expectations run, before the test
    // ends. The thread exists only for this body, so the draws it takes start from the first value
    // of its own generator.
    std::thread(body).join();
}

TEST(LibraryExports, VersionIsFixed) {
    // The version is a constant compared as a whole value.
    EXPECT_EQ(Tavrin_GetDllVersion(), 0x01350519);
}

// Each handle is the sum of a generator draw, the tick count at the moment of minting and the
// table's size at that moment. Reading GetTickCount just before and just after each call brackets
// the tick part. For example, with count 0 and both tick reads at 1000, the first handle must be
// exactly 1041.
TEST(LibraryExports, HandlesAreMintedFromGeneratorTicksAndCount) {
    onFreshThread([] {
        // Read before either call, because the first handle adds the current size and the second
        // adds one more, its own predecessor now being in the table.
        const auto count = static_cast<uint32_t>(tavrin::api::handleTable().count());
        const DWORD before1 = GetTickCount();
        const TavrinCamera first = Tavrin_Initialize(nullptr);
        const DWORD after1 = GetTickCount();
        const DWORD before2 = GetTickCount();
        const TavrinCamera second = Tavrin_Initialize(nullptr);
        const DWORD after2 = GetTickCount();

        // The unsigned subtraction takes off the expected first draw (41) and the table size,
        // leaving only the ticks for the bracket check.
        EXPECT_GE(first - 41u - count, before1);
        EXPECT_LE(first - 41u - count, after1);
        // The second draw on a fresh thread is expected to be 18467, and the size has grown by the
        // first handle.
        EXPECT_GE(second - 18467u - (count + 1), before2);
        EXPECT_LE(second - 18467u - (count + 1), after2);
        // Both handles are released so the table size seen by later tests is unchanged.
        EXPECT_EQ(Tavrin_Release(first), 1);
        EXPECT_EQ(Tavrin_Release(second), 1);
    });
}

TEST(LibraryExports, ReleaseTwiceFailsTheSecondTime) {
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    ASSERT_NE(camera, 0u);
    EXPECT_EQ(Tavrin_Release(camera), 1);
    // The first release removed the handle from the table, so the second finds nothing and returns
    // 0.
    EXPECT_EQ(Tavrin_Release(camera), 0);
    // A released handle answers GetLastError with 0, just as an unknown one does.
    EXPECT_EQ(Tavrin_GetLastError(camera), 0);
}

TEST(LibraryExports, UnknownHandleResults) {
    // A value that no Initialize call in this test has returned, and so is expected to be absent
    // from the table.
    const TavrinCamera unknown = 0xDEADBEEF;
    struct Case {
        std::string name;
        std::function<int32_t()> call;
        int32_t expected;
    };
    // Starts at 77 so that any write by the getters through their out pointer would be seen at the
    // end.
    int32_t untouched = 77;
    // GetSubSample is the one export here expected to answer an unknown handle with -1 rather than
    // 0.
    const std::vector<Case> cases = {
        {"Release", [&] { return Tavrin_Release(unknown); }, 0},
        {"GetLastError", [&] { return Tavrin_GetLastError(unknown); }, 0},
        {"GetStatus", [&] { return Tavrin_GetStatus(unknown, 5); }, 0},
        {"GetSubSample", [&] { return Tavrin_GetSubSample(unknown); }, -1},
        {"GetVideoFormat", [&] { return Tavrin_GetVideoFormat(unknown, &untouched); }, 0},
        {"GetHalfClock", [&] { return Tavrin_GetHalfClock(unknown, &untouched); }, 0},
        {"GetSamplingRate", [&] { return Tavrin_GetSamplingRate(unknown, &untouched); }, 0},
        {"Trigger", [&] { return Tavrin_Trigger(unknown, 1, 2, 3); }, 0},
        {"Fps", [&] { return Tavrin_Fps(unknown); }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
    }
    // Unknown handles leave the out parameter unwritten.
    EXPECT_EQ(untouched, 77);
}

TEST(LibraryExports, FixedResultsForAKnownHandle) {
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    int32_t value = 77;
    EXPECT_EQ(Tavrin_GetStatus(camera, 1), 0);
    EXPECT_EQ(Tavrin_GetSubSample(camera), 0);
    // The three getters share one signature, so they are looped over as function pointers.
    for (auto getter : {Tavrin_GetVideoFormat, Tavrin_GetHalfClock, Tavrin_GetSamplingRate}) {
        value = 77;
        // For a known handle the getters still return 0, but they overwrite the value with 0,
        // unlike the unknown-handle case.
        EXPECT_EQ(getter(camera, &value), 0);
        EXPECT_EQ(value, 0);
        // A null out pointer is accepted and gives the same result.
        EXPECT_EQ(getter(camera, nullptr), 0);
    }
    EXPECT_EQ(Tavrin_Release(camera), 1);
}

// Empty; only its address matters, as the disposition that must survive Initialize.
void applicationHandler(int, siginfo_t*, void*) {}

// Opening a session identifies the processor. The application's handler for
// illegal instructions stays installed the whole time, not only before and
// after: another thread's fault meanwhile must still reach it.
TEST(LibraryExports, InitializeLeavesTheIllegalInstructionHandlerAlone) {
    tavrin::testing::ApplicationHandler mine(SIGILL, applicationHandler);
    const tavrin::testing::Disposition before = tavrin::testing::Disposition::of(SIGILL);
    // Counting the changes, and not just comparing the final disposition, catches a handler
    // swapped out and restored during Initialize.
    const long changes = tavrin::testing::dispositionChanges(SIGILL);
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    ASSERT_NE(camera, 0u);
    EXPECT_EQ(Tavrin_Release(camera), 1);
    EXPECT_EQ(tavrin::testing::dispositionChanges(SIGILL), changes);
    EXPECT_EQ(tavrin::testing::Disposition::of(SIGILL), before);
}

}  // namespace
