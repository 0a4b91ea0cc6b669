/*
 * Creates a System V shared memory segment of width×height×4 bytes, maps it into the process and
 * attaches it to the X server through MIT-SHM. create releases any earlier segment first, and any
 * failure undoes what it made, leaving the object empty. release detaches from the server and
 * unmaps; the destructor calls it.
 */
#include "platform/windows/x11/shared_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace tavrin::x11 {

SharedImage::~SharedImage() {
    release();
}

bool SharedImage::create(xcb_connection_t* connection, int width, int height) {
    release();
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Four bytes per pixel: 640×480 gives 1228800 bytes.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        return false;
    }
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        // Marks the unattached segment for removal so it does not outlive the failure.
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 1));
    // Removal is marked once both sides are attached; the segment is freed when the last one
    // detaches.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        free(error);
        // The server refused the segment, so only the local mapping remains to undo.
        shmdt(address);
        return false;
    }
    connection_ = connection;
    pixels_ = static_cast<uint8_t*>(address);
    segment_ = segment;
    width_ = width;
    height_ = height;
    return true;
}

void SharedImage::release() {
    if (pixels_ == nullptr) {
        return;
    }
    // A picture the server has not yet read stays readable to it: the
    // detach request comes after the put in the connection's order.
    xcb_shm_detach(connection_, segment_);
    // Unmaps locally; the server's view is released through the detach queued above.
    shmdt(pixels_);
    pixels_ = nullptr;
    segment_ = 0;
    width_ = height_ = 0;
}

}  // namespace tavrin::x11
