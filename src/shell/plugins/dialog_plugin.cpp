// The dialog component: the native message box (with the page's alert and confirm built on it),
// and the open and save dialogs. A file picked in the save dialog becomes writable for the run.
#include <memory>

#include "lib/decode_text.h"
#include "shell/permissions/fs_scope.h"
#include "shell/plugins/plugin_call.h"

namespace qs {

namespace {

// A missing kind means Info. Other names are errors and are not mapped to a default; the match is
// exact, so "Warning" fails as well.
Result<MessageKind> message_kind(const PluginArgs& args) {
    QS_TRY(kind, args.opt_text("kind"));
    if (!kind || *kind == "info") return MessageKind::Info;
    if (*kind == "warning") return MessageKind::Warning;
    if (*kind == "error") return MessageKind::Error;
    return fail(args.failure("kind", "unknown variant `" + *kind + "`, expected one of `info`, `warning`, `error`"));
}

// Three choices and a way out, as the question about a note changed on disk needs.
constexpr std::size_t k_max_custom_buttons = 4;

// {"custom": ["Import", "Cancel"]}: one to four distinct labels, none blank.
Result<std::vector<std::string>> custom_labels(const PluginArgs& args, const Json& v) {
    const Json* list = find_field(v, "custom");
    // The size test refuses extra fields: {"custom": ["Go"], "extra": 1} fails although its list
    // is valid.
    if (!list || v.size() != 1)
        return fail(
            args.failure("buttons", invalid_value(v, "one of `Ok`, `OkCancel`, `YesNo` or {\"custom\": [labels]}")));
    auto labels = field_text_list(v, "custom");
    if (!labels.ok()) return fail(args.failure("buttons", "custom: " + labels.error()));
    std::vector<std::string> out = std::move(labels).value();
    if (out.empty() || out.size() > k_max_custom_buttons)
        return fail(args.failure("buttons", "custom: expected one to four button labels"));
    // Labels have to differ because the reply to the page is the label text alone; with ["Go",
    // "Go"] it could not tell which button was pressed. Each label is compared with those before
    // it, which covers every pair once.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].find_first_not_of(" \t\r\n") == std::string::npos)
            return fail(args.failure("buttons", "custom: a button label is empty"));
        for (std::size_t j = 0; j < i; ++j)
            if (out[j] == out[i])
                return fail(args.failure("buttons", "custom: the label `" + out[i] + "` is given twice"));
    }
    return out;
}

// Without a "buttons" argument `d` is left untouched, so the default button set of MessageDialog
// applies.
Status read_buttons(const PluginArgs& args, MessageDialog& d) {
    const Json* v = args.opt_value("buttons");
    if (!v) return ok_status();
    if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        if (s == "Ok") d.buttons = ButtonSet::Ok;
        else if (s == "OkCancel") d.buttons = ButtonSet::OkCancel;
        else if (s == "YesNo") d.buttons = ButtonSet::YesNo;
        else return fail(args.failure("buttons", invalid_value(*v, "one of `Ok`, `OkCancel`, `YesNo`")));
        return ok_status();
    }
    if (v->is_object()) {
        QS_TRY(labels, custom_labels(args, *v));
        // d.buttons keeps its default here; the custom set is carried by custom_labels alone.
        d.custom_labels = std::move(labels);
        return ok_status();
    }
    return fail(args.failure("buttons", invalid_value(*v, "one of `Ok`, `OkCancel`, `YesNo`")));
}

// The arguments are checked in the order message, title, kind, buttons. When several are bad, the
// page hears about the first in this order.
Result<MessageDialog> message_dialog(const PluginArgs& args) {
    MessageDialog d;
    QS_TRY(text, args.text("message"));
    QS_TRY(title, args.opt_text("title"));
    QS_TRY(kind, message_kind(args));
    QS_CHECK(read_buttons(args, d));
    d.message = std::move(text);
    d.title = title.value_or("");
    d.kind = kind;
    return d;
}

// Closing the dialog without a button counts as the refusing button, so it can never be taken
// for a yes.
std::string answer_label(const std::vector<std::string>& labels, const std::optional<std::string>& pressed) {
    // The pressed text is returned only if it is one of the labels; an unknown one is treated like
    // a closed dialog.
    if (pressed)
        for (const auto& l : labels)
            if (l == *pressed) return l;
    // The last label counts as the refusing one: ["Import", "Cancel"] closed without a button
    // answers "Cancel". Custom sets therefore have to put their refusal last. back() needs a
    // non-empty list, which custom_labels ensures for its sets by refusing an empty one.
    return labels.back();
}

// Missing or null filters give an empty list. One malformed filter fails the whole call, so the
// page does not get a dialog with some of its filters silently dropped.
Result<std::vector<FileFilter>> filters(const PluginArgs& args, const Json& options) {
    std::vector<FileFilter> out;
    const Json* v = find_field(options, "filters");
    if (!v || v->is_null()) return out;
    if (!v->is_array()) return fail(args.failure("options", "filters: " + invalid_type(*v, "a sequence")));
    for (const Json& f : *v) {
        if (!f.is_object()) return fail(args.failure("options", "filters: " + invalid_type(f, "struct DialogFilter")));
        FileFilter filter;
        auto name = field_text(f, "name");
        auto extensions = field_text_list(f, "extensions");
        if (!name.ok()) return fail(args.failure("options", "filters: " + name.error()));
        if (!extensions.ok()) return fail(args.failure("options", "filters: " + extensions.error()));
        filter.name = std::move(name).value();
        filter.extensions = std::move(extensions).value();
        out.push_back(std::move(filter));
    }
    return out;
}

// Shared by open and save. The save dialog takes only the title, default path and filters and
// ignores the two flags.
struct CommonOptions {
    std::string title;
    std::string default_path;
    std::vector<FileFilter> filters;
    bool multiple = false;
    bool directory = false;
};

Result<CommonOptions> common_options(const PluginArgs& args) {
    CommonOptions o;
    const Json* options = args.opt_value("options");
    // No options at all is valid: empty texts, no filters, both flags false.
    if (!options) return o;
    if (!options->is_object()) return fail(args.failure("options", invalid_type(*options, "struct DialogOptions")));
    // This helper and the next store a field through `out` and put the field name in front of an
    // error, so the page learns which option was wrong. A missing field becomes "" or false.
    auto text = [&](std::string_view key, std::string& out) -> Status {
        auto r = field_opt_text(*options, key);
        if (!r.ok()) return fail(args.failure("options", std::string(key) + ": " + r.error()));
        out = r.value().value_or("");
        return ok_status();
    };
    auto flag = [&](std::string_view key, bool& out) -> Status {
        auto r = field_opt_flag(*options, key);
        if (!r.ok()) return fail(args.failure("options", std::string(key) + ": " + r.error()));
        out = r.value().value_or(false);
        return ok_status();
    };
    QS_CHECK(text("title", o.title));
    QS_CHECK(text("defaultPath", o.default_path));
    QS_CHECK(flag("multiple", o.multiple));
    QS_CHECK(flag("directory", o.directory));
    QS_TRY(list, filters(args, *options));
    o.filters = std::move(list);
    return o;
}

// Looks at the first character only. An empty path is not absolute; "/a/../b" is, and stays as it
// is.
bool is_absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

class DialogPlugin final : public PluginHandler {
public:
    explicit DialogPlugin(PluginWorld& world) : m_world(world) {}

    // True means the command was recognised, not that it succeeded: bad arguments have been
    // answered with an error by then. False is returned without answering.
    bool handle(PluginCall& call) override {
        std::string_view c = call.command;
        if (c == "message") message(call);
        else if (c == "open") open(call);
        else if (c == "save") save(call);
        else return false;
        return true;
    }

private:
    void message(PluginCall& call) {
        PluginArgs args(call.command, call.request.args);
        auto dialog = message_dialog(args);
        if (!dialog.ok()) return call.answer(std::move(dialog).take_error());
        const MessageDialog& d = dialog.value();
        std::vector<std::string> labels = message_labels(d);
        // The callback holds its own copies of `reply` and `labels`, so it does not depend on
        // `call` or on locals of this method lasting until the user answers.
        ReplyFn reply = call.request.reply;
        m_world.edge.show_message(d, [reply, labels](Result<std::optional<std::string>> pressed) {
            if (!pressed.ok()) return reply(error_reply(pressed.error()));
            reply(ok_reply(answer_label(labels, pressed.value())));
        });
    }

    void open(PluginCall& call) {
        PluginArgs args(call.command, call.request.args);
        auto o = common_options(args);
        if (!o.ok()) return call.answer(std::move(o).take_error());
        OpenDialog d{o->title, o->default_path, o->filters, o->multiple, o->directory};
        bool multiple = d.multiple;
        ReplyFn reply = call.request.reply;
        m_world.edge.show_open(d, [reply, multiple](Result<std::optional<std::vector<std::string>>> picked) {
            if (!picked.ok()) return reply(error_reply(picked.error()));
            // Cancelling and an empty list both answer null. This check also has to come before
            // front() below, which needs at least one path.
            if (!picked.value() || picked.value()->empty()) return reply(ok_reply(nullptr));
            // One relative path fails the whole answer; the paths before it are not passed on.
            for (const auto& p : *picked.value())
                if (!is_absolute(p))
                    return reply(error_reply("The open dialog answered a path that is not absolute: " + p));
            // The shape follows the request, not the number of picks: with `multiple` set, a
            // single file still comes back as a list of one.
            if (multiple) return reply(ok_reply(*picked.value()));
            reply(ok_reply(picked.value()->front()));
        });
    }

    void save(PluginCall& call) {
        PluginArgs args(call.command, call.request.args);
        auto o = common_options(args);
        if (!o.ok()) return call.answer(std::move(o).take_error());
        SaveDialog d{o->title, o->default_path, o->filters, true};
        ReplyFn reply = call.request.reply;
        // Captured by reference so that the pick reaches the shared scope. The world that owns it
        // has to outlive a save dialog that is still open.
        FsScope& scope = m_world.fs_scope;
        m_world.edge.show_save(d, [reply, &scope](Result<std::optional<std::string>> picked) {
            // The error, cancel and relative-path branches all return before allow_picked, so none
            // of them makes a path writable.
            if (!picked.ok()) return reply(error_reply(picked.error()));
            if (!picked.value()) return reply(ok_reply(nullptr));
            const std::string& path = *picked.value();
            if (!is_absolute(path))
                return reply(error_reply("The save dialog answered a path that is not absolute: " + path));
            // Allowed before the page hears the path, so its next write finds it in the scope.
            scope.allow_picked(path);
            reply(ok_reply(path));
        });
    }

    PluginWorld& m_world;
};

}  // namespace

std::unique_ptr<PluginHandler> make_dialog_plugin(PluginWorld& world) { return std::make_unique<DialogPlugin>(world); }

}  // namespace qs
