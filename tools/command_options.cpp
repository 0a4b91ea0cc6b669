/*
 * Parses a subcommand's "--name value" arguments into a name-to-value map and answers typed
 * queries on it. Each problem is printed to stderr as "tavrin <command>: ..." through complain.
 * parse must run first; has, text, number, colourMode and required only read the map it filled.
 * applyColourMode and fail tie the options to an open camera: a refused colour mode goes through
 * fail, which prints the message, drains the camera's error queue and returns kExitFailed.
 */
#include "command_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cli_command.h"

namespace tavrin::cli {

namespace {

// The bit depths colourMode accepts; number already limits --mode to 0..64, and this list decides
// which values in that range pass.
constexpr int32_t kColourModes[] = {8, 16, 24, 32, 48, 64};
// The error queue holds at most this many codes.
constexpr int kQueuedErrors = 20;

}  // namespace

void CommandOptions::complain(const std::string& message) const {
    std::fprintf(stderr, "tavrin %s: %s\n", command_, message.c_str());
}

bool CommandOptions::parse(const std::vector<std::string>& args,
                           std::initializer_list<const char*> names) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool known = false;
        for (const char* name : names) {
            // Only arguments in name positions reach this test, because values are skipped below;
            // a stray word such as "extra" after "-o a.avi" fails here as unknown.
            known = known || arg == name;
        }
        if (!known) {
            complain("unexpected argument '" + arg + "'");
            return false;
        }
        if (i + 1 >= args.size()) {
            complain("option " + arg + " needs a value");
            return false;
        }
        // emplace keeps the first value and reports false for a second, so "--ms 1 --ms 2" fails
        // instead of the later value winning.
        if (!values_.emplace(arg, args[i + 1]).second) {
            complain("option " + arg + " is given twice");
            return false;
        }
        // Steps over the value just stored; for "-o x.avi --ms 500", i visits 0 and 2 only.
        ++i;
    }
    return true;
}

std::string CommandOptions::text(const char* name, const std::string& fallback) const {
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

bool CommandOptions::number(const char* name, long min, long max, long fallback,
                            long& value) const {
    const auto it = values_.find(name);
    if (it == values_.end()) {
        value = fallback;
        return true;
    }
    const char* text = it->second.c_str();
    char* end = nullptr;
    // strtol reports overflow only through errno, so it is cleared first; end == text catches text
    // with no digits, and *end != '\0' catches trailing text such as "12ms".
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || parsed < min || parsed > max) {
        complain(std::string(name) + " takes a whole number from " + std::to_string(min) + " to " +
                 std::to_string(max) + ", not '" + it->second + "'");
        return false;
    }
    value = parsed;
    return true;
}

bool CommandOptions::colourMode(int32_t& bits) const {
    long value = 0;
    // An absent --mode yields the fallback 0, which is not in kColourModes, so absence is told
    // apart with has before the table check; an explicit "--mode 0" is rejected.
    if (!number("--mode", 0, 64, 0, value)) {
        return false;
    }
    if (!has("--mode")) {
        bits = 0;
        return true;
    }
    for (const int32_t mode : kColourModes) {
        if (value == mode) {
            bits = mode;
            return true;
        }
    }
    complain("--mode takes 8, 16, 24, 32, 48 or 64 bits per pixel");
    return false;
}

std::string CommandOptions::required(const char* name, const char* what) const {
    std::string value = text(name);
    // parse stores whatever follows the name, so a value given as an empty string also counts as
    // missing here.
    if (value.empty()) {
        complain(what);
    }
    return value;
}

bool CommandOptions::applyColourMode(TavrinCamera camera, int32_t bits) const {
    // bits 0 means --mode was absent, so the camera is left untouched and this returns true.
    if (bits == 0 || Tavrin_SetColorMode(camera, bits)) {
        return true;
    }
    fail(camera, "the colour mode was refused");
    return false;
}

int32_t rowStride(int32_t width, int32_t bits) {
    // Bytes per row rounded up to a multiple of 4: width 641 at 24 bits gives 1923 bytes, and
    // (1923 + 3) / 4 * 4 = 1924.
    return (width * bits / 8 + 3) / 4 * 4;
}

int32_t frameBytes(TavrinCamera camera, int32_t bits) {
    return rowStride(Tavrin_Width(camera), bits) * Tavrin_Height(camera);
}

void printQueuedErrors(TavrinCamera camera) {
    std::fprintf(stderr, "  error codes:");
    int shown = 0;
    // Polls exactly kQueuedErrors times and prints only non-zero codes, so zeros in the queue
    // leave no trace.
    for (int i = 0; i < kQueuedErrors; ++i) {
        if (const int32_t code = Tavrin_GetLastError(camera); code != 0) {
            std::fprintf(stderr, " %d", code);
            ++shown;
        }
    }
    // When every poll returned 0, the line reads "error codes: none".
    std::fprintf(stderr, shown == 0 ? " none\n" : "\n");
}

int CommandOptions::fail(TavrinCamera camera, const std::string& message) const {
    complain(message);
    printQueuedErrors(camera);
    return kExitFailed;
}

}  // namespace tavrin::cli
