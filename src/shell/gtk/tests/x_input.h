#pragma once
// Real keyboard and pointer input for the desktop tests: events made by the X server (XTest),
// so GTK receives and propagates them exactly as a person's.
#include <gtk/gtk.h>

#include <string>

namespace qs {

// A key press and release by its X key name ("Return", "Escape", "l"), with a modifier held
// ("Control_L", "Alt_L", "Shift_L") when one is given.
void press_key(const char* key, const char* modifier = nullptr);

// Types `text`, which may hold letters of either case, digits and / . - _ and spaces.
void type_text(const std::string& text);

// A click of the first button in the middle of `widget`.
void click_widget(GtkWidget* widget);

// The pointer to a point of the screen, and the first button pressed or released there.
void move_pointer(int x, int y);
void press_button(bool down);

}  // namespace qs
