#pragma once
// The permission table of the window "main": which shell and plugin commands ("plugin:NAME|CMD")
// the page may call, and the global scopes of the components. The table is resolved from the
// capability data at build time (tools/resolve_capability.cpp) and never changes while the
// program runs. The program's own commands have no place in it and are never checked.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace qs {

// One grant of one command key, as the resolver wrote it.
struct PermissionEntry {
    bool local = true;                           // applies only to the program's own pages
    std::span<const std::string_view> windows;   // label patterns
    std::span<const std::string_view> webviews;  // label patterns
    std::string_view granted_by;                 // "set > ... > permission" that produced it
};

struct PermissionKey {
    std::string_view key;  // "plugin:" + component + "|" + command
    std::span<const PermissionEntry> entries;
};

struct GlobalScopeData {
    std::string_view component;
    std::string_view allow_json;
    std::string_view deny_json;
};

struct ResolvedTableData {
    std::span<const PermissionKey> allowed;  // ordered by key
    std::span<const std::string_view> denied;
    std::span<const GlobalScopeData> scopes;
};

// Generated at build time from config/capabilities/main.json.
const ResolvedTableData& main_window_table_data();

// Where a call comes from, as the host knows it.
struct CallOrigin {
    std::string_view window = "main";
    std::string_view webview = "main";
    bool local = true;  // the page is one of the program's own, not a remote address
};

struct GlobalScope {
    Json allow = Json::array();
    Json deny = Json::array();
};

class PermissionTable {
public:
    explicit PermissionTable(const ResolvedTableData& data);

    // The entries that let this call through; empty means the call is refused.
    std::vector<const PermissionEntry*> applicable(std::string_view full_name, const CallOrigin& origin) const;

    // Null when no granted permission gave the component a global scope.
    const GlobalScope* global_scope(std::string_view component) const;

    std::size_t key_count() const { return m_data.allowed.size(); }
    std::size_t entry_count() const;
    std::vector<std::string_view> keys() const;
    std::span<const PermissionEntry> entries_of(std::string_view full_name) const;

private:
    const ResolvedTableData& m_data;
    std::vector<std::pair<std::string, GlobalScope>> m_scopes;
};

// The compiled table of the window "main".
const PermissionTable& main_window_permissions();

// "Command {name} not allowed by ACL".
std::string acl_refusal(std::string_view full_name);

// Glob match where "*" stands for any text, used for labels and scope patterns.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace qs
