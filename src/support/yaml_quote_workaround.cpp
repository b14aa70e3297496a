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

std::optional<std::string> single_line_single_quoted_text(fy_token* token, std::string_view source) {
    const fy_mark* start = fy_token_start_mark(token);
    const fy_mark* end = fy_token_end_mark(token);
    if (!start || !end || end->input_pos < start->input_pos || end->input_pos > source.size()) return std::nullopt;
    std::string_view raw = source.substr(start->input_pos, end->input_pos - start->input_pos);
    if (raw.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        text.push_back(raw[i]);
        if (raw[i] == '\'' && i + 1 < raw.size() && raw[i + 1] == '\'') ++i;
    }
    return text;
}

bool is_empty_block_stand_in(std::string_view value) { return value == std::string_view("\0", 1); }

}  // namespace qs
