// Small stand-ins shared by the platform tests: a disk held in memory and a
// temporary directory removed at the end of a test.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/block_device.h"

namespace tavrin::platform::testing {

// A disk of fixed size in memory. Transfers outside it fail, like a device's;
// failNext makes the next transfers fail as a dying device would.
class MemoryDisk : public BlockDevice {
  public:
    MemoryDisk(size_t size, std::string name) : bytes_(size), name_(std::move(name)) {
        for (size_t i = 0; i < size; ++i) {
            bytes_[i] = static_cast<uint8_t>(i * 7 + i / 512);
        }
    }

    bool read(uint64_t offset, void* buffer, size_t length) override {
        std::lock_guard lock(mutex_);
        if (!transferGoesAheadLocked(offset, length)) {
            return false;
        }
        std::memcpy(buffer, bytes_.data() + offset, length);
        return true;
    }

    bool write(uint64_t offset, const void* buffer, size_t length) override {
        std::lock_guard lock(mutex_);
        if (!transferGoesAheadLocked(offset, length)) {
            return false;
        }
        std::memcpy(bytes_.data() + offset, buffer, length);
        return true;
    }

    std::string enumerationName() const override { return name_; }
    std::optional<uint64_t> size() const override { return bytes_.size(); }

    void failNext(int transfers) {
        std::lock_guard lock(mutex_);
        failing_ = transfers;
    }

    std::vector<uint8_t> bytesAt(uint64_t offset, size_t length) {
        std::lock_guard lock(mutex_);
        return {bytes_.begin() + static_cast<ptrdiff_t>(offset),
                bytes_.begin() + static_cast<ptrdiff_t>(offset + length)};
    }

  private:
    // False for a transfer that is to fail or lies outside the disk.
    bool transferGoesAheadLocked(uint64_t offset, size_t length) {
        if (failing_ > 0) {
            --failing_;
            return false;
        }
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    std::mutex mutex_;
    std::vector<uint8_t> bytes_;
    const std::string name_;
    int failing_ = 0;
};

class TempDir {
  public:
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / "tavrin_platform_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeWholeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace tavrin::platform::testing
