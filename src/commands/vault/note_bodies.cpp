// Binds the note-detail, import, PDF-text and watch-folder commands.
#include "commands/vault/external_text.h"
#include "commands/vault/pdf_text.h"
#include "commands/vault/watch_folder.h"
#include "lib/command_binding.h"

namespace qs {

void register_note_bodies(BodyTable& bodies) {
    bodies.bind("read_external_markdown_utf8", &read_external_markdown_utf8);
    bodies.bind("read_external_plain_text_utf8", &read_external_plain_text_utf8);
    bodies.bind("extract_pdf_plain_text_from_path", &extract_pdf_plain_text_from_path);
    bodies.bind("list_watch_folder_markdown_candidates", &list_watch_folder_markdown_candidates);
}

}  // namespace qs
