#include "shell/gtk/tests/x_input.h"

#include <gdk/gdkx.h>
#include <glib.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace qs {
namespace {

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void press_keysym(KeySym sym, KeySym modifier) {
    Display* d = x_display();
    KeyCode mod = modifier == NoSymbol ? 0 : XKeysymToKeycode(d, modifier);
    KeyCode code = XKeysymToKeycode(d, sym);
    if (mod) XTestFakeKeyEvent(d, mod, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (mod) XTestFakeKeyEvent(d, mod, False, CurrentTime);
    XFlush(d);
}

}  // namespace

void press_key(const char* key, const char* modifier) {
    press_keysym(XStringToKeysym(key), modifier ? XStringToKeysym(modifier) : NoSymbol);
}

void type_text(const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '/': press_keysym(XStringToKeysym("slash"), NoSymbol); break;
            case '.': press_keysym(XStringToKeysym("period"), NoSymbol); break;
            case '-': press_keysym(XStringToKeysym("minus"), NoSymbol); break;
            case '_': press_keysym(XStringToKeysym("minus"), XStringToKeysym("Shift_L")); break;
            case ' ': press_keysym(XStringToKeysym("space"), NoSymbol); break;
            default: {
                char lower[2] = {g_ascii_tolower(c), 0};
                press_keysym(XStringToKeysym(lower), g_ascii_isupper(c) ? XStringToKeysym("Shift_L") : NoSymbol);
            }
        }
    }
}

void click_widget(GtkWidget* widget) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int ox = 0, oy = 0, x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    gtk_widget_translate_coordinates(widget, top, a.width / 2, a.height / 2, &x, &y);
    move_pointer(ox + x, oy + y);
    press_button(true);
    press_button(false);
}

void move_pointer(int x, int y) {
    XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
    XFlush(x_display());
}

void press_button(bool down) {
    XTestFakeButtonEvent(x_display(), 1, down ? True : False, CurrentTime);
    XFlush(x_display());
}

}  // namespace qs
