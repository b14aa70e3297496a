#pragma once
// Bringing the index up to date with notes that changed on disk behind the program's back: a
// sync tool, git or a file manager adding, changing, moving or deleting notes. The listing runs
// it with what its walk saw, so that every note it lists is found by keyword search.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "support/result.h"
#include "support/sqlite_db.h"

namespace qs {

// What a file's status says about its content: any write moves the change time (which no tool
// can set back), a replacement moves the inode, and a copy that keeps an old modification time
// still gets a new change time.
struct FileStamp {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    static FileStamp of(const struct stat& st);
    // The later of the modification and change times, in whole seconds since the epoch.
    std::int64_t latest_second() const;
    bool operator==(const FileStamp&) const = default;
};

struct NoteOnDisk {
    std::string relative;  // as the walk gives it, relative to the canonical root
    FileStamp stamp;       // not known when the file could not be looked at
};

// Compares the notes the walk saw with the rows of the index and brings the rows in line: a note
// without a row, or whose file moved since its row was written, is read and indexed when its
// content differs from the row (the same step a save uses); a row whose note is gone from disk
// is removed, as is one inside a dot-named folder; a row whose note holds the text it was indexed
// from keeps its stored embedding, also when only the vault's own path changed (a copied or synced
// vault); a note that cannot be indexed loses its stale row and is tried again only once its
// file changes. The common case, nothing changed, reads no note. Changes are written a batch at
// a time, each batch in one immediate transaction that is held while its notes are read, so a
// save meanwhile is never overwritten by older text.
Status catch_up_with_disk(const VaultRoot& root, sqlite::Database& db, const std::vector<NoteOnDisk>& notes);

}  // namespace qs
