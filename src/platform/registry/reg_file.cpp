/*
 * Reads and writes the text form of one registry root. readRegText first turns the bytes into
 * UTF-8: UTF-16LE after its byte-order mark is converted, and a UTF-8 byte-order mark is dropped.
 * It then walks the lines in one pass. Key lines set a current-key pointer, and value lines apply
 * to that key, so a bad key line also drops the values after it. Bad lines only mark the result
 * damaged and reading goes on. parseRegText turns any damage into no result. formatRegText writes
 * the header and then each key depth first, choosing a quoted, dword or hex form for each value
 * and wrapping hex so that readRegText rebuilds the same bytes.
 */
#include "platform/registry/reg_file.h"

#include <cstdio>
#include <vector>

#include "platform/registry/registry.h"

namespace tavrin::platform {

namespace {

// formatRegText always writes kHeader. Either header is accepted as the first line that is not
// blank or a comment.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
// appendHex starts a continuation line instead of letting a two-digit byte and its comma pass this
// column.
constexpr size_t kWrapColumn = 76;

// Tab counts as a control byte here. hasControl exempts it, but isPlainString does not, so a text
// holding a tab is written as hex.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Encodes one code point of at most 21 bits as one to four UTF-8 bytes. For example, 0xE9 becomes
// 0xC3 0xA9.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// UTF-16LE (after its byte-order mark) to UTF-8. A unit that does not
// decode (a lone surrogate, an odd last byte) becomes U+FFFD and sets
// damaged, so that one bad place spoils only its own line.
std::string decodeUtf16(std::string_view bytes, bool& damaged) {
    constexpr uint32_t kReplacement = 0xFFFD;
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unitAt = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i]) |
                                     (static_cast<uint8_t>(bytes[i + 1]) << 8));
    };
    size_t i = 0;
    // Each step reads one two-byte unit. A high surrogate followed by a low one makes a single
    // code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra i += 2
    // skips the low unit.
    for (; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00) {
            // Fewer than four bytes left means there is no low unit. 0 then fails the range test,
            // and the high surrogate becomes U+FFFD.
            const uint32_t low = i + 3 < bytes.size() ? unitAt(i + 2) : 0;
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                unit = kReplacement;
                damaged = true;
            }
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            unit = kReplacement;
            damaged = true;
        }
        appendUtf8(out, unit);
    }
    // The loop stops with i short of the size only when one odd byte is left over.
    if (i < bytes.size()) {
        damaged = true;
    }
    return out;
}

// Also strips '\r', so files with CRLF line ends read the same as LF files.
std::string_view trimRight(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

std::string_view trimLeft(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

// Reads a quoted text at the start of rest (escapes \\ and \"), leaving rest
// after the closing quote.
std::optional<std::string> readQuoted(std::string_view& rest) {
    if (rest.empty() || rest.front() != '"') {
        return std::nullopt;
    }
    std::string text;
    for (size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            rest.remove_prefix(i + 1);
            return text;
        }
        if (c == '\\') {
            if (i + 1 >= rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"')) {
                return std::nullopt;
            }
            text.push_back(rest[++i]);
        } else {
            text.push_back(c);
        }
    }
    return std::nullopt;
}

// Items are one or two hex digits separated by commas, with spaces around them allowed. For
// example, " 01, 2,ff," gives {0x01, 0x02, 0xFF}. An empty list gives no bytes. One trailing comma
// is allowed, but an empty item in the middle (",,") or a leading comma fails.
std::optional<std::vector<uint8_t>> readHexList(std::string_view list) {
    std::vector<uint8_t> bytes;
    list = trimRight(trimLeft(list));
    if (list.empty()) {
        return bytes;
    }
    size_t start = 0;
    // Uses <= rather than <, because after a trailing comma start equals the size and that empty
    // last item must still be seen and ignored.
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        std::string_view item = trimRight(trimLeft(list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (item.empty() && comma == std::string_view::npos) {
            break;  // a trailing comma
        }
        if (item.empty() || item.size() > 2) {
            return std::nullopt;
        }
        int value = 0;
        for (char c : item) {
            const int digit = hexDigit(c);
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<uint8_t>(value));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return bytes;
}

// One "name"=data entry (with its continuation lines joined) applied to key.
bool applyValueLine(std::string_view line, RegKey& key) {
    std::string name;
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else {
        auto quoted = readQuoted(line);
        if (!quoted || !validValueName(*quoted)) {
            return false;
        }
        name = std::move(*quoted);
    }
    line = trimLeft(line);
    if (line.empty() || line.front() != '=') {
        return false;
    }
    line = trimLeft(line.substr(1));
    if (line == "-") {
        key.removeValue(name);
        return true;
    }
    RegValue value;
    value.name = std::move(name);
    if (!line.empty() && line.front() == '"') {
        auto text = readQuoted(line);
        // Anything but blanks after the closing quote makes the line malformed.
        if (!text || !trimLeft(line).empty()) {
            return false;
        }
        value.type = REG_SZ;
        value.data.assign(text->begin(), text->end());
        value.data.push_back(0);
    } else if (line.substr(0, 6) == "dword:") {
        const std::string_view digits = line.substr(6);
        if (digits.empty() || digits.size() > 8) {
            return false;
        }
        uint32_t number = 0;
        for (char c : digits) {
            const int digit = hexDigit(c);
            if (digit < 0) {
                return false;
            }
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        value.type = REG_DWORD;
        for (int i = 0; i < 4; ++i) {
            value.data.push_back(static_cast<uint8_t>(number >> (8 * i)));
        }
    } else if (line.substr(0, 4) == "hex:") {
        auto bytes = readHexList(line.substr(4));
        if (!bytes) {
            return false;
        }
        value.type = REG_BINARY;
        value.data = std::move(*bytes);
    } else if (line.substr(0, 4) == "hex(") {
        const size_t close = line.find("):");
        // close == 4 means empty parentheses, and close > 12 means more than eight digits, which
        // could not fit the 32-bit type. For example, "hex(7):41,00" gives type 7 with bytes 41
        // 00.
        if (close == std::string_view::npos || close == 4 || close > 12) {
            return false;
        }
        uint32_t type = 0;
        for (char c : line.substr(4, close - 4)) {
            const int digit = hexDigit(c);
            if (digit < 0) {
                return false;
            }
            type = type * 16 + static_cast<uint32_t>(digit);
        }
        auto bytes = readHexList(line.substr(close + 2));
        if (!bytes) {
            return false;
        }
        value.type = type;
        value.data = std::move(*bytes);
    } else {
        return false;
    }
    key.setValue(std::move(value));
    return true;
}

// A "[root\\path]" or "[-root\\path]" line: makes or removes the key.
// current is the key that the following values go to (nullptr after a
// removal). False for a malformed line or a key of another root.
bool applyKeyLine(std::string_view line, std::string_view rootName, RegKey& root,
                  RegKey*& current) {
    if (line.back() != ']') {
        return false;
    }
    std::string_view inner = line.substr(1, line.size() - 2);
    const bool remove = !inner.empty() && inner.front() == '-';
    if (remove) {
        inner.remove_prefix(1);
    }
    if (inner.substr(0, rootName.size()) != rootName ||
        (inner.size() > rootName.size() && inner[rootName.size()] != '\\')) {
        return false;
    }
    const std::string below(inner.substr(std::min(inner.size(), rootName.size() + 1)));
    auto parts = splitKeyPath(below.c_str());
    if (!parts || (remove && parts->empty())) {
        return false;
    }
    if (remove) {
        const std::string last = parts->back();
        parts->pop_back();
        if (RegKey* parent = root.find(*parts)) {
            parent->removeSubkey(last);
        }
    } else {
        current = &root.make(*parts);
    }
    return true;
}

bool hasControl(std::string_view line) {
    for (char c : line) {
        if (c != '\t' && isControl(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return false;
}

// Whether a value line that may have been cut short is whole: a number with
// all eight digits, a hex list of two-digit bytes that does not end in a
// comma, or a text with its closing quote (which applyValueLine checks).
bool wholeValueLine(std::string_view line) {
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else if (!readQuoted(line)) {
        return false;
    }
    line = trimLeft(line);
    if (line.empty() || line.front() != '=') {
        return false;
    }
    const std::string_view data = trimLeft(line.substr(1));
    if (data.substr(0, 6) == "dword:") {
        return data.size() == 14;
    }
    const size_t colon = data.find(':');
    if (data.substr(0, 3) == "hex" && colon != std::string_view::npos) {
        const std::string_view list = data.substr(colon + 1);
        return list.empty() || (list.size() % 3 == 2 && list.back() != ',');
    }
    return true;
}

// A final newline adds no empty last line. A '\r' before '\n' stays in the line for trimRight to
// remove.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Escapes exactly the two characters that readQuoted unescapes, so names and texts read back
// unchanged.
void appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

// The only bytes checked are those before the last zero, and an inner zero fails as a control
// byte. A REG_SZ value that is not plain falls through to the "hex(1):" form, which keeps every
// byte.
bool isPlainString(const RegValue& value) {
    if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0) {
        return false;
    }
    for (size_t i = 0; i + 1 < value.data.size(); ++i) {
        if (isControl(value.data[i])) {
            return false;
        }
    }
    return true;
}

void appendHex(std::string& out, const std::vector<uint8_t>& data, size_t column) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        // column counts the characters already on the output line. A wrap leaves "xx," at the line
        // end, then a backslash, and the next line starts with two spaces, which the reader trims
        // when it joins the lines. i > 0 keeps at least one byte on the first line even after a
        // long name.
        if (column + 3 > kWrapColumn && i > 0) {
            out += "\\\n  ";
            column = 2;
        }
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0xF]);
        column += 2;
        if (i + 1 < data.size()) {
            out.push_back(',');
            ++column;
        }
    }
}

void appendValue(std::string& out, const RegValue& value) {
    // lineStart lets appendHex count the name and the type prefix toward the wrap column.
    const size_t lineStart = out.size();
    if (value.name.empty()) {
        out.push_back('@');
    } else {
        appendQuoted(out, value.name);
    }
    out.push_back('=');
    if (isPlainString(value)) {
        appendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                           value.data.size() - 1));
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        const uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                (static_cast<uint32_t>(value.data[3]) << 24);
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", number);
        out += digits;
    } else {
        if (value.type == REG_BINARY) {
            out += "hex:";
        } else {
            char prefix[24];
            std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
            out += prefix;
        }
        appendHex(out, value.data, out.size() - lineStart);
    }
    out.push_back('\n');
}

// Writes a blank line after each key's values. Subkey paths are joined with backslashes, and key
// names are not escaped.
void appendKey(std::string& out, const RegKey& key, const std::string& path) {
    out += '[';
    out += path;
    out += "]\n";
    for (const auto& value : key.values()) {
        appendValue(out, value);
    }
    out.push_back('\n');
    for (const auto& sub : key.subkeys()) {
        appendKey(out, *sub, path + "\\" + sub->name());
    }
}

}  // namespace

RegText readRegText(std::string_view text, std::string_view rootName) {
    RegText result;
    std::string decoded;
    // A file starting with the bytes FF FE is taken as UTF-16LE. decoded keeps the converted text
    // alive for the views made from it.
    if (text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFF &&
        static_cast<uint8_t>(text[1]) == 0xFE) {
        decoded = decodeUtf16(text.substr(2), result.damaged);
        text = decoded;
    } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }

    const std::vector<std::string_view> lines = splitLines(text);
    // Our own files end every line; a last line without its end may have
    // been cut short, and is taken only when nothing of it can be missing.
    const bool lastLineOpen = !text.empty() && text.back() != '\n';
    RegKey& root = result.keys;
    RegKey* current = nullptr;
    bool headerSeen = false;
    // i may also be advanced inside the loop when continuation lines are joined.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = trimRight(lines[i]);
        // Blank and ';' lines are skipped before the header check, so comments may come before the
        // header.
        if (trimLeft(line).empty() || line.front() == ';') {
            continue;
        }
        if (hasControl(line)) {
            result.damaged = true;
            // A damaged key line leaves current null, so the values under it are counted as
            // damaged rather than put into the previous key.
            if (!line.empty() && line.front() == '[') {
                current = nullptr;  // the values that follow have no known key
            }
            continue;
        }
        if (!headerSeen) {
            headerSeen = true;
            if (line == kHeader || line == kOldHeader) {
                continue;
            }
            // Without a known header the text is damaged, but this line still goes on to be read
            // as a key or value line.
            result.damaged = true;  // and the line may still be a key or value
        }
        if (line.front() == '[') {
            // current is cleared first, because applyKeyLine sets it only for a key it makes.
            // After a failed or removing key line, values have no target.
            current = nullptr;
            if (!applyKeyLine(line, rootName, root, current)) {
                result.damaged = true;
            }
            continue;
        }
        if ((line.front() != '"' && line.front() != '@') || current == nullptr) {
            result.damaged = true;
            continue;
        }
        // A hex list that ends in a backslash goes on in the next line.
        std::string joined(line);
        // Only hex values are joined, and joining stops at the last line. A last line that still
        // ends in a backslash keeps it, and readHexList then rejects the list.
        while (!joined.empty() && joined.back() == '\\' &&
               joined.find("=hex") != std::string::npos && i + 1 < lines.size()) {
            joined.pop_back();
            joined += trimLeft(trimRight(lines[++i]));
        }
        // last is checked after joining, because a value continued onto the final unterminated
        // line may be the one that was cut short.
        const bool last = i + 1 == lines.size();
        if ((last && lastLineOpen && !wholeValueLine(joined)) || hasControl(joined) ||
            !applyValueLine(joined, *current)) {
            result.damaged = true;
        }
    }
    // Empty text, or text with only blank and comment lines, never sets headerSeen and counts as
    // damaged.
    if (!headerSeen) {
        result.damaged = true;
    }
    return result;
}

std::optional<RegKey> parseRegText(std::string_view text, std::string_view rootName) {
    RegText result = readRegText(text, rootName);
    if (result.damaged) {
        return std::nullopt;
    }
    return std::move(result.keys);
}

// Values held directly by root are not written; only its subkeys and what lies below them are.
std::string formatRegText(const RegKey& root, std::string_view rootName) {
    std::string out(kHeader);
    out += "\n\n";
    for (const auto& sub : root.subkeys()) {
        appendKey(out, *sub, std::string(rootName) + "\\" + sub->name());
    }
    return out;
}

}  // namespace tavrin::platform
