/*
 * Draws a small dialog with plain Xlib calls and runs its own event loop until the box is
 * answered, a signal arrives or the server goes away. The geometry is computed once, and painting
 * and hit testing both read that one Layout, so what is seen and what can be clicked agree.
 * Signals reach the loop through a pipe, which poll watches together with the X connection. The
 * pipe is a global, so only one box may be up at a time. Without CW_DESKTOP_X11 the function only
 * reports that nothing was shown.
 */
#include "platform/desktop/message_box.h"

#if defined(CW_DESKTOP_X11)

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/desktop/x_errors.h"

namespace cw::desktop {

namespace {

// The signals' way into the box's wait: whichever thread takes the signal,
// the byte lands in the pipe the wait polls.
int signal_pipe[2] = {-1, -1};

// Does nothing but write(), which is allowed in a signal handler. errno is put back because the
// interrupted code may be about to read it. The result of the write is dropped: if the pipe is
// full, it is already readable and the wait wakes anyway.
extern "C" void on_signal_in_box(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

// SIGTERM and SIGINT write to the pipe while the box is up; the handlers
// before (SDL's) come back after it.
class SignalsToPipe {
public:
    SignalsToPipe() {
        // Non-blocking, so a full pipe cannot hang the handler. On failure no handler is installed
        // and fd() stays -1; the box then works without the signal wake-up.
        if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            signal_pipe[0] = signal_pipe[1] = -1;
            return;
        }
        struct sigaction action {};
        action.sa_handler = &on_signal_in_box;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, &term_);
        ::sigaction(SIGINT, &action, &int_);
        installed_ = true;
    }
    // The old handlers go back before the pipe is closed; the other way round, a late signal would
    // write to a closed or reused descriptor.
    ~SignalsToPipe() {
        if (!installed_) return;
        ::sigaction(SIGTERM, &term_, nullptr);
        ::sigaction(SIGINT, &int_, nullptr);
        ::close(signal_pipe[0]);
        ::close(signal_pipe[1]);
        signal_pipe[0] = signal_pipe[1] = -1;
    }
    SignalsToPipe(const SignalsToPipe&) = delete;
    SignalsToPipe& operator=(const SignalsToPipe&) = delete;
    int fd() const { return signal_pipe[0]; }

private:
    bool installed_ = false;
    struct sigaction term_ {};
    struct sigaction int_ {};
};

constexpr int kPadding = 16;
constexpr int kButtonWidth = 80, kButtonHeight = 26;

struct Layout {
    int width, height;
    int text_x, text_y;
    int button_x, button_y;
};

// Measures the text as a single line; without a font it assumes 6 pixels a character, 11 above the
// baseline and 2 below. 50 characters then give a text width of 300, a box 332 wide, the baseline
// at 27, the button at (126, 45) and a height of 87.
Layout lay_out(XFontStruct* font, const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    const int text_width = font != nullptr ? XTextWidth(font, text, length) : 6 * length;
    const int ascent = font != nullptr ? font->ascent : 11;
    const int descent = font != nullptr ? font->descent : 2;
    Layout l{};
    l.width = std::max(text_width, kButtonWidth) + 2 * kPadding;
    // Short texts still get a box of 240: 10 characters without a font need only 112.
    l.width = std::max(l.width, 240);
    l.text_x = (l.width - text_width) / 2;
    l.text_y = kPadding + ascent;
    l.button_x = (l.width - kButtonWidth) / 2;
    l.button_y = l.text_y + descent + kPadding;
    l.height = l.button_y + kButtonHeight + kPadding;
    return l;
}

void draw(Display* display, Window window, GC gc, XFontStruct* font, const Layout& l,
          const char* text, bool pressed) {
    const int screen = DefaultScreen(display);
    const unsigned long black = BlackPixel(display, screen), white = WhitePixel(display, screen);
    XSetForeground(display, gc, white);
    XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(l.width),
                   static_cast<unsigned>(l.height));
    XSetForeground(display, gc, black);
    XDrawString(display, window, gc, l.text_x, l.text_y, text, static_cast<int>(std::strlen(text)));
    // XDrawRectangle's outline reaches one pixel beyond the size it is given, hence the minus one:
    // both forms cover the same 80 by 26 pixels.
    if (pressed)
        XFillRectangle(display, window, gc, l.button_x, l.button_y, kButtonWidth, kButtonHeight);
    else
        XDrawRectangle(display, window, gc, l.button_x, l.button_y, kButtonWidth - 1,
                       kButtonHeight - 1);
    const char ok[] = "OK";
    const int ok_width = font != nullptr ? XTextWidth(font, ok, 2) : 12;
    const int ascent = font != nullptr ? font->ascent : 11;
    const int descent = font != nullptr ? font->descent : 2;
    XSetForeground(display, gc, pressed ? white : black);
    // The y is a baseline, so ascent and descent shift it from the middle: (26 + 11 - 2) / 2 = 17
    // without a font, which leaves 6 pixels above the letters and 7 below.
    XDrawString(display, window, gc, l.button_x + (kButtonWidth - ok_width) / 2,
                l.button_y + (kButtonHeight + ascent - descent) / 2, ok, 2);
    XFlush(display);
}

// Right and bottom edges are exclusive: a button at x 126 takes 126 to 205.
bool on_button(const Layout& l, int x, int y) {
    return x >= l.button_x && x < l.button_x + kButtonWidth && y >= l.button_y &&
           y < l.button_y + kButtonHeight;
}

}  // namespace

BoxEnd show_message_box(const char* title, const char* text, unsigned long owner) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return BoxEnd::not_shown;
    // Set up before anything can arrive, so that no signal is lost between.
    SignalsToPipe signals;
    XErrorTrap trap;  // an owner gone meanwhile is an error, not the end

    const int screen = DefaultScreen(display);
    // Null when the server lacks the font; the layout then uses its estimates and the GC keeps its
    // default font.
    XFontStruct* font = XLoadQueryFont(display, "fixed");
    const Layout l = lay_out(font, text);
    const int x = (DisplayWidth(display, screen) - l.width) / 2;
    const int y = (DisplayHeight(display, screen) - l.height) / 2;
    const Window window = XCreateSimpleWindow(
        display, RootWindow(display, screen), std::max(0, x), std::max(0, y),
        static_cast<unsigned>(l.width), static_cast<unsigned>(l.height), 1,
        BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, title);
    // Selected before the window is mapped, so that the first Expose is reported; that event does
    // the first painting.
    XSelectInput(display, window,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
    // With this protocol set, the window manager's close button sends a ClientMessage instead of
    // cutting the connection.
    Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &delete_window, 1);
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so an Atom can
    // be passed as it is.
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
    if (owner != 0) XSetTransientForHint(display, window, static_cast<Window>(owner));
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        // Equal minimum and maximum ask the window manager for a fixed size; the layout is never
        // recomputed.
        hints->min_width = hints->max_width = l.width;
        hints->min_height = hints->max_height = l.height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
    XGCValues values{};
    GC gc = XCreateGC(display, window, 0, &values);
    if (font != nullptr) XSetFont(display, gc, font->fid);
    XMapRaised(display, window);
    XFlush(display);

    BoxEnd end = BoxEnd::confirmed;
    bool pressed = false, done = false;
    while (!done) {
        // Xlib may already have read events into its own queue, where poll cannot see them, so the
        // queue is emptied before each wait.
        while (!done && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case Expose:
                    // A count above 0 means more Expose events follow; one repaint at the last is
                    // enough, as draw paints the whole box.
                    if (event.xexpose.count == 0) draw(display, window, gc, font, l, text, pressed);
                    break;
                case KeyPress: {
                    const KeySym key = XLookupKeysym(&event.xkey, 0);
                    done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape ||
                           key == XK_space;
                    break;
                }
                case ButtonPress:
                    // Any other mouse button pressed meanwhile also clears this, which cancels the
                    // click.
                    pressed = event.xbutton.button == Button1 &&
                              on_button(l, event.xbutton.x, event.xbutton.y);
                    draw(display, window, gc, font, l, text, pressed);
                    break;
                case ButtonRelease:
                    // Counts only when the press began on the button and the pointer is still
                    // there; sliding off before letting go cancels.
                    done = pressed && on_button(l, event.xbutton.x, event.xbutton.y);
                    pressed = false;
                    draw(display, window, gc, font, l, text, pressed);
                    break;
                case ClientMessage:
                    done = static_cast<Atom>(event.xclient.data.l[0]) == delete_window;
                    break;
                default:
                    break;
            }
        }
        if (done) break;
        pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {signals.fd(), POLLIN, 0}};
        const int ready = ::poll(waits, signals.fd() >= 0 ? 2 : 1, -1);
        // EINTR is no failure: the handler has written its byte, so after another round the next
        // poll returns at once with the pipe readable.
        if (ready < 0 && errno != EINTR) break;
        if (signals.fd() >= 0 && (waits[1].revents & POLLIN) != 0) {
            end = BoxEnd::signalled;
            break;
        }
        if ((waits[0].revents & (POLLHUP | POLLERR)) != 0) break;  // the server went
    }
    // These belong to the connection and go before it; the error trap and the signal handlers are
    // undone after it, on return.
    XFreeGC(display, gc);
    if (font != nullptr) XFreeFont(display, font);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return end;
}

}  // namespace cw::desktop

#else

namespace cw::desktop {

BoxEnd show_message_box(const char*, const char*, unsigned long) { return BoxEnd::not_shown; }

}  // namespace cw::desktop

#endif
