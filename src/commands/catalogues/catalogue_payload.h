#pragma once
// What the catalogue commands share in reading and checking their JSON payload texts: one strict
// reader, a lead-in naming the catalogue before the reader's fault, and the uniqueness rule
// under `normalize_key`.
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "support/strict_json.h"

namespace qs {

// Reads a whole payload text with `read`; a fault is answered as `lead_in` followed by the
// reader's description of it.
template <class F>
auto read_catalogue_payload(std::string_view text, std::string_view lead_in, F&& read)
    -> decltype(read(std::declval<StrictJsonReader&>())) {
    auto parsed = read_strict_json(text, std::forward<F>(read));
    if (!parsed.ok()) return fail(std::string(lead_in) + parsed.error());
    return parsed;
}

// Reads `{"<list_key>": [row, ...]}` (other keys skipped) into rows read by `read_row`.
template <class Row>
Result<std::vector<Row>> read_row_list(StrictJsonReader& reader, std::string_view payload_name,
                                       std::string_view list_key,
                                       const std::function<Result<Row>(StrictJsonReader&)>& read_row) {
    const RecordField fields[] = {{list_key, true}};
    std::vector<Row> rows;
    QS_CHECK(reader.read_record(payload_name, fields, [&](std::size_t) -> Status {
        return reader.read_array("a sequence", [&]() -> Status {
            QS_TRY(row, read_row(reader));
            rows.push_back(std::move(row));
            return ok_status();
        });
    }));
    return rows;
}

// Reads a record whose fields are all texts: `targets[i]` receives the value of `fields[i]` and
// keeps what it holds (usually "") when the key is absent.
Status read_text_record(StrictJsonReader& reader, std::string_view record_name, std::span<const RecordField> fields,
                        std::span<std::string* const> targets);

// The text of a tag list argument: one JSON array of texts. Lead-in "Invalid tags JSON: ".
Result<std::vector<std::string>> parse_tag_list_text(std::string_view text);

// Keys already taken by earlier entries of one list.
class SeenKeys {
public:
    // False when an entry with the same `normalize_key` was added before.
    bool add(std::string_view text);
    bool contains(std::string_view text) const;
    void add_key(std::string key) { m_keys.insert(std::move(key)); }

private:
    std::set<std::string, std::less<>> m_keys;
};

// One identity check of a list entry: the text trimmed must not be empty (`empty_message`) and
// must not repeat an earlier entry (`duplicate_lead_in` followed by the trimmed text as written).
Status check_unique_entry(SeenKeys& seen, std::string_view text, std::string_view empty_message,
                          std::string_view duplicate_lead_in);

// The checks of a list whose rows carry a stable key and a label, both unique: each row's key
// before its label, rows in list order, the first failing check answering.
struct KeyedRowMessages {
    std::string_view no_rows;
    std::string_view empty_key;
    std::string_view duplicate_key;
    std::string_view empty_label;
    std::string_view duplicate_label;
};

template <class Row>
Status validate_keyed_rows(const std::vector<Row>& rows, const KeyedRowMessages& messages) {
    if (rows.empty()) return fail(std::string(messages.no_rows));
    SeenKeys keys;
    SeenKeys labels;
    for (const Row& row : rows) {
        QS_CHECK(check_unique_entry(keys, row.stable_key, messages.empty_key, messages.duplicate_key));
        QS_CHECK(check_unique_entry(labels, row.label, messages.empty_label, messages.duplicate_label));
    }
    return ok_status();
}

}  // namespace qs
