// A picture in a System V shared-memory segment that the X server has
// attached (MIT-SHM). The segment is marked for removal as soon as the
// server holds it, so nothing is left behind when either side ends.
#pragma once

#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>

namespace tavrin::x11 {

class SharedImage {
  public:
    SharedImage() = default;
    ~SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    // A segment of width x height pixels of 4 bytes, attached to the
    // server. False (and empty) when either side refuses it.
    bool create(xcb_connection_t* connection, int width, int height);
    // Detaches the segment from the server and from this process.
    void release();

    bool empty() const { return pixels_ == nullptr; }
    uint8_t* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t stride() const { return static_cast<uint32_t>(width_) * 4; }
    xcb_shm_seg_t segment() const { return segment_; }

  private:
    xcb_connection_t* connection_ = nullptr;
    uint8_t* pixels_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace tavrin::x11
