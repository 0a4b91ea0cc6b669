/*
 * Converts between UTF-8 and UTF-16 for three accepted code pages, all handled as UTF-8; flags and
 * the default character are ignored. Each public function checks its arguments, works out the
 * source length and converts the whole source into a temporary container with strict validation.
 * Only then does deliver report the size needed or copy the result into the caller's buffer. Any
 * malformed input fails the whole call with 0.
 */
#include "platform/core/text_conversion.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every accepted code page is handled as UTF-8; any other page makes both functions return 0.
bool supportedCodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Decodes one UTF-8 sequence starting at text[i]; advances i. Rejects
// overlong forms, surrogates and values above U+10FFFF.
std::optional<char32_t> decodeUtf8(const unsigned char* text, size_t length, size_t& i) {
    const unsigned char lead = text[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the number of continuation bytes and the smallest value that
    // length may encode. For example 0xE2 is 1110xxxx: two more bytes, and a value of at least
    // U+0800.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte (10xxxxxx) or a byte from 0xF8 to 0xFF cannot start a sequence.
        return std::nullopt;
    }
    // The sequence needs extra bytes after the lead; a three-byte sequence (extra 2) with only 2
    // bytes left ends too soon. On failure i is not advanced.
    if (static_cast<size_t>(extra) >= length - i) {
        return std::nullopt;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = text[i + static_cast<size_t>(k)];
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Worked example: C0 80 decodes to 0, which is below the two-byte minimum 0x80, so the
    // overlong form is refused.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    i += static_cast<size_t>(extra) + 1;
    return value;
}

std::optional<std::vector<WCHAR>> utf8ToUtf16(const unsigned char* text, size_t length) {
    std::vector<WCHAR> out;
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        const auto value = decodeUtf8(text, length, i);
        if (!value) {
            return std::nullopt;
        }
        // Values above the basic plane become a surrogate pair: U+1F600 gives v = 0xF600, high
        // 0xD800 + 0x3D = 0xD83D, low 0xDC00 + 0x200 = 0xDE00.
        if (*value >= 0x10000) {
            const char32_t v = *value - 0x10000;
            out.push_back(static_cast<WCHAR>(0xD800 + (v >> 10)));
            out.push_back(static_cast<WCHAR>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<WCHAR>(*value));
        }
    }
    return out;
}

// utf16ToUtf8 passes only non-surrogate values up to 0x10FFFF here, so four bytes always suffice.
void appendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

std::optional<std::string> utf16ToUtf8(const WCHAR* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t value = text[i];
        if (value >= 0xDC00 && value <= 0xDFFF) {
            return std::nullopt;
        }
        if (value >= 0xD800 && value <= 0xDBFF) {
            if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            // The inverse of the pairing: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        appendUtf8(out, value);
    }
    return out;
}

// Copies a converted result out, or reports the size needed.
template <typename Unit, typename Container>
int deliver(const Container& result, Unit* destination, int destinationLength) {
    // An empty result, or one too long for an int, counts as failure and returns 0.
    const size_t needed = result.size();
    if (needed == 0 || needed > static_cast<size_t>(INT32_MAX)) {
        return 0;
    }
    // A destination size of 0 asks only for the size; the destination pointer is not looked at.
    if (destinationLength == 0) {
        return static_cast<int>(needed);
    }
    if (destination == nullptr || static_cast<size_t>(destinationLength) < needed) {
        return 0;
    }
    for (size_t i = 0; i < needed; ++i) {
        destination[i] = static_cast<Unit>(result[i]);
    }
    return static_cast<int>(needed);
}

}  // namespace

namespace tavrin::platform {

size_t wideLength(const WCHAR* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace tavrin::platform

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, const char* source, int sourceLength,
                        WCHAR* destination, int destinationLength) {
    if (!supportedCodePage(codePage) || source == nullptr || sourceLength == 0 ||
        sourceLength < -1 || destinationLength < 0) {
        return 0;
    }
    // With -1 the terminator is converted too, so it counts in the output and in the returned
    // size: "ab" gives 3 units.
    const size_t length = sourceLength == -1 ? std::char_traits<char>::length(source) + 1
                                             : static_cast<size_t>(sourceLength);
    const auto wide = utf8ToUtf16(reinterpret_cast<const unsigned char*>(source), length);
    if (!wide) {
        return 0;
    }
    return deliver(*wide, destination, destinationLength);
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, const WCHAR* source, int sourceLength,
                        char* destination, int destinationLength, const char* /*defaultChar*/,
                        BOOL* usedDefaultChar) {
    // The flag is cleared first, even when the call fails: no default character is ever
    // substituted, because invalid input fails instead.
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = FALSE;
    }
    if (!supportedCodePage(codePage) || source == nullptr || sourceLength == 0 ||
        sourceLength < -1 || destinationLength < 0) {
        return 0;
    }
    const size_t length = sourceLength == -1 ? tavrin::platform::wideLength(source) + 1
                                             : static_cast<size_t>(sourceLength);
    const auto narrow = utf16ToUtf8(source, length);
    if (!narrow) {
        return 0;
    }
    return deliver(*narrow, destination, destinationLength);
}
