#pragma once
// The front-matter block of a note: finding it, putting a note back together, and the JSON
// text of its values that the index keeps.
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"
#include "support/yaml_value.h"

namespace qs {

struct FrontMatterSplit {
    std::string yaml;
    std::string body;
};

// After any leading U+FEFF, an opening "---" line (LF or CR LF), then the first LF "---" LF
// closing line, or only when there is none the first CR LF "---" CR LF one.
std::optional<FrontMatterSplit> split_front_matter(std::string_view note);

// "---" LF, the YAML without trailing white space, LF "---" LF LF, the body without leading
// white space.
std::string compose_note(std::string_view yaml, std::string_view body);

// The front matter as a command that edits it takes it: a tagged mapping is that mapping, its
// tag dropped, so that the edit keeps every field. Fails with the reader's problem text.
Result<YamlValue> read_front_matter_for_edit(std::string_view yaml);

// The JSON form of a front-matter value: mapping keys as texts in ascending byte order, the
// later of two equal key texts winning; non-finite floats null; a tagged value as {"!tag": v}.
// Fails with "key must be a string" or "float key must be finite (got NaN or +/-inf)".
Result<Json> front_matter_json(const YamlValue& value);

// "{}" without front matter or with unreadable YAML; "Could not convert metadata: {}" when a
// key cannot become a JSON key.
Result<std::string> build_metadata_json(std::string_view note);

}  // namespace qs
