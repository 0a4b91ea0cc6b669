/*
 * Builds the picture of the machine that the doctor checks run against: the root prefix from
 * TAVRIN_DOCTOR_ROOT, the effective user and its groups, and small helpers for reading files and
 * naming users, groups and permission bits. DoctorHost::current gathers all of this once, and the
 * checks then test membership with inGroup and read files through root-prefixed paths.
 */
#include "doctor_host.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavrin::cli {

DoctorHost DoctorHost::current() {
    DoctorHost host;
    if (const char* root = std::getenv("TAVRIN_DOCTOR_ROOT"); root != nullptr) {
        host.root = root;
        // Trailing slashes are stripped so that root + "/sys/block" never doubles a slash, and a
        // root of "/" alone becomes empty, the same as no root.
        while (!host.root.empty() && host.root.back() == '/') {
            host.root.pop_back();
        }
    }
    host.uid = geteuid();
    // The effective group is added first because getgroups may or may not list it; a duplicate
    // does no harm to inGroup's linear search.
    host.groups.push_back(getegid());
    // The first call only reports the count. The second call fills the vector, and its result
    // trims it, so a failure (-1) leaves no extra groups.
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> more(static_cast<size_t>(count));
        const int got = getgroups(count, more.data());
        more.resize(static_cast<size_t>(std::max(got, 0)));
        host.groups.insert(host.groups.end(), more.begin(), more.end());
    }
    host.userName = userNameOf(host.uid);
    return host;
}

bool DoctorHost::inGroup(gid_t group) const {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::string readFirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

bool readWholeFile(const std::string& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    // A file that fails to open has already returned false; bad() catches a read error part way
    // through, while an empty file gives true with empty text.
    return !in.bad();
}

std::string userNameOf(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    // When there is no passwd entry, the numeric id is used as the name.
    return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

std::string groupNameOf(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

std::string modeText(mode_t mode) {
    // The first letter gives the file type; anything that is not a block, character or directory
    // entry shows as '-'.
    std::string text = S_ISBLK(mode) ? "b" : S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : "-";
    static constexpr mode_t kBits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                                       S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    static constexpr char kLetters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        text += (mode & kBits[i]) != 0 ? kLetters[i] : '-';
    }
    return text;
}

}  // namespace tavrin::cli
