// Every kind of frame reader at once against a capture thread that never
// rests: Tavrin_GetImage, Tavrin_SaveImage, a recording and the preview
// window, while the simulated camera has the next frame ready at every read.
// Each frame a reader receives must be one whole frame of the camera: the
// moving scene stamps its sequence number into every frame, and the frame
// of that number is rendered again here and compared sample by sample. And
// no reader may wait for a frame being processed: the capture thread never
// holds the frame lock while it fetches, processes or draws a frame. Run
// under the thread sanitizer, it also shows that the readers and the
// capture thread touch nothing unguarded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/handle_table.h"
#include "device/camera_device_730qv.h"
#include "fileio/avi_parser.h"
#include "session/session_fixture.h"
#include "sim/scene.h"
#include "sim/sensor_layout.h"
#include "support/still_file_readers.h"

namespace tavrin::testing {
namespace {

using sim::kSensorHeight;
using sim::kSensorWidth;

constexpr size_t kFrameSamples = static_cast<size_t>(kSensorWidth) * kSensorHeight;
// Enough frames through each reader to overlap many frames being processed,
// few enough for a sanitizer build on a loaded machine.
constexpr int kFramesTaken = 20;
constexpr int kStillsSaved = 5;
constexpr int kWindowsRead = 10;
constexpr uint32_t kRecordingMs = 1500;
constexpr auto kDeadline = std::chrono::minutes(5);

// What the readers saw, and every frame that was not a whole frame.
class Findings {
  public:
    Findings(uint16_t gain, uint16_t exposure) : gain_(gain), exposure_(exposure) {}

    // Checks 656 x 494 samples, top row first, against the camera's frame of
    // the number stamped into them; returns that number.
    uint32_t check(const std::vector<uint8_t>& samples, const char* reader) {
        const uint32_t sequence = sim::sequenceNumberInFrame(samples.data(), kSensorWidth);
        std::vector<uint8_t> sent(sim::kFrameReadLength);
        scene_.render(sequence, gain_, exposure_, sent.data());
        for (int row = 0; row < kSensorHeight; ++row) {
            if (std::memcmp(samples.data() + static_cast<size_t>(row) * kSensorWidth,
                            sent.data() + static_cast<size_t>(row) * sim::kLinePitch,
                            kSensorWidth) != 0) {
                fail(std::string(reader) + ": frame " + std::to_string(sequence) +
                     " differs at row " + std::to_string(row));
                break;
            }
        }
        return sequence;
    }
    void fail(const std::string& what) {
        std::lock_guard lock(mutex_);
        failures_.push_back(what);
    }
    std::vector<std::string> failures() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }

  private:
    const sim::Scene scene_ = sim::Scene::moving();
    const uint16_t gain_;
    const uint16_t exposure_;
    mutable std::mutex mutex_;
    std::vector<std::string> failures_;
};

class FrameReadersStress : public SessionTest {
  protected:
    void SetUp() override {
        device::CameraDevice730QV::setSensorSettleDelays(0, 0);
        sim::SimulatedCamera::Options options;
        options.scene = sim::Scene::Kind::Moving;
        options.timing = sim::SimulatedCamera::Timing::instant();
        options.pacing = sim::SimulatedCamera::Pacing::Immediate;
        attachCamera(options);
        open();
        // 8 bits and every adjustment at rest: the output image is the
        // camera's mosaic, stamp included.
        Tavrin_SetColorMode(handle_, 8);
        Tavrin_SetWaitTime(handle_, 0);
        Tavrin_SetGrayMode(handle_, 0);
        Tavrin_SetMirrorH(handle_, 0);
        Tavrin_SetMirrorV(handle_, 0);
        Tavrin_SetAutoIris(handle_, 0);
        for (int32_t id : {TAVRIN_BRIGHTNESS, TAVRIN_CONTRAST, TAVRIN_HUE, TAVRIN_SATURATION,
                           TAVRIN_SHARPNESS}) {
            Tavrin_SetFilterValue(handle_, id, 0);
        }
        Tavrin_SetGamma(handle_, 100);
    }
    void TearDown() override {
        SessionTest::TearDown();
        device::CameraDevice730QV::setSensorSettleDelays(device::CameraDevice730QV::kStartSettleMs,
                                                         device::CameraDevice730QV::kRenewDelayMs);
    }
    std::string file(const char* name) const { return (environment_.directory() / name).string(); }
};

// GetImage returns each frame once, so the numbers rise.
void takeFrames(TavrinCamera handle, Findings& findings, std::atomic<int>& taken,
                const std::atomic<bool>& stop) {
    std::vector<uint8_t> frame(kFrameSamples);
    uint32_t last = 0;
    while (!stop) {
        if (Tavrin_GetImage(handle, frame.data(), static_cast<int32_t>(frame.size()), 1) != 1) {
            std::this_thread::yield();
            continue;
        }
        const uint32_t sequence = findings.check(frame, "GetImage");
        if (sequence <= last) {
            findings.fail("GetImage: frame " + std::to_string(sequence) + " after " +
                          std::to_string(last));
        }
        last = sequence;
        ++taken;
    }
}

void saveStills(TavrinCamera handle, const std::string& path, Findings& findings,
                std::atomic<int>& saved, const std::atomic<bool>& stop) {
    std::vector<uint8_t> frame(kFrameSamples);
    while (!stop) {
        if (Tavrin_SaveImage(handle, path.c_str(), TAVRIN_FILE_BMP) != 1) {
            std::this_thread::yield();  // no frame yet
            continue;
        }
        const auto bmp = fileio::testing::readBmp(path);
        if (!bmp || bmp->width != kSensorWidth || bmp->rows.size() != kSensorHeight) {
            findings.fail("SaveImage: not a bitmap of the frame");
            return;
        }
        for (int row = 0; row < kSensorHeight; ++row) {
            std::memcpy(frame.data() + static_cast<size_t>(row) * kSensorWidth,
                        bmp->rows[row].data(), kSensorWidth);
        }
        findings.check(frame, "SaveImage");
        ++saved;
    }
}

// The preview shows the 8-bit frame as gray, row 0 at the top.
void readWindow(HWND window, Findings& findings, std::atomic<int>& read,
                const std::atomic<bool>& stop) {
    std::vector<uint8_t> bgr(kFrameSamples * 3);
    std::vector<uint8_t> frame(kFrameSamples);
    while (!stop) {
        int width = 0;
        int height = 0;
        GetWindowPixels(window, nullptr, 0, 0, &width, &height);
        if (width != kSensorWidth || height != kSensorHeight) {
            findings.fail("preview: client area " + std::to_string(width) + " x " +
                          std::to_string(height));
            return;
        }
        GetWindowPixels(window, bgr.data(), kSensorWidth * 3, static_cast<int>(bgr.size()), nullptr,
                        nullptr);
        if (std::all_of(bgr.begin(), bgr.end(), [](uint8_t b) { return b == 0; })) {
            std::this_thread::yield();  // nothing drawn yet
            continue;
        }
        for (size_t i = 0; i < kFrameSamples; ++i) {
            frame[i] = bgr[i * 3];
        }
        findings.check(frame, "preview");
        ++read;
    }
}

// The recording holds 24-bit frames, bottom row first, gray as B = G = R.
void checkRecording(const std::string& path, Findings& findings) {
    const std::vector<uint8_t> bytes = fileio::avi_test::readFileBytes(path);
    const auto avi = fileio::avi_test::parseAvi(bytes);
    ASSERT_TRUE(avi.error.empty()) << avi.error;
    EXPECT_FALSE(avi.frames.empty());
    const size_t stride = static_cast<size_t>(kSensorWidth) * 3;
    std::vector<uint8_t> frame(kFrameSamples);
    for (const auto& chunk : avi.frames) {
        ASSERT_EQ(chunk.size, stride * kSensorHeight);
        const uint8_t* data = bytes.data() + chunk.dataOffset;
        for (int row = 0; row < kSensorHeight; ++row) {
            const uint8_t* line = data + static_cast<size_t>(kSensorHeight - 1 - row) * stride;
            for (int x = 0; x < kSensorWidth; ++x) {
                frame[static_cast<size_t>(row) * kSensorWidth + x] = line[x * 3];
            }
        }
        findings.check(frame, "recording");
    }
}

TEST_F(FrameReadersStress, EveryReaderGetsWholeFramesAndNoneWaitsForAFrameBeingProcessed) {
    const std::string recording = file("stress.avi");
    ASSERT_EQ(Tavrin_Record(handle_, recording.c_str(), kRecordingMs, 1), 1);
    const auto session = api::lookupSession(handle_);
    const HWND window = session->previewWindow();
    ASSERT_NE(window, nullptr);
    Findings findings((*camera_)->globalGain(), (*camera_)->exposure());

    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    std::atomic<int> saved{0};
    std::atomic<int> shown{0};
    std::vector<std::thread> readers;
    readers.emplace_back(takeFrames, handle_, std::ref(findings), std::ref(taken), std::cref(stop));
    readers.emplace_back(saveStills, handle_, file("still.bmp"), std::ref(findings),
                         std::ref(saved), std::cref(stop));
    readers.emplace_back(readWindow, window, std::ref(findings), std::ref(shown), std::cref(stop));
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    const auto done = [&] {
        return taken >= kFramesTaken && saved >= kStillsSaved && shown >= kWindowsRead &&
               !session->recordingRequested();
    };
    while (!done() && findings.failures().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_TRUE(done()) << "frames taken " << taken << ", stills " << saved << ", previews "
                        << shown << ", still recording " << session->recordingRequested();
    ASSERT_EQ(Tavrin_StopPreview(handle_), 1);
    checkRecording(recording, findings);

    EXPECT_EQ(findings.failures(), std::vector<std::string>{});
    EXPECT_EQ(session->frameStepsUnderLock(), 0u);
}

}  // namespace
}  // namespace tavrin::testing
