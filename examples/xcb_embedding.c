/* Shows the camera's live preview inside a window of the application's own,
   made here with plain xcb as any toolkit makes its widgets. The SDK wraps
   the window's X11 id as a window handle and puts its preview into it as a
   child X window at the rectangle given; the SDK's display thread draws it,
   and the application keeps its own event loop. With another toolkit only
   the id changes:

     Qt:     HWND parent = WindowFromX11((uint32_t)widget->winId());
     GTK 3:  HWND parent = WindowFromX11(
                 gdk_x11_window_get_xid(gtk_widget_get_window(widget)));

   xcb_embedding [seconds] [--check]: runs for the given time (5 s) or until
   the window is closed. With --check it reads its window back from the X
   server and fails unless the preview's rectangle shows changing frames. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

#include <tavrin/TavrinSdk.h>

enum { kWidth = 700, kHeight = 540, kPreviewX = 22, kPreviewY = 23 };
static const uint32_t kBackground = 0x303030;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t result = reply != NULL ? reply->atom : XCB_NONE;
    free(reply);
    return result;
}

/* A checksum of the pixels the X server shows in a rectangle of the window,
   and how many of them differ from the window's own background. */
static uint32_t shownChecksum(xcb_connection_t* connection, xcb_window_t window, int width,
                              int height, long* foreground) {
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, kPreviewX,
                                          kPreviewY, (uint16_t)width, (uint16_t)height, ~0u),
                            NULL);
    uint32_t sum = 0;
    *foreground = 0;
    if (image == NULL) {
        return 0;
    }
    const uint32_t* pixels = (const uint32_t*)xcb_get_image_data(image);
    for (long i = 0; i < (long)width * height; ++i) {
        const uint32_t pixel = pixels[i] & 0xFFFFFF;
        sum = sum * 31 + pixel;
        *foreground += pixel != kBackground;
    }
    free(image);
    return sum;
}

int main(int argc, char** argv) {
    double seconds = 5;
    int check = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--check") == 0) {
            check = 1;
        } else {
            seconds = atof(argv[i]);
        }
    }

    /* The application's own window. */
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        printf("no X server: set DISPLAY\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {kBackground, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth, kHeight,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "Camera inside an xcb window";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof title - 1, title);
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1,
                        &deleteWindow);
    xcb_map_window(connection, window);
    xcb_flush(connection);

    /* The camera's preview inside it, at its own size. */
    TavrinCamera camera = Tavrin_Initialize(NULL);
    HWND parent = WindowFromX11(window);
    if (camera == 0 || parent == NULL) {
        printf("no camera session or no window handle\n");
        return 1;
    }
    const int width = Tavrin_Width(camera);
    const int height = Tavrin_Height(camera);
    if (!Tavrin_SetPreviewWindow(camera, parent, kPreviewX, kPreviewY, width, height) ||
        !Tavrin_Preview(camera)) {
        printf("the preview did not start (error %d)\n", (int)Tavrin_GetLastError(camera));
        Tavrin_Release(camera);
        return 1;
    }
    printf("preview of %d x %d inside window 0x%x\n", width, height, (unsigned)window);

    /* The application's loop: its own X events and the SDK's messages. */
    int closed = 0;
    int changes = 0;
    long foreground = 0;
    uint32_t lastSum = 0;
    const double start = now();
    double nextLook = start + 0.5;
    while (!closed && now() - start < seconds) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(connection)) != NULL) {
            const xcb_client_message_event_t* message = (const xcb_client_message_event_t*)event;
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                message->data.data32[0] == deleteWindow) {
                closed = 1;
            }
            free(event);
        }
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        if (check && now() >= nextLook) {
            const uint32_t sum = shownChecksum(connection, window, width, height, &foreground);
            changes += lastSum != 0 && sum != lastSum;
            lastSum = sum;
            nextLook += 0.25;
        }
        const struct timespec rest = {0, 10 * 1000 * 1000};
        nanosleep(&rest, NULL);
    }

    Tavrin_Release(camera);
    DestroyWindow(parent);
    xcb_disconnect(connection);
    if (check) {
        printf("the preview's rectangle changed %d times; %ld of its pixels are drawn\n", changes,
               foreground);
        return changes >= 2 && foreground > (long)width * height / 2 ? 0 : 1;
    }
    return 0;
}
