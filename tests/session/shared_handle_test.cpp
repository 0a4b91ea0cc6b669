// One camera handle used from several application threads at once, and the
// application's buffers and windows given back when the mode they were lent
// for ends. Every call must return: a watchdog ends the test program with a
// message instead of letting a hang stall the whole run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "device/camera_device_730qv.h"
#include "session/session_fixture.h"
#include "support/heap_figures.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

// Ends the program when the guarded work has not finished by the deadline:
// a hung call cannot be joined, so failing the test is not enough.
class Watchdog {
  public:
    Watchdog(std::chrono::seconds limit, const char* what)
        : thread_([this, limit, what] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "hung: %s did not return within %lld s\n", what,
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

class SharedHandle : public SessionTest {
  protected:
    void SetUp() override {
        device::CameraDevice730QV::setSensorSettleDelays(0, 0);
        attachCamera(stillCamera(sim::SimulatedCamera::Pacing::Sensor));
        open();
        Tavrin_SetWaitTime(handle_, 0);
    }
    void TearDown() override {
        SessionTest::TearDown();
        device::CameraDevice730QV::setSensorSettleDelays(device::CameraDevice730QV::kStartSettleMs,
                                                         device::CameraDevice730QV::kRenewDelayMs);
    }

    // Runs each body on a thread of its own, rounds times, all at once.
    static void runTogether(const std::vector<std::function<void(int)>>& bodies, int rounds) {
        std::vector<std::thread> threads;
        for (const auto& body : bodies) {
            threads.emplace_back([&body, rounds] {
                for (int round = 0; round < rounds; ++round) {
                    body(round);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    // Waits until a streamed frame reaches Tavrin_GetImage, or two seconds.
    bool frameArrives() {
        std::vector<uint8_t> frame(656 * 8 * 494);
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Tavrin_GetImage(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1)) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

TEST_F(SharedHandle, StartsStopsAndClosesFromTwoThreadsAllReturn) {
    Watchdog watchdog(300s, "starts, stops and closes on one handle");
    const TavrinCamera camera = handle_;
    runTogether({[camera](int) {
                     Tavrin_StartPreview(camera);
                     Tavrin_StopPreview(camera);
                 },
                 [camera](int) {
                     Tavrin_StartPreview(camera);
                     Tavrin_Close(camera);
                 },
                 [camera](int round) {
                     std::vector<uint8_t> frame(656 * 3 * 494);
                     if (round % 2 == 0) {
                         Tavrin_SnapShot(camera, frame.data(), static_cast<int32_t>(frame.size()),
                                         1);
                     } else {
                         Tavrin_Capture(camera);
                         Tavrin_StopPreview(camera);
                     }
                 }},
                50);
    // The session is whole afterwards: it streams again.
    Tavrin_StopPreview(camera);
    ASSERT_EQ(Tavrin_StartPreview(camera), 1);
    EXPECT_TRUE(frameArrives());
}

// Whatever ends a callback stream, the buffer and window it was given are
// not used again: a later start streams without them.
TEST_F(SharedHandle, CallbackTargetIsNotKeptPastTheEndOfItsStream) {
    struct Case {
        const char* name;
        int32_t (*end)(TavrinCamera);
    };
    const Case cases[] = {{"Tavrin_Close", Tavrin_Close},
                          {"Tavrin_StopPreview", Tavrin_StopPreview}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr uint8_t kUntouched = 0xA5;
        std::vector<uint8_t> lent(656 * 3 * 494, kUntouched);
        ASSERT_EQ(Tavrin_CallBackPreview(handle_, nullptr, lent.data(),
                                         static_cast<int32_t>(lent.size()), 1),
                  1);
        ASSERT_TRUE(frameArrives());
        ASSERT_EQ(c.end(handle_), 1);
        // What the application does with its buffer now is its own business.
        std::fill(lent.begin(), lent.end(), kUntouched);

        ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
        ASSERT_TRUE(frameArrives());
        ASSERT_TRUE(frameArrives());
        Tavrin_StopPreview(handle_);
        EXPECT_EQ(std::count(lent.begin(), lent.end(), kUntouched),
                  static_cast<std::ptrdiff_t>(lent.size()))
            << "a frame was copied into a buffer lent for an earlier stream";
    }
}

TEST_F(SharedHandle, RepeatedPreviewsKeepTheHeapFlat) {
    // The first cycles make what every cycle reuses.
    for (int cycle = 0; cycle < 5; ++cycle) {
        ASSERT_EQ(Tavrin_Preview(handle_), 1);
        ASSERT_EQ(Tavrin_StopPreview(handle_), 1);
    }
    const int64_t before = liveHeapBytes();
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(Tavrin_Preview(handle_), 1) << cycle;
        ASSERT_EQ(Tavrin_StopPreview(handle_), 1) << cycle;
    }
    const int64_t growth = liveHeapBytes() - before;
    // One window with its surface is about 1.3 MB: a hundred kept would be
    // well over a hundred megabytes.
    EXPECT_LT(growth, 4 << 20) << "live heap grew by " << growth << " bytes";
}

// Several threads make random calls on two shared handles for a while; every
// call returns and the library stays whole.
TEST_F(SharedHandle, RandomCallsFromSeveralThreadsAllReturn) {
    Watchdog watchdog(300s, "random calls on shared handles");
    const TavrinCamera second = Tavrin_Initialize(nullptr);
    ASSERT_NE(second, 0u);
    const TavrinCamera handles[] = {handle_, second};
    const std::string recordPaths[] = {(environment_.directory() / "first.avi").string(),
                                       (environment_.directory() / "second.avi").string()};
    constexpr int kThreads = 4;
    constexpr int kLeastCallsEach = 40;
    const auto runFor = 3s;

    // Buffers lent to the library for callbacks live until every thread has
    // ended. A capture thread writes them, so each thread lends one per
    // handle and reads frames into a buffer of its own.
    std::vector<std::vector<uint8_t>> lent(2 * kThreads, std::vector<uint8_t>(656 * 8 * 494));
    std::vector<std::vector<uint8_t>> buffers(kThreads, std::vector<uint8_t>(656 * 8 * 494));
    const auto end = std::chrono::steady_clock::now() + runFor;
    std::vector<std::function<void(int)>> bodies;
    for (int t = 0; t < kThreads; ++t) {
        bodies.emplace_back([&, t](int) {
            std::mt19937 random(1234u + static_cast<unsigned>(t));
            std::vector<uint8_t>& buffer = buffers[static_cast<size_t>(t)];
            const auto size = static_cast<int32_t>(buffer.size());
            // A while, and at least a few dozen calls however slow the build.
            for (int made = 0; made < kLeastCallsEach || std::chrono::steady_clock::now() < end;
                 ++made) {
                const size_t which = random() % 2;
                const TavrinCamera h = handles[which];
                const int32_t value = static_cast<int32_t>(random() % 5);
                switch (random() % 16) {
                    case 0:
                        Tavrin_StartPreview(h);
                        break;
                    case 1:
                        Tavrin_StopPreview(h);
                        break;
                    case 2:
                        Tavrin_Close(h);
                        break;
                    case 3:
                        Tavrin_Capture(h);
                        break;
                    case 4:
                        Tavrin_SnapShot(h, buffer.data(), size, value % 2);
                        break;
                    case 5:
                        Tavrin_GetImage(h, buffer.data(), size, value % 2);
                        break;
                    case 6:
                        Tavrin_Preview(h);
                        break;
                    case 7:
                        Tavrin_CallBackPreview(
                            h, nullptr, lent[2 * static_cast<size_t>(t) + which].data(), size, 1);
                        break;
                    case 8:
                        Tavrin_Record(h, recordPaths[which].c_str(), 50, value % 2);
                        break;
                    case 9:
                        Tavrin_SetColorMode(h, 8 << (value % 4));
                        break;
                    case 10:
                        Tavrin_SetPreviewWindow(h, nullptr, value, value, 64, 48);
                        break;
                    case 11:
                        Tavrin_SetFilterValue(h, 1 + static_cast<int32_t>(random() % 27), value);
                        break;
                    case 12:
                        Tavrin_SetMirrorH(h, value % 2);
                        break;
                    case 13:
                        Tavrin_SetWaitTime(h, value % 2);
                        break;
                    case 14:
                        Tavrin_GetLastError(h);
                        break;
                    default:
                        Tavrin_Width(h);
                        break;
                }
            }
        });
    }
    runTogether(bodies, 1);
    // Every thread ended, so the buffers may go once nothing streams.
    for (const TavrinCamera h : handles) {
        EXPECT_EQ(Tavrin_Close(h), 1);
    }
    EXPECT_EQ(Tavrin_StartPreview(handle_), 1);
    EXPECT_TRUE(frameArrives());
    EXPECT_EQ(Tavrin_Release(second), 1);
}

}  // namespace
}  // namespace tavrin::testing
