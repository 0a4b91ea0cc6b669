// States of a device object's reading thread.
//
//   Idle --StartContinuous--> Continuous --PauseReading--> Paused
//   Idle --StartSingleShot--> SingleShot --first frame--> Stopping (thread ends)
//   Paused --ResumeReading(1), or no acknowledgement in 1000 ms--> Continuous
//   any --StopReading--> Stopping --thread ended--> Idle
//   SingleShot, Stopping --FetchSingleShot--> Idle
#pragma once

#include <cstdint>

namespace tavrin::device {

enum class ReadingState : int32_t {
    Idle = 0,
    Continuous = 1,
    SingleShot = 2,
    Paused = 3,
    Stopping = 4,
};

}  // namespace tavrin::device
