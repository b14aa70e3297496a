#include "shell/native_edge.h"

namespace qs {

std::string_view dialog_kind_name(DialogKind kind) {
    switch (kind) {
        case DialogKind::Message: return "message";
        case DialogKind::Open: return "open";
        case DialogKind::Save: return "save";
        case DialogKind::Folder: return "folder";
    }
    return "message";
}

std::vector<std::string> button_labels(ButtonSet set) {
    switch (set) {
        case ButtonSet::Ok: return {"Ok"};
        case ButtonSet::OkCancel: return {"Ok", "Cancel"};
        case ButtonSet::YesNo: return {"Yes", "No"};
    }
    return {"Ok"};
}

std::vector<std::string> message_labels(const MessageDialog& dialog) {
    return dialog.custom_labels.empty() ? button_labels(dialog.buttons) : dialog.custom_labels;
}

}  // namespace qs
