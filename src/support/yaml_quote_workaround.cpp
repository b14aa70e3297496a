#include "support/yaml_quote_workaround.h"

#include <libfyaml.h>

#include <memory>

namespace qs {

std::optional<std::string> scalar_token_text(fy_token* token) {
    if (!token) return std::string();
    std::unique_ptr<fy_token_iter, void (*)(fy_token_iter*)> iter(fy_token_iter_create(token), fy_token_iter_destroy);
    if (!iter) return std::nullopt;
    std::string text;
    int error = 0;
    for (const fy_iter_chunk* chunk = nullptr; (chunk = fy_token_iter_chunk_next(iter.get(), chunk, &error));)
        text.append(chunk->str, chunk->len);
    if (error) return std::nullopt;
    return text;
}

namespace {

std::string_view trim_start(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> single_quoted_text(fy_token* token, std::string_view source) {
    const fy_mark* start = fy_token_start_mark(token);
    const fy_mark* end = fy_token_end_mark(token);
    if (!start || !end || end->input_pos < start->input_pos || end->input_pos > source.size()) return std::nullopt;
    std::string_view raw = source.substr(start->input_pos, end->input_pos - start->input_pos);
    // Lines are folded as flow scalars fold: the white space around each break goes, one break
    // becomes a space, and each blank line after it a line feed.
    std::string folded;
    folded.reserve(raw.size());
    std::size_t blank_lines = 0;
    for (bool first = true;; first = false) {
        std::size_t brk = raw.find_first_of("\r\n");
        bool last = brk == std::string_view::npos;
        std::string_view line = raw.substr(0, brk);
        if (!first) line = trim_start(line);
        if (!last) line = trim_end(line);
        if (!first && !last && line.empty()) {
            ++blank_lines;
        } else {
            if (!first) folded.append(blank_lines ? blank_lines : 1, blank_lines ? '\n' : ' ');
            blank_lines = 0;
            folded.append(line);
        }
        if (last) break;
        raw.remove_prefix(brk + (raw.compare(brk, 2, "\r\n") == 0 ? 2 : 1));
    }
    // A quote pair never spans a break, so the escapes are undone after folding.
    std::string text;
    text.reserve(folded.size());
    for (std::size_t i = 0; i < folded.size(); ++i) {
        text.push_back(folded[i]);
        if (folded[i] == '\'' && i + 1 < folded.size() && folded[i + 1] == '\'') ++i;
    }
    return text;
}

bool is_empty_block_stand_in(std::string_view value) { return value == std::string_view("\0", 1); }

}  // namespace qs
