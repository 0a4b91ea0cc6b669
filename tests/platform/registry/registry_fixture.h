// A private registry file per test, and short helpers over the registry
// functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform_fixtures.h"
#include "platform/registry/registry.h"

namespace tavrin::platform::testing {

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Keeps the path in effect before the test so TearDown can set it back, then points
        // TAVRIN_REGISTRY at a file in this test's own directory and reloads, so every test starts
        // from an empty, private registry.
        previous_ = userRegistryPath();
        ::setenv("TAVRIN_REGISTRY", file().c_str(), 1);
        reloadUserRegistry();
    }
    void TearDown() override {
        // Runs while TAVRIN_REGISTRY still names this test's file; the variable is restored only
        // afterwards.
        reloadUserRegistry();
        ::setenv("TAVRIN_REGISTRY", previous_.c_str(), 1);
    }

    // The file may not exist yet; it appears with the first save.
    std::string file() const { return dir_.file("user.reg"); }

    TempDir dir_;
    std::string previous_;
};

inline constexpr char kSettingsKey[] = "Software\\Korvel\\Tavrin730QV3Sdk";

inline LONG setDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
}

inline LONG setText(HKEY key, const char* name, const std::string& text) {
    // The size counts the terminator, so "hello" is stored as 6 bytes.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// Creates root\path, sets name to value and closes the key (which saves).
inline LONG writeDword(HKEY root, const char* path, const char* name, DWORD value) {
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    result = setDword(key, name, value);
    RegCloseKey(key);
    return result;
}

// The DWORD at root\path\name, or nothing when it cannot be read.
inline std::optional<DWORD> readDword(HKEY root, const char* path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    const LONG result =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type or size counts as unreadable rather than being returned as a number.
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != 4) {
        return std::nullopt;
    }
    return value;
}

// The REG_SZ text at key\name (without its terminator), or nothing.
inline std::optional<std::string> readText(HKEY key, const char* name) {
    // Values longer than 512 bytes do not fit and give nothing.
    char buffer[512] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ || size == 0 || buffer[size - 1] != '\0') {
        return std::nullopt;
    }
    return std::string(buffer, size - 1);
}

}  // namespace tavrin::platform::testing
