// Transactions with the camera over its raw disk. Every transaction is one or
// two "seek, then transfer" pairs made under one mutex, so that the reading
// thread's frame reads and the application thread's register transfers never
// interleave on the disk's single file position.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "device/mailbox_sectors.h"
#include "device/poll_pacer.h"
#include "device/raw_disk.h"

namespace tavrin::device {

class DiskMailbox {
  public:
    DiskMailbox() = default;
    DiskMailbox(const DiskMailbox&) = delete;
    DiskMailbox& operator=(const DiskMailbox&) = delete;

    // Takes over disk, closing the one held before.
    void attach(RawDisk disk);
    void close();
    bool isOpen() const;

    // Reads the identification sector into sector (zeroed first).
    bool readIdentification(Sector& sector);

    // Writes one command sector.
    bool sendCommand(const Sector& command);

    // Writes two command sectors in order; the second only when the first
    // went out. The result is that of the last write attempted.
    bool sendCommandPair(const Sector& first, const Sector& second);

    // Writes a read command, then at once reads the identification sector
    // and gives its register result byte. result is untouched on failure.
    bool queryRegister(const Sector& readCommand, uint8_t& result);

    // Polls the identification sector up to pollBudget times until the
    // frame-available byte is 1, then reads length bytes of the frame data
    // area into destination. A failed transfer ends the read at once; so does
    // keepPolling() turning false before a poll (a stop or pause request).
    // The successful poll and the frame read form one transaction.
    //
    // The first poll may wait until just before the next frame is due, as
    // the frames read so far predict it (see PollPacer); the polls after it
    // follow each other without rest. The wait holds no lock and ends early
    // when interruptRest() is called.
    bool readFrame(void* destination, uint32_t length, uint32_t pollBudget,
                   const std::function<bool()>& keepPolling);

    // Ends a frame read's wait for its first poll at once; the read then
    // asks keepPolling() whether to go on. Call it after changing what
    // keepPolling() answers.
    void interruptRest();
    // Forgets the frame timing learnt so far (a new stream starts).
    void forgetFrameTiming();

    // Status polls (identification-sector reads) that frame reads have made.
    uint64_t statusPolls() const { return statusPolls_.load(std::memory_order_relaxed); }

  private:
    using Clock = PollPacer::Clock;
    enum class Poll { Failed, NotReady, FrameRead, FrameFailed };
    Poll pollOnce(void* destination, uint32_t length);
    // Waits until the time, or until interrupted; false when interrupted or
    // keepPolling() is false.
    bool restUntil(Clock::time_point until, const std::function<bool()>& keepPolling);
    Clock::time_point planFirstPoll();
    void recordPoll(Clock::time_point start, bool foundFrame);

    mutable std::mutex mutex_;
    RawDisk disk_;
    std::atomic<uint64_t> statusPolls_{0};

    std::mutex pacingMutex_;
    PollPacer pacer_;

    std::mutex restMutex_;
    std::condition_variable restEnd_;
    uint64_t restInterrupts_ = 0;
};

}  // namespace tavrin::device
