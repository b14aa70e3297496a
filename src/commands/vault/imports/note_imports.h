#pragma once
// Imports of outside and pasted Markdown into one vault folder; an import never overwrites.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "lib/decode_text.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

struct PastedMarkdownFile {
    static constexpr std::string_view record_name = "PastedMarkdownFile";
    std::string file_name;
    std::string content;

    // {fileName, content}, or the two in an array.
    static constexpr bool reads_elements = true;
    static auto members() {
        return std::tuple{record_field("fileName", &PastedMarkdownFile::file_name),
                          record_field("content", &PastedMarkdownFile::content)};
    }
};

// The first of the name, "{stem} (1).md" … "{stem} (98).md" that nothing occupies in the
// destination; "Could not pick a free file name for import." when all are taken.
Result<std::string> pick_free_import_path(const VaultRoot& root, std::string_view destination,
                                          std::string_view file_name);

Result<std::vector<std::string>> import_external_markdown_files(const std::string& vault_root,
                                                                const std::string& dest_parent_relative,
                                                                const std::vector<std::string>& source_paths);
Result<std::vector<std::string>> import_pasted_markdown_files(const std::string& vault_root,
                                                              const std::string& dest_parent_relative,
                                                              const std::vector<PastedMarkdownFile>& files);

}  // namespace qs
