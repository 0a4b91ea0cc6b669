// Events, threads, clocks, the per-thread generator and text conversion.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/crt_rand.h"
#include "platform/core/event.h"
#include "platform/core/text_conversion.h"
#include "platform/core/thread.h"

namespace tavrin::platform {
namespace {

// Two fresh threads must each yield the same first two draws, so the generator's state is per
// thread and restarts from one fixed starting point in every new thread rather than continuing a
// shared sequence.
TEST(CrtRand, EveryThreadStartsTheSameSequence) {
    auto firstTwo = [] {
        std::vector<int> draws;
        // The lambda fills draws on the worker thread; join() makes the writes visible before
        // draws is returned.
        std::thread([&] { draws = {crtRand(), crtRand()}; }).join();
        return draws;
    };
    EXPECT_EQ(firstTwo(), (std::vector<int>{41, 18467}));
    EXPECT_EQ(firstTwo(), (std::vector<int>{41, 18467}));
}

TEST(Event, WaitTimesOutUntilSet) {
    Event event;
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut);
    EXPECT_EQ(event.wait(5), WaitResult::TimedOut);
    event.set();
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.wait(kWaitForever), WaitResult::Signalled);  // manual reset stays set
    event.reset();
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut);
}

TEST(Event, AutoResetReleasesOneWait) {
    // The second argument chooses automatic reset and the third starts the event signalled, so the
    // first wait consumes the signal and the second finds it cleared.
    Event event(false, true);
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut);
}

TEST(Event, SetOnAnotherThreadWakesAnUnlimitedWait) {
    Event ended;
    Thread worker;
    ASSERT_TRUE(worker.start([&] {
        sleepMs(2);
        ended.set();
    }));
    // start() refuses while the first worker is still running; the first worker sleeps 2 ms before
    // setting the event, so it cannot have ended yet.
    EXPECT_FALSE(worker.start([] {}));  // one thread at a time
    EXPECT_EQ(ended.wait(kWaitForever), WaitResult::Signalled);
    worker.join();
    EXPECT_FALSE(worker.running());
}

TEST(Clock, TicksFollowTheMonotonicClock) {
    const DWORD before = GetTickCount();
    sleepMs(20);
    const DWORD elapsed = GetTickCount() - before;  // unsigned: correct across a wrap
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 5000u);
    // Both read the same clock: a reading of one lies between two of the other.
    const DWORD first = GetTickCount();
    const DWORD between = timeGetTime();
    const DWORD last = GetTickCount();
    // Both differences are unsigned: with first 100, between 103 and last 105 the check is 3 <= 5,
    // while a timeGetTime reading behind first would wrap to a huge value and fail.
    EXPECT_LE(between - first, last - first);
}

std::u16string toWide(const char* text, int length = -1) {
    // A null output buffer with size 0 asks only for the count of UTF-16 units; with length -1
    // that count includes the terminator, which then sits inside the returned string.
    const int needed = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, length, nullptr, 0);
    std::u16string wide(static_cast<size_t>(needed), u'\0');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, length,
                                  reinterpret_cast<WCHAR*>(wide.data()), needed),
              needed);
    return wide;
}

TEST(TextConversion, Utf8ToUtf16CountsTheTerminator) {
    // Eleven characters plus the counted terminator give a 12-unit string.
    EXPECT_EQ(toWide("Tavrin730QV"), std::u16string(u"Tavrin730QV\0", 12));
    // An explicit length of 6 covers the two three-byte characters and no terminator, so exactly
    // two units come back.
    EXPECT_EQ(toWide("露光", 6), u"露光");
    EXPECT_EQ(toWide("\xF0\x9F\x93\xB7", 4), u"\U0001F4F7");  // surrogate pair
}

TEST(TextConversion, InvalidInputAndShortBuffersFail) {
    // Room for four units, so three characters and a terminator just fit.
    WCHAR wide[4];
    struct Case {
        const char* text;
        int length;
        int capacity;
    };
    const Case failures[] = {
        {"\xC3", 1, 4},          // truncated sequence
        {"\xC0\xAF", 2, 4},      // overlong form
        {"\xED\xA0\x80", 3, 4},  // encoded surrogate
        {"abcd", -1, 4},         // terminator does not fit
        {"abc", 0, 4},           // empty source
    };
    for (const Case& c : failures) {
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, c.text, c.length, wide, c.capacity), 0) << c.text;
    }
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 4), 0);
    // Three letters plus the terminator fill all four units, and the count written is returned.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
}

TEST(TextConversion, Utf16ToUtf8) {
    const std::u16string name = u"画像_01.bmp";
    const auto* source = reinterpret_cast<const WCHAR*>(name.c_str());
    char narrow[64];
    // CP_THREAD_ACP is expected to produce the same UTF-8 text as CP_ACP.
    const int written =
        WideCharToMultiByte(CP_THREAD_ACP, 0, source, -1, narrow, 64, nullptr, nullptr);
    EXPECT_EQ(std::string(narrow), "画像_01.bmp");
    // The byte count of the UTF-8 name plus one for the terminator.
    EXPECT_EQ(written, static_cast<int>(std::string("画像_01.bmp").size()) + 1);
    // One byte too few for the terminator makes the whole conversion fail with 0.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, source, -1, narrow, written - 1, nullptr, nullptr), 0);
    const WCHAR unpaired[] = {u'a', 0xD800, u'b', 0};
    // A high surrogate followed by an ordinary letter has no pair, so the conversion fails instead
    // of writing a replacement.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, unpaired, -1, narrow, 64, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace tavrin::platform
