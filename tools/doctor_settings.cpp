/*
 * Checks the SDK's settings file: where it lives, whether its folder and the file can be read and
 * written, whether its text parses as a registry export, and which set-aside corrupt copies lie
 * beside it. settingsTextParses decodes the raw bytes and then walks the lines as a small state
 * machine. A header must come first, key lines open or delete keys under HKEY_CURRENT_USER, value
 * lines are accepted only inside an opened key, and hex lists may continue over lines that end in
 * a backslash. Each helper validates one piece of syntax on a string_view.
 */
#include "doctor_settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include "doctor_host.h"

namespace tavrin::cli {

namespace {

namespace fs = std::filesystem;

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// A quoted text at the start of text, with \\ and \" escapes; its length,
// or 0 when text does not start with one.
size_t quotedLength(std::string_view text) {
    if (text.empty() || text.front() != '"') {
        return 0;
    }
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            return i + 1;
        }
        if (text[i] == '\\') {
            if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) {
                return 0;
            }
            ++i;
        }
    }
    return 0;
}

// Bytes of one or two hex digits separated by commas, a trailing comma
// allowed; or nothing.
bool hexListParses(std::string_view list) {
    // "01,ff," passes because nothing follows the last comma, and an empty list also passes.
    // "01,,02" fails on its empty item, and "123" fails as more than two digits.
    list = trimmed(list);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = trimmed(list.substr(0, comma));
        if (item.empty() || item.size() > 2 || !std::all_of(item.begin(), item.end(), isHex)) {
            return false;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        list = trimmed(list.substr(comma + 1));
    }
    return true;
}

bool hexDigitsParse(std::string_view digits, size_t most) {
    return !digits.empty() && digits.size() <= most &&
           std::all_of(digits.begin(), digits.end(), isHex);
}

// The value of a value line: a text, a dword, a hex list or a removal.
bool valueParses(std::string_view value) {
    // A lone "-" stands for removing the value.
    if (value == "-") {
        return true;
    }
    if (!value.empty() && value.front() == '"') {
        const size_t length = quotedLength(value);
        // After the closing quote, only blanks may follow.
        return length != 0 && trimmed(value.substr(length)).empty();
    }
    if (value.substr(0, 6) == "dword:") {
        // Between one and eight hex digits, for example "dword:0000001e"; a bare "dword:" fails.
        return hexDigitsParse(value.substr(6), 8);
    }
    if (value.substr(0, 4) == "hex:") {
        return hexListParses(value.substr(4));
    }
    if (value.substr(0, 4) == "hex(") {
        // The type in parentheses takes one to eight hex digits and is followed by an ordinary hex
        // list; "hex(2):41,00", for example, parses.
        const size_t close = value.find("):");
        return close != std::string_view::npos && hexDigitsParse(value.substr(4, close - 4), 8) &&
               hexListParses(value.substr(close + 2));
    }
    return false;
}

// A value line: "name" or @, '=', then the value.
bool valueLineParses(std::string_view line) {
    // "@" takes one character. Otherwise the name's length comes from quotedLength, where 0
    // rejects the line.
    const size_t name = line.substr(0, 1) == "@" ? 1 : quotedLength(line);
    if (name == 0) {
        return false;
    }
    const std::string_view rest = trimmed(line.substr(name));
    // Blanks are allowed on either side of '='.
    return !rest.empty() && rest.front() == '=' && valueParses(trimmed(rest.substr(1)));
}

bool keyLineParses(const std::string& line) {
    // "[HKEY_CURRENT_USER\Software]" and "[-HKEY_CURRENT_USER\Software]" pass.
    // "[HKEY_CURRENT_USERX]" fails, because the root must be followed by a backslash or by the
    // end. The caller has already checked for the opening '['.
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
    // Bytes FF FE at the start mark UTF-16 little-endian text. Each two-byte unit keeps its low
    // byte when the high byte is zero and otherwise becomes byte 0x01. An odd last byte is
    // dropped.
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE) {
        std::string text;  // the settings are ASCII: the high bytes are zero
        for (size_t i = 2; i + 1 < raw.size(); i += 2) {
            text += raw[i + 1] == 0 ? raw[i] : '\x01';
        }
        return text;
    }
    // A leading UTF-8 byte order mark is stripped; any other text passes through as it is.
    return raw.rfind("\xEF\xBB\xBF", 0) == 0 ? raw.substr(3) : raw;
}

std::vector<std::string> corruptCopies(const fs::path& file) {
    std::vector<std::string> copies;
    const std::string prefix = file.filename().string() + ".corrupt-";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        // Only names that start with the settings file's name followed by ".corrupt-" count. A
        // missing folder ends the scan with none.
        if (it->path().filename().string().rfind(prefix, 0) == 0) {
            copies.push_back(it->path().string());
        }
    }
    return copies;
}

bool writableFolder(const fs::path& folder) {
    fs::path existing = folder;
    std::error_code ec;
    // Climbs from missing folders to the nearest one that exists, whose write and search
    // permission then decides. For ~/.config/tavrin with only ~/.config present, ~/.config is the
    // one tested.
    while (!existing.empty() && !fs::exists(existing, ec)) {
        existing = existing.parent_path();
    }
    return !existing.empty() && ::access(existing.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string settingsFilePath() {
    // The order is TAVRIN_REGISTRY, then XDG_CONFIG_HOME (only when it is absolute), then HOME.
    // With HOME unset, the path starts at /.config.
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
    // A NUL byte left after decoding, as from UTF-16 text without the mark, fails the parse at
    // once.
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
        // The continuation line loses its leading blanks and is joined to the held text, so
        // "=hex:01,\" followed by "  02" becomes "=hex:01,02".
        if (!pending.empty()) {  // a hex list goes on after a trailing backslash
            line = pending + line.substr(line.find_first_not_of(" \t") == std::string::npos
                                             ? line.size()
                                             : line.find_first_not_of(" \t"));
            pending.clear();
        }
        // Blank lines and lines starting with ';' are skipped, both before and after the header.
        if (line.find_first_not_of(" \t") == std::string::npos || line.front() == ';') {
            continue;
        }
        if (!header) {
            // The first line that counts must be one of the two headers; anything else fails.
            if (line != "Windows Registry Editor Version 5.00" && line != "REGEDIT4") {
                return false;
            }
            header = true;
        } else if (line.front() == '[') {
            if (!keyLineParses(line)) {
                return false;
            }
            // A "[-...]" key deletes that key, so the value lines after it are rejected until an
            // ordinary key line opens one.
            inKey = line[1] != '-';
        } else if (line.back() == '\\' && line.find("=hex") != std::string::npos) {
            pending = line.substr(0, line.size() - 1);
        } else if (!inKey || !valueLineParses(line)) {
            return false;
        }
    }
    // A file with no header, such as an empty one, fails, and so does one that ends in the middle
    // of a continuation.
    return header && pending.empty();
}

void checkSettings(const std::string& path, DoctorReport& report) {
    const fs::path file(path);
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    // The path is always reported as fine; whether the file is there only changes the wording.
    report.add({"settings", "settings file", Verdict::Fine,
                path + (exists ? "" : " (not there yet: the SDK makes it at the first save)"), ""});
    if (!writableFolder(file.parent_path())) {
        report.add({"settings", "folder", Verdict::Warning,
                    file.parent_path().string() + " cannot be written: settings are not kept",
                    "sudo chown -R $(id -un) " + file.parent_path().string()});
    }
    if (exists) {
        std::string text;
        // Both the read and the access test must succeed before the text is parsed.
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
        // The write test runs whatever the read and parse results were.
        if (::access(path.c_str(), W_OK) != 0) {
            report.add({"settings", "write", Verdict::Warning,
                        "cannot be written: changes to the settings are lost",
                        "sudo chown $(id -un) " + path + " && chmod u+rw " + path});
        }
    }
    // Corrupt copies are listed whether or not the settings file itself exists.
    for (const std::string& copy : corruptCopies(file)) {
        report.add({"settings", "corrupt copy", Verdict::Note,
                    copy + ": a settings file that did not parse, kept aside",
                    "look into it if settings went missing, then: rm " + copy});
    }
}

}  // namespace tavrin::cli
