#include "shell/gtk/dialog_closing.h"

namespace qs {
namespace {

gboolean destroy_dialog(gpointer dialog) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
    g_object_unref(dialog);
    return G_SOURCE_REMOVE;
}

}  // namespace

void close_dialog_after_event(GtkWidget* dialog) {
    gtk_widget_hide(dialog);
    // Held until the idle callback: its parent may be destroyed meanwhile and take it along.
    g_idle_add(destroy_dialog, g_object_ref(dialog));
}

}  // namespace qs
