/* Opens the first camera, prints the SDK's notifications as they arrive and
   the error codes it queued, then releases the camera. */
#include <stdio.h>

#include <tavrin/TavrinSdk.h>

/* Registers a window class whose procedure prints the SDK's error notifications, creates a window
   of it and hands that window to Tavrin_Initialize as the session's receiver. Once the session
   exists, the messages already queued are dispatched, so onMessage runs here, and then the error
   queue is read out. The camera is released before the window is destroyed. */
static LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TAVRIN_MSG_ERROR) {
        printf("error notification: code %ld\n", (long)lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(void) {
    WNDCLASSEXA windowClass = {0};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = onMessage;
    windowClass.lpszClassName = "ExampleReceiver";
    if (!RegisterClassExA(&windowClass)) {
        return 1;
    }
    HWND receiver = CreateWindowExA(0, "ExampleReceiver", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);

    printf("SDK version 0x%08X\n", (unsigned)Tavrin_GetDllVersion());
    TavrinCamera camera = Tavrin_Initialize(receiver);
    if (camera == 0) {
        printf("could not create a camera session\n");
        return 1;
    }
    printf("camera handle %u\n", (unsigned)camera);

    MSG msg;
    /* PeekMessageA does not wait, so only notifications already posted are printed. */
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
    /* Reads codes until the SDK returns 0. */
    for (int code; (code = Tavrin_GetLastError(camera)) != 0;) {
        printf("queued error code %d\n", code);
    }

    int released = Tavrin_Release(camera);
    printf("released: %d\n", released);
    DestroyWindow(receiver);
    /* The exit status is 0 only when Tavrin_Release returned 1. */
    return released == 1 ? 0 : 1;
}
