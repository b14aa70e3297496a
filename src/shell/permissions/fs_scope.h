#pragma once
// The paths the page's file commands may reach. The compiled global scope of "fs" grants none;
// each file the user picks in the save dialog is added for the rest of the run and forgotten at
// exit. Only exact paths are compared: a picked file allows itself, nothing beside or below it.
#include <mutex>
#include <set>
#include <string>

#include "shell/permissions/permission_table.h"

namespace qs {

class FsScope {
public:
    // `global` may be null: then only picked paths are allowed.
    explicit FsScope(const GlobalScope* global) : m_global(global) {}

    void allow_picked(const std::string& path);
    bool allows(const std::string& path) const;

private:
    const GlobalScope* m_global;
    mutable std::mutex m_mutex;
    std::set<std::string> m_picked;
};

}  // namespace qs
