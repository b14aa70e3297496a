// What the index keeps of a note: its search text and the JSON of its front matter.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/vault_files/front_matter.h"
#include "commands/vault_index/note_indexing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view note(reinterpret_cast<const char*>(data), size);
    (void)qs::build_body_text(note);
    auto metadata = qs::build_metadata_json(note);
    if (metadata.ok()) (void)qs::metadata_is_searchable(metadata.value());
    return 0;
}
