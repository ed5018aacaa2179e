// X11 windows given by id from outside (a screensaver manager's preview area): their size, and
// a child window of ours inside them that SDL then takes over. A bad id is an error the X
// server reports; it is caught here and means "no such window".
#include "platform/win32/Win32Internal.h"

#include <X11/Xlib.h>

namespace {

bool g_xError = false;

int CatchError(Display *, XErrorEvent *) {
    g_xError = true;
    return 0;
}

Display *Connection() {
    static Display *display = XOpenDisplay(nullptr);  // kept open for the whole run
    return display;
}

// Runs an X call with errors caught; true when the server reported none.
template <class F>
bool Guarded(F call) {
    Display *d = Connection();
    if (!d) return false;
    XSync(d, False);
    g_xError = false;
    XErrorHandler previous = XSetErrorHandler(CatchError);
    const bool ok = call(d);
    XSync(d, False);
    XSetErrorHandler(previous);
    return ok && !g_xError;
}

}  // namespace

namespace win32 {

bool ForeignWindowSize(unsigned long xid, int *width, int *height) {
    if (!xid) return false;
    XWindowAttributes attributes{};
    if (!Guarded([&](Display *d) { return XGetWindowAttributes(d, ::Window(xid), &attributes) != 0; })) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

unsigned long CreateForeignChild(unsigned long parentXid, int width, int height) {
    ::Window child = 0;
    const bool ok = Guarded([&](Display *d) {
        child = XCreateSimpleWindow(d, ::Window(parentXid), 0, 0, unsigned(width), unsigned(height), 0, 0,
                                    BlackPixel(d, DefaultScreen(d)));
        XMapWindow(d, child);
        return child != 0;
    });
    return ok ? child : 0;
}

void DestroyForeignChild(unsigned long xid) {
    Guarded([&](Display *d) {
        XDestroyWindow(d, ::Window(xid));
        return true;
    });
}

}  // namespace win32
