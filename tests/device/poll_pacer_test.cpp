// The pacing of status polls, played on a clock of the test's own: a camera
// completes frames at given times, and a reader takes its polls through the
// pacer, each poll lasting a fixed time, each frame read 1 ms, each rest
// ending a fixed time late. Against a reader that polls without rest (which
// finds every frame within one poll of its arrival), the paced reader must
// find every frame at most one poll later, and take few polls a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "device/poll_pacer.h"

namespace tavrin::device {
namespace {

using namespace std::chrono_literals;
using Clock = PollPacer::Clock;
using Duration = PollPacer::Duration;

constexpr Duration kFrameRead = 1ms;
constexpr Duration kSensorPeriod = 6825us;

struct Read {
    int polls = 0;
    size_t frame = 0;  // index of the frame found
    Duration delay{};  // from its arrival to the start of the poll that found it
};

class PacedReader {
  public:
    explicit PacedReader(Duration pollTime, Duration restLateness = 0us)
        : pollTime_(pollTime), restLateness_(restLateness) {}

    // The camera completes frames at these times, in order.
    void frameAt(Clock::time_point at) { arrivals_.push_back(at); }
    void framesEvery(Duration period, int count) {
        for (int i = 0; i < count; ++i) {
            frameAt(start_ + 3ms + i * period);
        }
    }

    // One frame read: rests as the pacer plans, then polls without rest
    // until a frame newer than the last one read is complete.
    Read read() {
        const Clock::time_point firstPoll = pacer_.planFirstPoll(now_);
        if (firstPoll > now_) {
            now_ = firstPoll + restLateness_;
        }
        Read result;
        for (;;) {
            const Clock::time_point start = now_;
            ++result.polls;
            const size_t newest = completedBy(start);
            const bool found = newest > read_;
            pacer_.polled(start, start + pollTime_, found);
            if (found) {
                read_ = newest;
                result.frame = newest - 1;
                result.delay = start - arrivals_[newest - 1];
                now_ = start + kFrameRead;
                return result;
            }
            now_ = start + pollTime_;
        }
    }

    // Reads until the frame of that index has been read.
    std::vector<Read> readThrough(size_t lastFrame) {
        std::vector<Read> reads;
        while (read_ <= lastFrame) {
            reads.push_back(read());
        }
        return reads;
    }

    void idle(Duration time) { now_ += time; }
    void setRestLateness(Duration lateness) { restLateness_ = lateness; }
    PollPacer& pacer() { return pacer_; }

  private:
    // Frames completed by at: the count of arrivals at or before it.
    size_t completedBy(Clock::time_point at) const {
        return static_cast<size_t>(std::upper_bound(arrivals_.begin(), arrivals_.end(), at) -
                                   arrivals_.begin());
    }

    const Clock::time_point start_ = Clock::time_point{} + 1h;
    Duration pollTime_;
    Duration restLateness_;
    PollPacer pacer_;
    std::vector<Clock::time_point> arrivals_;
    Clock::time_point now_ = start_;
    size_t read_ = 0;  // frames read: the next frame found is newer
};

// Every frame from first on was found, at most two polls after its arrival
// (one more than a reader polling without rest), with at most maxPolls.
void expectPacedReads(const std::vector<Read>& reads, size_t first, Duration pollTime,
                      int maxPolls) {
    for (const Read& read : reads) {
        if (read.frame < first) {
            continue;
        }
        EXPECT_LE(read.delay, 2 * pollTime) << "frame " << read.frame;
        EXPECT_LE(read.polls, maxPolls) << "frame " << read.frame;
    }
}

TEST(PollPacer, SteadyCameraIsPolledJustBeforeEachFrame) {
    struct Case {
        const char* name;
        Duration period;
        Duration pollTime;
        Duration restLateness;
    } cases[] = {
        {"this sensor, prompt rests", kSensorPeriod, 125us, 0us},
        {"this sensor, late rests", kSensorPeriod, 125us, 90us},
        {"slow polls", kSensorPeriod, 400us, 60us},
        {"fast polls", kSensorPeriod, 20us, 30us},
        {"30 frames a second", 33333us, 125us, 50us},
        {"period close to a read", 1500us, 125us, 20us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacedReader reader(c.pollTime, c.restLateness);
        reader.framesEvery(c.period, 300);
        const std::vector<Read> reads = reader.readThrough(299);
        ASSERT_EQ(reads.size(), 300u) << "every frame is read, none skipped";
        EXPECT_GT(reader.pacer().period(), c.period - c.pollTime / 8);
        EXPECT_LT(reader.pacer().period(), c.period + c.pollTime / 8);
        // The first frames are polled for without rest to measure the period.
        expectPacedReads(reads, 0, c.pollTime, 1000);
        expectPacedReads(reads, 4, c.pollTime, 5);
    }
}

TEST(PollPacer, LateFrameIsFoundByPollsWithoutRestAndMovesNothing) {
    constexpr Duration kPoll = 125us;
    PacedReader reader(kPoll);
    const Clock::time_point start = Clock::time_point{} + 1h + 3ms;
    for (int i = 0; i < 60; ++i) {
        // Frame 30 is 2 ms late; the ones after it keep the sensor's beat.
        reader.frameAt(start + i * kSensorPeriod + (i == 30 ? 2ms : 0ms));
    }
    const std::vector<Read> reads = reader.readThrough(59);
    ASSERT_EQ(reads.size(), 60u);
    EXPECT_LE(reads[30].delay, kPoll);
    EXPECT_GE(reads[30].polls, 2ms / kPoll);
    expectPacedReads(reads, 4, kPoll, 30);
    expectPacedReads(std::vector<Read>(reads.begin() + 31, reads.end()), 0, kPoll, 5);
}

TEST(PollPacer, GapsInTheFramesReadKeepTheBeat) {
    // The reader is kept busy for five periods (a paused stream), for
    // seventy, and for five hundred: too many to count whole periods over
    // with the period measured so far, so that the first frame after them
    // is polled for early (never with more polls than a period holds).
    struct Case {
        int busyPeriods;
        int firstFramePolls;
    } cases[] = {{5, 5}, {70, 5}, {500, int(kSensorPeriod / 125us)}};
    constexpr Duration kPoll = 125us;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busyPeriods);
        PacedReader reader(kPoll);
        reader.framesEvery(kSensorPeriod, 800);
        reader.readThrough(19);
        reader.idle(c.busyPeriods * kSensorPeriod);
        reader.read();  // the newest frame, waiting
        const std::vector<Read> reads = reader.readThrough(799);
        ASSERT_GT(reads.size(), 1u);
        for (size_t i = 1; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i].frame, reads[i - 1].frame + 1);
        }
        expectPacedReads({reads.front()}, 0, kPoll, c.firstFramePolls);
        expectPacedReads({reads.begin() + 1, reads.end()}, 0, kPoll, 5);
    }
}

TEST(PollPacer, StalledRestsDoNotDisturbThePeriod) {
    constexpr Duration kPoll = 125us;
    PacedReader reader(kPoll);
    reader.framesEvery(kSensorPeriod, 100);
    reader.readThrough(19);
    const Duration learnt = reader.pacer().period();
    reader.setRestLateness(4ms);  // the machine stalls the reader at every rest
    reader.readThrough(29);
    EXPECT_EQ(reader.pacer().period(), learnt);
    reader.setRestLateness(0us);
    // No frame is found late after the stalls; the longer lead that they
    // drew out fades within a few frames.
    const std::vector<Read> reads = reader.readThrough(99);
    expectPacedReads(reads, 0, kPoll, 1000);
    expectPacedReads(reads, 45, kPoll, 5);
}

TEST(PollPacer, CameraThatChangesItsBeatIsLearntAgain) {
    struct Case {
        const char* name;
        Duration shift;      // of every frame from the 40th on
        Duration newPeriod;  // between frames from the 40th on
    } cases[] = {
        {"frames come earlier", -2ms, kSensorPeriod},
        {"frames come later", 3ms, kSensorPeriod},
        {"faster frames", 0ms, 5ms},
        {"slower frames", 0ms, 10ms},
    };
    constexpr Duration kPoll = 125us;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacedReader reader(kPoll);
        const Clock::time_point start = Clock::time_point{} + 1h + 3ms;
        for (int i = 0; i < 40; ++i) {
            reader.frameAt(start + i * kSensorPeriod);
        }
        for (int i = 40; i < 200; ++i) {
            reader.frameAt(start + 40 * kSensorPeriod + c.shift + (i - 40) * c.newPeriod);
        }
        const std::vector<Read> reads = reader.readThrough(199);
        // A few frames are found late while the change is noticed; from the
        // 60th on the new beat is kept as closely as the old one was.
        for (const Read& read : reads) {
            if (read.frame >= 40 && read.frame < 60) {
                EXPECT_LT(read.delay, c.newPeriod) << "frame " << read.frame;
            }
        }
        expectPacedReads(reads, 60, kPoll, 5);
        EXPECT_GT(reader.pacer().period(), c.newPeriod - kPoll / 8);
        EXPECT_LT(reader.pacer().period(), c.newPeriod + kPoll / 8);
    }
}

TEST(PollPacer, ForgettingTheTimingPollsAtOnceAgain) {
    constexpr Duration kPoll = 125us;
    PacedReader reader(kPoll);
    reader.framesEvery(kSensorPeriod, 40);
    reader.readThrough(19);
    ASSERT_GT(reader.pacer().period(), Duration::zero());
    reader.pacer().forget();
    EXPECT_EQ(reader.pacer().period(), Duration::zero());
    const Clock::time_point now = Clock::time_point{} + 2h;
    EXPECT_EQ(reader.pacer().planFirstPoll(now), now);
}

}  // namespace
}  // namespace tavrin::device
