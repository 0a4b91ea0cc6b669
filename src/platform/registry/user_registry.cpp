/*
 * Keeps HKEY_CURRENT_USER in two trees. root_ holds the file's contents with this process's edits
 * on top. changes_ holds only the keys made and values set since the last save. refresh reads the
 * file again when its stamp no longer matches the one last read or written, then lays changes_
 * over it. save locks, reads the file fresh, merges changes_ and hands the result to writeFile.
 * Only when that succeeds are root_ and the stamp replaced and changes_ emptied.
 */
#include "platform/registry/user_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/registry/reg_file.h"
#include "platform/storage/replacement_file.h"

namespace tavrin::platform {

namespace {

constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
// The limit is 64 << 20 = 67108864 bytes; a larger file reads as Corrupt and is not parsed.
constexpr off_t kLargestFile = 64 << 20;

// A non-empty HOME wins. Otherwise the password entry of the real user id gives the directory, and
// an empty result means neither source gave one.
std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Partial writes continue where they stopped and EINTR is retried; a write of zero bytes counts as
// failure, so the loop cannot spin without progress.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Gives the date and time of day in local time as two digit groups joined by a dash, 15 characters
// that fit the 32-byte buffer.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Temporary files of saves that crashed, beside the file they were to
// replace. Every save writes its temporary file under the lock, so while the
// lock is held any other than this save's own is stale.
void removeStaleTemporaries(const std::filesystem::path& file, const std::filesystem::path& own) {
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    // A bare file name has no parent path, so the current directory is searched; a directory error
    // ends the search quietly and the save goes on.
    const auto dir = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name != own.filename().string()) {
            std::filesystem::remove(it->path(), ec);
        }
    }
}

}  // namespace

// XDG_CONFIG_HOME counts only as an absolute path. An empty result, when no home is known, makes
// the file read as missing and every save fail.
std::string defaultUserRegistryPath() {
    if (const char* explicitPath = std::getenv("TAVRIN_REGISTRY");
        explicitPath != nullptr && explicitPath[0] != '\0') {
        return explicitPath;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        return std::string(config) + "/tavrin/user.reg";
    }
    const std::string home = homeDirectory();
    if (home.empty()) {
        return {};
    }
    return home + "/.config/tavrin/user.reg";
}

UserRegistry::UserRegistry(std::string path) : path_(std::move(path)) {}

UserRegistry::FileStamp UserRegistry::stampFrom(const struct ::stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    // Seconds and nanoseconds are folded into one count, so 10 s and 5 ns give 10000000005,
    // letting a rewrite within one second change the stamp.
    stamp.modifiedNs =
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

UserRegistry::FileStamp UserRegistry::stampOf() const {
    struct stat info {};
    if (!path_.empty() && ::stat(path_.c_str(), &info) == 0) {
        return stampFrom(info);
    }
    return FileStamp();
}

// keys and stamp are reset first, so Missing and Unreadable leave the caller an empty tree and the
// stamp of an absent file.
UserRegistry::FileState UserRegistry::readFile(RegKey& keys, FileStamp& stamp) const {
    keys = RegKey();
    stamp = FileStamp();
    if (path_.empty()) {
        return FileState::Missing;
    }
    FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return errno == ENOENT ? FileState::Missing : FileState::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return FileState::Unreadable;
    }
    stamp = stampFrom(info);
    // Size is checked here from fstat and again while reading, because the file may grow between
    // the two.
    if (info.st_size > kLargestFile) {
        return FileState::Corrupt;
    }
    std::string text;
    char chunk[16384];
    while (true) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return FileState::Unreadable;
        }
        if (n == 0) {
            break;
        }
        text.append(chunk, static_cast<size_t>(n));
        if (text.size() > static_cast<size_t>(kLargestFile)) {
            return FileState::Corrupt;
        }
    }
    if (text.empty()) {
        return FileState::Good;  // an empty file holds no keys
    }
    RegText parsed = readRegText(text, kRootName);
    keys = std::move(parsed.keys);
    return parsed.damaged ? FileState::Corrupt : FileState::Good;
}

void UserRegistry::merge(const RegKey& changes, RegKey& keys) {
    for (const auto& value : changes.values()) {
        keys.setValue(value);
    }
    for (const auto& sub : changes.subkeys()) {
        merge(*sub, keys.subkey(sub->name()));
    }
}

void UserRegistry::refresh() {
    // read_ forces the first call to read even when no file exists, because a missing file's stamp
    // equals the default loaded_.
    if (read_ && stampOf() == loaded_) {
        return;
    }
    RegKey keys;
    FileStamp stamp;
    // The state is ignored here: whatever parsed, or nothing, becomes the base, and the unsaved
    // changes go on top so none of them is lost.
    readFile(keys, stamp);
    merge(changes_, keys);
    root_ = std::move(keys);
    loaded_ = stamp;
    read_ = true;
}

bool UserRegistry::createKey(const std::vector<std::string>& path) {
    bool created = false;
    // Only a key that is new is recorded in changes_, so opening an existing key leaves nothing to
    // save.
    root_.make(path, &created);
    if (created) {
        changes_.make(path);
    }
    return created;
}

void UserRegistry::setValue(const std::vector<std::string>& path, RegValue value) {
    // The value is copied into changes_ for the next save and moved into root_ so reads see it at
    // once; the copy must come before the move.
    changes_.make(path).setValue(value);
    root_.make(path).setValue(std::move(value));
}

bool UserRegistry::save() {
    if (!hasUnsavedChanges()) {
        return true;
    }
    if (path_.empty()) {
        return false;
    }
    const std::filesystem::path file(path_);
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // The lock file stays beside the registry file after the save. The flock on it, not its
    // contents, keeps two savers from reading and writing at once.
    FileDescriptor lock(::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.valid()) {
        return false;
    }
    int locked = 0;
    // The wait is retried when a signal interrupts it; any other flock error gives up the save.
    while ((locked = ::flock(lock.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        return false;
    }
    RegKey keys;
    FileStamp stamp;
    const FileState state = readFile(keys, stamp);
    // An unreadable file is never overwritten, since its keys would be lost; the changes stay
    // unsaved for the next try.
    if (state == FileState::Unreadable) {
        return false;
    }
    merge(changes_, keys);
    if (!writeFile(keys, state == FileState::Corrupt)) {
        return false;
    }
    root_ = std::move(keys);
    changes_ = RegKey();
    // The stamp comes from the file just written, so the next refresh does not read this process's
    // own save back.
    loaded_ = stampOf();
    read_ = true;
    return true;  // the lock is released when its descriptor closes
}

bool UserRegistry::writeFile(const RegKey& keys, bool keepCorruptAside) {
    ReplacementFile out;
    // A ReplacementFile that reports writing in place is refused, so a target that cannot be
    // replaced whole is never saved to.
    if (!out.begin(path_) || out.inPlace()) {
        return false;
    }
    removeStaleTemporaries(out.target(), out.name());
    if (!writeAll(out.descriptor(), formatRegText(keys, kRootName))) {
        return false;  // the temporary file goes with out
    }
    if (keepCorruptAside) {
        const std::string aside = out.target() + ".corrupt-" + timestamp();
        std::string name = aside;
        struct stat info {};
        // Looks for a free name: the plain aside name first, then -1, -2 and so on up to -999,
        // keeping the last name tried when all are taken.
        for (int n = 1; ::lstat(name.c_str(), &info) == 0 && n < 1000; ++n) {
            name = aside + "-" + std::to_string(n);
        }
        // A second name keeps the damaged file aside while it stays in place
        // until the new file replaces it, so that a crash in between never
        // leaves no file. Where the file system has no hard links it moves.
        if (::link(out.target().c_str(), name.c_str()) != 0 && errno != ENOENT &&
            ::rename(out.target().c_str(), name.c_str()) != 0 && errno != ENOENT) {
            // ENOENT from either call means no file is left to keep aside, and the save goes on.
            // Any other failure ends it before the commit, with the damaged file still in place.
            return false;
        }
    }
    return out.commit();
}

}  // namespace tavrin::platform
