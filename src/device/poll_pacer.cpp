#include "device/poll_pacer.h"

#include <algorithm>
#include <utility>

namespace tavrin::device {

namespace {

using Duration = PollPacer::Duration;

// The most a late rest counts for. A rest that ends later than this met a
// stall of the machine, which no lead can foresee; counted whole, it would
// keep the first polls early for many frames.
constexpr Duration kLongestLateness = std::chrono::microseconds(300);

// Running values move an eighth of the way to each new measurement.
Duration smooth(Duration current, Duration sample) {
    return current + (sample - current) / 8;
}

Duration magnitude(Duration value) {
    return value < Duration::zero() ? -value : value;
}

// A measured interval fits one expected when it is off by at most an eighth
// of a period.
bool fits(Duration expected, Duration measured, Duration period) {
    return magnitude(measured - expected) <= period / 8;
}

}  // namespace

PollPacer::Clock::time_point PollPacer::planFirstPoll(Clock::time_point now) {
    rested_ = false;
    plannedFirstPoll_ = now;
    firstPoll_ = true;
    previousPollEmpty_ = false;
    if (period_ <= Duration::zero() || measureAfresh_ || pollTime_ <= Duration::zero()) {
        return now;
    }
    // The phase lies at or before the latest arrival, which is at or before
    // the last frame found.
    const Clock::time_point latest = phase();
    const int64_t periods = (lastFound_ - latest) / period_ + 1;
    const Clock::time_point firstPoll = latest + periods * period_ - lead(periods);
    if (firstPoll <= now) {
        return now;
    }
    rested_ = true;
    plannedFirstPoll_ = firstPoll;
    return firstPoll;
}

void PollPacer::polled(Clock::time_point start, Clock::time_point end, bool foundFrame) {
    const bool firstAfterRest = std::exchange(firstPoll_, false) && rested_;
    const Duration lateness = start - plannedFirstPoll_;
    if (firstAfterRest) {
        const Duration sample = std::clamp(lateness, Duration::zero(), kLongestLateness);
        if (restTimed_) {
            restDeviation_ = smooth(restDeviation_, magnitude(sample - restLateness_));
            restLateness_ = smooth(restLateness_, sample);
        } else {
            restLateness_ = sample;
            restTimed_ = true;
        }
    }
    // The poll before this one found nothing and began at most two polls'
    // time before it (no stall between them).
    const bool bracketed = previousPollEmpty_ && start - previousPollStart_ <= 2 * pollTime_;
    previousPollStart_ = start;
    if (!foundFrame) {
        // A poll stalled on the machine counts as two at most.
        const Duration took = end - start;
        pollTime_ =
            pollTime_ > Duration::zero() ? smooth(pollTime_, std::min(took, 2 * pollTime_)) : took;
        previousPollEmpty_ = true;
        return;
    }
    if (bracketed) {
        measureArrival(start);
        if (rested_) {
            earlyFrames_ = 0;
        }
    } else if (firstAfterRest && lateness <= pollTime_) {
        frameCameEarly();
    }
    lastFound_ = start;
}

void PollPacer::measureArrival(Clock::time_point arrival) {
    if (!haveArrival_) {
        haveArrival_ = true;
        latest_ = {0, arrival};
        return;
    }
    const Duration interval = arrival - latest_.at;
    if (period_ <= Duration::zero()) {
        if (candidatePeriod_ > Duration::zero() &&
            fits(candidatePeriod_, interval, candidatePeriod_)) {
            const Clock::time_point previous = latest_.at;
            period_ = (candidatePeriod_ + interval) / 2;
            periodSpan_ = 2;
            startCount(previous - candidatePeriod_);
            countArrival(1, previous);
            countArrival(2, arrival);
            candidatePeriod_ = Duration::zero();
        } else {
            candidatePeriod_ = interval;
            latest_ = {0, arrival};
        }
        return;
    }
    const int64_t periods = (interval + period_ / 2) / period_;
    // Whole periods can be counted over the interval while what the period
    // may be off by, summed over them, stays within an eighth of a period.
    const bool countable = periods * pollTime_ * 8 <= periodSpan_ * period_;
    if (!countable) {
        // Count from here on; the period stays.
        startCount(arrival);
    } else if (periods >= 1 && fits(periods * period_, interval, period_)) {
        const int64_t sinceBase = latest_.period + periods;
        if (sinceBase >= periodSpan_) {
            period_ = (arrival - base_) / sinceBase;
            periodSpan_ = sinceBase;
        }
        countArrival(sinceBase, arrival);
    } else if (measureAfresh_) {
        // A frame came early: the frames keep the period on a new beat.
        startCount(arrival);
    } else if ((misfits_ += 2) >= kMisfitLimit) {
        forgetPeriod();
        candidatePeriod_ = interval;
        haveArrival_ = true;
        latest_ = {0, arrival};
    }
}

void PollPacer::startCount(Clock::time_point base) {
    base_ = base;
    recent_.fill(Arrival{kNoPeriod, {}});
    countArrival(0, base);
}

void PollPacer::countArrival(int64_t period, Clock::time_point at) {
    latest_ = {period, at};
    recent_[static_cast<size_t>(period) % kRecentArrivals] = latest_;
    misfits_ = std::max(misfits_ - 1, 0);
    measureAfresh_ = false;
}

PollPacer::Clock::time_point PollPacer::phase() const {
    Clock::time_point earliest = latest_.at;
    for (const Arrival& arrival : recent_) {
        const int64_t periodsBefore = latest_.period - arrival.period;
        if (periodsBefore > 0 && periodsBefore < static_cast<int64_t>(kRecentArrivals)) {
            earliest = std::min(earliest, arrival.at + periodsBefore * period_);
        }
    }
    return earliest;
}

void PollPacer::frameCameEarly() {
    if (++earlyFrames_ >= 2) {
        forgetPeriod();
        return;
    }
    measureAfresh_ = true;
}

void PollPacer::forgetPeriod() {
    period_ = Duration::zero();
    periodSpan_ = 0;
    candidatePeriod_ = Duration::zero();
    haveArrival_ = false;
    misfits_ = 0;
    earlyFrames_ = 0;
    measureAfresh_ = false;
}

void PollPacer::forget() {
    *this = PollPacer{};
}

// A measured arrival is at most one poll late, so the phase is too, and the
// period measured over n periods at most a poll's time over n: predicting
// periodsAhead periods on may be off by that many times as much.
Duration PollPacer::lead(int64_t periodsAhead) const {
    const Duration periodUncertainty = pollTime_ * periodsAhead / std::max<int64_t>(periodSpan_, 1);
    // Until a rest has been timed, one poll's time stands for its lateness.
    const Duration lateness = restTimed_ ? restLateness_ + 2 * restDeviation_ : pollTime_;
    return pollTime_ + periodUncertainty + lateness + kMargin;
}

}  // namespace tavrin::device
