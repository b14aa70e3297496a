// Finding the masters of one key by reading every note of the vault listing.
#include <functional>
#include <limits>

#include "commands/vault/master/master_documents.h"
#include "commands/vault/tree/vault_listing.h"
#include "commands/vault_files/front_matter.h"
#include "commands/vault_files/note_file.h"

namespace qs {
namespace {

// A missing field reaches this as null and counts as no match, so callers can pass the result of
// `find` straight in. The comparison is exact, with no trimming or case folding.
bool is_text(const YamlValue* value, std::string_view text) {
    return value && value->untagged().is_text() && value->untagged().as_text() == text;
}

// The mapping test comes first because the later steps look up fields by key. The key comparison
// is case-sensitive: with the key "Finance", a note holding `domain: ' Finance '` matches, while
// one holding `category: finance` does not.
bool is_master_of(const YamlValue& front_matter, std::string_view key) {
    return front_matter.is_mapping() && is_text(front_matter.find("type"), "master") &&
           master_key_from_yaml(front_matter) == key;
}

// Calls `visit` with each note's path and front matter, in listing order. A note that cannot be
// read ends the search; one without readable front matter is passed over.
Status for_each_front_matter(const VaultRoot& root,
                             const std::function<void(const std::string&, const YamlValue&)>& visit) {
    QS_TRY(entries, list_vault_entries_at(root));
    for (const auto& entry : entries) {
        if (entry.entry_type != "markdown") continue;
        QS_TRY(file, resolve_in_vault(root, entry.relative_path));
        QS_TRY(text, read_note_file(root.canonical, file));
        auto split = split_front_matter(text);
        if (!split) continue;
        auto front_matter = read_yaml(split->yaml);
        if (!front_matter.ok()) continue;
        visit(entry.relative_path, *front_matter);
    }
    return ok_status();
}

}  // namespace

Result<std::vector<std::string>> list_current_masters(const VaultRoot& root, std::string_view key) {
    std::vector<std::string> found;
    QS_CHECK(for_each_front_matter(root, [&](const std::string& path, const YamlValue& fm) {
        // A master with no status field is not listed here, though `max_master_version` still
        // counts its version.
        if (is_master_of(fm, key) && is_text(fm.find("status"), "current")) found.push_back(path);
    }));
    return found;
}

// The status is not looked at, so a superseded version 4 beside a current version 2 gives 4, and
// the save that adds one writes 5. With no master or no usable version the result is 0, which
// makes the first master version 1.
Result<std::int64_t> max_master_version(const VaultRoot& root, std::string_view key) {
    std::int64_t largest = 0;
    QS_CHECK(for_each_front_matter(root, [&](const std::string&, const YamlValue& fm) {
        if (!is_master_of(fm, key)) return;
        const YamlValue* version = fm.find("version");
        if (!version) return;
        const YamlValue& v = version->untagged();
        // Stays 0 for text such as "v" and for an unsigned value above the int64 maximum, which
        // the cast could not hold. A negative version loses to the starting 0 of `largest`.
        std::int64_t count = 0;
        if (v.kind() == YamlValue::Kind::UInt && v.as_uint() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            count = static_cast<std::int64_t>(v.as_uint());
        else if (v.kind() == YamlValue::Kind::Int) count = v.as_int();
        largest = std::max(largest, count);
    }));
    return largest;
}

}  // namespace qs
