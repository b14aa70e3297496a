#pragma once
// Direct access to a test vault's index file, to look at stored rows and to prepare states the
// commands never make themselves (failing triggers, odd stored values, a held write lock).
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace qs::testing {

class VaultDbProbe {
public:
    explicit VaultDbProbe(const std::filesystem::path& vault_root) {
        const auto file = vault_root / ".corvan" / "index.sqlite";
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~VaultDbProbe() { sqlite3_close_v2(m_db); }
    VaultDbProbe(const VaultDbProbe&) = delete;
    VaultDbProbe& operator=(const VaultDbProbe&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + message);
        }
    }

    // Every row of a query, each value quoted as SQL would write it, one row per line.
    std::string dump(const std::string& query) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, query.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(query + ": " + sqlite3_errmsg(m_db));
        std::string out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i) out += '|';
                switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_NULL: out += "NULL"; break;
                    case SQLITE_INTEGER: out += std::to_string(sqlite3_column_int64(stmt, i)); break;
                    case SQLITE_TEXT:
                        out += "'";
                        out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                        out += "'";
                        break;
                    default: out += "<other>"; break;
                }
            }
            out += '\n';
        }
        sqlite3_finalize(stmt);
        return out;
    }

    // The whole content of the catalogue tables (and the id counters), for before/after checks.
    std::string dump_catalogues() {
        std::string out;
        for (const char* table : {"taxonomy_categories", "taxonomy_category_tags", "prompt_output_presets",
                                  "prompt_templates", "vault_automation_prefs", "sqlite_sequence"})
            out += std::string(table) + ":\n" + dump(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2");
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace qs::testing
