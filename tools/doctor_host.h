// The machine as `tavrin doctor` looks at it: the folder standing for "/"
// (TAVRIN_DOCTOR_ROOT, so that tests can give it a tree of fake sysfs and
// device entries) and the user it checks for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavrin::cli {

struct DoctorHost {
    std::string root;  // prefix of every absolute path read; empty for "/"
    uid_t uid = 0;
    std::vector<gid_t> groups;  // primary and supplementary
    std::string userName;

    // The running user on the tree TAVRIN_DOCTOR_ROOT names (else "/").
    static DoctorHost current();

    // absolutePath under the root.
    std::string path(const std::string& absolutePath) const { return root + absolutePath; }
    bool inGroup(gid_t group) const;
};

// The first line of a file, trailing blanks removed; empty when unreadable.
std::string readFirstLine(const std::string& file);
// The whole file; false when it cannot be read.
bool readWholeFile(const std::string& file, std::string& text);
std::string userNameOf(uid_t uid);
std::string groupNameOf(gid_t gid);
// "brw-rw----" for a block device readable and writable by owner and group.
std::string modeText(mode_t mode);

}  // namespace tavrin::cli
