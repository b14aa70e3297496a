#pragma once
// The steps both pack installs share: the pack id rule, the vault, the forced removal, the path
// rule for notes inside a pack and the per-note write that never overwrites.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commands/memory_packs/embedded_pack_tree.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "lib/record_shape.h"
#include "support/json.h"
#include "support/result.h"
#include "support/safe_files.h"
#include "support/sqlite_db.h"

namespace qs {

namespace fs = std::filesystem;

inline constexpr std::string_view kPacksFolder = "Quillstack-packs";

struct MemoryPackInstallResult {
    static constexpr std::string_view record_name = "MemoryPackInstallResult";
    std::string pack_id;
    std::vector<std::string> files_added;
    std::uint32_t files_skipped = 0;

    static auto members() {
        using R = MemoryPackInstallResult;
        return std::tuple{record_field("packId", &R::pack_id), record_field("filesAdded", &R::files_added),
                          record_field("filesSkipped", &R::files_skipped)};
    }
};

// The trimmed id, or "Invalid pack id".
Result<std::string> check_pack_id(std::string_view raw_id);

class PackNoteIndex;

struct PackVault {
    fs::path path;   // canonical
    VaultRoot root;  // the same, as the indexing steps receive it
    // Where the notes written are indexed; without one each note is indexed on its own.
    PackNoteIndex* notes = nullptr;
};
Result<PackVault> resolve_pack_vault(std::string_view vault_root);

// With `force`, deletes whatever stands at the pack's folder. A link there is removed itself,
// and the deletion never descends through links.
Status remove_existing_pack(const PackVault& vault, std::string_view pack_id, bool force);

// Creates Quillstack-packs/<id> with its missing parents, inside the vault.
Status create_pack_folder(const PackVault& vault, std::string_view pack_id);

bool is_installable_pack_path(std::string_view path);

// The notes an install writes. The packs folder is resolved once and every folder below it is
// opened through its parent's descriptor, never following a link (one that stays inside the
// vault is resolved and checked instead), so that no path is looked up again per note. Each
// note is first written to a temporary in the packs folder and its row prepared from the bytes
// written; at the end the notes are made durable (each file synced, spread over the worker
// pool), then named and indexed in order, the rows a batch at a time on one connection. A note
// whose place is taken by then counts as skipped. A note that cannot be indexed ends the
// install with its message: the notes before it stay, with their rows, and nothing after it is
// named. Temporaries not named are removed, on failure too.
class PackNoteIndex {
public:
    explicit PackNoteIndex(const PackVault& vault);
    ~PackNoteIndex();
    PackNoteIndex(const PackNoteIndex&) = delete;
    PackNoteIndex& operator=(const PackNoteIndex&) = delete;

    // Writes the temporary of a note at `path_in_pack` (an installable pack path), to be named,
    // counted and indexed by finish(); an entry already standing there counts as skipped.
    Status write(std::string_view pack_id, std::string_view path_in_pack, std::string_view bytes,
                 MemoryPackInstallResult& result);
    // Names and indexes the notes staged so far.
    Status commit_staged();
    // Names the notes staged and writes the rows left.
    Status finish();
    // Prepares the row of a note already in place whose row is missing.
    Status add_if_unindexed(const std::string& relative);

private:
    struct Open;
    struct Folder {
        int fd = -1;
        fs::path real;  // where it stands, links resolved
    };
    struct Staged {
        std::size_t file;  // in m_files
        std::string key;   // in m_staged_keys
        std::string relative;
        Result<IndexRow> row;
        MemoryPackInstallResult* result;
    };
    Status open();
    Status flush_rows();
    Result<const Folder*> folder(const std::string& key, std::string_view name, bool create);
    void close_folders();
    const PackVault& m_vault;
    std::unique_ptr<Open> m_open;
    std::optional<Result<sqlite::Statement>> m_has_row;
    // Keyed by the path below the vault; closed only after the batch has named its files.
    std::unordered_map<std::string, Folder> m_folders;
    NewFileBatch m_files;
    std::vector<Staged> m_staged;
    std::size_t m_named = 0;
    std::unordered_set<std::string> m_staged_keys;
};

// Writes one note where nothing stands yet and indexes it; an existing entry counts as skipped.
// With the vault's `notes` set, the note is staged there and named by its finish().
Status write_pack_file(const PackVault& vault, std::string_view pack_id, std::string_view path_in_pack,
                       std::string_view bytes, MemoryPackInstallResult& result);

Status copy_embedded_pack_dir(const EmbeddedPackEntry& folder, std::string_view prefix, const PackVault& vault,
                              std::string_view pack_id, MemoryPackInstallResult& result);

// Whether a note the listing counts lies in the folder or below it; links are never followed.
bool folder_has_markdown(const fs::path& folder);

}  // namespace qs
