// The device object: the camera session's only way to the camera. It owns
// the raw disk (through its mailbox), finds and opens the camera, and runs a
// reading thread that reads frames into three slots, so that the session can
// always take the newest complete frame without waiting for the disk.
//
// CameraDevice holds the data, the transfers, the thread and harmless
// defaults for the hooks of a model; CameraDevice730QV is this camera.
//
// Results: 1 for success and 0 for failure, except the starts, StopReading,
// the fetches and SelectDevice, which return 0 for success. Hooks that a model
// does not support accept their arguments and return a fixed value.
//
// Threads: the application thread calls everything; the session's capture
// thread calls GetFrameStatus and FetchLatest (and the model's gain and
// exposure setters) while the reading thread runs ReadingLoop. The reading
// state, the slot sequence numbers, the frame counter and last delivered are
// atomics; every disk transaction goes through the mailbox's one mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "device/disk_mailbox.h"
#include "device/frame_slots.h"
#include "device/mailbox_sectors.h"
#include "device/reading_state.h"
#include "platform/core/event.h"
#include "platform/core/thread.h"

namespace tavrin::device {

class CameraDevice {
  public:
    static constexpr uint32_t kDefaultDeviceTimeout = 3000;
    static constexpr uint32_t kMaxDeviceTimeout = 10000;
    static constexpr uint32_t kPauseAckWaitMs = 1000;

    CameraDevice();
    virtual ~CameraDevice();
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    // Counts the cameras of model in the disk list; resets the device number.
    virtual int ScanRegistry(const char* model);
    virtual int SetBitDepth(int mode);
    // Accepts 1 to 10000 (polls of a frame read, milliseconds of a single shot).
    virtual void SetDeviceTimeout(uint32_t value);
    virtual uint32_t GetDeviceTimeout();
    // Starts a thread that reads one frame into slot 0 and ends. Returns 0,
    // or 1 when the thread could not be created.
    virtual int StartSingleShot();
    // Waits up to the device timeout for the single shot and copies its frame
    // (GetImageBytes() bytes) to destination. 0 on success; non-zero when no
    // single shot was started or no frame came (the thread is then stopped).
    virtual int FetchSingleShot(uint8_t* destination, int unused1, int unused2, int unused3);
    // Starts continuous reading. 0, or non-zero when the thread could not be
    // created.
    virtual int StartContinuous();
    // Ends the reading thread, waits for it and frees the slots. Returns 0.
    virtual int StopReading();
    // Body of the reading thread.
    virtual void ReadingLoop();
    // 3 when a frame newer than the last delivered one waits, else 2.
    virtual int GetFrameStatus();
    // Waits, with no time limit, until GetFrameStatus would give 3 (true) or
    // stopWaiting() holds (false). stopWaiting is tested at once, at every
    // frame read and at every WakeFrameWaiters(): a thread that wants a
    // waiter to stop sets its condition first, then calls WakeFrameWaiters().
    bool WaitForFrame(const std::function<bool()>& stopWaiting);
    void WakeFrameWaiters();
    // Copies the newest frame (GetImageBytes() bytes) to destination and
    // marks it delivered. 0, or non-zero when no complete frame exists.
    virtual int FetchLatest(uint8_t* destination, int unused1, int unused2, int unused3);
    virtual int GetCameraCount();
    virtual int IsValidIndex(int n);
    virtual int GetDeviceNumber();
    // Opens the n-th camera: 0 on success, 1 on failure.
    virtual int SelectDevice(int n);
    virtual int SetGeometry(int x, int y, int width, int height, int subSample);
    virtual void GetGeometry(int* x, int* y, int* width, int* height, int* subSample);
    virtual int SetMirrorH(int flag);
    virtual int SetMirrorV(int flag);
    virtual int GetMirrorH();
    virtual int GetMirrorV();
    // This model has no stream option: nothing is sent, 0 is returned.
    virtual int SetStreamOption(int value);
    virtual int SetClock(int value);
    virtual int GetClock(int* value);
    virtual int ReadSromId(int address, uint8_t* value);
    virtual int WriteSromId(int address, uint8_t value);
    // 1 when a running stream is now paused, 0 when none runs, -1 when the
    // thread did not acknowledge within 1000 ms (the stream then goes on).
    virtual int PauseReading();
    // Continues a stream that PauseReading paused (previous non-zero).
    virtual void ResumeReading(int previous);
    // Waits up to 1000 ms for the reading thread to finish a pass: 1 when it
    // did, 0 when it did not or another wait is already in progress.
    virtual int WaitPauseAck();
    virtual uint32_t GetFrameReadLength();
    virtual uint32_t GetImageBytes();
    // Probes drives 1 to 4 for the camera with the current device number and
    // keeps it open: 1 when found, else 0 with the disk closed.
    virtual int OpenCamera();
    virtual void CloseCamera();
    virtual int ReadFrame(uint8_t* destination, uint32_t length);
    virtual int WriteByteRegister(uint16_t address, uint8_t value);
    virtual int ReadByteRegister(uint16_t address, uint8_t* value);
    virtual int WriteWordPair(uint16_t address, uint16_t value);
    virtual int ReadWordPair(uint16_t address, uint16_t* value);

    // For tests and diagnostics.
    ReadingState readingState() const { return state_.load(); }
    int32_t lastDelivered() const { return lastDelivered_.load(); }
    const FrameSlots& slots() const { return slots_; }
    bool isOpen() const { return mailbox_.isOpen(); }
    // Status polls that frame reads have made since construction.
    uint64_t statusPolls() const { return mailbox_.statusPolls(); }

  protected:
    // Lays out one slot holding a width x height frame in destination.
    using FrameCopy = void (*)(const uint8_t* slot, uint8_t* destination, int width, int height);

    DiskMailbox& mailbox() { return mailbox_; }
    void setModel(ModelId model, int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    int subSample() const { return subSample_; }

    // The shared halves of the fetches; copy lays one slot out in destination.
    int fetchLatestWith(uint8_t* destination, FrameCopy copy);
    int fetchSingleShotWith(uint8_t* destination, FrameCopy copy);

  private:
    int startThread(ReadingState mode);
    int stopReadingLocked();
    bool readingThreadAttachedLocked() const;
    bool keepReading() const;
    // Reads one frame into the next slot; false when the read failed.
    bool readOnePass(ReadingState mode);
    void endThread();

    DiskMailbox mailbox_;
    ModelId model_{};
    std::atomic<uint32_t> deviceTimeout_{kDefaultDeviceTimeout};
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    int subSample_ = 0;
    int32_t cameraCount_ = 0;
    int32_t deviceNumber_ = 0;
    FrameSlots slots_;
    std::atomic<int32_t> frameCounter_{0};
    std::atomic<int32_t> lastDelivered_{0};
    std::atomic<ReadingState> state_{ReadingState::Idle};

    // Starts, stops, the end of a single shot and selections run one at a
    // time, so that calls from two threads never end the same thread twice
    // or wait on an event that another call frees.
    mutable std::mutex lifecycle_;
    platform::Thread thread_;
    std::unique_ptr<platform::Event> threadExit_;
    // One acknowledgement event for the object's life; reset before each wait.
    platform::Event pauseAck_{true, false};
    std::atomic<bool> pauseWaiting_{false};
};

}  // namespace tavrin::device
