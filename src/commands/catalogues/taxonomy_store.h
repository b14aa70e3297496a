#pragma once
// The steps the category commands share on an open vault index connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/catalogues/catalogue_payload.h"
#include "support/result.h"
#include "support/sqlite_db.h"

namespace qs {

// The id of the first category (by id) whose label is the same as `label` under
// `normalize_key`; none for an empty key. Failure: "Could not resolve category: {}".
Result<std::optional<std::int64_t>> find_category_id_by_label(sqlite::Database& db, std::string_view label);

// The number after the largest stored `sort_order` (0 for none). A failed read is reported
// ("Could not read category sort order: {}", "Could not read tag sort order: {}") rather than
// restarting the numbering at 0.
Result<std::int64_t> next_category_sort_order(sqlite::Database& db);
Result<std::int64_t> next_tag_sort_order(sqlite::Database& db, std::int64_t category_id);

// The keys of the category's stored tags. Every stored value counts, whatever its type, so that
// no tag the category holds can be added again; a failed read is reported
// ("Could not list existing tags: {}", "Could not read tags: {}").
Result<SeenKeys> collect_existing_tag_keys(sqlite::Database& db, std::int64_t category_id);

// Inserts the tags in the order given, trimmed, skipping empty ones and ones whose key is in
// `seen` (which grows), numbered from `next` without gaps.
// Failure: "Could not insert tag {}: {}".
Status insert_category_tags(sqlite::Database& db, std::int64_t category_id, const std::vector<std::string>& tags,
                            SeenKeys& seen, std::int64_t next);

// Inserts one category (texts already trimmed) and answers its new id.
// Failure: "Could not insert category {}: {}".
Result<std::int64_t> insert_category_row(sqlite::Database& db, std::string_view label, std::string_view role_prompt,
                                         std::int64_t sort_order);

}  // namespace qs
