// The settings file's reader on arbitrary bytes. Reading never fails: it
// keeps what parses. What it keeps must write out as a file that reads back
// whole and writes out the same again, or a damaged file would turn into
// another damaged file on the next save.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/reg_file.h"

namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin::platform;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const RegText read = readRegText(text, kRoot);
    if (parseRegText(text, kRoot).has_value() == read.damaged) {
        __builtin_trap();  // the strict reader disagrees about the damage
    }
    const std::string written = formatRegText(read.keys, kRoot);
    const auto again = parseRegText(written, kRoot);
    if (!again || formatRegText(*again, kRoot) != written) {
        __builtin_trap();
    }
    return 0;
}
