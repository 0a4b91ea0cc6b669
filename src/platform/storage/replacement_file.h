// A file written in full under a temporary name before it takes the place of
// the file it replaces, so that a failed write (a full disk, a crash) never
// leaves a partial file and never destroys the file that was there.
//
//   begin(target)  creates an empty temporary file beside target
//   ...            the caller writes name() (by descriptor or by name)
//   commit()       flushes it to the disk and renames it over target
//   destructor     removes a temporary file that was not committed
//
// The temporary file is "<target>.tmp.<process>.<n>" in the target's folder
// (the name of a symbolic link's file when target is a link to one).
// It gets the permission bits, owner and group of the file it replaces (the
// owner and group only where the process may set them), or, for a new file,
// what a newly created file gets: 0666 less the process's umask.
//
// A target that exists but is not an ordinary file (a device, a pipe) cannot
// be replaced: it is written in place, as it always was, and inPlace() says
// so. Not thread-safe: one object belongs to one writer.
#pragma once

#include <string>

namespace tavrin::platform {

class ReplacementFile {
  public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Prepares to replace target. False, touching nothing, when target is
    // empty or a directory, a link to nothing, an existing file the process
    // may not write, or in a folder where no file can be created.
    bool begin(const std::string& target);

    // The name to write: the temporary file, or target itself in place.
    const std::string& name() const { return name_; }
    // The file that commit replaces: target, or the file its link names.
    const std::string& target() const { return target_; }
    bool inPlace() const { return inPlace_; }
    // The temporary file, open for writing; -1 when written in place.
    int descriptor() const { return fd_; }

    // Makes the written file the target: flushes it to the disk, renames it
    // over the target and flushes the folder. False, with the temporary file
    // removed and the target as it was, when a step fails. In place there is
    // nothing to rename, and it returns true.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

  private:
    std::string target_;
    std::string name_;
    int fd_ = -1;
    bool inPlace_ = false;
    bool pending_ = false;  // a temporary file exists that commit has not renamed
};

}  // namespace tavrin::platform
