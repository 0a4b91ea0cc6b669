// File services: one file position per handle, absolute seeks, whole
// transfers. "\\.\PhysicalDrive%d" opens a drive of the drive table (a host
// disk or a simulated camera); any other name opens an ordinary file.
//
// - Handles are numbers from a table, never pointers: a closed, stale or
//   made-up handle makes every function fail. CloseHandle closes files only.
// - Each handle has its own position; calls on one handle are serialised and
//   different handles may be used from different threads at once.
// - A drive opens only with OPEN_EXISTING. Its transfers are whole: a read or
//   write that fails, or passes the end of the disk, reports failure with 0
//   bytes counted and leaves the position where it was.
// - An ordinary file follows the creation dispositions; a read at its end
//   succeeds with fewer bytes (0 at the end). Share modes are not enforced.
// - SetFilePointer without a high part refuses positions that do not fit
//   below INVALID_SET_FILE_POINTER; a refused seek leaves the position.
// - ReadFile and WriteFile set *bytesRead / *bytesWritten to the bytes
//   transferred; overlapped transfers are not supported and fail.
#pragma once

#include "platform/core/win_types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPVOID securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, LPVOID overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               LPVOID overlapped);
// A piece of memory for WriteFileSegments.
struct FileSegment {
    const void* bytes;
    DWORD count;
};
// Writes the segments one after the other at the handle's position, as one
// WriteFile of their concatenation would (*bytesWritten likewise), in as few
// transfers as the system allows. Not a Win32 function (Win32's gathered
// write takes whole pages of unbuffered files): it lets a writer send a
// file made of pieces of memory, such as a bitmap's rows bottom-up, in one
// call instead of one per piece.
BOOL WriteFileSegments(HANDLE file, const FileSegment* segments, DWORD count, DWORD* bytesWritten);
// Takes the drive open at file for this process, for as long as the handle
// stays open: FALSE when another process holds it, and for anything but a
// drive. Not a Win32 function (Win32 keeps a disk to one program through
// its share modes): two programs driving one camera would interleave their
// transfers.
BOOL LockDriveForProcess(HANDLE file);
// Makes the handle's position the end of an ordinary file opened for
// writing, cutting what lies beyond; fails on a drive.
BOOL SetEndOfFile(HANDLE file);
BOOL CloseHandle(HANDLE object);
