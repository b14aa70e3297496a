/*
 * Decides which entries of a resolved permission table let a call through. A lookup drops denied
 * names first, then finds the key by binary search and keeps the entries whose origin flag and
 * label patterns fit the caller. Only the parsed global scopes are owned here; the rest is read in
 * place, so the table data has to outlive the object.
 */
#include "shell/permissions/permission_table.h"

#include <fnmatch.h>

#include <algorithm>

namespace qs {

PermissionTable::PermissionTable(const ResolvedTableData& data) : m_data(data) {
    for (const GlobalScopeData& s : data.scopes)
        m_scopes.emplace_back(std::string(s.component),
                              GlobalScope{Json::parse(s.allow_json), Json::parse(s.deny_json)});
}

std::span<const PermissionEntry> PermissionTable::entries_of(std::string_view full_name) const {
    // Needs `allowed` ordered by key. lower_bound gives the first key not less than the name, so
    // "plugin:window" lands on some longer key and the equality test below turns it into an empty
    // result.
    auto it = std::lower_bound(m_data.allowed.begin(), m_data.allowed.end(), full_name,
                               [](const PermissionKey& k, std::string_view name) { return k.key < name; });
    if (it == m_data.allowed.end() || it->key != full_name) return {};
    return it->entries;
}

std::vector<const PermissionEntry*> PermissionTable::applicable(std::string_view full_name,
                                                                const CallOrigin& origin) const {
    std::vector<const PermissionEntry*> out;
    if (std::find(m_data.denied.begin(), m_data.denied.end(), full_name) != m_data.denied.end()) return out;
    auto any_match = [](std::span<const std::string_view> patterns, std::string_view label) {
        return std::any_of(patterns.begin(), patterns.end(),
                           [&](std::string_view p) { return glob_matches(p, label); });
    };
    for (const PermissionEntry& e : entries_of(full_name)) {
        if (e.local != origin.local) continue;
        // One matching label is enough. With windows {"main"} and no webview patterns, webview
        // "other" inside window "main" still passes, since any_of over an empty list is false.
        if (any_match(e.webviews, origin.webview) || any_match(e.windows, origin.window)) out.push_back(&e);
    }
    return out;
}

const GlobalScope* PermissionTable::global_scope(std::string_view component) const {
    // The returned pointer stays valid because m_scopes is filled only in the constructor.
    for (const auto& [name, scope] : m_scopes)
        if (name == component) return &scope;
    return nullptr;
}

std::size_t PermissionTable::entry_count() const {
    std::size_t n = 0;
    for (const PermissionKey& k : m_data.allowed) n += k.entries.size();
    return n;
}

std::vector<std::string_view> PermissionTable::keys() const {
    std::vector<std::string_view> out;
    for (const PermissionKey& k : m_data.allowed) out.push_back(k.key);
    return out;
}

const PermissionTable& main_window_permissions() {
    static const PermissionTable table(main_window_table_data());
    return table;
}

std::string acl_refusal(std::string_view full_name) {
    return "Command " + std::string(full_name) + " not allowed by ACL";
}

bool glob_matches(std::string_view pattern, std::string_view text) {
    // fnmatch needs terminated strings; without FNM_PATHNAME its "*" also crosses "/".
    return fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), 0) == 0;
}

}  // namespace qs
