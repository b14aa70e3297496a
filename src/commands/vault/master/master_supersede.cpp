// Marking one master "superseded": prepared in full first, written afterwards.
#include "commands/vault/master/master_documents.h"
#include "commands/vault_files/front_matter.h"
#include "commands/vault_files/note_file.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "support/safe_files.h"

namespace qs {

// Writes nothing: it returns the finished text with the path it belongs to, so a caller can
// prepare several notes and still back out when one of them cannot be read or parsed.
Result<SupersededNote> prepare_supersede(const VaultRoot& root, const std::string& relative_path) {
    QS_TRY(file, resolve_in_vault(root, relative_path));
    QS_TRY(text, read_note_file(root.canonical, file));
    auto split = split_front_matter(text);
    if (!split) return fail("Could not parse front matter in " + relative_path + " when superseding.");
    auto parsed = read_front_matter_for_edit(split->yaml);
    if (!parsed.ok()) return fail("Invalid YAML in " + relative_path + ": " + parsed.error());
    YamlValue front_matter = std::move(parsed).value();
    // An existing status is replaced where it stands, so the note's other keys keep their order.
    if (front_matter.is_mapping()) front_matter.set("status", YamlValue::text("superseded"));
    QS_TRY(yaml, write_yaml(front_matter));
    return SupersededNote{relative_path, file, compose_note(yaml, split->body)};
}

// The file goes first because the index call receives only the path, not the new text. If the
// write fails, the index is left alone.
Status write_superseded(const VaultRoot& root, const SupersededNote& note) {
    QS_CHECK(write_file_atomic(note.file, note.text));
    return index_vault_file(root, note.relative_path);
}

Status supersede_master_note(const VaultRoot& root, const std::string& relative_path) {
    QS_TRY(note, prepare_supersede(root, relative_path));
    return write_superseded(root, note);
}

}  // namespace qs
