/*
 * Registers and runs the demo's top-level window, whose static procedure counts the SDK's frame
 * and error notifications into a Notifications object. create passes &notifications_ to
 * createProgramWindow, and the procedure gets that pointer back through createdWith. While the
 * pointer is null, SDK messages fall through to DefWindowProcA. A frame notification carries the
 * address of a record the SDK may still be rewriting, so each field is copied with an acquire
 * load. The copy is then compared with what the running callback stream should deliver.
 */
#include "demo_window.h"

namespace tavrin::cli {

namespace {

constexpr char kClassName[] = "TavrinDemoApplication";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

// The SDK rewrites its records from its own thread; every field is read
// whole, as it is written.
template <typename T>
T readWhole(const T& field) {
    // An acquire load reads each field in one piece, so no single field is half old and half new;
    // different fields can still come from different rewrites.
    return __atomic_load_n(&field, __ATOMIC_ACQUIRE);
}

TavrinFrameInfo readRecord(const TavrinFrameInfo* record) {
    TavrinFrameInfo copy{};
    copy.size = readWhole(record->size);
    copy.width = readWhole(record->width);
    copy.height = readWhole(record->height);
    copy.bitsPerPixel = readWhole(record->bitsPerPixel);
    copy.frameRate = readWhole(record->frameRate);
    copy.buffer = readWhole(record->buffer);
    return copy;
}

void tallyFrame(Notifications& tally, WPARAM wParam, LPARAM lParam) {
    // A null expectedBuffer means no callback stream runs, so every frame notification is ignored,
    // failed ones included.
    if (tally.expectedBuffer == nullptr) {
        return;
    }
    // wParam 0 marks a failed frame, with the code in lParam; otherwise wParam holds the record's
    // address.
    if (wParam == 0) {
        ++tally.failedFrames;
        tally.lastFrameFailure = static_cast<int32_t>(lParam);
        return;
    }
    const TavrinFrameInfo record = readRecord(reinterpret_cast<const TavrinFrameInfo*>(wParam));
    const Clock::time_point now = Clock::now();
    // firstFrame is set only on the first counted frame, so lastFrame - firstFrame spans frames -
    // 1 intervals.
    tally.firstFrame = tally.frames == 0 ? now : tally.firstFrame;
    tally.lastFrame = now;
    ++tally.frames;
    tally.lastRecord = record;
    // A rate of 0 or less keeps the last positive rate in reportedRate.
    if (record.frameRate > 0) {
        tally.reportedRate = record.frameRate;
    }
    const TavrinFrameInfo& expected = tally.expected;
    // The record must point at the callback buffer, carry its own struct size and match the
    // expected width, height and depth; any one difference counts once.
    if (record.buffer != tally.expectedBuffer || record.size != sizeof(TavrinFrameInfo) ||
        record.width != expected.width || record.height != expected.height ||
        record.bitsPerPixel != expected.bitsPerPixel) {
        ++tally.mismatchedRecords;
    }
}

}  // namespace

const ProgramWindowClass DemoWindow::kWindowClass{kClassName, procedure, kStyle};

DemoWindow::~DemoWindow() {
    destroyProgramWindow(kWindowClass, window_, registered_);
}

LRESULT DemoWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* tally = createdWith<Notifications>(window, message, lParam);
    if (message == WM_CREATE) {
        return 0;
    }
    if (tally != nullptr && message == TAVRIN_MSG_FRAME) {
        tallyFrame(*tally, wParam, lParam);
        return 0;
    }
    if (tally != nullptr && message == TAVRIN_MSG_ERROR) {
        // Error notifications with code 0 are not counted.
        if (lParam != 0) {
            ++tally->errors;
            tally->lastError = static_cast<int32_t>(lParam);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool DemoWindow::create(int width, int height) {
    window_ = createProgramWindow(kWindowClass, "tavrin demo", width, height, &notifications_,
                                  registered_);
    return window_ != nullptr;
}

bool DemoWindow::resizeClient(int width, int height) {
    const SIZE outer = programWindowSize(kWindowClass, width, height);
    return SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER) != 0;
}

}  // namespace tavrin::cli
