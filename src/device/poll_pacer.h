// When a frame read takes its first status poll.
//
// The camera completes a frame every frame period (6.825 ms for this sensor)
// and a status poll is one transfer on its bus (about 125 us). Polling from
// the end of one frame read to the next frame would cost some thirty polls a
// frame that find nothing. The pacer learns the period from the arrivals it
// measures and has the first poll of a read wait until just before the next
// frame is due; from there the read polls without rest, as the protocol
// does, until the frame is there. A late frame is thus found by those fast
// polls, and a frame on time is found no later than by polling from the
// start.
//
//   arrival     the start of a poll that found a frame right after a poll
//               that found nothing, so that the frame came within one poll
//               before it: the only arrivals measured. A frame already
//               waiting at a read's first poll, or found after a poll that
//               the machine stalled, came at some unknown earlier time.
//   period      the time from the first of three arrivals whose two
//               intervals agree to the latest arrival, over the whole periods
//               between them: it grows more exact with every frame. An
//               arrival that fits no whole number of periods is left out;
//               after three in a row, or a steady share of them, the period
//               is learnt afresh. After a gap too long to count the periods
//               over, the count starts again and the period stays until the
//               new count spans more periods than the old one.
//   phase       the earliest of the last arrivals, each moved on by whole
//               periods to the latest: a measured arrival is never before the
//               frame came, and one delayed frame does not move it.
//   first poll  the first due time after the last frame found, less a lead:
//               one poll's duration (how late a measured arrival may be),
//               what the period may be off by over the periods predicted,
//               how late a rest ends (its mean and twice its mean deviation)
//               and a margin; at once while the period is unknown or when
//               that time has passed.
//
// A rest that ended on time and still found a frame waiting shows that the
// frame came early: the next read polls from its start to measure the phase
// again, and a second such miss in a row makes the period unknown. A rest
// that ended late (the thread was not scheduled in time) says nothing about
// the prediction.
//
// Not thread-safe; times are given, so that a test can play any camera.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tavrin::device {

class PollPacer {
  public:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;

    // Starts a frame read at now: the time its first poll should begin (now
    // when it should begin at once).
    Clock::time_point planFirstPoll(Clock::time_point now);
    // One poll of the read planned last, in order: when it began and ended,
    // and whether it found a frame (which ends the read).
    void polled(Clock::time_point start, Clock::time_point end, bool foundFrame);
    // Forgets the camera's timing (a new stream starts a new sequence).
    void forget();

    // For tests and diagnostics: the period learnt (zero while unknown).
    Duration period() const { return period_; }

  private:
    // Kept before a frame is due on top of one poll and a rest's lateness.
    static constexpr Duration kMargin = std::chrono::microseconds(25);
    static constexpr size_t kRecentArrivals = 16;
    static constexpr int64_t kNoPeriod = INT64_MIN / 2;
    // Each arrival that fits no whole number of periods adds two to a count
    // that each one that fits takes one from; at this count the period is
    // learnt afresh (three misfits in a row, or a steady share of them).
    static constexpr int kMisfitLimit = 5;
    struct Arrival {
        int64_t period;  // whole periods since the base
        Clock::time_point at;
    };

    Duration lead(int64_t periodsAhead) const;
    Clock::time_point phase() const;
    void measureArrival(Clock::time_point arrival);
    void startCount(Clock::time_point base);
    void countArrival(int64_t period, Clock::time_point at);
    void frameCameEarly();
    void forgetPeriod();

    // The period, measured over periodSpan_ periods, and the arrival that
    // the periods are counted from.
    Duration period_{0};
    int64_t periodSpan_ = 0;
    Duration candidatePeriod_{0};
    Clock::time_point base_{};
    bool haveArrival_ = false;
    Arrival latest_{};
    // The arrivals of the last kRecentArrivals periods, by period modulo
    // their count; others hold kNoPeriod or an older period.
    std::array<Arrival, kRecentArrivals> recent_{};
    int misfits_ = 0;
    int earlyFrames_ = 0;  // in a row
    bool measureAfresh_ = false;
    Clock::time_point lastFound_{};  // start of the last poll that found a frame
    Duration pollTime_{0};           // how long a poll that finds nothing takes
    bool restTimed_ = false;
    Duration restLateness_{0};   // mean lateness of a rest's end
    Duration restDeviation_{0};  // mean deviation from it

    // The read in progress.
    bool rested_ = false;
    Clock::time_point plannedFirstPoll_{};
    bool firstPoll_ = true;
    bool previousPollEmpty_ = false;
    Clock::time_point previousPollStart_{};
};

}  // namespace tavrin::device
