// The library never prints: a fuzzer wraps each call in an OutputCheck,
// which sends the process's standard output and error to a file of its own
// meanwhile and stops the run when anything was written there.
#pragma once

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace tavrin::fuzz {

class OutputCheck {
  public:
    OutputCheck() {
        std::fflush(stdout);
        std::fflush(stderr);
        FILE* file = std::tmpfile();  // gone when it is closed
        sink_ = file != nullptr ? ::dup(::fileno(file)) : -1;
        if (file != nullptr) {
            std::fclose(file);
        }
        savedOut_ = ::dup(STDOUT_FILENO);
        savedErr_ = ::dup(STDERR_FILENO);
        ::dup2(sink_, STDOUT_FILENO);
        ::dup2(sink_, STDERR_FILENO);
    }
    ~OutputCheck() {
        std::fflush(stdout);
        std::fflush(stderr);
        struct stat info {};
        const bool printed = ::fstat(sink_, &info) == 0 && info.st_size > 0;
        ::dup2(savedOut_, STDOUT_FILENO);
        ::dup2(savedErr_, STDERR_FILENO);
        ::close(savedOut_);
        ::close(savedErr_);
        if (printed) {
            char text[256] = {};
            ::pread(sink_, text, sizeof text - 1, 0);
            ::close(sink_);
            std::fprintf(stderr, "the library printed:\n%s\n", text);
            std::abort();
        }
        ::close(sink_);
    }
    OutputCheck(const OutputCheck&) = delete;
    OutputCheck& operator=(const OutputCheck&) = delete;

  private:
    int sink_ = -1;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

}  // namespace tavrin::fuzz
