// Conversion between narrow and wide strings. Narrow strings are UTF-8, the
// platform's ANSI code page; wide strings are UTF-16 in 16-bit units, so wide
// buffers keep the sizes applications allocate for them.
//
// Both functions return the number of units written (or, with a destination
// size of 0, the number needed), counting the terminator when the source
// length is -1. They return 0 for invalid input (malformed UTF-8, unpaired
// surrogates, a null source, a bad length) and when the destination is too
// small; a destination that is too small may hold a partial result.
#pragma once

#include "platform/core/win_types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceLength,
                        WCHAR* destination, int destinationLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* source, int sourceLength,
                        char* destination, int destinationLength, const char* defaultChar,
                        BOOL* usedDefaultChar);

namespace tavrin::platform {

// Length of a terminated wide string, in units.
size_t wideLength(const WCHAR* text);

}  // namespace tavrin::platform
