// The system's predefined cursors and drawing objects that window classes
// name: the arrow cursor and the stock brushes. Their handles are fixed
// values that are never deleted.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_types.h"

// Resource identifier 32512 of the system's arrow cursor.
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(uintptr_t{32512});

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;

// A system cursor when instance is null and name is a known cursor
// identifier (only IDC_ARROW), else 0: there are no cursor resources.
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);

// One of the stock brushes above, or 0 for any other index.
HGDIOBJ GetStockObject(int index);
