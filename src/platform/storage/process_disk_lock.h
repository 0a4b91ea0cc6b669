// One program per camera: an advisory lock that a process holds on a disk
// while it uses the disk, so that a second program does not interleave its
// transfers with the first one's.
//
// The lock is flock(LOCK_EX | LOCK_NB) on a descriptor of the disk (the
// block device, or the file that stands in for one). Any program can ask
// whether a disk is in use the same way. All handles of one process share
// one lock per disk: they may take it as often as they like, and it is let
// go when the last of them lets go, or when the process ends, whatever way
// it ends, so a crashed program never leaves the disk locked.
#pragma once

#include <memory>

namespace tavrin::platform {

// What holds the lock for its owner: the lock lasts as long as any holder
// for the same disk in this process.
class ProcessDiskLock;

// Takes the lock on the disk open at fd for this process. nullptr when
// another process holds it. Where the file system keeps no such locks, the
// disk counts as free.
std::shared_ptr<ProcessDiskLock> lockDiskForProcess(int fd);

}  // namespace tavrin::platform
