#include "commands/vault/notes/title_stem.h"

namespace qs {

std::string title_to_file_stem(std::string_view title) {
    std::string out;
    bool last_was_dash = false;
    // Bytes of characters outside ASCII are all above 0x7f, so walking bytes drops each such
    // character whole, as walking characters would.
    for (unsigned char c : title) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
            last_was_dash = false;
        } else if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
            last_was_dash = false;
        } else if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '-' || c == '_') {
            if (!out.empty() && !last_was_dash) {
                out += '-';
                last_was_dash = true;
            }
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "note" : out;
}

}  // namespace qs
