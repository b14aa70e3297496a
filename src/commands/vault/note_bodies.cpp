// Binds the note-detail, import, PDF-text and watch-folder commands.
#include "commands/vault/imports/external_text.h"
#include "commands/vault/imports/note_imports.h"
#include "commands/vault/imports/watch_folder.h"
#include "commands/vault/notes/note_detail_commands.h"
#include "commands/vault/pdf/pdf_text.h"
#include "lib/command_binding.h"

namespace qs {

// The string is the name a caller uses, as the tests do with "save_classified_vault_markdown", and
// the pointer is the function that runs. The two are tied together only here, so renaming a
// function leaves its callers working as long as the string stays, while changing a string breaks
// whoever calls by the old name.
void register_note_bodies(BodyTable& bodies) {
    bodies.bind("apply_vault_note_details", &apply_vault_note_details);
    bodies.bind("patch_vault_markdown_title", &patch_vault_markdown_title);
    bodies.bind("set_vault_markdown_searchable", &set_vault_markdown_searchable);
    bodies.bind("save_classified_vault_markdown", &save_classified_vault_markdown);
    bodies.bind("import_external_markdown_files", &import_external_markdown_files);
    bodies.bind("import_pasted_markdown_files", &import_pasted_markdown_files);
    bodies.bind("read_external_markdown_utf8", &read_external_markdown_utf8);
    bodies.bind("read_external_plain_text_utf8", &read_external_plain_text_utf8);
    bodies.bind("extract_pdf_plain_text_from_path", &extract_pdf_plain_text_from_path);
    bodies.bind("extract_pdf_plain_text_from_bytes", &extract_pdf_plain_text_from_bytes);
    bodies.bind("list_watch_folder_markdown_candidates", &list_watch_folder_markdown_candidates);
}

}  // namespace qs
