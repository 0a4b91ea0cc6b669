// Types and constants of the platform layer shared by the library's own code.
// The public ones (windows, messages) come from the public platform header.
#pragma once

#include <cstdint>

#include "TavrinPlatform.h"

using HANDLE = void*;
using HKEY = struct TavrinHkey_*;
using LPVOID = void*;
using LPCSTR = const char*;
using LPSTR = char*;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
