// The preview window: its class, its placement, the drawing of every colour
// mode through both paths (read back from the window's pixels), and its
// release.
#include "display/preview_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "display/preview_class.h"
#include "imaging/colour_mode.h"
#include "platform/gdi/stock_objects.h"
#include "platform/windows/window_manager.h"
#include "scaling_reference.h"
#include "support/test_windows.h"

namespace tavrin::display {
namespace {

using imaging::ImageBuffer;
using imaging::ImageSet;
using imaging::ImageSlot;

// Class for the test's own parent windows; SetUpTestSuite registers it once for the whole suite,
// and parentWindow creates every parent from it.
constexpr const char* kParentClass = "DisplayTestParent";

// What a window shows, B, G, R, rows top first.
struct Shown {
    // Set by the first GetWindowPixels call in readWindow, which asks only for the size.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;
    // Rows are packed with no padding, because readWindow asks for a pitch of width * 3; for
    // example, width 328 with x 1 and y 2 starts at byte (2 * 328 + 1) * 3 = 1971.
    const uint8_t* at(int x, int y) const {
        return &bgr[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3];
    }
    // A window with no pixels counts as all black, since std::all_of is true on an empty range.
    bool allBlack() const {
        return std::all_of(bgr.begin(), bgr.end(), [](uint8_t b) { return b == 0; });
    }
};

Shown readWindow(HWND window) {
    Shown shown;
    // The first call passes a null buffer and only reports the client size, so the vector can be
    // sized before the pixels are read.
    GetWindowPixels(window, nullptr, 0, 0, &shown.width, &shown.height);
    shown.bgr.resize(static_cast<size_t>(shown.width) * shown.height * 3);
    // A zero-sized window leaves the vector empty, and the second call is skipped so no empty
    // buffer is handed to it.
    if (!shown.bgr.empty()) {
        GetWindowPixels(window, shown.bgr.data(), shown.width * 3,
                        static_cast<int>(shown.bgr.size()), nullptr, nullptr);
    }
    return shown;
}

// Random frame content in the output image of the mode; 16-bit words hold
// 10-bit values, and the unused fourth channel is random too.
void fillOutput(ImageSet& images, int index, uint32_t seed) {
    // The mode's output image is the one filled here; the tests then draw whatever the preview
    // makes of it.
    ImageBuffer& out = *images.output(index);
    std::mt19937 random(seed);
    const int bytes = out.bytesPerPixel();
    for (int32_t r = 0; r < out.height(); ++r) {
        uint8_t* row = out.row(r);
        // One-, three- and four-byte pixels are filled byte by byte; any other size is taken as
        // 16-bit words.
        if (bytes == 1 || bytes == 3 || bytes == 4) {
            for (int32_t i = 0; i < out.width() * bytes; ++i) {
                row[i] = static_cast<uint8_t>(random());
            }
        } else {
            // Half the row's bytes is the number of 16-bit words in the row.
            for (int32_t i = 0; i < out.width() * bytes / 2; ++i) {
                // Masking with 1023 keeps each word below 1024; memcpy stores it in host byte
                // order, which the word lambda in expectedColour reads back low byte first.
                const uint16_t word = static_cast<uint16_t>(random() & 1023);
                std::memcpy(row + 2 * i, &word, 2);
            }
        }
    }
}

// The colour the preview must show for the output pixel at memory row r,
// column x: 8-bit samples as gray, 10-bit words reduced by 2 bits.
std::array<uint8_t, 3> expectedColour(const ImageSet& images, int index, int32_t x, int32_t r) {
    // The set is taken as const here, but output() is reached through a non-const reference, hence
    // the const_cast.
    const ImageBuffer& out = *const_cast<ImageSet&>(images).output(index);
    const uint8_t* p = out.row(r) + static_cast<size_t>(x) * out.bytesPerPixel();
    // The low byte comes first and a shift by 2 maps 0..1023 onto 0..255; for example, 1023 gives
    // 255 and 7 gives 1.
    auto word = [](const uint8_t* w) { return static_cast<uint8_t>((w[0] | (w[1] << 8)) >> 2); };
    // Indices 0 and 1 are gray, so one sample is repeated in all three channels. Indices 2 and 3
    // copy the first three bytes in memory order, and the fourth byte of a four-byte pixel is
    // ignored. Any other index reads three words.
    switch (index) {
        case 0:
            return {p[0], p[0], p[0]};
        case 1:
            return {word(p), word(p), word(p)};
        case 2:
        case 3:
            return {p[0], p[1], p[2]};
        default:
            return {word(p), word(p + 2), word(p + 4)};
    }
}

// First window pixel that is not the picture's pixel, as "x,y", or "". The
// mirrored blit shows memory row y at window row y; the scaled path shows
// display memory row (height - 1 - y), which took the reversed source row.
std::string firstWrongPixel(const Shown& shown, const ImageSet& images, int index, DrawPath path) {
    const ImageBuffer& out = *const_cast<ImageSet&>(images).output(index);
    const int32_t sw = out.width();
    const int32_t sh = out.height();
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            // On the mirrored blit, window pixel (x, y) is output pixel (x, y) unchanged.
            int32_t sx = x;
            int32_t sy = y;
            // On the scaled path, the same reference formulas as the scaler test pick the column,
            // and the row is looked up from the flipped display row.
            if (path == DrawPath::Scaled) {
                sx = reference::sourceIndex(x, sw, shown.width);
                sy = reference::sourceRow(shown.height - 1 - y, sh, shown.height);
            }
            const auto want = expectedColour(images, index, sx, sy);
            if (std::memcmp(shown.at(x, y), want.data(), 3) != 0) {
                return std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return "";
}

// Parents made in a test are collected in parents_ and destroyed in TearDown, so no window
// outlives its test.
class PreviewWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { tavrin::testing::registerWindowClass(kParentClass); }
    void TearDown() override {
        // Some tests destroy their parent themselves, so this call can find the window already
        // gone.
        for (HWND window : parents_) {
            DestroyWindow(window);
        }
    }

    // An application window whose client area is width x height.
    HWND parentWindow(int width, int height) {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        const HWND window = tavrin::testing::createSizedTopLevel(kParentClass, width, height);
        EXPECT_NE(window, nullptr);
        parents_.push_back(window);
        return window;
    }

    std::vector<HWND> parents_;
};

TEST(PreviewClass, NameIsTwoGroupsOfEightLowerCaseHexDigits) {
    // Each group is zero-padded to eight digits and written in lower case: 0x1234ABCD becomes
    // "1234abcd", and 1 becomes "00000001".
    EXPECT_EQ(formatPreviewClassName(0x1234ABCDu, 0xDEADBEEFu), "VideoRenderer_1234abcd_deadbeef");
    EXPECT_EQ(formatPreviewClassName(1, 0), "VideoRenderer_00000001_00000000");

    int owner = 0;
    char address[9];
    // The expected first group is the low 32 bits of the owner's address, in eight lower-case hex
    // digits; nine chars leave room for the terminator.
    std::snprintf(address, sizeof address, "%08x",
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&owner)));
    const std::string name = makePreviewClassName(&owner);
    const auto lowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    // 31 is the 14-char prefix, plus 8 digits, one underscore and 8 more digits.
    ASSERT_EQ(name.size(), 31u) << name;
    EXPECT_EQ(name.substr(0, 14), "VideoRenderer_");
    EXPECT_EQ(name[22], '_');
    // The two hex groups start right after the prefix (14) and right after the underscore at 22
    // (23).
    for (size_t i : {14u, 23u}) {
        const std::string group = name.substr(i, 8);
        EXPECT_TRUE(std::all_of(group.begin(), group.end(), lowerHex)) << name;
    }
    // Only the first group is tied to the owner's address; the second is checked just for being
    // hex.
    EXPECT_EQ(name.substr(14, 8), address);
}

TEST(PreviewClass, DescriptionNamesArrowCursorAndBlackBackground) {
    const WNDCLASSEXA c = makePreviewWindowClass("Name");
    EXPECT_EQ(c.cbSize, sizeof(WNDCLASSEXA));
    EXPECT_EQ(c.style, 0u);
    EXPECT_EQ(c.cbClsExtra, 0);
    EXPECT_EQ(c.cbWndExtra, 0);
    EXPECT_EQ(c.hInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(c.hIcon, nullptr);
    EXPECT_EQ(c.hIconSm, nullptr);
    EXPECT_NE(c.hCursor, nullptr);
    EXPECT_EQ(c.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(c.hbrBackground, nullptr);
    EXPECT_EQ(static_cast<HGDIOBJ>(c.hbrBackground), GetStockObject(BLACK_BRUSH));
    // Makes sure the black-brush comparison above means something, by checking that stock brushes
    // can be told apart.
    EXPECT_NE(GetStockObject(BLACK_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(c.lpszMenuName, nullptr);
    EXPECT_STREQ(c.lpszClassName, "Name");
    EXPECT_EQ(c.lpfnWndProc, &previewWindowProcedure);
}

TEST_F(PreviewWindowTest, ProcedureLeavesEverythingToTheDefault) {
    // The default procedure closes a window on WM_CLOSE.
    const HWND window = parentWindow(10, 10);
    // Any window will do here, since the procedure hands WM_CLOSE to the default, which destroys
    // the window; so the window is gone afterwards.
    EXPECT_EQ(previewWindowProcedure(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(PreviewWindowTest, TopLevelWindowIsCentredWithTheSubSampledClientSize) {
    struct Case {
        int32_t frameWidth, frameHeight, factor, clientWidth, clientHeight;
    };
    // The client size is the frame size divided by the factor, using integer division: 494 / 4 =
    // 123.5 becomes 123.
    const Case cases[] = {
        {656, 494, 1, 656, 494},
        {656, 494, 2, 328, 247},
        {656, 494, 4, 164, 123},
        {4000, 3000, 1, 4000, 3000},  // larger than the screen: placed at 0, 0
        // The outer size stops at the end of the 32-bit range, so the frame
        // takes its share from the client area.
        {INT32_MAX, INT32_MAX, 1, INT32_MAX - 16, INT32_MAX - 39},
    };
    for (const Case& c : cases) {
        PreviewWindow preview;
        // A top-level preview takes its size from the frame and factor alone; the rectangle given
        // here does not show up in the client size.
        ASSERT_TRUE(preview.create(nullptr, PreviewRect{5, 5, 1, 1}, c.frameWidth, c.frameHeight,
                                   c.factor));
        const auto record = platform::findWindow(preview.window());
        ASSERT_TRUE(record.has_value());
        RECT client{};
        ASSERT_TRUE(GetClientRect(preview.window(), &client));
        EXPECT_EQ(client.right, c.clientWidth) << c.factor;
        EXPECT_EQ(client.bottom, c.clientHeight) << c.factor;
        // The outer size, frame included, is what gets centred, not the client size.
        const LONG width = record->rect.right - record->rect.left;
        const LONG height = record->rect.bottom - record->rect.top;
        // Centred on the screen: the display's, or the fixed one without.
        EXPECT_EQ(record->rect.left,
                  std::max<LONG>((GetSystemMetrics(SM_CXSCREEN) - width) / 2, 0));
        EXPECT_EQ(record->rect.top,
                  std::max<LONG>((GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0));
        EXPECT_EQ(record->style, 0x16CF0000u);
        EXPECT_EQ(record->text, "Active Window");
        EXPECT_EQ(record->parent, nullptr);
        EXPECT_EQ(record->menu, nullptr);
        // The window must belong to the class this preview registered for itself.
        EXPECT_EQ(record->className, preview.className());
        EXPECT_EQ(record->instance, GetModuleHandleA(nullptr));
        EXPECT_TRUE(IsWindowVisible(preview.window()));
        EXPECT_NE(preview.deviceContext(), nullptr);
    }
}

// A child window takes the rectangle as left, top, width and height: 10 + 328 = 338 and 20 + 247 =
// 267.
TEST_F(PreviewWindowTest, ChildWindowTakesThePreviewRectangle) {
    const HWND parent = parentWindow(400, 300);
    PreviewWindow preview;
    ASSERT_TRUE(preview.create(parent, PreviewRect{10, 20, 328, 247}, 656, 494, 1));
    const auto record = platform::findWindow(preview.window());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->parent, parent);
    EXPECT_EQ(record->rect.left, 10);
    EXPECT_EQ(record->rect.top, 20);
    EXPECT_EQ(record->rect.right, 338);
    EXPECT_EQ(record->rect.bottom, 267);
    EXPECT_EQ(record->style, 0x52000000u);
    EXPECT_EQ(record->text, "ActiveMovie Window");
    EXPECT_EQ(record->menu, reinterpret_cast<HMENU>(uintptr_t{6540}));
    EXPECT_EQ(record->instance, GetModuleHandleA(nullptr));
    EXPECT_EQ(record->className, preview.className());
}

TEST_F(PreviewWindowTest, FailedCreationLeavesNothingBehind) {
    const HWND gone = parentWindow(50, 50);
    DestroyWindow(gone);
    PreviewWindow preview;
    // A destroyed parent makes creation fail, and every accessor must then read as empty.
    EXPECT_FALSE(preview.create(gone, PreviewRect{0, 0, 10, 10}, 656, 494, 1));
    EXPECT_EQ(preview.window(), nullptr);
    EXPECT_EQ(preview.deviceContext(), nullptr);
    EXPECT_EQ(preview.className(), "");
    // A sub-sampling factor of 0 is refused as well, even for a top-level window.
    EXPECT_FALSE(preview.create(nullptr, PreviewRect{}, 656, 494, 0));
    EXPECT_EQ(preview.window(), nullptr);
}

// Every colour mode, drawn into windows of the picture's size (the mirrored
// blit, except for 16 bits) and of other sizes (the display image): the
// window shows the picture upright, row 0 at the top.
TEST_F(PreviewWindowTest, EveryColourModeDrawsThePictureUpright) {
    struct Placement {
        bool topLevel;
        int32_t frameWidth, frameHeight, clientWidth, clientHeight;
    };
    const Placement placements[] = {
        {true, 656, 494, 656, 494},  // a top-level window of the frame's size
        {false, 12, 8, 12, 8},       // a child of the frame's size
        {false, 12, 8, 24, 16},      // twice as large
        {false, 12, 8, 7, 5},        // smaller, by odd factors
    };
    const HWND parent = parentWindow(700, 520);
    for (int index = 0; index < 6; ++index) {
        for (const Placement& p : placements) {
            SCOPED_TRACE("colour mode index " + std::to_string(index) + ", client " +
                         std::to_string(p.clientWidth) + "x" + std::to_string(p.clientHeight));
            ImageSet images;
            ASSERT_TRUE(images.prepare(index, p.frameWidth, p.frameHeight));
            // The seed depends on the mode and the client width, so each combination gets
            // different content.
            fillOutput(images, index, static_cast<uint32_t>(index * 100 + p.clientWidth));
            PreviewWindow preview;
            ASSERT_TRUE(p.topLevel
                            ? preview.create(nullptr, PreviewRect{}, p.frameWidth, p.frameHeight, 1)
                            : preview.create(parent,
                                             PreviewRect{3, 4, p.clientWidth, p.clientHeight},
                                             p.frameWidth, p.frameHeight, 1));

            const bool sameSize = p.clientWidth == p.frameWidth && p.clientHeight == p.frameHeight;
            // The mirrored blit is chosen only when the client size equals the frame size and the
            // index is not 1; every other case goes through the display image.
            const DrawPath expected = sameSize && index != 1 ? DrawPath::Stretch : DrawPath::Scaled;
            ASSERT_EQ(preview.draw(images, index), expected);

            const Shown shown = readWindow(preview.window());
            ASSERT_EQ(shown.width, p.clientWidth);
            ASSERT_EQ(shown.height, p.clientHeight);
            EXPECT_EQ(firstWrongPixel(shown, images, index, expected), "");

            const ImageBuffer& display = images.buffer(ImageSlot::Display);
            // The mirrored blit never touches the display image. The scaled path sizes it to the
            // client area, at 8 bits for indices 0 and 1 and 24 bits for the others.
            if (expected == DrawPath::Stretch) {
                EXPECT_TRUE(display.empty());
            } else {
                EXPECT_EQ(display.width(), p.clientWidth);
                EXPECT_EQ(display.height(), p.clientHeight);
                EXPECT_EQ(display.bitsPerPixel(), index < 2 ? 8 : 24);
            }
        }
    }
}

TEST_F(PreviewWindowTest, HalfSizeChildShowsEverySecondPixelOfEverySecondRow) {
    // Each pixel tells its own column and row.
    ImageSet images;
    // With index 2 the picture is the Rgb24 buffer itself, so it is written directly.
    ASSERT_TRUE(images.prepare(2, 656, 494));
    ImageBuffer& picture = images.buffer(ImageSlot::Rgb24);
    for (int32_t r = 0; r < 494; ++r) {
        for (int32_t x = 0; x < 656; ++x) {
            uint8_t* p = picture.row(r) + 3 * x;
            // Each pixel encodes its position: byte 2 holds the column's low 8 bits and byte 1 the
            // row's low 8 bits. The low nibble of byte 0 holds column >> 8 (at most 2 for column
            // 655), and the high nibble holds row >> 8 (at most 1 for row 493).
            p[0] = static_cast<uint8_t>((x >> 8) | ((r >> 8) << 4));
            p[1] = static_cast<uint8_t>(r);
            p[2] = static_cast<uint8_t>(x);
        }
    }
    const HWND parent = parentWindow(400, 300);
    PreviewWindow preview;
    ASSERT_TRUE(preview.create(parent, PreviewRect{0, 0, 328, 247}, 656, 494, 1));
    // The client is half the frame's size, so the scaled path is taken.
    ASSERT_EQ(preview.draw(images, 2), DrawPath::Scaled);

    const Shown shown = readWindow(preview.window());
    ASSERT_EQ(shown.width, 328);
    ASSERT_EQ(shown.height, 247);
    // Window row y shows picture row 2y + 1: the reversed rows are counted
    // from the bottom row 493. Window column x shows picture column 2x.
    int wrong = 0;
    // At most five failures are reported, so a wholesale mismatch does not flood the log.
    for (int y = 0; y < 247 && wrong < 5; ++y) {
        for (int x = 0; x < 328 && wrong < 5; ++x) {
            const int32_t column = 2 * x;
            // For example, window row 0 shows picture row 1, and window row 246 shows picture row
            // 493, the bottom row.
            const int32_t row = 2 * y + 1;
            const uint8_t* p = shown.at(x, y);
            // This decodes the position packed into the pixel when the picture was filled.
            const int32_t shownColumn = p[2] | ((p[0] & 15) << 8);
            const int32_t shownRow = p[1] | ((p[0] >> 4) << 8);
            if (shownColumn != column || shownRow != row) {
                ADD_FAILURE() << "window " << x << "," << y << " shows column " << shownColumn
                              << " row " << shownRow;
                ++wrong;
            }
        }
    }
}

TEST_F(PreviewWindowTest, WiderWindowRepeatsColumnsAndReadsNoPadding) {
    // A 5 x 4 frame of 8-bit samples has rows of 8 bytes; the three padding
    // bytes of each row hold 255, which no pixel has.
    ImageSet images;
    ASSERT_TRUE(images.prepare(0, 5, 4));
    ImageBuffer& raw = images.buffer(ImageSlot::Raw8);
    // Five one-byte pixels give rows padded to 8 bytes, leaving three padding bytes per row.
    ASSERT_EQ(raw.stride(), 8u);
    for (int32_t r = 0; r < 4; ++r) {
        for (uint32_t i = 0; i < raw.stride(); ++i) {
            // Pixel values go no higher than 34, so 255 can only have come from a padding byte.
            raw.row(r)[i] = i < 5 ? static_cast<uint8_t>(10 * r + i) : 255;
        }
    }
    const HWND parent = parentWindow(100, 50);
    PreviewWindow preview;
    ASSERT_TRUE(preview.create(parent, PreviewRect{0, 0, 13, 4}, 5, 4, 1));
    ASSERT_EQ(preview.draw(images, 0), DrawPath::Scaled);

    const Shown shown = readWindow(preview.window());
    ASSERT_EQ(shown.width, 13);
    for (int y = 0; y < 4; ++y) {
        int previous = -1;
        for (int x = 0; x < 13; ++x) {
            const int value = shown.at(x, y)[0];
            ASSERT_NE(value, 255) << x << "," << y;
            // The tens digit gives the frame row and the units digit gives the frame column;
            // window row y must show frame row y, that is, upright.
            const int column = value % 10;
            EXPECT_EQ(value / 10, y) << "row of " << x << "," << y;
            // Columns never go backwards across the window: each source column repeats, then the
            // next one follows.
            EXPECT_GE(column, previous) << x << "," << y;
            previous = column;
        }
        // With 5 columns spread over 13, window column 12 maps to source column 4, as in the
        // scaler's index test.
        EXPECT_EQ(previous, 4) << "the last column shows the frame's last column";
    }
}

TEST_F(PreviewWindowTest, NothingIsDrawnWithoutAVisibleWindowButTheFrameIsConverted) {
    // Hidden is created and then hidden, None is never created, and Empty has a client width of
    // zero.
    enum class Window { Hidden, None, Empty };
    const HWND parent = parentWindow(100, 100);
    for (int index : {1, 3, 4, 5}) {
        for (Window kind : {Window::Hidden, Window::None, Window::Empty}) {
            SCOPED_TRACE("colour mode index " + std::to_string(index) + ", case " +
                         std::to_string(static_cast<int>(kind)));
            ImageSet images;
            ASSERT_TRUE(images.prepare(index, 6, 4));
            fillOutput(images, index, 99);
            PreviewWindow preview;
            if (kind == Window::Hidden) {
                ASSERT_TRUE(preview.create(parent, PreviewRect{0, 0, 6, 4}, 6, 4, 1));
                ShowWindow(preview.window(), SW_HIDE);
            } else if (kind == Window::Empty) {
                ASSERT_TRUE(preview.create(parent, PreviewRect{0, 0, 0, 4}, 6, 4, 1));
            }
            // None of the three cases draws anything, yet the frame is still converted into the
            // mode's preview picture.
            EXPECT_EQ(preview.draw(images, index), DrawPath::None);

            const imaging::ColourMode& mode = *imaging::colourModeByIndex(index);
            const ImageBuffer& picture = images.buffer(mode.previewPicture);
            for (int32_t r = 0; r < 4; ++r) {
                for (int32_t x = 0; x < 6; ++x) {
                    const auto want = expectedColour(images, index, x, r);
                    // The first channel is checked for every picture; all three channels are
                    // compared only when the picture has three bytes per pixel.
                    const uint8_t* p = picture.row(r) + x * picture.bytesPerPixel();
                    EXPECT_EQ(p[0], want[0]) << x << "," << r;
                    if (picture.bytesPerPixel() == 3) {
                        EXPECT_EQ(std::memcmp(p, want.data(), 3), 0) << x << "," << r;
                    }
                }
            }
            // The display image is never prepared when there is nothing to draw into.
            EXPECT_TRUE(images.buffer(ImageSlot::Display).empty());
            // The parent's client area stays black, so the preview drew nothing into it.
            EXPECT_TRUE(readWindow(parent).allBlack());
        }
    }
}

TEST_F(PreviewWindowTest, EachPreviewRegistersAClassOfItsOwn) {
    int firstOwner = 0;
    int secondOwner = 0;
    PreviewWindow first(&firstOwner);
    PreviewWindow second(&secondOwner);
    ASSERT_TRUE(first.create(nullptr, PreviewRect{}, 64, 48, 1));
    ASSERT_TRUE(second.create(nullptr, PreviewRect{}, 64, 48, 1));
    // Each owner's address goes into its class name, so two owners get two classes.
    EXPECT_NE(first.className(), second.className());
    EXPECT_NE(first.window(), second.window());

    // The same owner again: a new class and window take the place of the
    // earlier ones, which are gone at once, so repeated previews hold one
    // window.
    const HWND earlier = first.window();
    const std::string earlierClass = first.className();
    // Creating again for the same owner must destroy the earlier window and unregister its class
    // first.
    ASSERT_TRUE(first.create(nullptr, PreviewRect{}, 64, 48, 1));
    EXPECT_NE(first.className(), earlierClass);
    EXPECT_NE(first.window(), earlier);
    EXPECT_FALSE(IsWindow(earlier));
    WNDCLASSEXA again = makePreviewWindowClass(earlierClass.c_str());
    // Registering the earlier name again only succeeds if it was unregistered; the test then
    // unregisters it to clean up.
    EXPECT_NE(RegisterClassExA(&again), 0) << "the earlier class was not unregistered";
    UnregisterClassA(earlierClass.c_str(), GetModuleHandleA(nullptr));

    ImageSet images;
    ASSERT_TRUE(images.prepare(2, 64, 48));
    fillOutput(images, 2, 5);
    // The new window has the frame's size and index 2 is not 1, so the mirrored blit draws it.
    ASSERT_EQ(first.draw(images, 2), DrawPath::Stretch);
    EXPECT_FALSE(readWindow(first.window()).allBlack());
}

TEST_F(PreviewWindowTest, DestroyReleasesEverythingOnce) {
    const HWND parent = parentWindow(100, 100);
    PreviewWindow preview;
    ASSERT_TRUE(preview.create(parent, PreviewRect{0, 0, 20, 10}, 20, 10, 1));
    const HWND window = preview.window();
    const std::string name = preview.className();

    preview.destroy();
    EXPECT_EQ(preview.window(), nullptr);
    EXPECT_EQ(preview.deviceContext(), nullptr);
    EXPECT_EQ(preview.className(), "");
    EXPECT_FALSE(IsWindow(window));
    WNDCLASSEXA again = makePreviewWindowClass(name.c_str());
    EXPECT_NE(RegisterClassExA(&again), 0) << "the class was not unregistered";
    UnregisterClassA(name.c_str(), GetModuleHandleA(nullptr));

    // A second destroy finds nothing to release and must do nothing.
    preview.destroy();  // nothing left: harmless
    ImageSet images;
    ASSERT_TRUE(images.prepare(3, 20, 10));
    fillOutput(images, 3, 1);
    // With no window, draw reports None but still converts the frame: the Rgb32 output is copied
    // into the Rgb24 picture, so their first bytes match.
    EXPECT_EQ(preview.draw(images, 3), DrawPath::None);
    EXPECT_EQ(images.buffer(ImageSlot::Rgb24).row(0)[0], images.buffer(ImageSlot::Rgb32).row(0)[0])
        << "converted after destroy too";
}

TEST_F(PreviewWindowTest, ParentClosedFirstStillReleasesTheClass) {
    const HWND parent = parentWindow(100, 100);
    PreviewWindow preview;
    ASSERT_TRUE(preview.create(parent, PreviewRect{0, 0, 20, 10}, 20, 10, 1));
    const std::string name = preview.className();
    // Destroying the parent takes the child preview window with it, while the preview still holds
    // its class name.
    DestroyWindow(parent);

    ImageSet images;
    ASSERT_TRUE(images.prepare(0, 20, 10));
    EXPECT_EQ(preview.draw(images, 0), DrawPath::None);
    int32_t width = 0;
    int32_t height = 0;
    // Once its window is gone, the preview reports it as not visible, with no client area.
    EXPECT_FALSE(preview.isVisibleWithClientArea(width, height));

    // Even after the window has gone with its parent, destroy must still unregister the class,
    // which the re-registration below confirms.
    preview.destroy();
    WNDCLASSEXA again = makePreviewWindowClass(name.c_str());
    EXPECT_NE(RegisterClassExA(&again), 0);
    UnregisterClassA(name.c_str(), GetModuleHandleA(nullptr));
}

TEST_F(PreviewWindowTest, DisplayImageIsSizedOnlyForAVisibleWindow) {
    const HWND parent = parentWindow(100, 100);
    PreviewWindow preview;
    int32_t width = 0;
    int32_t height = 0;
    // A preview that was never created is not visible.
    EXPECT_FALSE(preview.isVisibleWithClientArea(width, height));

    ASSERT_TRUE(preview.create(parent, PreviewRect{0, 0, 40, 30}, 656, 494, 1));
    ASSERT_TRUE(preview.isVisibleWithClientArea(width, height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);

    struct Case {
        int index;
        uint16_t bits;
    };
    for (const Case c : {Case{0, 8}, Case{1, 8}, Case{2, 24}, Case{5, 24}}) {
        ImageSet images;
        // The display image is sized to the client area, 40 x 30, and takes the mode's depth.
        ASSERT_TRUE(preview.prepareDisplay(images, c.index));
        const ImageBuffer& display = images.buffer(ImageSlot::Display);
        EXPECT_EQ(display.width(), 40) << c.index;
        EXPECT_EQ(display.height(), 30) << c.index;
        EXPECT_EQ(display.bitsPerPixel(), c.bits) << c.index;
    }

    ShowWindow(preview.window(), SW_HIDE);
    EXPECT_FALSE(preview.isVisibleWithClientArea(width, height));
    ImageSet images;
    // A hidden window still reports success, but the display image is left empty.
    EXPECT_TRUE(preview.prepareDisplay(images, 2));
    EXPECT_TRUE(images.buffer(ImageSlot::Display).empty());
}

TEST_F(PreviewWindowTest, DisplayImageFollowsTheDepthOfTheMode) {
    // The same client size with an 8-bit and then a 24-bit mode: the display
    // image must be re-created at 24 bits, not written past its 8-bit rows.
    ImageSet images;
    ASSERT_TRUE(images.prepare(0, 12, 8));
    // The same set is prepared for an 8-bit and then a 24-bit mode, so both outputs exist side by
    // side.
    ASSERT_TRUE(images.prepare(2, 12, 8));
    const HWND parent = parentWindow(100, 100);
    PreviewWindow preview;
    ASSERT_TRUE(preview.create(parent, PreviewRect{0, 0, 30, 20}, 12, 8, 1));

    fillOutput(images, 0, 1);
    ASSERT_EQ(preview.draw(images, 0), DrawPath::Scaled);
    EXPECT_EQ(images.buffer(ImageSlot::Display).bitsPerPixel(), 8);

    fillOutput(images, 2, 2);
    ASSERT_EQ(preview.draw(images, 2), DrawPath::Scaled);
    EXPECT_EQ(images.buffer(ImageSlot::Display).bitsPerPixel(), 24);
    // The window must show the 24-bit picture correctly through the re-created display image.
    EXPECT_EQ(firstWrongPixel(readWindow(preview.window()), images, 2, DrawPath::Scaled), "");
}

TEST_F(PreviewWindowTest, DestroyWaitsForADrawOnAnotherThread) {
    const HWND parent = parentWindow(200, 200);
    PreviewWindow preview;
    ASSERT_TRUE(preview.create(parent, PreviewRect{0, 0, 100, 70}, 64, 48, 1));
    ImageSet images;
    ASSERT_TRUE(images.prepare(3, 64, 48));
    fillOutput(images, 3, 8);

    std::atomic<int> drawn{0};
    std::atomic<bool> stop{false};
    std::atomic<int> afterDestroy{0};
    std::atomic<bool> destroyed{false};
    // A second thread draws in a loop and reads the destroyed flag before each draw. Since the
    // flag is set only after destroy returns, any draw that saw true began after the window was
    // released and must report None.
    std::thread capture([&] {
        while (!stop.load()) {
            const bool wasDestroyed = destroyed.load();
            const DrawPath path = preview.draw(images, 3);
            if (wasDestroyed) {
                EXPECT_EQ(path, DrawPath::None);
                afterDestroy.fetch_add(1);
            } else if (path != DrawPath::None) {
                drawn.fetch_add(1);
            }
        }
    });
    // The main thread waits for three real draws, so destroy is called while drawing is under way.
    while (drawn.load() < 3) {
        std::this_thread::yield();
    }
    preview.destroy();
    destroyed.store(true);
    // It then waits for three draws that began after destroy, so the None check has actually run
    // before the thread stops.
    while (afterDestroy.load() < 3) {
        std::this_thread::yield();
    }
    stop.store(true);
    capture.join();
    EXPECT_EQ(preview.window(), nullptr);
}

}  // namespace
}  // namespace tavrin::display
