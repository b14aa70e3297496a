#include "shell/permissions/fs_scope.h"

namespace qs {

namespace {

bool any_path_matches(const Json& list, const std::string& path) {
    for (const Json& record : list) {
        const Json* pattern = record.is_object() && record.contains("path") ? &record["path"] : nullptr;
        if (pattern && pattern->is_string() && glob_matches(pattern->get<std::string>(), path)) return true;
    }
    return false;
}

}  // namespace

void FsScope::allow_picked(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_picked.insert(path);
}

bool FsScope::allows(const std::string& path) const {
    if (m_global && any_path_matches(m_global->deny, path)) return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_picked.count(path)) return true;
    }
    return m_global && any_path_matches(m_global->allow, path);
}

}  // namespace qs
