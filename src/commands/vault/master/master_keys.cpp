// The pure rules of master documents: keys, the filing folder and the touched-path list.
#include <algorithm>
#include <unordered_set>

#include "commands/vault/master/master_documents.h"
#include "lib/decode_text.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

// An absent field, a value that is not a string and a blank string all give nullopt, so the caller
// can go on to the next field.
std::optional<std::string> trimmed_text(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    std::string t(trim_white_space(value->get_ref<const std::string&>()));
    if (t.empty()) return std::nullopt;
    return t;
}

// The tag is taken off first, so `!t Finance` still counts as text.
std::optional<std::string> trimmed_text(const YamlValue* value) {
    if (!value || !value->untagged().is_text()) return std::nullopt;
    std::string t(trim_white_space(value->untagged().as_text()));
    if (t.empty()) return std::nullopt;
    return t;
}

}  // namespace

std::optional<std::string> master_key_from_json(const Json& fields) {
    if (auto key = trimmed_text(find_field(fields, "category"))) return key;
    return trimmed_text(find_field(fields, "domain"));
}

std::string master_key_from_yaml(const YamlValue& front_matter) {
    // A list or a single value has no fields to look up, so it gives the empty text that stands
    // for no key.
    if (!front_matter.is_mapping()) return {};
    if (auto key = trimmed_text(front_matter.find("category"))) return *key;
    return trimmed_text(front_matter.find("domain")).value_or(std::string());
}

std::string classified_note_path(std::string_view parent, const std::optional<std::string>& key,
                                 std::string_view file_name) {
    std::string name(file_name);
    if (!key) return parent.empty() ? name : std::string(parent) + "/" + name;
    if (!parent.empty()) {
        auto slash = parent.rfind('/');
        // Only the whole last segment counts. With the key "Finance", the parent "Areas/finance"
        // is kept, while "Areas" gives way to "Finance" at the root.
        std::string_view last = slash == std::string_view::npos ? parent : parent.substr(slash + 1);
        if (ascii_iequals(last, *key)) return std::string(parent) + "/" + name;
    }
    return *key + "/" + name;
}

std::vector<std::string> dedupe_touched_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& raw : paths) {
        std::string p(trim_white_space(raw));
        // Separators are unified before the leading ones are removed, so "\notes\a.md" and
        // "/notes/a.md" both become "notes/a.md" and count as one.
        std::replace(p.begin(), p.end(), '\\', '/');
        // A path of slashes alone is erased entirely and then dropped as empty.
        p.erase(0, p.find_first_not_of('/') == std::string::npos ? p.size() : p.find_first_not_of('/'));
        // The set keeps its own copy, so the text can still be moved into the result.
        if (p.empty() || !seen.insert(p).second) continue;
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace qs
