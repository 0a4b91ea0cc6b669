// The registry's text form: what is written reads back the same, and files
// written by hand or by other tools read as a person would expect.
#include "platform/registry/reg_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace tavrin::platform {
namespace {

// The root name written into every key header and expected again by the parser.
constexpr char kRoot[] = "HKEY_CURRENT_USER";

RegValue value(const std::string& name, DWORD type, std::vector<uint8_t> data) {
    return RegValue{name, type, std::move(data)};
}

// Takes exactly the string's bytes. A terminating zero is present only if the string was built
// with an explicit length that includes it.
std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Compares values and subkeys by position, so formatting and parsing must keep the order of both.
// path only labels failures.
void expectSameTree(const RegKey& a, const RegKey& b, const std::string& path = "") {
    ASSERT_EQ(a.values().size(), b.values().size()) << path;
    for (size_t i = 0; i < a.values().size(); ++i) {
        EXPECT_EQ(a.values()[i].name, b.values()[i].name) << path;
        EXPECT_EQ(a.values()[i].type, b.values()[i].type) << path << " " << a.values()[i].name;
        EXPECT_EQ(a.values()[i].data, b.values()[i].data) << path << " " << a.values()[i].name;
    }
    ASSERT_EQ(a.subkeys().size(), b.subkeys().size()) << path;
    for (size_t i = 0; i < a.subkeys().size(); ++i) {
        EXPECT_EQ(a.subkeys()[i]->name(), b.subkeys()[i]->name()) << path;
        expectSameTree(*a.subkeys()[i], *b.subkeys()[i], path + "\\" + a.subkeys()[i]->name());
    }
}

TEST(RegText, EveryKindOfValueReadsBackUnchanged) {
    RegKey root;
    RegKey& settings = root.make({"Software", "Korvel", "Tavrin730QV3Sdk"});
    settings.setValue(value("Size", REG_DWORD, {0, 0, 0, 0}));
    settings.setValue(value("Max", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}));
    // An explicit length of 17 keeps the trailing zero. Quotes, backslash, brackets, = and ; must
    // all be escaped or survive inside quotes.
    settings.setValue(value("Path", REG_SZ, bytesOf(std::string("C:\\a \"b\" [c]=d;e\0", 17))));
    settings.setValue(value("Utf8", REG_SZ, bytesOf(std::string("Gr\xC3\xBC\xC3\x9F\0", 7))));
    settings.setValue(value("Lines", REG_SZ, bytesOf(std::string("one\ntwo\0", 8))));
    // A string with no terminator must still come back byte for byte.
    settings.setValue(value("Bare", REG_SZ, bytesOf("no terminator")));
    settings.setValue(value("Empty", REG_SZ, {0}));
    // A DWORD only two bytes long must not be padded on the way through.
    settings.setValue(value("Short", REG_DWORD, {1, 2}));
    settings.setValue(value("Nothing", REG_BINARY, {}));
    // A type given only by number must survive as well.
    settings.setValue(value("Quad", 11, {1, 2, 3, 4, 5, 6, 7, 8}));
    // Values 0 to 255, then 0 to 43, in 300 bytes: enough to force the hex list onto several
    // lines.
    std::vector<uint8_t> large(300);
    for (size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<uint8_t>(i);
    }
    settings.setValue(value("Large", REG_BINARY, large));
    // The value with the empty name is written as @.
    settings.setValue(value("", REG_SZ, bytesOf(std::string("default\0", 8))));
    settings.setValue(value("we\\ird \"name\"", REG_DWORD, {1, 0, 0, 0}));
    root.make({"Software", "Korvel", "Tavrin730QV3Sdk", "Size_00"});
    root.make({"Software", "Other key [x]"}).setValue(value("A", REG_DWORD, {9, 0, 0, 0}));

    const std::string text = formatRegText(root, kRoot);
    for (const auto& line :
         {std::string("\"Size\"=dword:00000000"), std::string("\"Max\"=dword:ffffffff"),
          std::string("\"Path\"=\"C:\\\\a \\\"b\\\" [c]=d;e\""), std::string("@=\"default\""),
          std::string("[HKEY_CURRENT_USER\\Software\\Other key [x]]")}) {
        // Each expected line must appear whole, followed by a newline.
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
    }
    // Long lists wrap like a registry editor's.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }

    const auto parsed = parseRegText(text, kRoot);
    ASSERT_TRUE(parsed);
    expectSameTree(root, *parsed);
}

TEST(RegText, FilesFromOtherToolsRead) {
    const std::string text =
        "REGEDIT4\r\n"
        "\r\n"
        "; settings copied from another machine\r\n"
        "[HKEY_CURRENT_USER\\Software\\Korvel]\r\n"
        "\"Gone\"=dword:00000001\r\n"
        "\"Color\"=dword:2\r\n"
        "\"Blob\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "\"Gone\"=-\r\n"
        "[HKEY_CURRENT_USER\\Software\\Old]\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Old]\r\n";
    // The input uses CRLF line ends, a REGEDIT4 header and a comment line.
    const auto parsed = parseRegText(text, kRoot);
    ASSERT_TRUE(parsed);
    const RegKey* korvel = parsed->find({"software", "KORVEL"});
    ASSERT_NE(korvel, nullptr);
    EXPECT_EQ(korvel->findValue("Gone"), nullptr);
    ASSERT_NE(korvel->findValue("color"), nullptr);
    // The short hex form dword:2 is widened to four little-endian bytes.
    EXPECT_EQ(korvel->findValue("color")->data, (std::vector<uint8_t>{2, 0, 0, 0}));
    ASSERT_NE(korvel->findValue("Blob"), nullptr);
    // A trailing backslash joins the next line to the hex list.
    EXPECT_EQ(korvel->findValue("Blob")->data, (std::vector<uint8_t>{1, 2, 3, 4}));
    // A key created and then removed by a [-...] header is gone after parsing.
    EXPECT_EQ(parsed->find({"Software", "Old"}), nullptr);

    // The same in UTF-16 with its byte-order mark, as a registry editor saves.
    std::string wide = "\xFF\xFE";
    const std::string utf16Source =
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"N\"=\"\xC3\xA9\"\n";
    // Builds UTF-16LE by hand: each ASCII byte is followed by a zero byte, and the one two-byte
    // UTF-8 sequence becomes the single code unit E9 00.
    for (size_t i = 0; i < utf16Source.size(); ++i) {
        if (utf16Source.compare(i, 2, "\xC3\xA9") == 0) {
            wide += std::string("\xE9\x00", 2);
            ++i;
        } else {
            wide += std::string{utf16Source[i], '\0'};
        }
    }
    const auto fromWide = parseRegText(wide, kRoot);
    ASSERT_TRUE(fromWide);
    ASSERT_NE(fromWide->find({"K"}), nullptr);
    // The parser turns the UTF-16 string back into UTF-8 and adds a terminating zero.
    EXPECT_EQ(fromWide->find({"K"})->findValue("N")->data, bytesOf(std::string("\xC3\xA9\0", 3)));
}

TEST(RegText, AnEmptyTreeHasOnlyTheHeader) {
    const std::string text = formatRegText(RegKey(), kRoot);
    // Even with no keys, the header is followed by a blank line.
    EXPECT_EQ(text, "Windows Registry Editor Version 5.00\n\n");
    const auto parsed = parseRegText(text, kRoot);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->subkeys().empty());
}

}  // namespace
}  // namespace tavrin::platform
