#pragma once
// What the vault index holds, read back by the tests.
#include <map>
#include <string>

namespace qs::testing {

// id -> metadata of every row of `documents`.
std::map<std::string, std::string> index_metadata(const std::string& vault_root);

}  // namespace qs::testing
