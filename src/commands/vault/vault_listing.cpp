#include "commands/vault/vault_listing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "commands/vault/front_matter.h"
#include "commands/vault/vault_paths.h"
#include "commands/vault/vault_walk.h"
#include "commands/vault_index/index_rebuild.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/parallel_for.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {

void to_json(Json& j, const VaultEntry& e) {
    j = Json::object();
    j["entryType"] = e.entry_type;
    j["relativePath"] = e.relative_path;
    j["name"] = e.name;
    if (e.markdown_doc_type) j["markdownDocType"] = *e.markdown_doc_type;
    if (e.markdown_status) j["markdownStatus"] = *e.markdown_status;
    if (e.markdown_searchable) j["markdownSearchable"] = *e.markdown_searchable;
}

namespace {

constexpr std::size_t kHeadPiece = 2048;
constexpr std::size_t kHeadLimit = 24576;

// Reads only the start of the note, piece by piece, until its front-matter block is complete.
std::optional<FrontMatterSplit> read_head_front_matter(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string head;
    std::optional<FrontMatterSplit> found;
    while (head.size() < kHeadLimit) {
        char buf[kHeadPiece];
        ssize_t n = ::read(fd, buf, std::min(kHeadPiece, kHeadLimit - head.size()));
        if (n < 0) break;
        if (n == 0) break;
        head.append(buf, static_cast<std::size_t>(n));
        found = split_front_matter(utf8_lossy(head));
        if (found) break;
    }
    ::close(fd);
    return found;
}

std::optional<std::string> trimmed_text(const YamlValue* value) {
    if (!value || !value->untagged().is_text()) return std::nullopt;
    std::string_view trimmed = trim_white_space(value->untagged().as_text());
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool excludes_from_search(const YamlValue* value) {
    if (!value) return false;
    switch (value->kind()) {
        case YamlValue::Kind::Text: {
            std::string_view trimmed = trim_white_space(value->as_text());
            return trimmed == "0" || ascii_iequals(trimmed, "false");
        }
        case YamlValue::Kind::UInt: return value->as_uint() == 0;
        case YamlValue::Kind::Int: return value->as_int() == 0;
        case YamlValue::Kind::Bool: return !value->as_bool();
        default: return false;
    }
}

void add_front_matter_facts(const fs::path& path, VaultEntry& entry) {
    auto split = read_head_front_matter(path);
    if (!split) return;
    auto yaml = read_yaml(split->yaml);
    if (!yaml.ok() || !yaml->is_mapping()) return;
    entry.markdown_doc_type = trimmed_text(yaml->find("type"));
    entry.markdown_status = trimmed_text(yaml->find("status"));
    if (excludes_from_search(yaml->find("searchable"))) entry.markdown_searchable = false;
}

// A vault whose index has no rows although it holds notes is indexed again; nothing of this
// repair may fail the listing.
void repair_empty_index(const std::string& vault_root) {
    auto db = open_migrated_vault_index(vault_root);
    if (!db.ok()) return;
    auto count = db->query_int64("SELECT COUNT(*) FROM documents");
    if (!count.ok() || count.value() != 0) return;
    (void)rebuild_vault_search_index(vault_root);
}

struct WalkedEntries {
    fs::path root;
    std::vector<VaultEntry> entries;
    std::vector<std::pair<std::size_t, fs::path>> notes;  // index into `entries`, absolute path
};

Result<WalkedEntries> walk_for_listing(const std::string& vault_root) {
    WalkedEntries walked;
    QS_TRY(root, resolve_vault_root(vault_root));
    walked.root = std::move(root);
    std::error_code ec;
    if (!fs::is_directory(fs::status(walked.root, ec))) return fail("That path is not a folder.");
    QS_CHECK(walk_vault(walked.root, walked.root, VaultWalkOptions{true, false},
                        [&](const fs::path& path, bool is_folder) -> Status {
        std::string name = path_text(path.filename());
        if (!is_folder && !has_extension(name, "md")) return ok_status();
        auto relative = relative_to_root(path, walked.root);
        if (!relative) return fail("Path error.");
        if (!is_folder) walked.notes.emplace_back(walked.entries.size(), path);
        walked.entries.push_back(
            VaultEntry{is_folder ? "directory" : "markdown", std::move(*relative), std::move(name), {}, {}, {}});
        return ok_status();
    }));
    return walked;
}

std::vector<VaultEntry> finish_listing(WalkedEntries walked) {
    std::sort(walked.entries.begin(), walked.entries.end(),
              [](const VaultEntry& a, const VaultEntry& b) { return a.relative_path < b.relative_path; });
    if (!walked.notes.empty()) repair_empty_index(walked.root.string());
    return std::move(walked.entries);
}

}  // namespace

Result<std::vector<VaultEntry>> list_vault_entries(const std::string& vault_root) {
    QS_TRY(walked, walk_for_listing(vault_root));
    // Each note's facts land in its own entry, so the threads share nothing they write.
    // A head is one small read, so threads pay off from a few dozen notes each.
    parallel_for(
        walked.notes.size(),
        [&walked](std::size_t i) {
            const auto& [index, path] = walked.notes[i];
            add_front_matter_facts(path, walked.entries[index]);
        },
        64);
    return finish_listing(std::move(walked));
}

Result<std::vector<VaultEntry>> list_vault_entries_one_by_one(const std::string& vault_root) {
    QS_TRY(walked, walk_for_listing(vault_root));
    for (const auto& [index, path] : walked.notes) add_front_matter_facts(path, walked.entries[index]);
    return finish_listing(std::move(walked));
}

}  // namespace qs
