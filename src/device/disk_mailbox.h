// Transactions with the camera over its raw disk. Every transaction is one or
// two "seek, then transfer" pairs made under one mutex, so that the reading
// thread's frame reads and the application thread's register transfers never
// interleave on the disk's single file position.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "device/mailbox_sectors.h"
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
    bool readFrame(void* destination, uint32_t length, uint32_t pollBudget,
                   const std::function<bool()>& keepPolling);

  private:
    enum class Poll { Failed, NotReady, FrameRead, FrameFailed };
    Poll pollOnce(void* destination, uint32_t length);

    mutable std::mutex mutex_;
    RawDisk disk_;
};

}  // namespace tavrin::device
