// Blits between device contexts.
#pragma once

#include "platform/gdi/gdi_types.h"

// Copies a rectangle with SRCCOPY (the only raster operation supported).
// Between equal depths pixels are copied as they are (8-bit ones as palette
// indices); otherwise they convert through B, G, R: an 8-bit source expands
// through its palette, an 8-bit destination gets the nearest palette entry,
// 16 bits are 5-5-5, and a 32-bit destination gets a fourth byte 0. Both
// rectangles are clipped to their surfaces.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);

// Like BitBlt with nearest-neighbour scaling. A negative width or height on
// one side only mirrors the picture along that axis: a source height of
// -height from row height covers rows 0 to height - 1 upside down.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
