// A new note whose front matter is built from a JSON object of fields, filed in the folder of its
// category; a master supersedes the current masters of its category.
#include "commands/vault/master/master_documents.h"
#include "commands/vault/notes/front_matter_date.h"
#include "commands/vault/notes/metadata_json.h"
#include "commands/vault/notes/new_note_write.h"
#include "commands/vault/notes/note_detail_commands.h"
#include "commands/vault_files/front_matter.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "lib/decode_text.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

// A null pointer means the field is absent. A value of another type is not blank, so a date given
// as the number 5 is kept as it is.
bool is_blank_text_or_null(const Json* v) {
    return !v || v->is_null() || (v->is_string() && trim_white_space(v->get_ref<const std::string&>()).empty());
}

}  // namespace

Result<SavedNote> save_classified_vault_markdown(const std::string& vault_root, const std::string& parent_relative,
                                                 const std::string& file_stem, const std::string& body,
                                                 const std::string& front_matter_json,
                                                 const std::optional<bool>& keep_key_order) {
    // Validation runs before the extension is taken off, so ".md" passes it and is then refused as
    // an empty name. One ending is removed, whatever its case: "Report.MD" becomes "Report.md",
    // and "n.md.md" keeps its name.
    QS_TRY(stem, validate_folder_name(file_stem));
    if (stem.size() >= 3 && ascii_iequals(std::string_view(stem).substr(stem.size() - 3), ".md"))
        stem.resize(stem.size() - 3);
    if (stem.empty()) return fail("File name is empty.");
    std::string file_name = stem + ".md";

    QS_TRY(parent, resolve_parent_folder(vault_root, parent_relative, kNewNoteParentMessages));
    QS_TRY(fields, parse_metadata_json(front_matter_json));
    const Json* title = find_field(fields, "title");
    if (!title || !title->is_string() || trim_white_space(title->get_ref<const std::string&>()).empty())
        return fail("Title is required.");
    fields["title"] = std::string(trim_white_space(title->get_ref<const std::string&>()));
    if (is_blank_text_or_null(find_field(fields, "date"))) fields["date"] = today_utc_date();

    const Json* type = find_field(fields, "type");
    bool is_master = type && *type == "master";
    // The key is worked out for ordinary notes too, since it also picks their folder. A blank
    // category falls back to the domain: an empty category with the domain "Legal" files the note
    // under Legal.
    std::optional<std::string> key = master_key_from_json(fields);
    if (is_master && !key) return fail("Master documents require a category.");
    // The key becomes a folder name, so it must meet the same rules as one; "x/y" is refused.
    if (key) {
        QS_TRY(checked, validate_folder_name(*key));
        key = checked;
    }

    std::string relative = classified_note_path(parent.normalized, key, file_name);
    // Joining can create ".." where neither part had it: the stem "notes." gives "notes..md",
    // which is refused here.
    if (relative.find("..") != std::string::npos) return fail("Invalid path.");
    QS_TRY(file, resolve_in_vault(parent.root, relative));
    // The entry itself is examined without following links, so a link whose target is gone still
    // takes the name. No error means something is there.
    std::error_code ec;
    (void)fs::symlink_status(file, ec);
    if (!ec) return fail("A file named \"" + file_name + std::string(kClassifiedNameTakenEnd));

    // Everything that can fail is checked before the first master is superseded, so a refused
    // save never leaves a category without its current master.
    std::vector<SupersededNote> superseded;
    if (is_master) {
        // The validated key replaces the category as given and the domain goes, so the key stands
        // in one field. The caller's version and status are overwritten further down.
        fields["category"] = *key;
        fields.erase("domain");
        QS_TRY(current, list_current_masters(parent.root, *key));
        for (const auto& path : current) {
            QS_TRY(prepared, prepare_supersede(parent.root, path));
            superseded.push_back(std::move(prepared));
        }
        QS_TRY(largest, max_master_version(parent.root, *key));
        fields["version"] = largest + 1;
        fields["status"] = "current";
    } else {
        const Json* category = find_field(fields, "category");
        // The null test inside the helper must come first, as `category` may be absent. The domain
        // is dropped even when it chose the folder, so a note filed by its domain alone is written
        // with neither field.
        if (is_blank_text_or_null(category) || !category->is_string()) fields.erase("category");
        fields.erase("domain");
    }
    auto yaml = write_yaml(json_to_front_matter(
        fields, keep_key_order.value_or(false) ? FrontMatterKeyOrder::AsGiven : FrontMatterKeyOrder::Sorted));
    if (!yaml.ok()) return fail("Could not build YAML: " + yaml.error());
    std::string text = compose_note(*yaml, body);
    QS_CHECK(check_write_inside(file, parent.root.canonical));

    std::vector<std::string> touched;
    for (const auto& note : superseded) {
        QS_CHECK(write_superseded(parent.root, note));
        touched.push_back(note.relative_path);
    }
    QS_CHECK(write_new_note_file(file, parent.root.canonical, text));
    // Now that the file exists, its links can be resolved in full, which shows where the note
    // really landed. It is indexed only after that place proves to be inside the vault.
    fs::path written = fs::canonical(file, ec);
    if (ec) return fail("Could not verify new file: " + io_error_text(ec));
    if (!path_lies_inside(written, parent.root.canonical)) return fail(kPathEscapesText);
    QS_CHECK(index_saved_note(parent.root, relative));
    touched.push_back(relative);
    return SavedNote{relative, dedupe_touched_paths(touched)};
}

}  // namespace qs
