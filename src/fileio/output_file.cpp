/*
 * Wraps one write-only file handle for the image and video writers: open truncates or creates,
 * each write succeeds only when every byte lands, the destructor closes, and removePartialFile
 * deletes a failed save's leftover regular file.
 */
#include "fileio/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/storage/file_services.h"

namespace tavrin::fileio {

namespace {

// Largest transfer handed to one WriteFile call.
constexpr size_t kLargestWrite = size_t{1} << 30;

}  // namespace

OutputFile::~OutputFile() {
    close();
}

bool OutputFile::open(const char* name) {
    close();
    if (name == nullptr) {
        return false;
    }
    // Truncate an existing file first; only when there is none, create it.
    HANDLE handle = CreateFileA(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // Truncation fails when the file is missing; only then is it created, and CREATE_NEW fails
    // rather than overwrite a file made in between.
    if (handle == INVALID_HANDLE_VALUE) {
        handle = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    }
    handle_ = handle;
    return isOpen();
}

bool OutputFile::write(const void* bytes, size_t count) {
    if (!isOpen() || (bytes == nullptr && count != 0)) {
        return false;
    }
    const auto* next = static_cast<const uint8_t*>(bytes);
    // Each WriteFile call gets at most 1 GiB so its count fits a DWORD: 3 GiB goes as three parts,
    // and a short part fails the whole write.
    while (count > 0) {
        const auto part = static_cast<DWORD>(std::min(count, kLargestWrite));
        DWORD written = 0;
        if (!WriteFile(handle_, next, part, &written, nullptr) || written != part) {
            return false;
        }
        next += part;
        count -= part;
    }
    return true;
}

bool OutputFile::write(const FileSegment* segments, size_t count) {
    if (!isOpen() || (segments == nullptr && count != 0)) {
        return false;
    }
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        total += segments[i].count;
    }
    DWORD written = 0;
    return count <= UINT32_MAX && total <= UINT32_MAX &&
           WriteFileSegments(handle_, segments, static_cast<DWORD>(count), &written) &&
           written == total;
}

void OutputFile::close() {
    if (isOpen()) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
}

void removePartialFile(const char* name) {
    struct stat status {};
    // lstat does not follow symbolic links, so only a regular file itself is unlinked.
    if (name != nullptr && ::lstat(name, &status) == 0 && S_ISREG(status.st_mode)) {
        ::unlink(name);
    }
}

}  // namespace tavrin::fileio
