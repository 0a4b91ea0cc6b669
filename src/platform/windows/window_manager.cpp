/*
 * Keeps window classes, window records and each thread's focus in one process-wide manager behind
 * a single mutex, and implements the class, window and message functions over it. Records live as
 * shared pointers keyed by handle value; readers get a copy taken under the lock (findWindow), and
 * writers apply a change under the lock (updateWindow). CreateWindowExA adds the record before
 * sending WM_CREATE, and reports a visible surface root to the presenter only after WM_CREATE
 * succeeds. Destruction runs children first, sends WM_DESTROY, drops the record, tells the
 * presenter and purges the owner thread's queue. Presenter calls are made only once the manager's
 * lock is released.
 */
#include "platform/windows/window_manager.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/core/clock.h"
#include "platform/windows/idle_work.h"
#include "platform/windows/message_queue.h"
#include "platform/windows/message_sending.h"
#include "platform/windows/screen_presenter.h"
#include "platform/windows/window_geometry.h"

namespace tavrin::platform {

namespace {

// What registration keeps of a class; CreateWindowExA copies the registered name and the procedure
// into each new record.
struct WindowClass {
    std::string name;
    WNDPROC procedure = nullptr;
    UINT style = 0;
    HINSTANCE instance = nullptr;
};

// Compares without regard to case, so a class registered as "Button" is found, refused again and
// unregistered as "BUTTON" too.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// Declared ahead because instance() installs it as the thread-exit hook.
void forgetWindowsOfThread(DWORD threadId);

class WindowManager {
  public:
    static WindowManager& instance() {
        // The lambda runs once, on the first call, so the hook is installed exactly once, together
        // with the manager.
        static WindowManager* manager = [] {
            setThreadExitHook(&forgetWindowsOfThread);
            return new WindowManager;  // used until the last thread ends
        }();
        return *manager;
    }

    WORD registerClass(const WNDCLASSEXA& windowClass);
    bool unregisterClass(const std::string& name);
    bool findClass(const std::string& name, WindowClass& out);

    HWND add(WindowRecord record);
    std::shared_ptr<WindowRecord> find(HWND window);
    // Removes the window; true when it was shown on the display.
    bool remove(HWND window);
    std::vector<HWND> children(HWND window);
    std::vector<HWND> ownedBy(DWORD threadId);
    HWND foreign(uint32_t foreignWindow);

    HWND focusOf(DWORD threadId);
    HWND exchangeFocus(DWORD threadId, HWND window);
    void forgetFocus(DWORD threadId);

    // Guards the maps and counters and also the fields of every record reached through its shared
    // pointer; findWindow, windowExtra and updateWindow lock it again after find has released it.
    std::mutex mutex;

  private:
    // Focus window per thread; exchangeFocus creates an entry, and forgetFocus drops it when the
    // thread ends.
    std::unordered_map<DWORD, HWND> focus_;
    std::map<std::string, WindowClass, CaseInsensitiveLess> classes_;
    // Ordered by handle value, and handles only grow, so iterating visits windows in creation
    // order.
    std::map<uintptr_t, std::shared_ptr<WindowRecord>> windows_;
    // Advances by 4 in add and is never reset, so no handle is given out twice.
    uintptr_t nextHandle_ = 0x10010;
    // Each successful registration returns the current value and advances it; unregistering does
    // not give an atom back.
    WORD nextAtom_ = 0xC000;
};

WORD WindowManager::registerClass(const WNDCLASSEXA& windowClass) {
    std::lock_guard lock(mutex);
    const std::string name = windowClass.lpszClassName;
    // An empty name, a name already registered in any case, or a class without a procedure yields
    // 0, the failure value.
    if (name.empty() || classes_.count(name) != 0 || windowClass.lpfnWndProc == nullptr) {
        return 0;
    }
    classes_[name] =
        WindowClass{name, windowClass.lpfnWndProc, windowClass.style, windowClass.hInstance};
    return nextAtom_++;
}

bool WindowManager::unregisterClass(const std::string& name) {
    std::lock_guard lock(mutex);
    // Refuses while any live window uses the class, comparing case-insensitively like the map.
    for (const auto& [handle, record] : windows_) {
        if (strcasecmp(record->className.c_str(), name.c_str()) == 0) {
            return false;  // still in use
        }
    }
    // The comparator makes erase match the name in any case; false when no such class exists.
    return classes_.erase(name) != 0;
}

bool WindowManager::findClass(const std::string& name, WindowClass& out) {
    std::lock_guard lock(mutex);
    const auto it = classes_.find(name);
    if (it == classes_.end()) {
        return false;
    }
    out = it->second;
    return true;
}

HWND WindowManager::add(WindowRecord record) {
    std::lock_guard lock(mutex);
    const uintptr_t value = nextHandle_;
    nextHandle_ += 4;
    // The handle is written into the record itself, so every copy that findWindow returns carries
    // it.
    record.handle = reinterpret_cast<HWND>(value);
    windows_[value] = std::make_shared<WindowRecord>(std::move(record));
    return reinterpret_cast<HWND>(value);
}

std::shared_ptr<WindowRecord> WindowManager::find(HWND window) {
    std::lock_guard lock(mutex);
    const auto it = windows_.find(reinterpret_cast<uintptr_t>(window));
    // Callers must take the mutex before reading the record's fields, as findWindow does.
    return it == windows_.end() ? nullptr : it->second;
}

bool WindowManager::remove(HWND window) {
    std::lock_guard lock(mutex);
    const auto it = windows_.find(reinterpret_cast<uintptr_t>(window));
    if (it == windows_.end()) {
        return false;
    }
    // Read before erasing, because erasing may destroy the record when no other shared pointer
    // holds it.
    const bool presented = it->second->presented;
    windows_.erase(it);
    return presented;
}

HWND WindowManager::foreign(uint32_t foreignWindow) {
    std::lock_guard lock(mutex);
    // A linear scan that returns the first record with that id.
    for (const auto& [handle, record] : windows_) {
        if (record->foreignWindow == foreignWindow) {
            return record->handle;
        }
    }
    return nullptr;
}

HWND WindowManager::focusOf(DWORD threadId) {
    std::lock_guard lock(mutex);
    const auto it = focus_.find(threadId);
    return it == focus_.end() ? nullptr : it->second;
}

HWND WindowManager::exchangeFocus(DWORD threadId, HWND window) {
    std::lock_guard lock(mutex);
    // operator[] creates a null entry for a thread without focus, so its first exchange returns
    // nullptr.
    HWND& focus = focus_[threadId];
    return std::exchange(focus, window);
}

void WindowManager::forgetFocus(DWORD threadId) {
    std::lock_guard lock(mutex);
    focus_.erase(threadId);
}

// Removes a window's record; the display stops showing it.
void discard(HWND window) {
    // The presenter is told only for a window it showed, and only after remove has released the
    // lock.
    if (WindowManager::instance().remove(window)) {
        windowLeftDisplay(window);
    }
}

std::vector<HWND> WindowManager::children(HWND window) {
    std::lock_guard lock(mutex);
    std::vector<HWND> result;
    for (const auto& [handle, record] : windows_) {
        if (record->parent == window) {
            result.push_back(record->handle);
        }
    }
    return result;
}

std::vector<HWND> WindowManager::ownedBy(DWORD threadId) {
    std::lock_guard lock(mutex);
    std::vector<HWND> result;
    for (const auto& [handle, record] : windows_) {
        if (record->ownerThread == threadId) {
            result.push_back(record->handle);
        }
    }
    return result;
}

// Windows of a thread that ends go with it; their procedures are not called
// any more because no thread is left to run them.
void forgetWindowsOfThread(DWORD threadId) {
    // ownedBy returns a snapshot, so discard, which locks, never runs under the lock. Unlike
    // destroyTree, no WM_DESTROY is sent.
    for (HWND window : WindowManager::instance().ownedBy(threadId)) {
        discard(window);
    }
    WindowManager::instance().forgetFocus(threadId);
}

// Depth first: every child's WM_DESTROY comes before its parent's. A window already removed, for
// example by a procedure run earlier in the walk, is skipped by the find check.
void destroyTree(HWND window) {
    for (HWND child : WindowManager::instance().children(window)) {
        destroyTree(child);
    }
    const auto record = WindowManager::instance().find(window);
    if (!record) {
        return;
    }
    if (record->procedure != nullptr) {
        record->procedure(window, WM_DESTROY, 0, 0);
    }
    discard(window);
    // record is a local shared pointer, so its owner thread is still readable after discard
    // removed the entry.
    if (auto queue = queueOfThread(record->ownerThread)) {
        queue->discardWindow(window);
        queue->abandonSent(window);
    }
}

}  // namespace

SIZE clientSizeOf(const WindowRecord& record) {
    // Each axis is the outer extent less the frame's span; for example, left 10 and right 110 with
    // frame.left -4 and frame.right 4 gives 100 - 8 = 92, and a frame wider than the window gives
    // 0.
    const RECT frame = frameOfStyle(record.style, record.exStyle);
    return SIZE{innerExtent(record.rect.left, record.rect.right, frame.left, frame.right),
                innerExtent(record.rect.top, record.rect.bottom, frame.top, frame.bottom)};
}

std::optional<WindowRecord> findWindow(HWND window) {
    auto& manager = WindowManager::instance();
    const auto record = manager.find(window);
    if (!record) {
        return std::nullopt;
    }
    // Copying under the lock keeps the copy consistent with a concurrent updateWindow.
    std::lock_guard lock(manager.mutex);
    return *record;
}

std::shared_ptr<WindowExtra> windowExtra(HWND window) {
    auto& manager = WindowManager::instance();
    const auto record = manager.find(window);
    if (!record) {
        return nullptr;
    }
    std::lock_guard lock(manager.mutex);
    // The shared pointer keeps the extra state alive for the caller even after the window is
    // removed.
    return record->extra;
}

std::vector<HWND> childWindows(HWND window) {
    return WindowManager::instance().children(window);
}

bool updateWindow(HWND window, const std::function<void(WindowRecord&)>& change) {
    auto& manager = WindowManager::instance();
    const auto record = manager.find(window);
    if (!record) {
        return false;
    }
    std::lock_guard lock(manager.mutex);
    // change runs with the non-recursive mutex held; calling back into the manager from it would
    // lock it a second time on the same thread.
    change(*record);
    return true;
}

HWND addWindowRecord(WindowRecord record) {
    return WindowManager::instance().add(std::move(record));
}

HWND findForeignWindow(uint32_t foreignWindow) {
    return WindowManager::instance().foreign(foreignWindow);
}

HWND focusOfThread(DWORD threadId) {
    return WindowManager::instance().focusOf(threadId);
}

HWND exchangeFocus(HWND window) {
    // Focus is kept per calling thread, so one thread never changes another's focus.
    return WindowManager::instance().exchangeFocus(GetCurrentThreadId(), window);
}

bool postInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point) {
    const auto record = findWindow(window);
    if (!record) {
        return false;
    }
    const auto queue = queueOfThread(record->ownerThread);
    // False when the window is gone, its owner thread has no queue, or the post fails.
    return queue && queue->post(MSG{window, message, wParam, lParam, GetTickCount(), point});
}

}  // namespace tavrin::platform

using tavrin::platform::WindowManager;
using tavrin::platform::WindowRecord;

WORD RegisterClassExA(const WNDCLASSEXA* windowClass) {
    // A null class or a null name is refused before the manager dereferences it.
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr) {
        return 0;
    }
    return WindowManager::instance().registerClass(*windowClass);
}

BOOL UnregisterClassA(const char* className, HINSTANCE /*instance*/) {
    if (className == nullptr) {
        return FALSE;
    }
    return WindowManager::instance().unregisterClass(className) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param) {
    tavrin::platform::WindowClass windowClass;
    // A class that is not registered in any case yields nullptr before anything is created.
    if (className == nullptr || !WindowManager::instance().findClass(className, windowClass)) {
        return nullptr;
    }
    const auto parentRecord = tavrin::platform::findWindow(parent);
    // A null parent is accepted for top-level windows; WS_CHILD requires a live parent, which also
    // makes the dereference of parentRecord further down valid.
    if ((style & WS_CHILD) != 0 && !parentRecord) {
        return nullptr;
    }
    tavrin::platform::currentThreadQueue();
    WindowRecord record;
    record.ownerThread = GetCurrentThreadId();
    record.className = windowClass.name;
    record.procedure = windowClass.procedure;
    record.parent = parent;
    record.style = style;
    record.exStyle = exStyle;
    // CW_USEDEFAULT in any of the four counts as 0; x 50 with a default width gives left 50 and
    // right 50.
    const auto orZero = [](int value) { return value == CW_USEDEFAULT ? 0 : value; };
    // limitedSum keeps right and bottom at the 32-bit maximum instead of wrapping when position
    // plus size exceeds it.
    record.rect = RECT{orZero(x), orZero(y), tavrin::platform::limitedSum(orZero(x), orZero(width)),
                       tavrin::platform::limitedSum(orZero(y), orZero(height))};
    record.text = windowName != nullptr ? windowName : "";
    record.menu = menu;
    record.instance = instance;
    record.visible = (style & WS_VISIBLE) != 0;
    // A surface root is a top-level window or a child of another client's window.
    record.surfaceRoot = (style & WS_CHILD) == 0 || parentRecord->foreignWindow != 0;
    tavrin::platform::fitSurface(record);
    // Computed before the move, after which record is empty.
    const bool shown = record.surfaceRoot && record.visible;
    const HWND window = WindowManager::instance().add(std::move(record));

    // CREATESTRUCTA lists the geometry in reverse of the call's order and receives the raw
    // arguments, CW_USEDEFAULT included.
    CREATESTRUCTA create{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // -1 aborts creation: the window and any children made during WM_CREATE are destroyed, with
    // WM_DESTROY sent, and because the presenter was not yet told, nothing appears.
    if (windowClass.procedure(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        tavrin::platform::destroyTree(window);
        return nullptr;
    }
    if (shown) {
        tavrin::platform::windowShown(window);
    }
    return window;
}

BOOL DestroyWindow(HWND window) {
    const auto record = tavrin::platform::findWindow(window);
    // Only the owner thread may destroy a window, matching the rule that its procedure runs only
    // there.
    if (!record || record->ownerThread != GetCurrentThreadId()) {
        return FALSE;
    }
    tavrin::platform::destroyTree(window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return tavrin::platform::findWindow(window) ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // From a thread other than the owner, DestroyWindow fails and the window stays.
            DestroyWindow(window);
            return 0;
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            if (!tavrin::platform::updateWindow(
                    window, [&](WindowRecord& r) { r.text = text != nullptr ? text : ""; })) {
                return FALSE;
            }
            // Called after updateWindow has released the lock.
            tavrin::platform::windowChanged(window);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* buffer = reinterpret_cast<char*>(lParam);
            const auto record = tavrin::platform::findWindow(window);
            if (!record || buffer == nullptr || wParam == 0) {
                return 0;
            }
            // At most wParam - 1 characters plus a terminator; text "Hello" with wParam 4 yields
            // "Hel" and returns 3.
            const size_t count = std::min<size_t>(record->text.size(), wParam - 1);
            std::memcpy(buffer, record->text.data(), count);
            buffer[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case WM_GETTEXTLENGTH: {
            const auto record = tavrin::platform::findWindow(window);
            return record ? static_cast<LRESULT>(record->text.size()) : 0;
        }
        default:
            return 0;
    }
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<tavrin::platform::MessageQueue> queue;
    // A null window posts to the calling thread's own queue; otherwise the message goes to the
    // owner thread's queue.
    if (window == nullptr) {
        queue = tavrin::platform::currentThreadQueue();
    } else {
        const auto record = tavrin::platform::findWindow(window);
        if (!record) {
            return FALSE;
        }
        queue = tavrin::platform::queueOfThread(record->ownerThread);
    }
    if (!queue) {
        return FALSE;
    }
    MSG posted{window, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
    return queue->post(posted) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    tavrin::platform::currentThreadQueue()->postQuit(exitCode);
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    // -1 for a null msg or a filter window that no longer exists.
    if (msg == nullptr || (window != nullptr && !tavrin::platform::findWindow(window))) {
        return -1;
    }
    const auto queue = tavrin::platform::currentThreadQueue();
    while (true) {
        // Sent messages are dispatched each round before the queue is checked, so a thread that
        // waits still answers SendMessage.
        tavrin::platform::dispatchSentMessages();
        if (queue->take(*msg, window, filterMin, filterMax, true, false)) {
            break;
        }
        // The thread's windows show their latest state while it waits.
        tavrin::platform::runIdleWork();
        if (queue->take(*msg, window, filterMin, filterMax, true, true)) {
            break;
        }
    }
    // Only WM_QUIT gives FALSE, which ends the usual message loop.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (msg == nullptr) {
        return FALSE;
    }
    // Without PM_REMOVE the message is read but left in the queue.
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    tavrin::platform::dispatchSentMessages();
    if (tavrin::platform::currentThreadQueue()->take(*msg, window, filterMin, filterMax, remove,
                                                     false)) {
        return TRUE;
    }
    // A loop that polls shows its windows' latest state between polls.
    tavrin::platform::runIdleWork();
    return FALSE;
}

BOOL TranslateMessage(const MSG* /*msg*/) {
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // Messages posted without a window are not dispatched; they return 0.
    if (msg == nullptr || msg->hwnd == nullptr) {
        return 0;
    }
    const auto record = tavrin::platform::findWindow(msg->hwnd);
    if (!record || record->procedure == nullptr) {
        return 0;
    }
    // The procedure runs on the calling thread.
    return record->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
