/*
 * Keeps handles in a circular doubly linked list whose head moves on each search, and wraps it in
 * locked functions that mint, look up and take sessions. Removal is a find followed by removeHead:
 * the found entry becomes head, so removing head removes it. The table is created once and never
 * freed.
 */
#include "api/handle_table.h"

#include "platform/core/clock.h"
#include "platform/core/crt_rand.h"

namespace tavrin::api {

HandleTable::~HandleTable() {
    clear();
}

void HandleTable::insert(uint32_t key, SessionPtr session) {
    auto* entry = new Entry{key, std::move(session), nullptr, nullptr};
    if (head_ == nullptr) {
        entry->previous = entry;
        entry->next = entry;
        count_ = 1;
    } else {
        // The new entry is linked between the last entry and the old head; making it head
        // afterwards puts it first.
        entry->previous = head_->previous;
        entry->next = head_;
        head_->previous->next = entry;
        head_->previous = entry;
        ++count_;
    }
    head_ = entry;
}

HandleTable::Entry* HandleTable::find(uint32_t key) {
    if (head_ == nullptr) {
        return nullptr;
    }
    // Captured before head moves: the walk stops when head reaches this key, so it relies on
    // unique keys, which mintHandle keeps.
    const uint32_t lastKey = head_->previous->key;
    if (head_->key == key) {
        return head_;
    }
    for (;;) {
        if (head_->key == lastKey) {
            return nullptr;
        }
        head_ = head_->next;
        if (head_->key == key) {
            return head_;
        }
    }
}

int HandleTable::removeHead() {
    if (head_ == nullptr) {
        return 0;
    }
    Entry* removed = head_;
    if (removed->next == removed) {
        head_ = nullptr;
        count_ = 0;
    } else {
        --count_;
        removed->previous->next = removed->next;
        removed->next->previous = removed->previous;
        head_ = removed->next;
    }
    delete removed;
    return 1;
}

int HandleTable::release(uint32_t key) {
    return find(key) != nullptr ? removeHead() : 0;
}

void HandleTable::clear() {
    while (removeHead() != 0) {
    }
}

bool HandleTable::contains(uint32_t key) const {
    const Entry* entry = head_;
    // Bounded by count_ rather than by returning to head, and walks a local pointer, so head stays
    // where it is.
    for (int32_t i = 0; i < count_; ++i, entry = entry->next) {
        if (entry->key == key) {
            return true;
        }
    }
    return false;
}

std::vector<uint32_t> HandleTable::keysFromHead() const {
    std::vector<uint32_t> keys;
    const Entry* entry = head_;
    for (int32_t i = 0; i < count_; ++i, entry = entry->next) {
        keys.push_back(entry->key);
    }
    return keys;
}

HandleTable& handleTable() {
    // Never destroyed: sessions that the application did not release stay
    // alive while the process ends, since their threads may still run.
    static HandleTable* table = new HandleTable;
    return *table;
}

SessionPtr lookupSession(uint32_t handle) {
    HandleTable& table = handleTable();
    std::lock_guard lock(table.lock());
    HandleTable::Entry* entry = table.find(handle);
    return entry != nullptr ? entry->session : nullptr;
}

uint32_t mintHandle(SessionPtr session) {
    HandleTable& table = handleTable();
    std::lock_guard lock(table.lock());
    uint32_t handle = 0;
    do {
        // Example: a draw of 5, a tick count of 1000 and 2 entries give handle 1007; the unsigned
        // sum wraps around on overflow.
        const auto r = static_cast<uint32_t>(platform::crtRand());
        handle = r + GetTickCount() + static_cast<uint32_t>(table.count());
    } while (handle == 0 || table.contains(handle));
    table.insert(handle, std::move(session));
    return handle;
}

SessionPtr takeSession(uint32_t handle) {
    HandleTable& table = handleTable();
    std::lock_guard lock(table.lock());
    HandleTable::Entry* entry = table.find(handle);
    if (entry == nullptr) {
        return nullptr;
    }
    // Moved out before the entry is deleted, so deleting the entry does not drop this reference;
    // it travels to the caller and is released outside the lock.
    SessionPtr session = std::move(entry->session);
    table.removeHead();
    return session;
}

}  // namespace tavrin::api
