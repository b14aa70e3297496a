// The two commands that change one front-matter key of a note and leave the rest as it is.
#include "commands/vault/notes/note_detail_commands.h"
#include "commands/vault_files/front_matter.h"
#include "commands/vault_files/note_file.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"
#include "support/yaml_value.h"

namespace qs {
namespace {

// Looser than the details command, which takes only an exact "master" as the type: here "Master"
// with "CURRENT" counts too. Both values must be text, with tags looked through, and a block that
// is not a mapping is never a master.
bool is_current_master_ignoring_case(const YamlValue& front_matter) {
    if (!front_matter.is_mapping()) return false;
    const YamlValue* type = front_matter.find("type");
    const YamlValue* status = front_matter.find("status");
    return type && status && type->untagged().is_text() && status->untagged().is_text() &&
           ascii_iequals(type->untagged().as_text(), "master") &&
           ascii_iequals(status->untagged().as_text(), "current");
}

}  // namespace

// Builds the file from the content the caller passes, so that content replaces what is on disk.
// The file keeps its name whatever the new title is.
Result<Unit> patch_vault_markdown_title(const std::string& vault_root, const std::string& relative_path,
                                        const std::string& full_content, const std::string& new_title) {
    std::string title(trim_white_space(new_title));
    if (title.empty()) return fail("Title is empty.");
    QS_TRY(relative, normalize_relative_path(relative_path));
    QS_TRY(found, resolve_root_and_path(vault_root, relative));
    const fs::path& file = found.path;
    std::error_code ec;
    // A missing file and a folder both end here, since an error also makes the test false. The
    // command therefore never creates a note.
    if (!fs::is_regular_file(file, ec)) return fail("That path is not a Markdown file.");
    auto split = split_front_matter(full_content);
    if (!split)
        return fail(
            "This file has no file details block yet. Use \u201c"
            "Edit file details\u2026\u201d to add one.");
    QS_TRY(front_matter, read_front_matter_for_edit(split->yaml));
    // A block that is not a mapping is replaced by one that holds just the title.
    if (!front_matter.is_mapping()) front_matter = YamlValue::mapping();
    front_matter.set("title", YamlValue::text(title));
    auto yaml = write_yaml(front_matter);
    if (!yaml.ok()) return fail("Could not build YAML: " + yaml.error());
    QS_CHECK(write_file_atomic(file, compose_note(*yaml, split->body)));
    // Has to follow the write, because it is given only the path and not the new text.
    QS_CHECK(index_saved_note(found.root, relative));
    return Unit{};
}

// Unlike the title command, this one reads the note from disk, so the caller passes no content.
Result<Unit> set_vault_markdown_searchable(const std::string& vault_root, const std::string& relative_path,
                                           bool searchable) {
    QS_TRY(root, VaultRoot::resolve(vault_root));
    QS_TRY(file, resolve_in_vault(root, relative_path));
    QS_TRY(text, read_note_file(root.canonical, file));
    auto split = split_front_matter(text);
    if (!split) return fail("This file has no YAML front matter. Use Classified save or add a --- block.");
    // The result is unpacked by hand so that the reader's error can be given a prefix.
    auto parsed = read_front_matter_for_edit(split->yaml);
    if (!parsed.ok()) return fail("Invalid YAML in front matter: " + parsed.error());
    YamlValue front_matter = std::move(parsed).value();
    // Only taking a current master out of search is refused; asking to include it goes on as for
    // other notes.
    if (is_current_master_ignoring_case(front_matter) && !searchable)
        return fail("Current master documents are always included in vault search.");
    if (front_matter.is_mapping()) {
        // Being searchable is stored as the absence of the key, so only an excluded note carries
        // `searchable: false`.
        if (searchable) front_matter.remove("searchable");
        else front_matter.set("searchable", YamlValue::boolean(false));
    } else if (!searchable) {
        // A block that is not a mapping has nowhere to keep the flag; reporting success would
        // leave the note in search while the user believes it is out.
        return fail(
            "This file's YAML front matter is not a list of keys, so it cannot be excluded from search. "
            "Use \u201c"
            "Edit file details\u2026\u201d to rewrite it.");
    }
    // A block that is not a mapping gets here only when `searchable` is true, and is written back
    // with its value unchanged.
    QS_TRY(yaml, write_yaml(front_matter));
    QS_CHECK(write_file_atomic(file, compose_note(yaml, split->body)));
    QS_CHECK(index_saved_note(root, relative_path));
    return Unit{};
}

}  // namespace qs
