#pragma once
// Master documents: per master key (the trimmed `category`, else the trimmed `domain`) the
// newest note of `type` "master" is `status` "current", older ones "superseded". Masters are
// found by reading the note files, never through the index.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "support/json.h"
#include "support/result.h"
#include "support/yaml_value.h"

namespace qs {

std::optional<std::string> master_key_from_json(const Json& fields);
// The empty text when the front matter gives no key.
std::string master_key_from_yaml(const YamlValue& front_matter);

// Vault-relative paths of the current masters of `key`, in listing order. An unreadable note
// fails the whole search; a note without readable front matter is passed over.
Result<std::vector<std::string>> list_current_masters(const VaultRoot& root, std::string_view key);

// The largest integer `version` of any master of `key`, whatever its status; 0 for none.
Result<std::int64_t> max_master_version(const VaultRoot& root, std::string_view key);

// One master made "superseded", prepared in full before anything is written so that the
// caller can check every note first and change them only when all can be changed.
struct SupersededNote {
    std::string relative_path;
    std::filesystem::path file;
    std::string text;
};
Result<SupersededNote> prepare_supersede(const VaultRoot& root, const std::string& relative_path);
// Writes the prepared note and re-indexes it.
Status write_superseded(const VaultRoot& root, const SupersededNote& note);
Status supersede_master_note(const VaultRoot& root, const std::string& relative_path);

// Where a classified note is filed: in `parent` when there is no key or its last segment is the
// key (ASCII case ignored), else in the folder named by the key at the vault root.
std::string classified_note_path(std::string_view parent, const std::optional<std::string>& key,
                                 std::string_view file_name);

// Trimmed, "/" separators, no leading "/"; empty and repeated paths dropped, first order kept.
std::vector<std::string> dedupe_touched_paths(const std::vector<std::string>& paths);

}  // namespace qs
