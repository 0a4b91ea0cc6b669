// The drive table maps the numbers N of "\\.\PhysicalDrive%d" to disks.
//
// By default it lists the host's whole-disk block devices in the order of
// their kernel device numbers (drive 0 is the first), leaving out virtual
// devices (loop, ram, zram, device-mapper, md) and optical drives. When
// TAVRIN_DRIVES is set it replaces that list: "1=/dev/sdb,2=/some/file"
// (entries that do not parse are ignored). Simulated cameras are attached at
// drive numbers by attachDrive (tests) or through TAVRIN_SIM_CAMERAS ("2" or
// "2,4") for unmodified applications; they replace a host disk of the same
// number. The environment is read once, at the first use of the table.
//
// Host disks are opened afresh for every handle (read-write, with O_DIRECT so
// that every read reaches the device); attached disks and simulated cameras
// are one shared object per drive number, so their state survives a close.
//
// Thread-safe: every function may be called from any thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/block_device.h"

namespace tavrin::platform {

// Attaches (replaces) the disk at drive number; nullptr detaches it.
void attachDrive(int number, std::shared_ptr<BlockDevice> disk);
// Removes whatever disk has that number, attached or from the host.
void detachDrive(int number);

// Forgets the host disks and the environment: only attached drives remain.
// Tests call this so that they never touch the machine's disks.
void useExplicitDriveTable();

// Forgets the host disks and the environment's drives and reads them again
// at the next use (after a change of TAVRIN_DRIVES or TAVRIN_SIM_CAMERAS).
// Drives attached by attachDrive stay.
void useEnvironmentDriveTable();

// The disk at number, or nullptr when no drive has that number. A host disk
// is opened read-write for the caller (nullptr when that fails).
std::shared_ptr<BlockDevice> driveAt(int number);

// Like driveAt; a host disk is opened read-only unless writable is true.
std::shared_ptr<BlockDevice> openDrive(int number, bool writable);

// Highest drive number in use plus one.
int driveCount();

// The disk enumeration texts of the drives present, in drive-number order
// (the registry's disk enumeration key lists these). A simulated camera
// whose factory is not registered yet is not present.
std::vector<std::string> driveEnumerationNames();

// Factory that TAVRIN_SIM_CAMERAS uses to make a simulated camera; the
// simulated camera registers it so that the platform does not depend on it.
// An empty function unregisters it. Drives named in TAVRIN_SIM_CAMERAS before
// the factory is registered appear as soon as it is.
void setSimulatedCameraFactory(std::function<std::shared_ptr<BlockDevice>()> factory);

// Parses TAVRIN_DRIVES text: "N=path" entries separated by commas; entries
// without a number from 0 to 999 or without a path are skipped.
std::map<int, std::string> parseDriveMap(const std::string& text);

// Parses TAVRIN_SIM_CAMERAS text: drive numbers from 0 to 999 separated by
// commas; anything else is skipped.
std::vector<int> parseDriveNumbers(const std::string& text);

}  // namespace tavrin::platform
