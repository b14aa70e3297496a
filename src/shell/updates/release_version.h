#pragma once
// Semantic versions as release manifests give them, pre-release parts included, ordered by the
// precedence rules of semantic versioning (build metadata does not count).
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct ReleaseVersion {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]", optionally after a "v"; none when the text is not one.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

std::strong_ordering compare_release_versions(const ReleaseVersion& a, const ReleaseVersion& b);

}  // namespace qs
