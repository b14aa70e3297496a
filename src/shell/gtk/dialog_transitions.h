#pragma once
// GTK's file chooser animates the switch of its header (path bar, location field, search) and
// hands the keyboard to the new field before the animation has put it on screen.
#include <gtk/gtk.h>

namespace qs {

// Makes every revealer and stack inside `dialog` switch at once, so a field that takes the
// keyboard is on screen (realized) from that moment. Call before the dialog is shown.
void switch_dialog_panes_at_once(GtkWidget* dialog);

}  // namespace qs
