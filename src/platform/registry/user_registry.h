// The current user's registry root, kept in memory and saved to one text
// file (see reg_file.h): TAVRIN_REGISTRY when set, else
// $XDG_CONFIG_HOME/tavrin/user.reg, else ~/.config/tavrin/user.reg.
//
// Changes are applied in memory at once and remembered until saved. A save
// takes an exclusive lock (a ".lock" file beside the registry file), reads
// the file again, applies this process's unsaved changes over what it holds,
// writes a temporary file, flushes and syncs it and renames it over the file
// (see replacement_file.h: a link is followed, the file's permissions kept).
// So a crash never leaves a half-written file, and processes that save at the
// same time keep each other's values (the last writer of one value wins). A
// registry "file" that is a device or a pipe is never saved to.
//
// A damaged file (a line cut short, a malformed value, stray bytes) reads as
// every key and value that still parse. It is not overwritten while nothing
// is saved; the first save keeps it as "<file>.corrupt-<time>" beside the
// file and then writes the complete new file, with what was kept.
//
// Not thread-safe by itself: the registry functions guard it with a mutex.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry/registry_tree.h"

namespace tavrin::platform {

// The file that TAVRIN_REGISTRY or the user's configuration folder names.
std::string defaultUserRegistryPath();

class UserRegistry {
  public:
    explicit UserRegistry(std::string path);
    UserRegistry(const UserRegistry&) = delete;
    UserRegistry& operator=(const UserRegistry&) = delete;

    const std::string& path() const { return path_; }

    // Reads the file again when another process replaced it since it was
    // last read or written; unsaved changes stay on top.
    void refresh();

    const RegKey& root() const { return root_; }

    // Makes the key at path (with every missing part); true when it was new.
    bool createKey(const std::vector<std::string>& path);
    void setValue(const std::vector<std::string>& path, RegValue value);

    bool hasUnsavedChanges() const { return !changes_.subkeys().empty(); }

    // Saves the unsaved changes; true when there were none or they are on
    // disk. On failure they stay unsaved and the next save tries again.
    bool save();

  private:
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    enum class FileState { Missing, Good, Corrupt, Unreadable };

    FileState readFile(RegKey& keys, FileStamp& stamp) const;
    FileStamp stampOf() const;
    static FileStamp stampFrom(const struct ::stat& info);
    static void merge(const RegKey& changes, RegKey& keys);
    bool writeFile(const RegKey& keys, bool keepCorruptAside);

    const std::string path_;
    RegKey root_;
    RegKey changes_;  // keys made and values set since the last save
    FileStamp loaded_;
    bool read_ = false;
};

}  // namespace tavrin::platform
