// The camera's disk as a file of a FUSE file system: MOUNTPOINT/disk answers
// every read and write with the disk behind it (a simulated camera), one
// request at a time and with direct I/O, so that no read is ever answered
// from the page cache and every status poll reaches the camera.
//
// The file also describes itself as the kernel describes a disk: its
// extended attributes (see platform/storage/host_disk_list.h) hold what a
// real camera reports as its vendor, model and revision.
//
// Unplugging fails every transfer with EIO from then on, as a disk whose
// cable was pulled does; the signals SIGUSR1 (unplug) and SIGUSR2 (replug)
// ask for it from outside and take effect at the next request.
#pragma once

#include <memory>
#include <string>

#include "sim/simulated_camera.h"

namespace tavrin::sim {

inline constexpr const char* kEmulatedDiskName = "disk";

// Mounts the file system at mountPoint and serves it until SIGTERM, SIGINT
// or SIGHUP, then unmounts it. Returns the process exit status; errors are
// printed to stderr. A mount left behind by an emulator that was killed is
// detached first.
int serveCamera(const std::string& mountPoint, std::shared_ptr<SimulatedCamera> camera);

}  // namespace tavrin::sim
