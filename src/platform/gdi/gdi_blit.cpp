// BitBlt and StretchBlt between device contexts: nearest-neighbour copies
// with mirroring, clipping and conversion between 8 (palette), 16 (5-5-5),
// 24 and 32-bit pixels.
#include "platform/gdi/gdi_blit.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_bitmap.h"
#include "platform/gdi/gdi_objects.h"

namespace tavrin::platform::gdi {
namespace {

// Destination indices first .. first + source.size() - 1 of one axis and the
// source index each of them reads.
struct AxisMap {
    // Destination index of the first mapped element. It only means something when source is not
    // empty. It is never negative, because mapAxis only records indices from the clipped begin
    // onward.
    int64_t first = 0;
    std::vector<int32_t> source;
};

// Nearest-neighbour mapping of one axis. Extents may be negative: the
// covered range is then [start + extent, start), and differing signs mirror.
AxisMap mapAxis(int64_t dst, int64_t dstExtent, int64_t src, int64_t srcExtent, int64_t dstSize,
                int64_t srcSize) {
    AxisMap map;
    // dstExtent must not be 0, since it is the divisor below; blit rejects zero extents before
    // calling.
    const int64_t dstLength = std::llabs(dstExtent);
    const int64_t srcLength = std::llabs(srcExtent);
    // A negative extent starts the range at start + extent, so x 10 with extent -4 covers 6 to 9.
    const int64_t dstStart = dstExtent < 0 ? dst + dstExtent : dst;
    const int64_t srcStart = srcExtent < 0 ? src + srcExtent : src;
    const bool mirror = (dstExtent < 0) != (srcExtent < 0);
    // Clips to the destination. Starting at dstStart -3 gives begin 3, and end stops at dstSize.
    const int64_t begin = std::max<int64_t>(0, -dstStart);
    const int64_t end = std::min(dstLength, dstSize - dstStart);
    for (int64_t i = begin; i < end; ++i) {
        // Each destination step reads source offset i * srcLength / dstLength. A destination of 4
        // over a source of 2 gives 0, 0, 1, 1. In 64 bits the product of two values near 2^31
        // still fits.
        int64_t offset = i * srcLength / dstLength;
        if (mirror) {
            // Mirroring reverses the offsets, so destination step 0 reads srcStart + srcLength -
            // 1, and 4 over 2 gives 1, 1, 0, 0.
            offset = srcLength - 1 - offset;
        }
        const int64_t s = srcStart + offset;
        // Source clipping: destination indices whose source falls outside [0, srcSize) are
        // dropped, so first moves forward to the first readable one.
        if (s < 0 || s >= srcSize) {
            if (map.source.empty()) {
                continue;  // not yet inside the source
            }
            break;  // left it: the source index is monotonic in i
        }
        if (map.source.empty()) {
            map.first = dstStart + i;
        }
        map.source.push_back(static_cast<int32_t>(s));
    }
    return map;
}

// Depths the row codecs below handle. Any other depth makes blit fail without copying.
bool supportedDepth(uint16_t bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Memory row of GDI row y.
uint8_t* rowOf(const SurfaceView& view, int32_t y) {
    // A bottom-up view keeps GDI row 0 in the last memory row. With height 10, y 0 is memory row 9
    // and y 9 is row 0.
    const int32_t row = view.bottomUp ? view.height - 1 - y : y;
    return view.pixels + static_cast<size_t>(row) * view.stride;
}

// Widens a 5-bit channel by repeating its top bits below it, so 0 stays 0 and 31 becomes 248 | 7 =
// 255.
uint8_t expand5(uint32_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// Source pixels of one row, picked by the column map, as B, G, R triples.
void decodeRow(const SurfaceView& view, const uint8_t* row, const std::vector<int32_t>& columns,
               uint8_t* bgr) {
    const size_t n = columns.size();
    switch (view.bitsPerPixel) {
        case 8:
            for (size_t i = 0; i < n; ++i) {
                const uint8_t index = row[columns[i]];
                // Without a palette the index is used as a grey level, the same rule packedPalette
                // follows.
                if (view.colours != nullptr) {
                    const RGBQUAD& c = view.colours[index];
                    bgr[3 * i] = c.rgbBlue;
                    bgr[3 * i + 1] = c.rgbGreen;
                    bgr[3 * i + 2] = c.rgbRed;
                } else {
                    bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = index;
                }
            }
            break;
        case 16:
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = row + 2 * static_cast<size_t>(columns[i]);
                // Little-endian 5-5-5 with blue in the low bits. Bit 15 is masked off and ignored.
                const uint32_t v = p[0] | (p[1] << 8);
                bgr[3 * i] = expand5(v & 31);
                bgr[3 * i + 1] = expand5((v >> 5) & 31);
                bgr[3 * i + 2] = expand5((v >> 10) & 31);
            }
            break;
        default: {
            // Both 24 and 32-bit pixels start with B, G, R, and the fourth byte of a 32-bit pixel
            // is skipped.
            const size_t bytes = view.bitsPerPixel / 8;
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = row + bytes * static_cast<size_t>(columns[i]);
                bgr[3 * i] = p[0];
                bgr[3 * i + 1] = p[1];
                bgr[3 * i + 2] = p[2];
            }
            break;
        }
    }
}

// Index of the palette entry nearest to a colour, remembering the last one.
class PaletteMatcher {
  public:
    explicit PaletteMatcher(const RGBQUAD* colours) : colours_(colours) {}

    uint8_t match(uint8_t b, uint8_t g, uint8_t r) {
        // Packed as 0x00RRGGBB, so the initial lastColour_ 0xFFFFFFFF never matches and the first
        // call always searches.
        const uint32_t colour = b | (g << 8) | (r << 16);
        if (colour == lastColour_) {
            return lastIndex_;
        }
        uint8_t best = 0;
        if (colours_ == nullptr) {
            // A weighted grey level whose weights sum to 100, so a grey v, v, v maps back to index
            // v. This matches decodeRow's fallback.
            best = static_cast<uint8_t>((b * 11 + g * 59 + r * 30) / 100);
        } else {
            // Starts above the largest squared distance, 3 * 255 * 255 = 195075.
            int bestDistance = 1 << 30;
            for (int i = 0; i < 256; ++i) {
                const int db = colours_[i].rgbBlue - b;
                const int dg = colours_[i].rgbGreen - g;
                const int dr = colours_[i].rgbRed - r;
                const int distance = db * db + dg * dg + dr * dr;
                // The strict comparison keeps the lowest index among equally near entries.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<uint8_t>(i);
                }
            }
        }
        lastColour_ = colour;
        lastIndex_ = best;
        return best;
    }

  private:
    const RGBQUAD* colours_;
    uint32_t lastColour_ = 0xFFFFFFFFu;
    uint8_t lastIndex_ = 0;
};

void encodeRow(const SurfaceView& view, uint8_t* out, const uint8_t* bgr, size_t n,
               PaletteMatcher& matcher) {
    switch (view.bitsPerPixel) {
        case 8:
            for (size_t i = 0; i < n; ++i) {
                // One matcher serves the whole blit, so repeated colours across rows skip the
                // 256-entry search.
                out[i] = matcher.match(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
            }
            break;
        case 16:
            for (size_t i = 0; i < n; ++i) {
                // Keeps each channel's top 5 bits: 255 becomes 31 and 7 becomes 0. Bit 15 stays 0.
                const uint32_t v = (bgr[3 * i] >> 3) | ((bgr[3 * i + 1] >> 3) << 5) |
                                   ((bgr[3 * i + 2] >> 3) << 10);
                out[2 * i] = static_cast<uint8_t>(v);
                out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
            }
            break;
        case 24:
            // bgr already holds B, G, R per pixel, which is the 24-bit layout.
            std::memcpy(out, bgr, 3 * n);
            break;
        default:
            for (size_t i = 0; i < n; ++i) {
                out[4 * i] = bgr[3 * i];
                out[4 * i + 1] = bgr[3 * i + 1];
                out[4 * i + 2] = bgr[3 * i + 2];
                // The fourth byte is 0, the same as the direct 8-bit conversions produce from
                // packedPalette.
                out[4 * i + 3] = 0;
            }
            break;
    }
}

// B, G, R, 0 of each palette entry as one 32-bit value.
std::array<uint32_t, 256> packedPalette(const SurfaceView& view) {
    std::array<uint32_t, 256> packed{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Without a palette, entry i is the grey i, i, i, so 0x80 packs to 0x808080. The top byte
        // stays 0 and becomes the fourth byte of a 32-bit pixel.
        packed[i] = view.colours != nullptr
                        ? view.colours[i].rgbBlue | (view.colours[i].rgbGreen << 8) |
                              (view.colours[i].rgbRed << 16)
                        : i * 0x010101u;
    }
    return packed;
}

// Conversions of whole unscaled rows for the pairs the preview and the
// recorder use; false for the pairs left to the general path. 3-byte pixels
// move as 4-byte words where the fourth byte is still inside the row (every
// pixel but the last): the extra byte read is dropped, the extra byte
// written is overwritten by the next pixel.
bool convertRowDirect(const SurfaceView& src, const uint8_t* in, const SurfaceView& dst,
                      uint8_t* out, size_t n, const std::array<uint32_t, 256>& palette) {
    // This check also stops last from wrapping to SIZE_MAX when n is 0.
    if (n == 0) {
        return true;
    }
    const size_t last = n - 1;
    const auto put3 = [](uint8_t* p, uint32_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
    };
    const auto get3 = [](const uint8_t* p) -> uint32_t {
        return p[0] | (p[1] << 8) | (p[2] << 16);
    };
    // Keys the pair as source * 100 + destination: 24 to 32 bits is 2432, and 8 to 24 is 824.
    switch (src.bitsPerPixel * 100 + dst.bitsPerPixel) {
        case 2432:
            for (size_t i = 0; i < last; ++i) {
                uint32_t v;
                // For i < last the fourth byte read is the first byte of pixel i + 1, which is
                // still inside the row.
                std::memcpy(&v, in + 3 * i, 4);
                // Drops that borrowed byte so the stored fourth byte is 0.
                v &= 0xFFFFFFu;
                std::memcpy(out + 4 * i, &v, 4);
            }
            {
                // The last pixel is read as three bytes so the read stays inside the row.
                const uint32_t v = get3(in + 3 * last);
                std::memcpy(out + 4 * last, &v, 4);
            }
            return true;
        case 3224:
            for (size_t i = 0; i < last; ++i) {
                // Writes one byte past the pixel. That byte is overwritten by the next iteration,
                // so this relies on the ascending loop order.
                std::memcpy(out + 3 * i, in + 4 * i, 4);
            }
            // The last pixel gets exactly three bytes, so nothing lands past the row.
            put3(out + 3 * last, get3(in + 4 * last));
            return true;
        case 832:
            for (size_t i = 0; i < n; ++i) {
                // Each palette word already has 0 in its top byte.
                std::memcpy(out + 4 * i, &palette[in[i]], 4);
            }
            return true;
        case 824:
            for (size_t i = 0; i < last; ++i) {
                // Uses the same write-ahead as 3224: the fourth palette byte lands on pixel i + 1
                // and is then overwritten.
                std::memcpy(out + 3 * i, &palette[in[i]], 4);
            }
            put3(out + 3 * last, palette[in[last]]);
            return true;
        default:
            return false;
    }
}

// True only when each column is the previous one plus 1, which an unmirrored one-to-one map gives.
// Maps such as 0, 0, 1, 1 or 3, 2, 1, 0 go pixel by pixel. Empty and single-element maps count as
// contiguous.
bool contiguous(const std::vector<int32_t>& columns) {
    for (size_t i = 1; i < columns.size(); ++i) {
        if (columns[i] != columns[i - 1] + 1) {
            return false;
        }
    }
    return true;
}

void copyPixels(const SurfaceView& dst, int x, int y, int width, int height, const SurfaceView& src,
                int sourceX, int sourceY, int sourceWidth, int sourceHeight) {
    // Each axis is mapped once, and every row reuses the same column map.
    const AxisMap columns = mapAxis(x, width, sourceX, sourceWidth, dst.width, src.width);
    const AxisMap rows = mapAxis(y, height, sourceY, sourceHeight, dst.height, src.height);
    // Nothing of the rectangle lies inside both surfaces.
    if (columns.source.empty() || rows.source.empty()) {
        return;
    }
    const size_t n = columns.source.size();
    const size_t dstBytes = dst.bitsPerPixel / 8;
    const size_t srcBytes = src.bitsPerPixel / 8;
    // Same depth: pixels are copied as they are (8-bit ones as indices);
    // otherwise they go through B, G, R.
    const bool sameDepth = dst.bitsPerPixel == src.bitsPerPixel;
    const bool unscaled = contiguous(columns.source);

    // A blit within one surface reads from a snapshot so that it never reads
    // what it has already written.
    SurfaceView source = src;
    std::vector<uint8_t> snapshot;
    // Equal pixel pointers mean one buffer. The whole image, stride * height bytes, is copied
    // because any row may be read after it was written.
    if (src.pixels == dst.pixels) {
        snapshot.assign(src.pixels, src.pixels + static_cast<size_t>(src.stride) * src.height);
        source.pixels = snapshot.data();
    }

    // Only the converting paths use this row buffer, sized for n pixels.
    std::vector<uint8_t> bgr(sameDepth ? 0 : 3 * n);
    // Built once per blit from the source palette, for convertRowDirect's 8-bit cases.
    const std::array<uint32_t, 256> palette = packedPalette(source);
    PaletteMatcher matcher(dst.colours);
    for (size_t i = 0; i < rows.source.size(); ++i) {
        const int32_t dstRow = static_cast<int32_t>(rows.first + static_cast<int64_t>(i));
        // columns.first is at least 0, so out never starts left of the row.
        uint8_t* out = rowOf(dst, dstRow) + static_cast<size_t>(columns.first) * dstBytes;
        const uint8_t* in = rowOf(source, rows.source[i]);
        const uint8_t* first = in + static_cast<size_t>(columns.source[0]) * srcBytes;
        // This path also covers 8-bit pixels, whose indices copy unchanged even when the two
        // palettes differ.
        if (sameDepth && unscaled) {
            std::memcpy(out, first, n * dstBytes);
        } else if (sameDepth) {
            for (size_t c = 0; c < n; ++c) {
                std::memcpy(out + c * dstBytes,
                            in + static_cast<size_t>(columns.source[c]) * srcBytes, dstBytes);
            }
        } else if (!unscaled || !convertRowDirect(source, first, dst, out, n, palette)) {
            decodeRow(source, in, columns.source, bgr.data());
            encodeRow(dst, out, bgr.data(), n, matcher);
        }
    }
}

bool blit(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
          int sourceWidth, int sourceHeight, DWORD rop) {
    // Any other raster operation fails before the handles are looked up.
    if (rop != SRCCOPY) {
        return false;
    }
    auto& table = ObjectTable::instance();
    Target dst;
    Target src;
    if (!table.resolve(dest, dst) || !table.resolve(source, src)) {
        return false;
    }
    // Both handles naming one surface share one lock: the surface is locked once and src reuses
    // the destination view.
    const bool sameSurface = dst.surface != nullptr && dst.surface == src.surface;
    // Bitmap targets already carry their view from resolve, while a surface fills it in lock.
    if (dst.surface != nullptr && !dst.surface->lock(dst.view)) {
        return false;
    }
    if (src.surface != nullptr) {
        if (sameSurface) {
            src.view = dst.view;
        } else if (!src.surface->lock(src.view)) {
            dst.surface->unlock(false);
            return false;
        }
    }
    // Fails when either view has no pixels or an unsupported depth. The locks are still released
    // below.
    const bool usable = dst.view.pixels != nullptr && src.view.pixels != nullptr &&
                        supportedDepth(dst.view.bitsPerPixel) &&
                        supportedDepth(src.view.bitsPerPixel);
    // A zero extent on either side copies nothing, yet blit still returns true when the views are
    // usable.
    if (usable && width != 0 && height != 0 && sourceWidth != 0 && sourceHeight != 0) {
        copyPixels(dst.view, x, y, width, height, src.view, sourceX, sourceY, sourceWidth,
                   sourceHeight);
    }
    // Unlocks in the reverse order of locking. A shared surface is skipped here so it is unlocked
    // only once.
    if (src.surface != nullptr && !sameSurface) {
        src.surface->unlock(false);
    }
    if (dst.surface != nullptr) {
        // The destination surface gets usable, the same value blit returns.
        dst.surface->unlock(usable);
    }
    return usable;
}

}  // namespace
}  // namespace tavrin::platform::gdi

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    // The source extents equal the destination's, so columns map one to one and the memcpy or
    // direct paths apply. Equal signs never mirror.
    return tavrin::platform::gdi::blit(dest, x, y, width, height, source, sourceX, sourceY, width,
                                       height, rop)
               ? TRUE
               : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
    // Both extents pass through unchanged; scaling and mirroring come from mapAxis.
    return tavrin::platform::gdi::blit(dest, x, y, width, height, source, sourceX, sourceY,
                                       sourceWidth, sourceHeight, rop)
               ? TRUE
               : FALSE;
}
