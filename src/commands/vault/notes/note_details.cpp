// The note-details command: merges detail fields into the note's front matter, applies the
// master rules, files the note under the name its title gives and re-indexes it.
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "commands/vault/master/master_documents.h"
#include "commands/vault/notes/front_matter_date.h"
#include "commands/vault/notes/metadata_json.h"
#include "commands/vault/notes/new_note_write.h"
#include "commands/vault/notes/note_detail_commands.h"
#include "commands/vault/notes/title_stem.h"
#include "commands/vault_files/front_matter.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "lib/decode_text.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {

namespace {
// The last name tried is the stem with -1000 at its end, because the numbering starts at 1 for the
// bare stem and this is the highest attempt.
constexpr int kMostNumberedNames = 1000;
}  // namespace
namespace {

// The mapping's own `version` when it is an integer that fits a signed 64-bit number.
std::optional<std::int64_t> integer_version(const YamlValue& mapping) {
    // Only a real integer counts, with any YAML tag looked through. The text '7' gives nullopt,
    // and so does an unsigned value above the signed maximum, so the caller falls back to the
    // largest version on record.
    const YamlValue* version = mapping.find("version");
    if (!version) return std::nullopt;
    const YamlValue& v = version->untagged();
    if (v.kind() == YamlValue::Kind::Int) return v.as_int();
    if (v.kind() == YamlValue::Kind::UInt && v.as_uint() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(v.as_uint());
    return std::nullopt;
}

// Reads the folder from the incoming fields and not from the merged mapping, so a category that
// stands only in the note's front matter does not move the note. No key gives an empty optional,
// and a name with a slash is refused.
Result<std::optional<std::string>> checked_folder_key(const Json& fields) {
    auto key = master_key_from_json(fields);
    if (!key) return std::optional<std::string>{};
    QS_TRY(checked, validate_folder_name(*key));
    return std::optional<std::string>(std::move(checked));
}

// A null field is skipped, so the note keeps the value it has. Sorting by bytes makes the place of
// newly added keys independent of the order in the JSON, while a key the note already holds keeps
// its position.
void merge_fields(YamlValue& mapping, const Json& fields) {
    if (!fields.is_object()) return;
    std::vector<std::string> keys;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!it->is_null()) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys) mapping.set(key, json_to_front_matter(fields.at(key)));
}

}  // namespace

// The front matter and body come from `full_content`, not from the file on disk. The steps up to
// the first check_write_inside only read and prepare; after it the superseded masters are written,
// then the note, then the index.
Result<SavedNote> apply_vault_note_details(const std::string& vault_root, const std::string& relative_path,
                                           const std::string& full_content, const std::string& front_matter_json) {
    // The normalized form is needed below, where this path is compared with the listed masters and
    // handed to the index.
    QS_TRY(old_relative, normalize_relative_path(relative_path));
    QS_TRY(found, resolve_root_and_path(vault_root, old_relative));
    const VaultRoot& root = found.root;
    const fs::path& old_file = found.path;
    const fs::path& canonical_root = root.canonical;
    QS_TRY(fields, parse_metadata_json(front_matter_json));
    const Json* title_field = find_field(fields, "title");
    if (!title_field || !title_field->is_string() ||
        trim_white_space(title_field->get_ref<const std::string&>()).empty())
        return fail("Title is required.");
    std::string title(trim_white_space(title_field->get_ref<const std::string&>()));

    const Json* type = find_field(fields, "type");
    // The match is exact and looks at the incoming fields: "Master" takes the branch for ordinary
    // notes and loses its version and status.
    bool is_master = type && *type == "master";
    std::string master_key;
    if (is_master) {
        auto key = master_key_from_json(fields);
        if (!key) return fail("Master documents require a category.");
        QS_TRY(checked, validate_folder_name(*key));
        master_key = checked;
    }

    auto split = split_front_matter(full_content);
    // Without a front matter block the whole content is the body.
    std::string body = split ? split->body : full_content;
    YamlValue mapping = YamlValue::mapping();
    if (split) {
        QS_TRY(read, read_front_matter_for_edit(split->yaml));
        // A block that parses but is no mapping, such as the list "- seq", is dropped and the note
        // starts from an empty mapping.
        if (read.is_mapping()) mapping = std::move(read);
    }
    merge_fields(mapping, fields);
    // Set after the merge so that the trimmed title replaces the raw one the merge put in.
    mapping.set("title", YamlValue::text(title));
    if (!mapping.find("source")) mapping.set("source", YamlValue::text("manual"));

    // Masters to supersede are read and prepared here but written only once every check below
    // has passed, so a refused save never leaves a category without its current master.
    std::vector<SupersededNote> superseded;
    if (is_master) {
        // The key goes in under `category`, and `domain` is removed so that the note names its
        // category only once.
        mapping.set("category", YamlValue::text(master_key));
        mapping.remove("domain");
        QS_TRY(current, list_current_masters(root, master_key));
        bool was_current = std::find(current.begin(), current.end(), old_relative) != current.end();
        for (const auto& path : current) {
            if (path == old_relative) continue;
            QS_TRY(prepared, prepare_supersede(root, path));
            superseded.push_back(std::move(prepared));
        }
        QS_TRY(largest, max_master_version(root, master_key));
        // With 5 as the largest version, a new master gets 6, a current one with version 3 keeps
        // 3, and a current one without an integer version gets 5. A version of 0 is raised to 1 on
        // the next line.
        std::int64_t version = was_current ? integer_version(mapping).value_or(largest) : largest + 1;
        mapping.set("version", YamlValue::signed_integer(std::max<std::int64_t>(version, 1)));
        mapping.set("status", YamlValue::text("current"));
    } else {
        mapping.remove("version");
        mapping.remove("status");
        mapping.remove("domain");
        // This looks at the merged mapping, so a category the note already had is checked too,
        // even if the field was null. A blank or non-text category is removed.
        const YamlValue* category = mapping.find("category");
        if (category && category->untagged().is_text() && !trim_white_space(category->untagged().as_text()).empty()) {
            QS_TRY(checked, validate_folder_name(category->untagged().as_text()));
            mapping.set("category", YamlValue::text(checked));
        } else {
            mapping.remove("category");
        }
    }
    ensure_front_matter_date(mapping);
    auto yaml = write_yaml(mapping);
    if (!yaml.ok()) return fail("Could not build YAML: " + yaml.error());
    std::string text = compose_note(*yaml, body);

    // A title whose file name is taken (or that comes down to the bare fallback, as a title
    // without Latin letters does) gets the next free number: a note is never refused for it.
    const std::string stem = title_to_file_stem(title);
    QS_TRY(folder_key, checked_folder_key(fields));
    std::string file_name, new_relative;
    fs::path new_file;
    for (int attempt = 1;; ++attempt) {
        file_name = (attempt == 1 ? stem : stem + "-" + std::to_string(attempt)) + ".md";
        new_relative = classified_note_path(parent_folder_of(old_relative), folder_key, file_name);
        QS_TRY(candidate, resolve_in_vault(root, new_relative));
        new_file = std::move(candidate);
        // The note's own file is no clash, so a save that leaves folder and name as they are
        // rewrites it in place.
        if (new_file == old_file) break;
        std::error_code probe;
        (void)fs::symlink_status(new_file, probe);
        // A name with no entry is reported through `probe`, which ends the search. The status is
        // that of the entry itself, without following a link.
        if (probe) break;
        if (attempt >= kMostNumberedNames)
            return fail("A file named \"" + file_name + "\" already exists in that folder. Choose a different title.");
    }
    bool moves = old_file != new_file;
    std::error_code ec;
    // Must come before the first write, so that a target outside the vault leaves the other
    // masters untouched.
    QS_CHECK(check_write_inside(new_file, canonical_root));

    std::vector<std::string> touched;
    for (const auto& note : superseded) {
        QS_CHECK(write_superseded(root, note));
        touched.push_back(note.relative_path);
    }
    if (moves) {
        // The new file is written before the old entry goes, so a failed write leaves the old note
        // where it was.
        QS_CHECK(write_new_note_file(new_file, canonical_root, text));
        // The entry at the old path goes, not what it may link to: a link to another note
        // must never cost that note.
        QS_TRY(old_entry, join_vault_path(canonical_root, old_relative));
        if (::unlink(old_entry.c_str()) != 0) return fail(io_error_text(errno));
    } else {
        fs::create_directories(new_file.parent_path(), ec);
        if (ec) return fail(io_error_text(ec));
        QS_CHECK(check_write_inside(new_file, canonical_root));
        QS_CHECK(write_file_atomic(new_file, text));
    }
    // canonical fails on a path that does not exist and follows links, so this confirms both that
    // the file is there and where it really lies.
    fs::path written = fs::canonical(new_file, ec);
    if (ec) return fail("Could not verify file path: " + io_error_text(ec));
    if (!path_lies_inside(written, canonical_root)) return fail(kPathEscapesText);
    // A move has to take out the row of the old path as well as add the new one.
    if (moves) QS_CHECK(reindex_after_move(root, old_relative, new_relative));
    else QS_CHECK(index_vault_file(root, new_relative));
    touched.push_back(new_relative);
    return SavedNote{new_relative, dedupe_touched_paths(touched)};
}

}  // namespace qs
