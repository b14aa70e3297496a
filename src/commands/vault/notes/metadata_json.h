#pragma once
// The `frontMatterJson` argument of the classifying commands: reading it, and turning its
// values into front-matter values.
#include <string_view>

#include "support/json.h"
#include "support/result.h"
#include "support/yaml_value.h"

namespace qs {

// Any JSON value; "Invalid metadata JSON: {}" with the reader's fault otherwise.
Result<Json> parse_metadata_json(std::string_view text);

enum class FrontMatterKeyOrder { Sorted, AsGiven };

// Kind by kind: a non-negative integer as unsigned, a negative one as signed, any other number
// as a float; an object as a mapping whose keys are in ascending byte order, or in the object's
// own order when asked.
YamlValue json_to_front_matter(const Json& value, FrontMatterKeyOrder order = FrontMatterKeyOrder::Sorted);

}  // namespace qs
