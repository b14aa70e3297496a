#pragma once
// Closing a GTK dialog from its own "response" handler.
#include <gtk/gtk.h>

namespace qs {

// Hides `dialog` now and destroys it once the main loop is idle again. A response usually comes
// from inside the dialog's own event handling (Return in the file chooser's location field, a
// click, a mnemonic); destroying the dialog there leaves GTK delivering the rest of that event to
// widgets that are already gone, and the chooser's entry completion working on a freed model.
// The caller's response handler must be disconnected first, so that a response queued behind
// this one (a second key press) never reaches it again.
void close_dialog_after_event(GtkWidget* dialog);

}  // namespace qs
