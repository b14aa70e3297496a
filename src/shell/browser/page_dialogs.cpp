/*
 * Keeps each asked dialog in a map from its question to its answer, and checks chosen paths
 * against the root folders. A question is stored first and announced second; an answer is checked
 * and removed under the same mutex, and its callback then runs with the mutex released. Folder
 * listings and chooser answers resolve links and judge the result against the same roots, so a
 * name that is listed can still be refused when picked. The roots are set at construction and read
 * without the lock.
 */
#include "shell/browser/page_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "commands/vault/tree/documents_folder.h"

namespace qs::loopback {

namespace fs = std::filesystem;

namespace {

Json event_of(std::uint64_t id, DialogKind kind, const Json& shown) {
    return Json{{"id", id}, {"dialog", dialog_kind_name(kind)}, {"shown", shown}};
}

// Compares whole path components, so /home/ann is not inside /home/an, though its text begins that
// way. A root counts as inside itself. Both paths must already be resolved, since ".." and links
// are not looked at here.
bool within(const fs::path& path, const fs::path& root) {
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

// A chooser answer's paths: null (cancelled), one text, or a list of texts.
Result<std::optional<std::vector<std::string>>> answer_paths(const Json& answer) {
    if (answer.is_null()) return std::optional<std::vector<std::string>>{};
    if (answer.is_string()) return std::optional(std::vector<std::string>{answer.get<std::string>()});
    if (!answer.is_array()) return fail("A chooser is answered with a path, a list of paths or null.");
    std::vector<std::string> out;
    for (const Json& p : answer) {
        if (!p.is_string()) return fail("A chooser is answered with a path, a list of paths or null.");
        out.push_back(p.get<std::string>());
    }
    // An empty list means the same as null: the chooser was cancelled.
    if (out.empty()) return std::optional<std::vector<std::string>>{};
    return std::optional(std::move(out));
}

}  // namespace

// Each candidate is resolved through its links and dropped when it is missing or not a folder. One
// that lies inside an earlier root is dropped too: with a home of /home/ann, /home/ann/Documents
// adds nothing, while /data/docs becomes a second root. The result may be empty.
std::vector<fs::path> chooser_roots() {
    std::vector<fs::path> out;
    auto add = [&out](const fs::path& p) {
        std::error_code ec;
        fs::path real = fs::canonical(p, ec);
        if (ec || !fs::is_directory(real, ec)) return;
        for (const auto& r : out)
            if (within(real, r)) return;
        out.push_back(real);
    };
    if (const char* home = std::getenv("HOME"); home && *home) add(home);
    if (auto docs = documents_folder()) add(*docs);
    return out;
}

PageDialogs::PageDialogs(EventSink& events, std::vector<fs::path> roots)
    : m_events(events), m_roots(std::move(roots)) {}

void PageDialogs::ask(DialogKind kind, const Json& shown, Answered answered) {
    std::uint64_t id;
    {
        std::lock_guard lock(m_mutex);
        // Ids only grow, so the map's key order is the order of asking, which pending() relies on.
        id = m_next_id++;
        m_pending.emplace(id, Pending{kind, shown, std::move(answered)});
    }
    // Sent after the dialog is stored, so an answer that comes back at once finds it, and outside
    // the lock, so a sink that calls back in cannot deadlock.
    m_events.emit(k_page_dialog_event, event_of(id, kind, shown));
}

Json PageDialogs::pending() const {
    std::lock_guard lock(m_mutex);
    Json out = Json::array();
    for (const auto& [id, d] : m_pending) out.push_back(event_of(id, d.kind, d.shown));
    return out;
}

Result<fs::path> PageDialogs::inside_roots(const std::string& path) const {
    // The system reads a path only up to a NUL, so the rest would be judged here but never used.
    if (path.find('\0') != std::string::npos) return fail("A path cannot hold a NUL character.");
    fs::path p(path);
    if (!p.is_absolute()) return fail("The path " + path + " is not absolute.");
    std::error_code ec;
    // Resolves the links of the part that exists and keeps the rest as written, so a file still to
    // be saved can be judged too. With a link home/away to a folder outside, home/away/x.pdf
    // resolves to that folder and is refused.
    fs::path real = fs::weakly_canonical(p, ec);
    if (ec) return fail("The path " + path + " cannot be resolved: " + ec.message());
    for (const auto& r : m_roots)
        if (within(real, r)) return real;
    std::string roots;
    for (const auto& r : m_roots) roots += (roots.empty() ? "" : ", ") + r.string();
    return fail("This page can only reach files inside " + (roots.empty() ? std::string("no folder") : roots) + ".");
}

// Turns the page's answer into the caller's form without touching the pending map. A message's
// label is not compared with the buttons shown; a chooser's paths come out resolved, and one bad
// path refuses the whole list.
Result<ScriptedAnswer> PageDialogs::checked(const Pending& dialog, const Json& answer) const {
    ScriptedAnswer out;
    out.kind = dialog.kind;
    if (dialog.kind == DialogKind::Message) {
        if (!answer.is_null() && !answer.is_string()) return fail("A message is answered with a button label or null.");
        if (answer.is_string()) out.button = answer.get<std::string>();
        return out;
    }
    QS_TRY(paths, answer_paths(answer));
    // Cancelled: paths stays unset, which differs from a chosen path and is no failure.
    if (!paths) return out;
    // An open dialog picks folders only when its options say so; without the "directory" option it
    // picks files.
    bool folders = dialog.kind == DialogKind::Folder ||
                   (dialog.kind == DialogKind::Open && dialog.shown.value("directory", false));
    std::vector<std::string> resolved;
    for (const auto& p : *paths) {
        QS_TRY(real, inside_roots(p));
        std::error_code ec;
        // A save target need not exist, but its folder must. An existing file is accepted, an
        // existing folder is not.
        if (dialog.kind == DialogKind::Save) {
            if (real.filename().empty()) return fail("Give the file a name.");
            if (!fs::is_directory(real.parent_path(), ec))
                return fail("The folder " + real.parent_path().string() + " does not exist.");
            if (fs::is_directory(real, ec)) return fail(real.string() + " is a folder.");
        } else if (folders ? !fs::is_directory(real, ec) : !fs::is_regular_file(real, ec)) {
            return fail(real.string() + (folders ? " is not a folder." : " is not a file."));
        }
        resolved.push_back(real.string());
    }
    out.paths = std::move(resolved);
    return out;
}

Status PageDialogs::answer(std::uint64_t id, const Json& answer) {
    std::optional<Pending> dialog;
    std::optional<ScriptedAnswer> checked_answer;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_pending.find(id);
        if (it == m_pending.end()) return fail("That dialog has already been answered.");
        // A refused answer returns here, before the move and the erase, so the dialog stays
        // pending with its callback intact.
        QS_TRY(c, checked(it->second, answer));
        checked_answer = std::move(c);
        dialog = std::move(it->second);
        // Finding, checking and erasing happen under one lock, so of two answers to the same id
        // only one reaches the callback.
        m_pending.erase(it);
    }
    // Answered outside the lock: the answer may ask the next dialog straight away.
    dialog->answered(std::move(*checked_answer));
    // Comes after the callback. If the callback asks another dialog, that dialog's event goes out
    // before this one, and the id tells the page which to close.
    m_events.emit(k_page_dialog_done_event, Json{{"id", id}});
    return ok_status();
}

void PageDialogs::close_all() {
    std::map<std::uint64_t, Pending> open;
    {
        std::lock_guard lock(m_mutex);
        // Swapping the map out lets the callbacks run unlocked. A dialog asked by one of them
        // lands in the emptied m_pending and is not closed by this call. No done event is sent for
        // those closed here.
        open.swap(m_pending);
    }
    for (auto& [id, d] : open) d.answered(ScriptedAnswer{d.kind, std::nullopt, std::nullopt});
}

// A chooser opens in the Documents folder, as the desktop's does, unless told another.
fs::path PageDialogs::start_folder() const {
    std::error_code ec;
    if (auto docs = documents_folder()) {
        fs::path real = fs::canonical(*docs, ec);
        if (!ec)
            for (const auto& r : m_roots)
                if (within(real, r)) return real;
    }
    // Needs at least one root; list_folder() makes sure of that before calling.
    return m_roots.front();
}

Result<Json> PageDialogs::list_folder(const std::string& path) const {
    if (m_roots.empty()) return fail("There is no home folder to choose files from.");
    QS_TRY(folder, path.empty() ? Result<fs::path>(start_folder()) : inside_roots(path));
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return fail("The folder " + folder.string() + " does not exist.");
    Json entries = Json::array();
    std::vector<std::pair<bool, std::string>> found;
    // An error in opening or advancing ends the loop through ec, and the check below then fails
    // the whole call instead of returning part of a listing.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code type_ec;
        // The type is that of a link's target, so a link to a folder is listed as a folder even
        // when it leads outside the roots. Links to nothing, sockets and the like are left out.
        bool is_folder = it->is_directory(type_ec);
        if (!is_folder && !it->is_regular_file(type_ec)) continue;
        // The flag is true for files, and false sorts before true, so folders come first. Names
        // then sort by byte value: "Notes" stands before "away".
        found.emplace_back(!is_folder, name);
    }
    if (ec) return fail("The folder " + folder.string() + " cannot be read: " + ec.message());
    std::sort(found.begin(), found.end());
    for (const auto& [file, name] : found) entries.push_back(Json{{"name", name}, {"folder", !file}});
    Json parent = nullptr;
    for (const auto& r : m_roots)
        if (within(folder, r) && folder != r) parent = folder.parent_path().string();
    Json roots = Json::array();
    for (const auto& r : m_roots) roots.push_back(r.string());
    return Json{{"path", folder.string()}, {"parent", parent}, {"roots", roots}, {"entries", entries}};
}

}  // namespace qs::loopback
