#pragma once
// A vault folder made for one test and removed with everything in it afterwards.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qs::testing {

class TempVault {
public:
    TempVault() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qs-vault-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        m_root = std::filesystem::canonical(made);
    }
    ~TempVault() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TempVault(const TempVault&) = delete;
    TempVault& operator=(const TempVault&) = delete;

    const std::filesystem::path& path() const { return m_root; }
    std::filesystem::path path(const std::string& relative) const { return m_root / relative; }
    std::string root() const { return m_root.string(); }

    // Writes a file, creating its folders.
    void write(const std::string& relative, const std::string& bytes) const {
        auto p = path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }

    std::string read(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& relative) const {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path(relative), ec));
    }

private:
    std::filesystem::path m_root;
};

}  // namespace qs::testing
