// Replacing a file through a temporary one: what the finished file looks like
// (contents, permissions, owner, links), that nothing is left or changed
// when the new file is given up, and which targets are refused.
#include "platform/storage/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform_fixtures.h"

namespace tavrin::platform {
namespace {

using testing::readWholeFile;
using testing::TempDir;
using testing::writeWholeFile;

// Sends the whole text through the replacement's descriptor in a single write call. A short write
// counts as failure, so an ASSERT on it stops the test before commit.
bool writeText(const ReplacementFile& file, const std::string& text) {
    return ::write(file.descriptor(), text.data(), text.size()) ==
           static_cast<ssize_t>(text.size());
}

// On failure, records a test failure naming the path but still returns the zeroed struct, so the
// comparisons that follow still run.
struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Sorting makes comparisons with an expected list independent of directory iteration order. A
// temporary left behind would show up here as an extra name.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplacementFile, ANewFileGetsThePermissionsOfAnyNewFile) {
    TempDir dir;
    // What the process's umask makes of a file created the ordinary way.
    const int reference = ::open(dir.file("reference").c_str(), O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(reference, 0);
    ::close(reference);

    ReplacementFile file;
    ASSERT_TRUE(file.begin(dir.file("new")));
    EXPECT_FALSE(file.inPlace());
    EXPECT_EQ(file.target(), dir.file("new"));
    // rfind with position 0 only matches at the start. So this checks that the temporary's full
    // path begins with the target's path plus ".tmp.", which puts it in the target's own folder.
    EXPECT_EQ(file.name().rfind(dir.file("new.tmp."), 0), 0u) << file.name();
    // Before commit only the temporary exists; the target appears only when the replacement is
    // committed.
    EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
    ASSERT_TRUE(writeText(file, "fresh"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readWholeFile(dir.file("new")), "fresh");
    // The whole st_mode is compared, file-type bits included, so both must be regular files with
    // identical permission bits.
    EXPECT_EQ(statOf(dir.file("new")).st_mode, statOf(dir.file("reference")).st_mode);
    // After commit no temporary is left: the folder holds exactly the target and the reference
    // file.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"new", "reference"}));
}

TEST(ReplacementFile, AReplacedFileKeepsItsPermissionsAndOwner) {
    for (mode_t mode : {0600, 0640, 0664, 0755}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string target = dir.file("kept");
        writeWholeFile(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        // Only a privileged process may give a file away; it must not take
        // the files it replaces for itself.
        const bool privileged = ::geteuid() == 0;
        if (privileged) {
            // Ids 4321 and 4322 differ from root's, so a replacement that ended up owned by the
            // running root process would fail the uid and gid checks below.
            ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
        }
        const struct stat before = statOf(target);

        ReplacementFile file;
        ASSERT_TRUE(file.begin(target));
        ASSERT_TRUE(writeText(file, "new"));
        ASSERT_TRUE(file.commit());
        const struct stat after = statOf(target);
        EXPECT_EQ(readWholeFile(target), "new");
        // A different inode shows the target was swapped for another file rather than rewritten.
        // Mode and owner must carry over regardless.
        EXPECT_NE(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
}

TEST(ReplacementFile, AFileGivenUpLeavesTheTargetAsItWas) {
    // Runs once with no earlier target and once with one that already has contents.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        TempDir dir;
        const std::string target = dir.file("target");
        if (existing) {
            writeWholeFile(target, "before");
        }
        {
            ReplacementFile file;
            ASSERT_TRUE(file.begin(target));
            ASSERT_TRUE(writeText(file, "half a fi"));
            // While the object lives, its temporary is on disk. Leaving the block destroys the
            // object without a commit.
            EXPECT_TRUE(std::filesystem::exists(file.name()));
        }  // never committed
        // Destruction without commit removes the temporary and creates nothing. With no earlier
        // target the folder ends up empty.
        EXPECT_EQ(namesIn(dir.path()),
                  existing ? std::vector<std::string>{"target"} : std::vector<std::string>{});
        if (existing) {
            EXPECT_EQ(readWholeFile(target), "before");
        }
        ReplacementFile discarded;
        ASSERT_TRUE(discarded.begin(target));
        // Giving up explicitly works like destruction: a later commit fails and no file is added.
        discarded.discard();
        EXPECT_FALSE(discarded.commit());
        EXPECT_EQ(namesIn(dir.path()).size(), existing ? 1u : 0u);
    }
}

// A link stays a link: the file it names is replaced, beside itself.
TEST(ReplacementFile, ALinkedFileIsReplacedAndTheLinkKept) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    const std::string real = dir.file("real/picture");
    const std::string link = dir.file("link");
    writeWholeFile(real, "old");
    std::filesystem::create_symlink(real, link);

    ReplacementFile file;
    ASSERT_TRUE(file.begin(link));
    // begin resolves the link to the canonical path of the file it names, and the temporary is
    // created in that file's folder, not beside the link.
    EXPECT_EQ(std::filesystem::path(file.target()), std::filesystem::canonical(real));
    EXPECT_EQ(std::filesystem::path(file.name()).parent_path(),
              std::filesystem::canonical(dir.path() / "real"));
    ASSERT_TRUE(writeText(file, "new"));
    ASSERT_TRUE(file.commit());
    // The link stays a symbolic link. Only the file it points at gets the new contents.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readWholeFile(real), "new");
    // Only the replaced file remains in its folder, with no temporary left over.
    EXPECT_EQ(namesIn(dir.path() / "real"), std::vector<std::string>{"picture"});
}

// The temporary name is shortened where the target's name leaves no room
// for its suffix in one name of the folder.
TEST(ReplacementFile, ATargetNameAtTheLengthLimitCanBeReplaced) {
    TempDir dir;
    // NAME_MAX characters is the longest single name a folder entry may have, so the target's name
    // plus any suffix cannot fit.
    const std::string target = dir.file(std::string(NAME_MAX, 'n'));
    writeWholeFile(target, "old");
    ReplacementFile file;
    ASSERT_TRUE(file.begin(target));
    ASSERT_TRUE(writeText(file, "new"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readWholeFile(target), "new");
    // Only the target remains, so the shortened temporary name was cleaned up too.
    EXPECT_EQ(namesIn(dir.path()).size(), 1u);
}

TEST(ReplacementFile, WhatCannotBeReplacedIsRefusedUntouched) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    // A link whose target file does not exist.
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    struct Case {
        const char* what;
        std::string target;
    };
    std::vector<Case> cases = {
        {"empty name", ""},
        {"a directory", dir.file("folder")},
        {"a name ending in a slash", dir.file("slash/")},
        {"a missing folder", dir.file("missing/file")},
        {"a link to nothing", dir.file("dangling")},
    };
    // Root bypasses permission bits, so the read-only case only holds for an unprivileged process.
    if (::geteuid() != 0) {
        writeWholeFile(dir.file("readonly"), "locked");
        ::chmod(dir.file("readonly").c_str(), 0444);
        cases.push_back({"a file the process may not write", dir.file("readonly")});
    }
    const std::vector<std::string> before = namesIn(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplacementFile file;
        // Each refused begin leaves the object with no descriptor (-1) and a commit that fails.
        EXPECT_FALSE(file.begin(c.target));
        EXPECT_EQ(file.descriptor(), -1);
        EXPECT_FALSE(file.commit());
    }
    // No refused target caused a file to be created, removed or renamed in the folder.
    EXPECT_EQ(namesIn(dir.path()), before);
    // Not even inside the directory that was given as a target.
    EXPECT_TRUE(namesIn(dir.path() / "folder").empty());
}

// A device cannot be replaced by a file: it is written in place.
TEST(ReplacementFile, ADeviceIsWrittenInPlace) {
    ReplacementFile file;
    ASSERT_TRUE(file.begin("/dev/null"));
    EXPECT_TRUE(file.inPlace());
    EXPECT_EQ(file.name(), "/dev/null");
    // Written in place, the object holds no descriptor of its own, and commit still succeeds.
    EXPECT_EQ(file.descriptor(), -1);
    EXPECT_TRUE(file.commit());
    // The device is still a character device after commit, not a regular file put in its place.
    EXPECT_TRUE(S_ISCHR(statOf("/dev/null").st_mode));
}

}  // namespace
}  // namespace tavrin::platform
