// The camera session: the object behind one camera handle. It owns the
// device object, the image buffers, the frame pipeline, the session threads
// and the settings, and reports failures through its error queue and
// notification window.
//
// Acquisition states and what the operations do in each:
//
//   from       operation                      to         result
//   Stopped    startPreview (success)         Streaming  1
//   Stopped    capture (success)              Capture    1
//   Stopped    snapShot                       Stopped    prepares every time
//   Streaming  startPreview                   Streaming  1, nothing done
//   Streaming  capture, snapShot              Streaming  0, code 1
//   Capture    startPreview                   Capture    0, code 1
//   Capture    capture                        Capture    1
//   Capture    snapShot                       Capture    uses the prepared buffers
//   any        stopPreview, close, release    Stopped    1
//
// Threads: application threads run the operations; the capture thread runs
// the capture loop while Streaming; the record thread runs a recording.
// The operations that change the acquisition state or start and join the
// session's threads take turns under lifecycleLock_, so that applications
// may call them on one handle from several threads. Flags between the
// threads are atomics.
//
// Frames: the capture thread (or a snapshot) fetches and processes each
// frame into an output image that no reader holds, then publishes it under
// frameLock_ by exchanging it for the one the readers saw so far
// (imaging::ImageSet). getImage, the stills and the recorder read only the
// published image, under the lock, so a reader never sees a frame mixed from
// two and never waits for a frame to be processed. The producing thread
// makes the callback copy and draws the preview itself, without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TavrinSdk.h"
#include "device/camera_device_730qv.h"
#include "dialogs/dialog_host.h"
#include "display/preview_window.h"
#include "fileio/avi_writer.h"
#include "imaging/cpu_features.h"
#include "imaging/frame_pipeline.h"
#include "imaging/image_set.h"
#include "platform/core/event.h"
#include "platform/core/thread.h"
#include "platform/core/win_types.h"
#include "session/camera_controls.h"
#include "session/error_queue.h"
#include "session/frame_cutter.h"
#include "session/frame_geometry.h"
#include "session/frame_info.h"
#include "session/frame_lock.h"
#include "settings/camera_parameters.h"

namespace tavrin::session {

enum class AcquisitionState : int32_t { Stopped = 0, Streaming = 1, Capture = 2 };

class CameraSession : public dialogs::DialogHost {
  public:
    CameraSession();
    // Saves the analog, filter and gray settings, stops everything and frees it.
    ~CameraSession() override;
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    // ---- Lifecycle -------------------------------------------------------
    // Opens the session: device object, buffers, settings. Failures are
    // queued; the result tells whether the device object and buffers exist.
    int initialise(HWND notificationWindow);
    // Stops acquisition and recording; returns 1.
    int close();

    // ---- Errors ------------------------------------------------------------
    // Queues code and posts the error notification when there is a
    // notification window. Returns 1.
    int push(int32_t code) override;
    // Posts the error notification without queueing the code. The window is
    // not tested: without one, the message goes to the posting thread's own
    // queue.
    void postError(int32_t code);
    int32_t takeLastError() { return errors_.takeNewest(); }
    HWND notificationWindow() const { return notificationWindow_.load(); }

    // ---- Streaming and single frames --------------------------------------
    int startPreview() override;
    int stopPreview() override;
    int capture() override;
    int snapShot(void* buffer, int32_t size, int32_t topRowFirst);
    int getImage(void* buffer, int32_t size, int32_t topRowFirst);

    // ---- Preview and callback modes ---------------------------------------
    int preview();
    int callBackPreview(HWND window, void* buffer, int32_t size, int32_t topRowFirst);
    int setPreviewWindow(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height);
    HWND previewWindow() const { return preview_.window(); }

    // ---- Recording -----------------------------------------------------------
    // Streams (with a preview window when showWindow is non-zero) and records
    // durationMs milliseconds of frames into the AVI file name. A recording
    // already running is refused (code 1); stopping early finalises the file
    // with the frames recorded so far.
    int record(const char* name, uint32_t durationMs, int32_t showWindow);
    int recordW(const WCHAR* name, uint32_t durationMs, int32_t showWindow);

    // ---- Camera settings ---------------------------------------------------
    // Every change goes through CameraControls, which says what each path
    // stores and sends. The operations that need a device object return
    // false without one; their callers report it.
    CameraControls controls() { return CameraControls(parameters_, device_.get()); }
    // The filter-value table: false for an id without a parameter or a
    // value outside its range (nothing stored).
    bool setFilterValue(int32_t id, int32_t value);
    bool getFilterValue(int32_t id, int32_t& value);
    void adjustGlobalGain(int32_t value) override { controls().adjustGlobalGain(value); }
    void adjustExposure(int32_t value) override { controls().adjustExposure(value); }
    void setMirrorV(int32_t flag) override { controls().setMirrorV(flag); }
    void setMirrorH(int32_t flag) override { controls().setMirrorH(flag); }
    void sendMirrorH(int32_t flag) override { controls().sendMirrorH(flag); }
    void sendSensorSettings() override { controls().sendSensorSettings(); }
    bool setAutoIris(int32_t mode) { return controls().setAutoIris(mode); }
    int32_t mirrorV() const { return parameters_.mirrorV.load(); }
    int32_t mirrorH() const { return parameters_.mirrorH.load(); }
    int32_t autoIris() const { return parameters_.autoIris.load(); }
    int32_t updateRealExposureTime() { return controls().updateRealExposureTime(); }
    bool writeSromId(int32_t address, int32_t value);
    bool readSromId(int32_t address, uint8_t& value);
    bool writeSensorRegister(int32_t sensorRegister, int32_t value) {
        return controls().writeSensorRegister(sensorRegister, value);
    }
    bool readSensorRegister(int32_t address, uint16_t& value) {
        return controls().readSensorRegister(address, value);
    }

    // ---- Cameras -----------------------------------------------------------
    // The camera disks counted, whether one of them is usable, and the
    // selection of the camera the session drives (false when refused).
    int32_t cameraCount() const;
    bool isValidCamera(int32_t index) const;
    bool selectCamera(int32_t index);
    // Writes the name of camera number ("Tavrin730QV_01" for 1) into entry
    // of capacity characters; false when it does not fit or cannot be
    // converted (the entry may then be partly written).
    static bool writeCameraName(int number, char* entry, int32_t capacity);
    static bool writeCameraName(int number, WCHAR* entry, int32_t capacity);
    static void describeCamera(TavrinCameraInfo& info);

    // ---- Stills and dialogs ----------------------------------------------
    // Saves the output image of the last frame as a still of fileType.
    int saveImage(const char* name, int32_t fileType);
    int saveImageW(const WCHAR* name, int32_t fileType);
    // The settings dialogs, modal on the calling thread.
    int runCameraDialog(HWND parent);
    int runImageDialog(HWND parent);
    int runAnalogDialog(HWND parent);

    // ---- Frame format ------------------------------------------------------
    int32_t width() const { return geometry_.width; }
    int32_t height() const { return geometry_.height; }
    int setColorMode(int32_t bitsPerPixel);
    int32_t getColorMode() const;
    int setWaitTime(int32_t milliseconds);
    int32_t getWaitTime() const { return waitTime_.load(); }

    // ---- Parts used by other layers --------------------------------------
    bool hasDevice() const override { return device_ != nullptr; }
    settings::CameraParameters& parameters() override { return parameters_; }
    AcquisitionState state() const { return state_.load(); }
    int32_t acquisitionState() const override { return static_cast<int32_t>(state_.load()); }
    int32_t colourModeIndex() const override { return colourModeIndex_.load(); }
    // After the format dialog: the stored geometry and format modes again.
    void reloadFormatSettings() override;
    int32_t subSample() const { return subSample_.load(); }
    const FrameGeometry& geometry() const { return geometry_; }
    const imaging::ProcessorInfo& processor() const { return processor_; }

    // Runs reader with the output image of the frame published last (nullptr
    // when no frame was produced since the buffers were prepared), while no
    // other frame can be published. The reader must not call back into the
    // session's frame operations.
    void withOutputImage(const std::function<void(const imaging::ImageBuffer*)>& reader);
    // Fetches, frame pipelines and preview draws that ran while their thread
    // held the frame lock: 0 unless a reader could wait for one of them.
    uint64_t frameStepsUnderLock() const { return frameLock_.longStepsUnderLock(); }
    // The frame information record of the latest streamed frame.
    const TavrinFrameInfo* latestFrameInfo() const { return frameInfo_.latest(); }

    // Callback target of the per-frame copy and notification: a window (0:
    // none) and a buffer of size bytes (null: no copy).
    void setCallback(HWND window, void* buffer, int32_t size, int32_t topRowFirst);

    bool recordingRequested() const { return recording_.load(); }
    // Takes the new-frame flag that the capture thread sets per frame.
    bool takeNewFrame() { return newFrame_.exchange(false); }

  private:
    // ---- Initialisation steps ---------------------------------------------
    void loadFormatGeometry();
    void loadImageSettings();
    void loadFormatModes();
    void saveImageSettings() const;
    void applyAnalogSettings();

    // ---- Acquisition ---------------------------------------------------------
    // The bodies of startPreview() and close(), for callers that hold
    // lifecycleLock_ already.
    int startPreviewLocked();
    int closeLocked();
    int prepare();
    bool prepareImages(int32_t colourIndex, int32_t width, int32_t height);
    bool startCaptureThread();
    void stopThreads();
    void captureLoop();
    // Waits until the device has a frame that was not fetched (true) or the
    // stream stops (false).
    bool waitForFrame();
    void processStreamedFrame();
    bool fetchFrame(bool singleShot);
    void settleRawFrame(imaging::ImageBuffer& raw) const;
    int32_t measureFrameRate();
    // What the automatic controls changed in a frame, for open dialogs.
    struct DialogUpdates {
        bool whiteBalance = false;
        bool grayGains = false;
        std::optional<int32_t> gain;
        std::optional<int32_t> exposure;
    };
    DialogUpdates runPipeline(int32_t colourIndex);
    // Shows the changes in open dialogs; called without the frame lock, as
    // it may wait a little for the dialog's thread.
    void notifyDialogs(const DialogUpdates& updates);
    // Makes the output image just produced the one readers see, and lets
    // getImage take it when ready (else the frame-ready flag stays as it is).
    void publishFrame(int32_t colourIndex, bool ready);
    // The published output image of the prepared colour mode; nullptr when
    // no colour mode is prepared. Read under the frame lock.
    const imaging::ImageBuffer* publishedOutput() const;
    int snapShotFrame(int32_t colourIndex, void* buffer, int32_t size, int32_t topRowFirst,
                      DialogUpdates& updates);
    // Copies image into a caller's buffer of size bytes, whole rows with
    // their padding, top row first or bottom row first. A buffer that is too
    // small reports code 5 (also to the callback window) and returns 0.
    int copyOut(const imaging::ImageBuffer& image, int32_t topRowFirst, void* destination,
                int32_t size);
    imaging::PipelineSettings pipelineSettings(int32_t colourIndex) const;
    DialogUpdates applyPipelineResult(const imaging::PipelineResult& result);
    void stopAcquisition();
    bool createPreviewWindow();
    // Starts the record thread with the recording loop over durationMs.
    bool startRecordThread(uint32_t durationMs);
    void recordingLoop(uint32_t durationMs);
    int startWithWindow();

    imaging::ProcessorInfo processor_{};
    std::unique_ptr<device::CameraDevice730QV> device_;
    imaging::ImageSet images_;
    imaging::FramePipeline pipeline_;
    settings::CameraParameters parameters_;
    bool imageSettingsLoaded_ = false;  // saved back at destruction only once loaded
    FrameGeometry geometry_;

    std::atomic<int32_t> colourModeIndex_{0};
    // The colour mode the buffers were prepared for; the capture thread and
    // the frame readers use it, so a change applies from the next start.
    std::atomic<int32_t> preparedIndex_{-1};
    std::atomic<int32_t> subSample_{0};
    std::atomic<int32_t> waitTime_{10};
    int32_t clock_ = 0;
    uint32_t deviceTimeout_ = 1000;
    std::atomic<AcquisitionState> state_{AcquisitionState::Stopped};
    // Held for the whole of every operation that changes state_ or starts or
    // joins a session thread. It is never held while waiting for the
    // application's own thread: a dialog's message loop runs without it.
    std::mutex lifecycleLock_;

    // Capture thread.
    std::atomic<bool> run_{false};
    platform::Thread captureThread_;
    // Set by a stop: ends the capture thread's wait between passes at once,
    // however long the wait time.
    platform::Event stopRequested_{true, false};
    // Record thread.
    std::atomic<bool> recording_{false};
    std::atomic<bool> newFrame_{false};
    platform::Thread recordThread_;
    fileio::AviWriter aviWriter_;

    // Frames.
    FrameLock frameLock_;                  // the published image and the two flags below
    bool frameReady_ = false;              // a frame waits for getImage
    bool frameProduced_ = false;           // the published image holds a frame
    std::vector<uint8_t> deliveredFrame_;  // whole sensor frame for cutting
    CutRequest cutRequest_;
    FrameInfoRing frameInfo_;
    uint32_t framesSinceMeasurement_ = 0;
    uint32_t measurementTime_ = 0;
    std::atomic<int32_t> streamingFrameRate_{0};

    // Preview window and where the next one goes.
    display::PreviewWindow preview_{this};
    HWND previewParent_ = nullptr;
    display::PreviewRect previewRect_{0, 0, kSensorWidth, kSensorHeight};

    // Callback target.
    std::atomic<HWND> callbackWindow_{nullptr};
    std::atomic<void*> callbackBuffer_{nullptr};
    std::atomic<int32_t> callbackSize_{0};
    std::atomic<int32_t> callbackRowOrder_{0};

    std::atomic<HWND> notificationWindow_{nullptr};
    ErrorQueue errors_;
};

}  // namespace tavrin::session
