#include "doctor_settings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <vector>

#include "doctor_host.h"

namespace tavrin::cli {

namespace {

namespace fs = std::filesystem;

// A value line: "name" or @, then a string, a dword, a hex list or a removal.
const std::regex kValueLine(
    R"re(^(@|"([^"\\]|\\.)*")=("([^"\\]|\\.)*"|dword:[0-9a-fA-F]{1,8}|hex(\([0-9a-fA-F]+\))?:([0-9a-fA-F]{2}(,[0-9a-fA-F]{2})*)?|-)$)re");

bool keyLineParses(const std::string& line) {
    if (line.size() < 2 || line.back() != ']') {
        return false;
    }
    std::string inner = line.substr(1, line.size() - 2);
    if (!inner.empty() && inner.front() == '-') {
        inner.erase(0, 1);
    }
    const std::string root = "HKEY_CURRENT_USER";
    return inner.rfind(root, 0) == 0 && (inner.size() == root.size() || inner[root.size()] == '\\');
}

std::string decodedText(const std::string& raw) {
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE) {
        std::string text;  // the settings are ASCII: the high bytes are zero
        for (size_t i = 2; i + 1 < raw.size(); i += 2) {
            text += raw[i + 1] == 0 ? raw[i] : '\x01';
        }
        return text;
    }
    return raw.rfind("\xEF\xBB\xBF", 0) == 0 ? raw.substr(3) : raw;
}

std::vector<std::string> corruptCopies(const fs::path& file) {
    std::vector<std::string> copies;
    const std::string prefix = file.filename().string() + ".corrupt-";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename().string().rfind(prefix, 0) == 0) {
            copies.push_back(it->path().string());
        }
    }
    return copies;
}

bool writableFolder(const fs::path& folder) {
    fs::path existing = folder;
    std::error_code ec;
    while (!existing.empty() && !fs::exists(existing, ec)) {
        existing = existing.parent_path();
    }
    return !existing.empty() && ::access(existing.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string settingsFilePath() {
    if (const char* path = std::getenv("TAVRIN_REGISTRY"); path != nullptr && path[0] != '\0') {
        return path;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        return std::string(config) + "/tavrin/user.reg";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/tavrin/user.reg";
}

bool settingsTextParses(const std::string& raw) {
    const std::string text = decodedText(raw);
    if (text.find('\0') != std::string::npos) {
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    bool header = false;
    bool inKey = false;
    std::string pending;
    while (std::getline(lines, line)) {
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        if (!pending.empty()) {  // a hex list goes on after a trailing backslash
            line = pending + line.substr(line.find_first_not_of(" \t") == std::string::npos
                                             ? line.size()
                                             : line.find_first_not_of(" \t"));
            pending.clear();
        }
        if (line.find_first_not_of(" \t") == std::string::npos || line.front() == ';') {
            continue;
        }
        if (!header) {
            if (line != "Windows Registry Editor Version 5.00" && line != "REGEDIT4") {
                return false;
            }
            header = true;
        } else if (line.front() == '[') {
            if (!keyLineParses(line)) {
                return false;
            }
            inKey = line[1] != '-';
        } else if (line.back() == '\\' && line.find("=hex") != std::string::npos) {
            pending = line.substr(0, line.size() - 1);
        } else if (!inKey || !std::regex_match(line, kValueLine)) {
            return false;
        }
    }
    return header && pending.empty();
}

void checkSettings(const std::string& path, DoctorReport& report) {
    const fs::path file(path);
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    report.add({"settings", "settings file", Verdict::Fine,
                path + (exists ? "" : " (not there yet: the SDK makes it at the first save)"), ""});
    if (!writableFolder(file.parent_path())) {
        report.add({"settings", "folder", Verdict::Warning,
                    file.parent_path().string() + " cannot be written: settings are not kept",
                    "sudo chown -R $(id -un) " + file.parent_path().string()});
    }
    if (exists) {
        std::string text;
        if (!readWholeFile(path, text) || ::access(path.c_str(), R_OK) != 0) {
            report.add({"settings", "read", Verdict::Warning,
                        "cannot be read: the SDK starts from its defaults",
                        "sudo chown $(id -un) " + path + " && chmod u+rw " + path});
        } else if (!settingsTextParses(text)) {
            report.add({"settings", "parse", Verdict::Warning,
                        "does not parse: the SDK reads no settings from it and keeps it aside as " +
                            file.filename().string() + ".corrupt-<time> at its next save",
                        "nothing is needed; to start afresh now: rm " + path});
        } else {
            report.add({"settings", "parse", Verdict::Fine, "parses", ""});
        }
        if (::access(path.c_str(), W_OK) != 0) {
            report.add({"settings", "write", Verdict::Warning,
                        "cannot be written: changes to the settings are lost",
                        "sudo chown $(id -un) " + path + " && chmod u+rw " + path});
        }
    }
    for (const std::string& copy : corruptCopies(file)) {
        report.add({"settings", "corrupt copy", Verdict::Note,
                    copy + ": a settings file that did not parse, kept aside",
                    "look into it if settings went missing, then: rm " + copy});
    }
}

}  // namespace tavrin::cli
