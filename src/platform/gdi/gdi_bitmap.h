// Device-independent bitmaps and memory device contexts (blits between them:
// gdi_blit.h).
//
// Handles are values of a process-wide table guarded by a mutex: a stale or
// made-up handle makes a call fail, never crash. All functions may be called
// from any thread.
//
// Coordinates are GDI's: row 0 is the top of the picture. For a bitmap of
// positive height (bottom-up) that is the last row in memory.
#pragma once

#include "platform/gdi/gdi_types.h"

// Creates a DIB section of 8, 16, 24 or 32 bits per pixel, BI_RGB, with
// zero-filled pixels whose address goes to *bits (set to nullptr on
// failure). Refuses other depths (48 and 64 among them), a missing width
// or height, DIB_PAL_COLORS, and file-mapping sections. The 8-bit palette is
// taken from info->bmiColors. dc is accepted and not used.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);

// A memory device context with a 1 x 1 stock bitmap selected.
HDC CreateCompatibleDC(HDC dc);

// Selects a bitmap into a memory device context and returns the bitmap it
// replaces, or nullptr on failure. A bitmap can be selected into one device
// context at a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Deletes a bitmap; fails while it is selected into a device context.
// Deleting a stock object succeeds and does nothing.
BOOL DeleteObject(HGDIOBJ object);
// Deletes a device context; the bitmap selected into it becomes free.
BOOL DeleteDC(HDC dc);

// Palette of the 8-bit DIB section selected into dc. Return the number of
// entries read or written (0 on failure).
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);
