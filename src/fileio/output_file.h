// A write-only file of the file writers (still images and video): one handle
// of the file services, closed by its destructor.
#pragma once

#include <cstddef>

#include "platform/core/win_types.h"
#include "platform/storage/file_services.h"

namespace tavrin::fileio {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens name for writing, closing any file open before. An existing file
    // is truncated, a missing one created; a name that is neither (a missing
    // directory, a drive) makes it fail.
    bool open(const char* name);
    // Writes count bytes at the current position. False unless the file is
    // open and every byte was written.
    bool write(const void* bytes, size_t count);
    // Writes the segments one after the other at the current position, in
    // one transfer where the system allows. False unless the file is open
    // and every byte was written.
    bool write(const FileSegment* segments, size_t count);
    // Closes the file; harmless when none is open.
    void close();
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Removes name after a failed save left it partly written. Only an ordinary
// file is removed: a device, a pipe or a symbolic link of that name stays.
void removePartialFile(const char* name);

}  // namespace tavrin::fileio
