// A scripted stand-in for the camera's raw disk: it records every transfer,
// answers the identification sector from a script, serves numbered frames
// when the test releases them, keeps byte registers, and fails on request.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/mailbox_sectors.h"
#include "platform/storage/block_device.h"
#include "platform/storage/drive_table.h"

namespace tavrin::device::testing {

constexpr uint32_t kPitch = 672;
constexpr uint32_t kLines = 494;
constexpr uint32_t kSamples = 656;
constexpr uint32_t kFrameReadLength = 332288;
constexpr uint32_t kImageBytes = 656 * 494;
constexpr char kCameraEnumeration[] = "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00";

// Sample of a served frame: differs per frame, line and column.
inline uint8_t frameSample(uint32_t frame, uint32_t line, uint32_t column) {
    return static_cast<uint8_t>(frame * 7 + line * 3 + column);
}
// The 16 bytes after each line's samples.
constexpr uint8_t kLinePadding = 0xEE;

struct Transfer {
    bool write;
    uint64_t offset;
    size_t length;
    std::array<uint8_t, 4> head;  // first four bytes (of a command sector)
};

class FakeDisk : public platform::BlockDevice {
  public:
    explicit FakeDisk(std::string enumeration = kCameraEnumeration)
        : enumeration_(std::move(enumeration)) {
        std::memcpy(identity_.data(), "KORVEL USB 3.0 Camera V1.0", 26);
        identity_[26] = 0x50;
        identity_[27] = 0x06;
    }

    // --- Script ---
    void setIdentity(const Sector& sector) {
        std::lock_guard lock(mutex_);
        identity_ = sector;
    }
    void setModelBytes(uint8_t first, uint8_t second) {
        std::lock_guard lock(mutex_);
        identity_[26] = first;
        identity_[27] = second;
    }
    // Frame-available bytes for the next identification reads, in order;
    // after them the byte is 1 while released frames remain, else 0.
    void scriptStatus(std::initializer_list<uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        statusScript_.insert(statusScript_.end(), bytes);
    }
    void releaseFrames(uint32_t count) {
        std::lock_guard lock(mutex_);
        released_ += count;
    }
    void setRegister(uint16_t address, uint8_t value) {
        std::lock_guard lock(mutex_);
        registers_[address] = value;
    }
    // The k-th transfer from now (1-based) fails; 0 turns this off.
    void failTransfer(uint64_t k) {
        std::lock_guard lock(mutex_);
        failAt_ = k == 0 ? 0 : transfers_.size() + k;
    }
    void unplug(bool unplugged = true) { unplugged_ = unplugged; }
    // How long a poll that finds no frame takes.
    void setPollDelay(std::chrono::microseconds delay) { pollDelayUs_ = delay.count(); }

    // --- Observation ---
    std::vector<Transfer> transfers() const {
        std::lock_guard lock(mutex_);
        return transfers_;
    }
    size_t transferCount() const {
        std::lock_guard lock(mutex_);
        return transfers_.size();
    }
    // First four bytes of every command sector written, in order.
    std::vector<std::array<uint8_t, 4>> commands() const {
        std::vector<std::array<uint8_t, 4>> heads;
        for (const Transfer& transfer : transfers()) {
            if (transfer.write && transfer.offset == kCommandOffset) {
                heads.push_back(transfer.head);
            }
        }
        return heads;
    }
    uint32_t framesServed() const {
        std::lock_guard lock(mutex_);
        return served_;
    }
    void clearLog() {
        std::lock_guard lock(mutex_);
        transfers_.clear();
        failAt_ = 0;
    }

    // --- BlockDevice ---
    bool read(uint64_t offset, void* buffer, size_t length) override {
        bool notReady = false;
        {
            std::lock_guard lock(mutex_);
            if (!record(false, offset, length, nullptr)) {
                return false;
            }
            auto* bytes = static_cast<uint8_t*>(buffer);
            if (offset == kIdentificationOffset) {
                notReady = !answerIdentification(bytes, length);
            } else if (offset == kFrameDataOffset) {
                serveFrame(bytes, length);
            } else {
                std::memset(bytes, 0, length);
            }
        }
        if (notReady) {
            // Keeps a reading thread that polls in vain from spinning hard.
            std::this_thread::sleep_for(std::chrono::microseconds(pollDelayUs_.load()));
        }
        return true;
    }

    bool write(uint64_t offset, const void* buffer, size_t length) override {
        std::lock_guard lock(mutex_);
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        if (!record(true, offset, length, bytes)) {
            return false;
        }
        if (offset == kCommandOffset && length >= 4) {
            execute(bytes);
        }
        return true;
    }

    std::string enumerationName() const override { return enumeration_; }

  private:
    bool record(bool write, uint64_t offset, size_t length, const uint8_t* bytes) {
        Transfer transfer{write, offset, length, {}};
        if (bytes != nullptr && length >= 4) {
            std::memcpy(transfer.head.data(), bytes, 4);
        }
        transfers_.push_back(transfer);
        return !unplugged_ && transfers_.size() != failAt_;
    }

    // Returns whether a frame was announced.
    bool answerIdentification(uint8_t* bytes, size_t length) {
        Sector sector = identity_;
        uint8_t available = released_ > 0 ? 1 : 0;
        if (!statusScript_.empty()) {
            available = statusScript_.front();
            statusScript_.pop_front();
        }
        sector[256] = available;
        sector[257] = registerResult_;
        std::memcpy(bytes, sector.data(), std::min<size_t>(length, kSectorSize));
        return available == 1;
    }

    void serveFrame(uint8_t* bytes, size_t length) {
        const uint32_t frame = ++served_;
        if (released_ > 0) {
            --released_;
        }
        for (size_t i = 0; i < length; ++i) {
            const uint32_t line = static_cast<uint32_t>(i / kPitch);
            const uint32_t column = static_cast<uint32_t>(i % kPitch);
            bytes[i] = column < kSamples ? frameSample(frame, line, column) : kLinePadding;
        }
    }

    void execute(const uint8_t* command) {
        const uint16_t address = static_cast<uint16_t>(command[1] << 8 | command[2]);
        if (command[0] == kWriteCommand) {
            registers_[address] = command[3];
        } else if (command[0] == kReadCommand) {
            registerResult_ = registers_[address];
        }
    }

    const std::string enumeration_;
    mutable std::mutex mutex_;
    Sector identity_{};
    std::deque<uint8_t> statusScript_;
    uint32_t released_ = 0;
    uint32_t served_ = 0;
    std::array<uint8_t, 65536> registers_{};
    uint8_t registerResult_ = 0;
    std::vector<Transfer> transfers_;
    uint64_t failAt_ = 0;
    std::atomic<bool> unplugged_{false};
    std::atomic<int64_t> pollDelayUs_{20};
};

// Attaches fakes at drive numbers of an otherwise empty drive table and
// detaches them again.
class FakeDrives {
  public:
    FakeDrives() { platform::useExplicitDriveTable(); }
    ~FakeDrives() {
        for (int drive : attached_) {
            platform::detachDrive(drive);
        }
    }
    FakeDrives(const FakeDrives&) = delete;
    FakeDrives& operator=(const FakeDrives&) = delete;

    std::shared_ptr<FakeDisk> attach(int drive, std::string enumeration = kCameraEnumeration) {
        auto disk = std::make_shared<FakeDisk>(std::move(enumeration));
        platform::attachDrive(drive, disk);
        attached_.push_back(drive);
        return disk;
    }

  private:
    std::vector<int> attached_;
};

// Waits up to five seconds for condition.
inline bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::array<uint8_t, 4> head(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return {a, b, c, d};
}

}  // namespace tavrin::device::testing
