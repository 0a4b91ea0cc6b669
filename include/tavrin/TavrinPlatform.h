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
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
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
   WM_CREATE before the call returns. Returns 0 on failure. Positions and
   sizes may be any values: an edge (position plus size) beyond the range of
   LONG stops at its end, and so does every edge that the placement functions
   below compute. */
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

/* ---- Windows on the screen -------------------------------------------- */

/* Where the X server named by DISPLAY answers (and TAVRIN_DISPLAY is not
   "off"), every top-level window appears on the screen, and the user's
   input to it arrives as the messages below, posted to the thread that
   created the window. Elsewhere windows live in memory alone. A window's
   user moving or resizing it changes its client area (WM_MOVE, WM_SIZE);
   its close box sends WM_CLOSE, which DefWindowProcA answers by destroying
   the window. A disabled window gets no input. */

/* Wraps a window of the application's own toolkit, by its X11 window id,
   as a window handle, to be the parent of the SDK's windows (for instance
   Tavrin_SetPreviewWindow's parent): a child of it is a child X window of
   the application's window at the child's rectangle. The id comes from
   Qt with winId() and from GTK 3 with
   gdk_x11_window_get_xid(gtk_widget_get_window(widget)). The same id gives
   the same handle while it lives; DestroyWindow ends it and its children.
   Returns 0 for id 0 and for an id the X server does not know. Without a
   display the handle stands for a window of no size, and its children
   draw into memory. */
TAVRIN_API HWND WindowFromX11(uint32_t xid);

#define SIZE_RESTORED 0
#define WM_KEYUP 0x0101
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E

/* Mouse messages: wParam holds these flags (the wheel's in its low word,
   its turn in the high word, WHEEL_DELTA a notch), lParam the position in
   the client area (the screen's for the wheel). WM_KEYDOWN and WM_KEYUP
   carry the virtual key (VK_*, 'A' to 'Z', '0' to '9'), WM_CHAR the
   Unicode character typed; with Alt held they come as WM_SYSKEYDOWN,
   WM_SYSKEYUP and WM_SYSCHAR, bit 29 of lParam set. */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define WHEEL_DELTA 120
#define GET_X_LPARAM(l) ((int)(short)LOWORD(l))
#define GET_Y_LPARAM(l) ((int)(short)HIWORD(l))
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))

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

/* The size of the screen: the display's where windows are shown on one
   (see "Windows on the screen" above), else 1920 x 1080 pixels. */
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
   without pixels (a top-level window whose client area is too large to hold
   in memory has none). width and height (may be null) receive the client
   size. */
TAVRIN_API int GetWindowPixels(HWND window, BYTE* buffer, int stride, int bufferSize, int* width,
                               int* height);

/* ---- Sent messages, dialogs and controls ------------------------------ */

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef WORD LANGID;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCEA(i) ((const char*)(uintptr_t)(WORD)(i))
#define LOWORD(l) ((WORD)((uintptr_t)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((uintptr_t)(l) >> 16) & 0xFFFF))
#define MAKELONG(l, h) ((LONG)(((WORD)(l)) | ((DWORD)((WORD)(h))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))

#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_NOTIFY 0x004E
#define WM_KEYDOWN 0x0100
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115

#define IDOK 1
#define IDCANCEL 2

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28

#define WS_VSCROLL 0x00200000u
#define GWLP_USERDATA (-21)

/* Dialog template styles. */
#define DS_FIXEDSYS 0x0008u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_CONTROL 0x0400u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

/* Buttons ("Button"). */
#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define BS_CHECKBOX 0x2u
#define BS_AUTOCHECKBOX 0x3u
#define BS_RADIOBUTTON 0x4u
#define BS_GROUPBOX 0x7u
#define BS_AUTORADIOBUTTON 0x9u
#define BS_TYPEMASK 0xFu
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BN_CLICKED 0

/* Static texts ("Static"). */
#define SS_LEFT 0x0u

/* Edits ("Edit"). */
#define ES_LEFT 0x0000u
#define ES_AUTOHSCROLL 0x0080u
#define ES_READONLY 0x0800u
#define ES_NUMBER 0x2000u
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SETREADONLY 0x00CF
#define EN_CHANGE 0x0300

/* Combo boxes ("ComboBox"). */
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_SORT 0x0100u
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CBN_SELCHANGE 1

/* Trackbars ("msctls_trackbar32"). */
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TBS_HORZ 0x0000u
#define TBS_AUTOTICKS 0x0001u
#define TBS_NOTICKS 0x0010u
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_THUMBTRACK 5
#define TB_ENDTRACK 8

/* Up-down controls ("msctls_updown32"). */
#define UPDOWN_CLASSA "msctls_updown32"
#define UDS_SETBUDDYINT 0x0002u
#define UDS_ALIGNRIGHT 0x0004u
#define UDS_ARROWKEYS 0x0020u
#define UDS_NOTHOUSANDS 0x0080u
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define SB_THUMBPOSITION 4

/* Tab controls ("SysTabControl32"). */
#define WC_TABCONTROLA "SysTabControl32"
#define TCIF_TEXT 0x0001u
#define TCM_GETITEMCOUNT 0x1304
#define TCM_GETITEMA 0x1305
#define TCM_INSERTITEMA 0x1307
#define TCM_GETCURSEL 0x130B
#define TCM_SETCURSEL 0x130C
#define TCN_SELCHANGE ((UINT)-551)
#define TCN_SELCHANGING ((UINT)-552)

typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR;

typedef struct tagTCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    char* pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMA;

/* Calls the window's procedure and returns its result. To a window of
   another thread the message is delivered when that thread reads its queue
   (GetMessageA, PeekMessageA, a dialog's loop), and the caller waits. The
   wait is bounded: a message that the window's thread has not taken within
   one second, or whose window is destroyed meanwhile, is withdrawn and 0 is
   returned. While it waits, the caller delivers messages sent to its own
   windows. */
TAVRIN_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* Window texts (UTF-8) and the application's own value of a window. */
TAVRIN_API BOOL SetWindowTextA(HWND window, const char* text);
TAVRIN_API int GetWindowTextA(HWND window, char* buffer, int bufferSize);
TAVRIN_API LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
TAVRIN_API LONG_PTR GetWindowLongPtrA(HWND window, int index);
/* A disabled window takes no input; returns TRUE when it was disabled. */
TAVRIN_API BOOL EnableWindow(HWND window, BOOL enable);
TAVRIN_API BOOL IsWindowEnabled(HWND window);

/* Runs a modal dialog from a template of module on the calling thread: the
   dialog is created, its procedure receives WM_INITDIALOG with param, and
   the calling thread delivers the messages of its queue until EndDialog.
   The parent is disabled meanwhile. Returns the value given to EndDialog,
   or -1 when the template (or the module) cannot be found. */
TAVRIN_API INT_PTR DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND parent,
                                   DLGPROC dialogProc, LPARAM param);
/* Creates a modeless dialog (for instance a page inside another dialog);
   it is visible only when its template says so. 0 on failure. */
TAVRIN_API HWND CreateDialogParamA(HINSTANCE instance, const char* templateName, HWND parent,
                                   DLGPROC dialogProc, LPARAM param);
TAVRIN_API BOOL EndDialog(HWND dialog, INT_PTR result);
TAVRIN_API HWND GetDlgItem(HWND dialog, int id);
TAVRIN_API int GetDlgCtrlID(HWND control);
TAVRIN_API LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                       LPARAM lParam);
TAVRIN_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
/* The item's text as a decimal number. Text that is not a whole number in
   range gives 0 and *translated FALSE. */
TAVRIN_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
TAVRIN_API BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
TAVRIN_API UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int bufferSize);
TAVRIN_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
TAVRIN_API UINT IsDlgButtonChecked(HWND dialog, int id);

/* 1041 (Japanese) when the locale named by LC_ALL, LC_MESSAGES or LANG
   (the first one set) is Japanese, else 1033 (English). */
TAVRIN_API LANGID GetSystemDefaultLangID(void);

/* ---- Dialog automation ------------------------------------------------ */

/* A test (the SDK's or an application's) acts on a dialog as a person
   would. The hook is called on the dialog's thread once when a dialog has
   been created and initialised (DIALOG_AUTOMATION_CREATED, for modeless
   ones too) and whenever a modal dialog's loop finds no message waiting
   (DIALOG_AUTOMATION_IDLE). On an idle call, returning TRUE asks for
   another idle call even if no message arrives; FALSE lets the loop wait.
   One hook serves the process; 0 removes it. */
#define DIALOG_AUTOMATION_CREATED 1
#define DIALOG_AUTOMATION_IDLE 2
typedef BOOL (*DIALOGAUTOMATIONPROC)(HWND dialog, UINT event, void* context);
TAVRIN_API void SetDialogAutomationHook(DIALOGAUTOMATIONPROC hook, void* context);

/* The inputs, each producing the messages the same input of a person
   produces. They are called on the dialog's thread and refuse (FALSE) a
   control that is disabled or hidden, or of the wrong kind. */
/* A click on a push button, check box or radio button. */
TAVRIN_API BOOL DialogInputClick(HWND control);
/* Selects the whole text of an edit and types text over it, one character
   at a time ("\b" erases). FALSE when a character was refused. */
TAVRIN_API BOOL DialogInputType(HWND edit, const char* text);
/* A key: VK_UP or VK_DOWN on an up-down (or on its buddy edit) or a
   trackbar; VK_RETURN or VK_ESCAPE on a dialog. */
TAVRIN_API BOOL DialogInputKey(HWND window, UINT virtualKey);
/* Drags a trackbar's thumb to position. */
TAVRIN_API BOOL DialogInputSlide(HWND trackbar, int position);
/* Picks a line of a drop-down list or a tab of a tab control. */
TAVRIN_API BOOL DialogInputPick(HWND control, int index);
/* The close box of a dialog's caption. */
TAVRIN_API BOOL DialogInputClose(HWND dialog);

#define PostMessage PostMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define DefWindowProc DefWindowProcA
#define RegisterClassEx RegisterClassExA
#define CreateWindowEx CreateWindowExA
#define SendMessage SendMessageA
#define DialogBoxParam DialogBoxParamA
#define CreateDialogParam CreateDialogParamA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define MAKEINTRESOURCE MAKEINTRESOURCEA

#endif /* TAVRIN_PLATFORM_H */
