// tavrin doctor against trees of fake sysfs and device entries: each finding
// it should make appears, with its fix; and the three places that recognise
// the camera (the library, the udev rule, the doctor) agree.
#include <fcntl.h>
#include <fnmatch.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/camera_device_730qv.h"
#include "device/registry_scan.h"
#include "doctor_disks.h"
#include "doctor_report.h"
#include "doctor_runtime.h"
#include "doctor_settings.h"
#include "platform/registry/reg_file.h"
#include "platform/storage/host_disk_list.h"

namespace tavrin::cli {
namespace {

namespace fs = std::filesystem;

// Climbs three levels from this file's folder, tests/tools, to the source tree's top, where the
// packaged udev rule under packaging/ is found; it holds only while __FILE__ names the source
// where it lies in the tree.
const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();

// Parent folders are made first so callers can name any depth at once; binary mode keeps every
// byte as given, which the UTF-16 text, CRLF line ends and 1 MiB node files rely on, and an
// existing file is overwritten.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A folder standing for "/", removed with the test.
class FakeRoot {
  public:
    // mkdtemp replaces the six X's with a unique name; /proc/mounts is seeded with one proc line
    // so that mount() only ever appends to it.
    FakeRoot() {
        char pattern[] = "/tmp/tavrin-doctor-test-XXXXXX";
        root_ = mkdtemp(pattern);
        writeFile(root_ / "proc/mounts", "proc /proc proc rw 0 0\n");
    }
    // The error_code form of remove_all keeps a failed removal from throwing out of the
    // destructor.
    ~FakeRoot() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Copying is shut off because two copies would each remove the same folder.
    FakeRoot(const FakeRoot&) = delete;
    FakeRoot& operator=(const FakeRoot&) = delete;

    const fs::path& path() const { return root_; }

    // A whole disk with its sysfs texts (as sysfs pads them) and, when
    // withNode, a device node stood for by a file of 1 MiB.
    void addDisk(const std::string& name, const std::string& vendor, const std::string& model,
                 const std::string& revision = "1.00", bool withNode = true) {
        // The layout copies sysfs, sys/block/<name>/device with one text per attribute, each
        // ending in a newline as sysfs writes them; the doctor and the library are given only
        // these texts to read.
        const fs::path device = root_ / "sys/block" / name / "device";
        writeFile(device / "vendor", vendor + "\n");
        writeFile(device / "model", model + "\n");
        writeFile(device / "rev", revision + "\n");
        writeFile(device / "type", "0\n");
        if (withNode) {
            // The node is a plain file of 1 << 20 = 1,048,576 zero bytes, so it can be opened and
            // flock'ed like a disk; with withNode false the sysfs entry has no node, the case the
            // doctor reports as a missing device node.
            writeFile(root_ / "dev" / name, std::string(1 << 20, '\0'));
        }
    }
    // The sys/block entry is a symlink into sys/devices/virtual/block, the shape a loop device
    // has, so the disk listing can tell it from a real disk.
    void addVirtualDisk(const std::string& name) {
        const fs::path target = root_ / "sys/devices/virtual/block" / name;
        fs::create_directories(target);
        fs::create_directories(root_ / "sys/block");
        fs::create_directory_symlink(target, root_ / "sys/block" / name);
    }
    // The packaged rule itself is copied, so the doctor checks the very file whose match lines the
    // rule test below reads.
    void installRule() {
        fs::create_directories(root_ / "usr/lib/udev/rules.d");
        fs::copy_file(kSourceRoot / "packaging" / kUdevRuleName,
                      root_ / "usr/lib/udev/rules.d" / kUdevRuleName);
    }
    // Each call appends one line in the fields /proc/mounts uses: source, mount point, type,
    // options and the two zero fields.
    void mount(const std::string& source, const std::string& point) {
        std::ofstream(root_ / "proc/mounts", std::ios::app)
            << source << " " << point << " vfat rw 0 0\n";
    }
    // The host is the fake root with an ordinary user: uid 1000, whose only group is 1000.
    DoctorHost host() const {
        DoctorHost host;
        host.root = root_.string();
        host.uid = 1000;
        host.groups = {1000};
        host.userName = "alice";
        return host;
    }

  private:
    fs::path root_;
};

// The finding about check whose detail holds detailPart; fails the test
// when there is none.
const Finding* findingFor(const DoctorReport& report, const std::string& check,
                          const std::string& detailPart) {
    // The first finding whose check is equal and whose detail merely contains detailPart is
    // returned, so a short detailPart may match a longer text.
    for (const Finding& f : report.findings()) {
        if (f.check == check && f.detail.find(detailPart) != std::string::npos) {
            return &f;
        }
    }
    // ADD_FAILURE marks the test failed but lets it go on; callers test for null before reading
    // the finding, and tests that only need the finding to exist ignore the result.
    ADD_FAILURE() << "no finding for " << check << " saying \"" << detailPart << "\"";
    return nullptr;
}

// ---- Which disks are the camera -----------------------------------------

// The rule's matching line, as (attribute, matches, pattern) triples.
struct RuleMatch {
    std::string attribute;
    bool equal;
    std::string pattern;
};

// Blank lines and lines starting with '#' are skipped; every ATTRS{...} match on any other line is
// collected, so a rule split over several lines still yields all its matches.
std::vector<RuleMatch> ruleAttributeMatches() {
    std::ifstream in(kSourceRoot / "packaging" / kUdevRuleName);
    std::vector<RuleMatch> found;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // ATTRS{name}=="pattern" or ATTRS{name}!="pattern"
        for (size_t at = line.find("ATTRS{"); at != std::string::npos;
             at = line.find("ATTRS{", at + 1)) {
            const size_t close = line.find('}', at);
            const size_t quote = line.find('"', close);
            const size_t end = line.find('"', quote + 1);
            // Expects the shape ATTRS{vendor}=="KORVEL": after the closing brace come two operator
            // characters, so the opening quote sits at close + 3; any other shape stops the
            // reading with a failure.
            if (close == std::string::npos || quote != close + 3 || end == std::string::npos) {
                ADD_FAILURE() << "unexpected rule text: " << line.substr(at);
                return found;
            }
            // The name runs from just after "ATTRS{" (six characters) up to the brace; the
            // operator's first character tells == from !=, and the pattern is the text between the
            // quotes.
            found.push_back({line.substr(at + 6, close - at - 6), line[close + 1] == '=',
                             line.substr(quote + 1, end - quote - 1)});
        }
    }
    return found;
}

// udev's matching: trailing blanks of the sysfs value ignored, '|' between
// alternative patterns.
bool udevMatches(std::string value, const std::string& patterns) {
    // Only trailing spaces are dropped, so "KORVEL  " becomes "KORVEL" while "DSKORVEL" or a
    // leading blank still fails to match.
    while (!value.empty() && value.back() == ' ') {
        value.pop_back();
    }
    std::stringstream alternatives(patterns);
    // Each '|'-separated alternative is tried as an fnmatch glob with no flags; the first that
    // matches settles it.
    for (std::string pattern; std::getline(alternatives, pattern, '|');) {
        if (fnmatch(pattern.c_str(), value.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST(CameraDisk, LibraryUdevRuleAndDoctorRecogniseTheSameDisks) {
    const std::vector<RuleMatch> rule = ruleAttributeMatches();
    // With no matches read, the AND below would stay true and every case would count as a camera
    // for the rule.
    ASSERT_FALSE(rule.empty());
    struct Case {
        const char* vendor;
        const char* model;
        const char* revision;
        bool camera;
    } cases[] = {
        {"KORVEL", "USB3.0 730QV", "1.00", true},
        {"KORVEL  ", "USB3.0 730QV    ", "1.00", true},  // padded as sysfs shows them
        {"KORVEL", "USB3.0 730QV DS", "1.00", false},
        {"DSKORVEL", "USB3.0 730QV", "1.00", false},
        {"KORVEL", "USB3.0 730QV", "DS01", false},
        {"KORVEL", "USB2.0 730QV", "1.00", false},
        {"KORVEL", "USB3.0 740QV", "1.00", false},
        {"korvel", "USB3.0 730QV", "1.00", false},
        {"ATA", "Samsung SSD 870", "1B6Q", false},
    };
    // One fake root serves every case: addDisk rewrites the same sdz texts each time, and no node
    // is made because only the sysfs texts are read.
    FakeRoot root;
    for (const Case& c : cases) {
        root.addDisk("sdz", c.vendor, c.model, c.revision, false);
        // The library is given the name it builds from the sysfs folder and compares that with the
        // camera's model string.
        const std::string text =
            platform::hostDiskEnumerationName((root.path() / "sys/block").string(), "sdz");
        EXPECT_EQ(device::describesCamera(text, device::CameraDevice730QV::kModelString), c.camera)
            << "library: " << text;
        const std::map<std::string, std::string> attributes = {
            {"vendor", c.vendor}, {"model", c.model}, {"rev", c.revision}};
        // A == match must succeed and a != match must fail, and all of them must hold;
        // attributes.at throws if the rule names an attribute other than vendor, model or rev.
        bool ruleMatches = true;
        for (const RuleMatch& m : rule) {
            ruleMatches =
                ruleMatches && udevMatches(attributes.at(m.attribute), m.pattern) == m.equal;
        }
        EXPECT_EQ(ruleMatches, c.camera) << "udev rule: " << c.vendor << " / " << c.model;
        // The doctor is given the raw values, padding included, as the second case shows.
        EXPECT_EQ(describesCameraDisk(c.vendor, c.model, c.revision), c.camera)
            << "doctor: " << c.vendor << " / " << c.model;
    }
}

TEST(DoctorDisks, ListsTheRealWholeDisksAndFindsTheCamera) {
    FakeRoot root;
    root.addDisk("sda", "ATA", "Samsung SSD 870");
    root.addDisk("sdb", "KORVEL  ", "USB3.0 730QV    ");
    root.addDisk("sr0", "HL-DT-ST", "DVDRAM");
    root.addVirtualDisk("loop0");
    root.installRule();
    // sr0 and the virtual loop0 must be left out, leaving exactly sda then sdb.
    const std::vector<DiskEntry> disks = listDisks(root.host());
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].devicePath, "/dev/sda");
    EXPECT_FALSE(disks[0].camera);
    EXPECT_EQ(disks[1].devicePath, "/dev/sdb");
    EXPECT_TRUE(disks[1].camera);

    DoctorReport report;
    // The findings looked for below are checked only through findingFor's own failure; with the
    // rule installed and the camera's node free, the report counts as ready.
    checkDisks(root.host(), report);
    findingFor(report, "/dev/sdb", "opens read-write");
    findingFor(report, "/dev/sdb", "not in use by another program");
    findingFor(report, "/dev/sda", "not a camera");
    EXPECT_TRUE(report.ready());
}

// A camera disk the user cannot have: every finding is a problem with a fix.
TEST(DoctorDisks, SaysWhatStopsTheCameraAndTheFix) {
    FakeRoot root;
    root.addDisk("sdb", "KORVEL", "USB3.0 730QV");
    root.addDisk("sdc", "KORVEL", "USB3.0 730QV", "1.00", false);
    root.mount("/dev/sdb1", "/media/alice/CAMERA");
    // Holding an exclusive, non-blocking flock on the camera's node stands in for another
    // program's session; the lock lasts until the descriptor is closed after checkDisks.
    const int held = ::open((root.path() / "dev/sdb").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);  // another program's session

    DoctorReport report;
    checkDisks(root.host(), report);
    ::close(held);

    struct Expected {
        const char* check;
        const char* detail;
        const char* fix;
    } expected[] = {
        {"/dev/sdb", "mounted at /media/alice/CAMERA (/dev/sdb1)",
         "sudo umount /media/alice/CAMERA"},
        {"/dev/sdb", "in use by another program", "fuser -v /dev/sdb"},
        {"/dev/sdc", "device node is missing", "replug"},
        {"udev rule", "not installed", "udevadm control --reload"},
    };
    // No rule is installed here, so the rule finding appears beside the disk findings; each must
    // carry its fix text and a verdict other than Fine.
    for (const Expected& e : expected) {
        if (const Finding* f = findingFor(report, e.check, e.detail)) {
            EXPECT_NE(f->fix.find(e.fix), std::string::npos) << f->fix;
            EXPECT_NE(f->verdict, Verdict::Fine);
        }
    }
    EXPECT_FALSE(report.ready());
}

TEST(DoctorDisks, NoCameraIsAWarningWithWhatToDo) {
    FakeRoot root;
    root.addDisk("sda", "ATA", "Samsung SSD 870");
    DoctorReport report;
    checkDisks(root.host(), report);
    // With only a non-camera disk, the missing camera is a Warning whose fix points to --sim.
    if (const Finding* f = findingFor(report, "camera", "no disk looks like the camera")) {
        EXPECT_EQ(f->verdict, Verdict::Warning);
        EXPECT_NE(f->fix.find("--sim"), std::string::npos);
    }
}

// Each case gives explainDeniedAccess a node's group and mode, whether the rule is installed and
// the user's groups, and checks which cause and fix it names; the two "no rule" rows share inputs
// and check two parts of one finding.
TEST(DoctorDisks, ExplainsDeniedAccessByWhatTheNodeAndUserLack) {
    constexpr gid_t kPlugdev = 46;
    constexpr gid_t kDisk = 6;
    struct Case {
        const char* name;
        gid_t group;
        mode_t mode;
        bool ruleInstalled;
        bool userInPlugdev;
        const char* detail;
        const char* fix;
    } cases[] = {
        {"no rule", kDisk, 0660, false, false, "brw-rw---- root:disk", "tavrin-tools"},
        {"no rule", kDisk, 0660, false, false, "is not installed", "udevadm control --reload"},
        {"rule not applied", kDisk, 0660, true, true, "was not applied", "replug"},
        {"rule applied read-only", kPlugdev, 0640, true, true, "was not applied",
         "udevadm trigger"},
        {"not in plugdev", kPlugdev, 0660, true, false, "not in the group plugdev",
         "usermod -aG plugdev alice"},
        {"in plugdev", kPlugdev, 0660, true, true, "cannot open it read-write",
         "setfacl -m u:alice:rw /dev/sdb"},
    };
    for (const Case& c : cases) {
        DoctorHost host;
        host.userName = "alice";
        host.uid = 1000;
        // The user's groups hold only their own 1000, or 1000 plus kPlugdev.
        host.groups =
            c.userInPlugdev ? std::vector<gid_t>{1000, kPlugdev} : std::vector<gid_t>{1000};
        // The owner is uid 0 named root; S_IFBLK marks a block device, so with mode 0660 the
        // detail reads "brw-rw---- root:disk".
        const DeviceNode node{0, c.group, "root", c.group == kDisk ? "disk" : "plugdev",
                              static_cast<mode_t>(S_IFBLK | c.mode)};
        const Finding f = explainDeniedAccess("/dev/sdb", node, host, c.ruleInstalled, kPlugdev);
        EXPECT_EQ(f.verdict, Verdict::Problem) << c.name;
        EXPECT_NE(f.detail.find(c.detail), std::string::npos) << c.name << ": " << f.detail;
        EXPECT_NE(f.fix.find(c.fix), std::string::npos) << c.name << ": " << f.fix;
    }
}

// ---- Settings -----------------------------------------------------------

// ASCII text as a file saved in UTF-16 with its byte-order mark.
std::string utf16(const std::string& text) {
    // FF FE is the little-endian byte-order mark; each ASCII byte is then followed by a zero byte,
    // so "AB" becomes FF FE 41 00 42 00.
    std::string out("\xFF\xFE", 2);
    for (const char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(DoctorSettings, ParsesWhatTheLibraryParses) {
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Korvel\\Tavrin730QV3Sdk]\r\n";
    // Both well-formed files and broken ones are listed: a missing header or key, a foreign hive,
    // bad hex and dword values, a cut-off UTF-16 file, trailing NULs and an unclosed key line; the
    // test only demands that the two parsers agree on each.
    const std::string cases[] = {
        header + key + "\"Exposure\"=dword:00000064\r\n\"Name\"=\"a \\\"b\\\"\"\r\n",
        header + key + "\"Blob\"=hex:01,02,\\\r\n  03\r\n@=\"default\"\r\n",
        "REGEDIT4\n" + key + "; a comment\n\"Gone\"=-\n",
        header + "[-HKEY_CURRENT_USER\\Software\\Old]\r\n",
        header,
        utf16(header + key + "\"Exposure\"=dword:00000064\r\n"),
        utf16(header + key + "\"Exposure\"=dwo"),
        "",
        key + "\"Exposure\"=dword:00000064\r\n",
        header + "\"Exposure\"=dword:00000064\r\n",
        header + "[HKEY_LOCAL_MACHINE\\Software]\r\n",
        header + key + "\"Exposure\"=dword:zz\r\n",
        header + key + "Exposure=1\r\n",
        header + key + "\"Multi\"=hex(7):41,00,00\r\n\"Empty\"=hex:\r\n",
        header + key + "\"Blob\"=hex:01,\r\n",
        header + key + "\"Blob\"=hex(:01\r\n",
        header + key + "\"Blob\"=hex:01,,02\r\n",
        header + key + "\"Name\" = \"a\\x\"\r\n",
        header + key + "\"Name\" = \"text\" \r\n",
        header + key + "\"Blob\"=hex:1,02\r\n",
        header + key + "\"Exposure\"=dword:123456789\r\n",
        header + key + "\"Open=dword:00000001\r\n",
        header + key + "@=\r\n",
        header + key + "\"Exposure\"=dword:00000064\r\n" + std::string("\0\0", 2),
        header + key.substr(0, key.size() - 3) + "\r\n",
    };
    for (const std::string& text : cases) {
        // The library's parse counts as success when it yields a value.
        const bool library = platform::parseRegText(text, "HKEY_CURRENT_USER").has_value();
        EXPECT_EQ(settingsTextParses(text), library) << text;
    }
}

TEST(DoctorSettings, ReportsACorruptFileAndTheCopiesKeptAside) {
    FakeRoot root;
    const fs::path file = root.path() / "config/tavrin/user.reg";
    writeFile(file, "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Soft");
    // A copy named with the .corrupt- suffix beside the settings file is what the doctor is
    // expected to report as a copy kept aside.
    writeFile(file.string() + ".corrupt-20261201-101500", "garbage");
    DoctorReport report;
    checkSettings(file.string(), report);
    findingFor(report, "settings file", file.string());
    if (const Finding* f = findingFor(report, "parse", "does not parse")) {
        EXPECT_EQ(f->verdict, Verdict::Warning);
        EXPECT_NE(f->fix.find("rm " + file.string()), std::string::npos);
    }
    if (const Finding* f = findingFor(report, "corrupt copy", ".corrupt-20261201-101500")) {
        EXPECT_NE(f->fix.find("rm "), std::string::npos);
    }
    // A settings file that does not parse is a Warning, not a problem, so the report stays ready.
    EXPECT_TRUE(report.ready());  // the SDK starts from its defaults

    DoctorReport missing;
    // A path that does not exist yields a finding about the file not being there yet rather than a
    // parse failure.
    checkSettings((root.path() / "nowhere/user.reg").string(), missing);
    findingFor(missing, "settings file", "not there yet");
}

// ---- Display and report -------------------------------------------------

TEST(DoctorDisplay, FindsTheSocketOfALocalDisplayName) {
    // The number after ':' picks the socket X<n>, any screen part after '.' is dropped, and the
    // "unix" host counts as local; another host, a missing colon or a missing or non-numeric
    // number gives an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {":0", "/tmp/.X11-unix/X0"},
        {":12.1", "/tmp/.X11-unix/X12"},
        {"unix:3", "/tmp/.X11-unix/X3"},
        {"remote:0", ""},
        {":", ""},
        {"0", ""},
        {":x", ""},
    };
    for (const auto& [display, socket] : cases) {
        EXPECT_EQ(xSocketPath(display), socket) << display;
    }
}

// A listening socket at path, closed with the object.
class ListeningSocket {
  public:
    explicit ListeningSocket(const fs::path& path) {
        fs::create_directories(path.parent_path());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf cuts a path longer than sun_path; the mkdtemp folder keeps these paths short.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // EXPECT rather than ASSERT, since a constructor cannot return from the test; a failed
        // bind or listen is still recorded.
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 1), 0);
    }
    // Only the descriptor is closed; the socket file goes with the fake root's folder, and since
    // the socket is declared after the root it is destroyed first.
    ~ListeningSocket() { ::close(fd_); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

  private:
    int fd_ = -1;
};

// DISPLAY for the life of the object.
class DisplayVariable {
  public:
    // The old value, if any, is kept so the destructor restores it; if there was none, DISPLAY is
    // unset again.
    explicit DisplayVariable(const char* value) {
        if (const char* old = std::getenv("DISPLAY")) {
            old_ = old;
        }
        ::setenv("DISPLAY", value, 1);
    }
    ~DisplayVariable() {
        if (old_) {
            ::setenv("DISPLAY", old_->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

  private:
    std::optional<std::string> old_;
};

TEST(DoctorDisplay, ChecksTheXServerAndAJapaneseFont) {
    FakeRoot root;
    // The socket lies in the fake root's tmp/.X11-unix, so a listening X server is simulated
    // without a real one.
    const ListeningSocket server(root.path() / "tmp/.X11-unix/X4093");
    {
        // The inner scope ends this DisplayVariable before the second is made, so the second saves
        // and later restores the test's own DISPLAY rather than ":4093".
        const DisplayVariable display(":4093");
        DoctorReport report;
        checkDisplay(root.host(), report);
        findingFor(report, "DISPLAY", ":4093: the X server answers");
        if (const Finding* f = findingFor(report, "Japanese font", "none found")) {
            EXPECT_EQ(f->fix, "sudo apt-get install fonts-noto-cjk");
        }
    }
    // An empty file under the fonts folder is enough for the font check, which reports it by file
    // name; display 4094 has no socket, so no server answers.
    writeFile(root.path() / "usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "");
    const DisplayVariable display(":4094");
    DoctorReport report;
    checkDisplay(root.host(), report);
    if (const Finding* f = findingFor(report, "DISPLAY", "no X server answers")) {
        EXPECT_FALSE(f->fix.empty());
    }
    findingFor(report, "Japanese font", "installed (NotoSansCJK-Regular.ttc)");
}

TEST(DoctorReportText, EscapesForJson) {
    EXPECT_EQ(jsonString("a \"b\" \\ c\n\t\x01"), "\"a \\\"b\\\" \\\\ c\\n\\t\\u0001\"");
}

// The program itself on a fake tree, in both forms of its report.
std::string runProgram(const std::string& command, int& status) {
    // popen runs the command through the shell, so the VAR=value words before the program set its
    // environment and a "> file" redirect works; the status is -1 when popen fails or the program
    // ends by a signal.
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

TEST(DoctorProgram, ReportsEveryFindingWithItsFixAndExitsNonZero) {
    FakeRoot root;
    root.addDisk("sdb", "KORVEL", "USB3.0 730QV");
    root.mount("/dev/sdb", "/media/alice/CAMERA");
    writeFile(root.path() / "user.reg", "not a settings file");
    // DISPLAY is set empty and the camera's whole node is mounted, while the settings file is not
    // parseable text, so the run must report problems and exit with 1.
    const std::string environment = "TAVRIN_DOCTOR_ROOT=" + root.path().string() +
                                    " TAVRIN_REGISTRY=" + (root.path() / "user.reg").string() +
                                    " DISPLAY= ";
    int status = 0;
    const std::string text = runProgram(environment + TAVRIN_PROGRAM " doctor", status);
    EXPECT_EQ(status, 1) << text;
    for (const char* part :
         {"mounted at /media/alice/CAMERA", "fix: unmount it (sudo umount /media/alice/CAMERA)",
          "does not parse", "fix: nothing is needed; to start afresh now: rm",
          "frames per second of the 146.5 expected", "Not ready"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    }

    const fs::path json = root.path() / "report.json";
    // The JSON form is written to a file through the shell redirect and then checked by a python3
    // script: ready must be false and some problem finding must have a fix mentioning umount,
    // otherwise the assertion makes system return non-zero.
    runProgram(environment + TAVRIN_PROGRAM " doctor --json > " + json.string(), status);
    EXPECT_EQ(status, 1);
    const std::string check =
        "python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); "
        "assert r[\"ready\"] is False; "
        "assert any(f[\"verdict\"] == \"problem\" and \"umount\" in f[\"fix\"] "
        "for f in r[\"findings\"])' " +
        json.string();
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// The camera disk's node shut to the user who runs the doctor: as root, a
// node of root:disk with mode 0660 and the doctor run as nobody; otherwise
// the user's own node with no permissions at all.
TEST(DoctorProgram, ExplainsACameraDiskTheUserCannotOpen) {
    FakeRoot root;
    root.addDisk("sdb", "KORVEL", "USB3.0 730QV");
    const fs::path node = root.path() / "dev/sdb";
    std::string runner;
    // As root, the fake root's folder is opened to others (0755) so uid 65534 can reach the node,
    // the node is made root:disk with 0660, and setpriv runs the program as 65534 with no extra
    // groups; otherwise mode 0 shuts the node to its own owner.
    if (geteuid() == 0) {
        const group* disk = getgrnam("disk");
        ASSERT_NE(disk, nullptr);
        fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
        ASSERT_EQ(::chown(node.c_str(), 0, disk->gr_gid), 0);
        ASSERT_EQ(::chmod(node.c_str(), 0660), 0);
        runner = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    } else {
        ASSERT_EQ(::chmod(node.c_str(), 0), 0);
    }
    // The program and its library copied into the tree, where nobody reaches them.
    const fs::path program = root.path() / "bin/tavrin";
    fs::create_directories(program.parent_path());
    // The library copy goes beside the program, and LD_LIBRARY_PATH below points at that folder,
    // so the report should name the library under the tree's bin folder.
    fs::copy_file(TAVRIN_PROGRAM, program);
    fs::copy_file(TAVRIN_LIBRARY_FILE, program.parent_path() / "libTavrinSdk_USB3_730QV.so.1");
    const std::string environment = "TAVRIN_DOCTOR_ROOT=" + root.path().string() +
                                    " TAVRIN_REGISTRY=" + (root.path() / "user.reg").string() +
                                    " DISPLAY= LD_LIBRARY_PATH=" + program.parent_path().string() +
                                    " ";
    int status = 0;
    const std::string text =
        runProgram(environment + runner + program.string() + " doctor", status);
    EXPECT_EQ(status, 1) << text;
    // No rule is installed, so the finding must name the missing rule and the package that
    // installs it.
    for (const char* part : {"/dev/sdb: is ", "cannot open it read-write",
                             "the udev rule 70-tavrin-730qv.rules is not installed",
                             "fix: install the package tavrin-tools"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    }
    EXPECT_NE(text.find("SDK library: " + (program.parent_path() / "libTavrinSdk").string()),
              std::string::npos)
        << text;
    if (geteuid() == 0) {
        // Only the root run makes the node root:disk; the node is a plain file, hence '-' rather
        // than 'b' at the start of its mode text.
        EXPECT_NE(text.find("-rw-rw---- root:disk: nobody cannot"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace tavrin::cli
