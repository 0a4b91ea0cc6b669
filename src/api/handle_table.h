// The handle table maps camera handles to camera sessions.
//
// Entries form a circular doubly linked list; following next from head
// visits every entry once. A new entry becomes head, placed in front of the
// old head. Searching moves head: after a successful find the found entry is
// head, and a failed find leaves head on what was the last entry. Programs
// may depend on this order (it decides which handle a search visits first),
// so it is kept exactly.
//
//      head -> C -> B -> A -> (C)      after inserting A, B, C
//      find(A): C -> B -> A            now head is A: A -> C -> B
//
// The table is guarded by a lock so that applications may call from several
// threads. Sessions are shared with the calls that are using them, so a
// release on one thread never frees a session under a call on another.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "session/camera_session.h"

namespace tavrin::api {

using SessionPtr = std::shared_ptr<session::CameraSession>;

class HandleTable {
  public:
    struct Entry {
        uint32_t key = 0;
        SessionPtr session;
        Entry* previous = nullptr;
        Entry* next = nullptr;
    };

    HandleTable() = default;
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // The operations below expect the caller to hold lock().
    void insert(uint32_t key, SessionPtr session);
    Entry* find(uint32_t key);
    int removeHead();
    int release(uint32_t key);
    void clear();

    // True when a live entry has key; does not move head.
    bool contains(uint32_t key) const;
    Entry* head() const { return head_; }
    int32_t count() const { return count_; }
    // Keys from head following next, for inspection.
    std::vector<uint32_t> keysFromHead() const;

    std::mutex& lock() { return mutex_; }

  private:
    Entry* head_ = nullptr;
    int32_t count_ = 0;
    std::mutex mutex_;
};

// The library's one table.
HandleTable& handleTable();

// The session of a handle, or nullptr when the handle is unknown. Moves head.
SessionPtr lookupSession(uint32_t handle);

// Mints a handle for session and inserts it: the next draw of the per-thread
// generator plus the tick count plus the count of entries. A draw that gives
// 0 or a live handle is drawn again. Returns the handle.
uint32_t mintHandle(SessionPtr session);

// Removes the handle and hands its session back for destruction; nullptr
// when the handle is unknown.
SessionPtr takeSession(uint32_t handle);

}  // namespace tavrin::api
