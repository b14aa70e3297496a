/*
 * Pairs page keys with message constants defined in the command and support headers, and hands the
 * table out as a read-only view.
 */
#include "commands/page_texts.h"

#include "commands/memory_packs/pack_download.h"
#include "commands/vault/notes/note_commands.h"
#include "commands/vault/notes/note_detail_commands.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "support/os_error.h"

namespace qs {

namespace {

// Each text names the constant itself; a literal typed here could drift from it.
constexpr PageText kPageTexts[] = {
    {"folderNotAccessibleLead", kFolderNotAccessibleLead},
    {"osErrorOpening", kOsErrorOpening},
    {"osErrorClosing", kOsErrorClosing},
    {"savedIndexLead", kSavedIndexLead},
    {"noteChangedOnDisk", kNoteChangedOnDiskText},
    {"imageTooLargeLead", kImageTooLargeText},
    {"nameTaken", kNameTakenText},
    {"classifiedNameTakenEnd", kClassifiedNameTakenEnd},
    {"downloadFailedLead", kDownloadFailedLead},
};

}  // namespace

// The view points into static storage, so it stays valid for the whole run.
std::span<const PageText> page_texts() { return kPageTexts; }

}  // namespace qs
