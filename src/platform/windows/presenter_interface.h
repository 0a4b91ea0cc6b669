/*
 * The boundary between the library and its display module, a shared library
 * of its own that alone links the display system's client libraries. The
 * library loads the module with dlopen, asks its one exported function for
 * the presenter's table of operations, and gives the presenter a table of
 * its own through which the presenter reads window pixels and reports input.
 * Plain C types only, so that the two sides need not share a compiler or a
 * standard library; a new version adds operations at the end of a table.
 *
 *   library (any thread)               presenter thread (one per process)
 *   open ---------------------------->  connects, then runs its loop
 *   createWindow, configure, ... ---->  queued, run in order
 *   damage -------------------------->  copySurface <- host, put to screen
 *   <-------------------------------- input, configured, lost (host)
 *   close --------------------------->  loop ends, joined, disconnected
 */
#ifndef TAVRIN_PRESENTER_INTERFACE_H
#define TAVRIN_PRESENTER_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVRIN_PRESENTER_VERSION 3u
/* The symbol the module exports: returns its table for the version asked
   for, or null when it does not speak that version. */
#define TAVRIN_PRESENTER_ENTRY "tavrinDisplayPresenter"

/* Windows are named across the boundary by the library's own handle value,
   which is never reused. */
typedef uint64_t TavrinPresentedWindow;

/* What a presented window is. */
#define TAVRIN_PRESENT_VISIBLE 0x1u
#define TAVRIN_PRESENT_RESIZABLE 0x2u
#define TAVRIN_PRESENT_DECORATED 0x4u
/* Since version 2: a pop-up (a drop-down's list) that the window manager
   leaves alone. */
#define TAVRIN_PRESENT_POPUP 0x8u

/* Kinds of input the presenter reports. Pointer positions are in the
   presented window's client area; the screen position comes beside it. */
enum TavrinInputKind {
    TAVRIN_INPUT_POINTER_MOVE = 1,
    TAVRIN_INPUT_BUTTON_DOWN = 2,
    TAVRIN_INPUT_BUTTON_UP = 3,
    TAVRIN_INPUT_WHEEL = 4,
    TAVRIN_INPUT_KEY_DOWN = 5,
    TAVRIN_INPUT_KEY_UP = 6,
    TAVRIN_INPUT_FOCUS_IN = 7,
    TAVRIN_INPUT_FOCUS_OUT = 8,
    TAVRIN_INPUT_CLOSE = 9
};

/* Buttons and modifiers held when the input happened. */
#define TAVRIN_HELD_LEFT 0x01u
#define TAVRIN_HELD_RIGHT 0x02u
#define TAVRIN_HELD_SHIFT 0x04u
#define TAVRIN_HELD_CONTROL 0x08u
#define TAVRIN_HELD_MIDDLE 0x10u
#define TAVRIN_HELD_ALT 0x20u

/* Buttons by the platform's numbering. */
#define TAVRIN_BUTTON_LEFT 1u
#define TAVRIN_BUTTON_MIDDLE 2u
#define TAVRIN_BUTTON_RIGHT 3u

typedef struct TavrinInput {
    uint32_t kind; /* TavrinInputKind */
    int32_t x, y;  /* client area */
    int32_t screenX, screenY;
    uint32_t held;       /* TAVRIN_HELD_* */
    uint32_t button;     /* TAVRIN_BUTTON_* for a button */
    int32_t wheelDelta;  /* wheel: 120 a notch, positive away from the user */
    uint32_t horizontal; /* wheel: non-zero for a sideways wheel */
    uint32_t virtualKey; /* keys: the platform's virtual key, 0 when none */
    uint32_t scanCode;   /* keys: the keyboard's own code */
    uint32_t character;  /* key down: the Unicode character it types, or 0 */
    uint32_t repeated;   /* key down: non-zero when the key was already down */
    uint32_t time;       /* milliseconds, the display server's clock */
} TavrinInput;

/* What the library gives the presenter. Called on the presenter thread. */
typedef struct TavrinPresenterHost {
    uint32_t version;
    void* context;
    /* Copies the part (x, y, width, height) of the window's surface into
       pixels (B, G, R, x; rows stride bytes apart; pixels is the place of
       (x, y)), clipped to the surface. Returns 0 when the window has no
       surface any more. */
    int32_t (*copySurface)(void* context, TavrinPresentedWindow window, int32_t x, int32_t y,
                           int32_t width, int32_t height, uint8_t* pixels, uint32_t stride);
    void (*input)(void* context, TavrinPresentedWindow window, const TavrinInput* input);
    /* The user (or the window manager) moved or resized a window: its
       client area now lies at (x, y) on the screen (in its parent for an
       embedded window) with the given size. positionKnown is 0 when only
       the size is certain. */
    void (*configured)(void* context, TavrinPresentedWindow window, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t positionKnown);
    /* The connection broke: nothing is shown any more. Called once. */
    void (*lost)(void* context);
} TavrinPresenterHost;

/* Counters of a presenter since it opened, for measurements. */
typedef struct TavrinPresenterStats {
    uint64_t damages;        /* damage calls */
    uint64_t imagesPut;      /* pictures sent to the display server */
    uint64_t imagesComplete; /* of those, the ones the server has taken */
    uint64_t cpuNanoseconds; /* processor time of the presenter thread */
    uint32_t sharedMemory;   /* non-zero when pictures go through shared memory */
} TavrinPresenterStats;

/* Since version 2: the controls of a dialog, painted by the module into a
   window's pixels. The library describes each control's state; the module
   owns the look (colours, metrics, fonts). */
enum TavrinControlKind {
    TAVRIN_CONTROL_DIALOG = 1, /* a dialog's or page's background */
    TAVRIN_CONTROL_PUSH_BUTTON = 2,
    TAVRIN_CONTROL_CHECK_BOX = 3,
    TAVRIN_CONTROL_RADIO_BUTTON = 4,
    TAVRIN_CONTROL_GROUP_BOX = 5,
    TAVRIN_CONTROL_STATIC_TEXT = 6,
    TAVRIN_CONTROL_EDIT = 7,
    TAVRIN_CONTROL_TRACKBAR = 8,
    TAVRIN_CONTROL_UP_DOWN = 9,
    TAVRIN_CONTROL_DROP_DOWN = 10,
    TAVRIN_CONTROL_TAB_CONTROL = 11,
    TAVRIN_CONTROL_LIST = 12 /* a drop-down's open list */
};

#define TAVRIN_LOOK_FOCUSED 0x01u
#define TAVRIN_LOOK_DISABLED 0x02u
#define TAVRIN_LOOK_CHECKED 0x04u
#define TAVRIN_LOOK_DEFAULT 0x08u /* the button Enter presses */
#define TAVRIN_LOOK_PRESSED 0x10u /* held down by the pointer or the space bar */
#define TAVRIN_LOOK_READ_ONLY 0x20u
#define TAVRIN_LOOK_UP_PRESSED 0x40u   /* up-down: its upper arrow is held */
#define TAVRIN_LOOK_DOWN_PRESSED 0x80u /* up-down: its lower arrow is held */
#define TAVRIN_LOOK_NO_TICKS 0x100u

/* A trackbar's thumb travels between half the control's height in from
   its left end and as far in from its right end; the library maps the
   pointer to positions the same way. */
#define TAVRIN_TRACKBAR_INSET(height) ((height) / 2)

typedef struct TavrinControlLook {
    uint32_t kind;  /* TavrinControlKind */
    uint32_t state; /* TAVRIN_LOOK_* */
    /* The control's rectangle in the pixels, and the part of the pixels it
       may paint (its parents' client areas). */
    int32_t x, y, width, height;
    int32_t clipX, clipY, clipWidth, clipHeight;
    const char* text; /* UTF-8; '&' underlines the next character, "&&" is '&' */
    /* Trackbar: range, position and tick frequency (0: no ticks). Edit:
       selection from selectionStart to position, in bytes of text. List,
       drop-down and tab control: position is the selected line. */
    int32_t minimum, maximum, position, tickFrequency, selectionStart;
    /* Lines of a list or drop-down, tabs of a tab control. A list's lines
       share its height evenly, inside a border of one pixel. */
    const char* const* items;
    uint32_t itemCount;
    /* Tab control: the module writes each tab's right edge (from x) here,
       then the tabs' height (itemCount + 1 values), for the library's hit
       test; null when not wanted. Since version 3, edit: the module writes
       where it painted each byte offset of text (from x, scrolling
       included; one value more than text has bytes, a byte inside a
       character taking that character's start), for the library to put
       the caret where the pointer is. */
    int32_t* itemEdges;
} TavrinControlLook;

typedef struct TavrinPresenterSession TavrinPresenterSession;

typedef struct TavrinPresenterApi {
    uint32_t version;
    /* The screen size of a display without keeping a connection; 0 when
       no usable display answers. display may be null (the environment's). */
    int32_t (*probeScreen)(const char* display, int32_t* width, int32_t* height);
    /* Connects and starts the presenter thread; null when the display
       cannot be used. host is copied. */
    TavrinPresenterSession* (*open)(const char* display, const TavrinPresenterHost* host);
    /* Stops the thread, waits for it, disconnects and frees the session.
       Never called on the presenter thread. */
    void (*close)(TavrinPresenterSession* session);
    void (*screenSize)(TavrinPresenterSession* session, int32_t* width, int32_t* height);

    /* Window commands: queued and run in order on the presenter thread.
       parent 0 makes a top-level window; otherwise the window is a child of
       the display's window parent. Positions are those of the client area
       (on the screen, or in the parent). */
    void (*createWindow)(TavrinPresenterSession* session, TavrinPresentedWindow window,
                         uint32_t parent, int32_t x, int32_t y, int32_t width, int32_t height,
                         uint32_t flags, const char* title);
    void (*configure)(TavrinPresenterSession* session, TavrinPresentedWindow window, int32_t x,
                      int32_t y, int32_t width, int32_t height);
    void (*setVisible)(TavrinPresenterSession* session, TavrinPresentedWindow window,
                       int32_t visible);
    void (*setTitle)(TavrinPresenterSession* session, TavrinPresentedWindow window,
                     const char* title);
    void (*destroyWindow)(TavrinPresenterSession* session, TavrinPresentedWindow window);
    /* Part of the window's surface changed; the presenter shows it. Cheap,
       never waits for the display. */
    void (*damage)(TavrinPresenterSession* session, TavrinPresentedWindow window, int32_t x,
                   int32_t y, int32_t width, int32_t height);

    /* Takes a window of another client (an application's widget) as the
       given window: its size now, and configured() whenever it changes
       until destroyWindow(). 0 when it does not exist. */
    int32_t (*adoptForeign)(TavrinPresenterSession* session, TavrinPresentedWindow window,
                            uint32_t foreign, int32_t* width, int32_t* height);
    /* The display's id of a presented window once it exists, else 0. */
    uint32_t (*displayWindow)(TavrinPresenterSession* session, TavrinPresentedWindow window);
    void (*stats)(TavrinPresenterSession* session, TavrinPresenterStats* stats);

    /* ---- Version 2 ---- */
    /* A dialog font's average character width and line height in pixels at
       the resolution of display (null: the environment's), without keeping
       a connection; 0 when no display or font answers. */
    int32_t (*fontUnits)(const char* display, int32_t points, int32_t* averageWidth,
                         int32_t* lineHeight);
    /* Paints the controls, in order, into pixels (B, G, R, x; rows stride
       bytes apart) of width x height. Any thread; the caller holds the
       pixels. The texts are in the given language ("ja", "en") and in the
       dialog font of that many points. Returns how many characters no
       font had a glyph for (shown as boxes). */
    uint32_t (*paintControls)(TavrinPresenterSession* session, uint8_t* pixels, int32_t width,
                              int32_t height, uint32_t stride, const TavrinControlLook* looks,
                              uint32_t count, const char* language, int32_t points);
} TavrinPresenterApi;

typedef const TavrinPresenterApi* (*TavrinPresenterEntry)(uint32_t version);

#ifdef __cplusplus
}
#endif

#endif /* TAVRIN_PRESENTER_INTERFACE_H */
