/*
 * Tavrin camera SDK: the platform services an application needs to receive
 * the SDK's notifications and to host its windows.
 *
 * The SDK reports to an application through window messages. A window belongs
 * to the thread that created it; messages posted to it are queued on that
 * thread and read with GetMessageA or PeekMessageA, then dispatched to the
 * window's procedure with DispatchMessageA.
 */
#ifndef TAVRIN_PLATFORM_H
#define TAVRIN_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define TAVRIN_EXTERN_C extern "C"
#else
#define TAVRIN_EXTERN_C
#endif

#define TAVRIN_API TAVRIN_EXTERN_C __attribute__((visibility("default")))

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint16_t WCHAR; /* UTF-16 code unit, two bytes as on the original platform */
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t LONG_PTR;

/* Opaque handles: numbers that are never dereferenced, so a stale one is
   recognised and refused instead of being followed. */
typedef struct TavrinHwnd_* HWND;
typedef struct TavrinHinstance_* HINSTANCE;
typedef struct TavrinHmenu_* HMENU;
typedef struct TavrinHicon_* HICON;
typedef struct TavrinHcursor_* HCURSOR;
typedef struct TavrinHbrush_* HBRUSH;
typedef HINSTANCE HMODULE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_USER 0x0400
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

/* What WM_CREATE carries in its lParam. */
typedef struct tagCREATESTRUCTA {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA;

typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA;

/* Window styles used by the SDK and its applications. */
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_DISABLED 0x08000000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_TABSTOP 0x00010000u
#define WS_GROUP 0x00020000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define CW_USEDEFAULT ((int)0x80000000)

/* Registers a window class for the calling process; returns a non-zero atom,
   or 0 when the class name is missing or already registered. */
TAVRIN_API WORD RegisterClassExA(const WNDCLASSEXA* windowClass);
TAVRIN_API BOOL UnregisterClassA(const char* className, HINSTANCE instance);

/* Creates a window owned by the calling thread. Its procedure receives
   WM_CREATE before the call returns. Returns 0 on failure. */
TAVRIN_API HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName,
                                DWORD style, int x, int y, int width, int height, HWND parent,
                                HMENU menu, HINSTANCE instance, void* param);
TAVRIN_API BOOL DestroyWindow(HWND window);
TAVRIN_API BOOL IsWindow(HWND window);
TAVRIN_API LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* Appends a message to the queue of the window's thread and returns at once.
   Window 0 stands for the calling thread's own queue. Fails for a window that
   no longer exists and when the queue is full. */
TAVRIN_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
TAVRIN_API void PostQuitMessage(int exitCode);

/* Waits for the next message of the calling thread's queue (any window when
   window is 0, and messages in the range when min/max are not both 0).
   Returns 0 for WM_QUIT, -1 for an invalid window, else non-zero. */
TAVRIN_API BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
/* Like GetMessageA without waiting; returns 0 when no message matches. */
TAVRIN_API BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                             UINT removeFlags);
TAVRIN_API BOOL TranslateMessage(const MSG* msg);
/* Calls the procedure of the message's window; returns what it returns. */
TAVRIN_API LRESULT DispatchMessageA(const MSG* msg);

TAVRIN_API DWORD GetCurrentThreadId(void);

/* ---- Placement and drawing ------------------------------------------- */

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

/* The primary screen is 1920 x 1080 pixels. */
TAVRIN_API int GetSystemMetrics(int index);
/* Grows a client rectangle into the window rectangle of the given styles. */
TAVRIN_API BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
TAVRIN_API BOOL ShowWindow(HWND window, int command);
TAVRIN_API BOOL UpdateWindow(HWND window);
TAVRIN_API HWND SetFocus(HWND window);
TAVRIN_API BOOL IsWindowVisible(HWND window);
TAVRIN_API BOOL GetClientRect(HWND window, RECT* rect);
/* Outer rectangle: in the parent's client area for a child window. */
TAVRIN_API BOOL GetWindowRect(HWND window, RECT* rect);
TAVRIN_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
TAVRIN_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                             UINT flags);
TAVRIN_API HWND GetParent(HWND window);
/* NULL gives the program's own module; the SDK's module answers to its name
   "TavrinSdk_USB3_730QV.dll" whatever its file is called on this platform. */
TAVRIN_API HMODULE GetModuleHandleA(const char* moduleName);

/* Copies what a window shows: its client area as 24-bit B, G, R pixels, rows
   top first, rows stride bytes apart. A child window gives its part of its
   top-level window's picture. Returns the number of rows copied (the client
   height when buffer is large enough for all of them), or 0 for a window
   without pixels. width and height (may be null) receive the client size. */
TAVRIN_API int GetWindowPixels(HWND window, BYTE* buffer, int stride, int bufferSize, int* width,
                               int* height);

#define PostMessage PostMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define DefWindowProc DefWindowProcA
#define RegisterClassEx RegisterClassExA
#define CreateWindowEx CreateWindowExA

#endif /* TAVRIN_PLATFORM_H */
