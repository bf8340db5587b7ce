/*
 * Answers with the text generate_password_chars makes, or with its error unchanged; the length
 * limit and the character choice are left to that function.
 */
#include "commands/generator.h"

#include <utility>

#include "util/crypto.h"

namespace korvane {

fw::Reply generate_password(std::uint64_t length, bool include_uppercase, bool include_numbers,
                            bool include_symbols) {
    auto password =
        generate_password_chars(length, include_uppercase, include_numbers, include_symbols);
    if (!password) return std::move(password).error();
    return std::move(*password);
}

}  // namespace korvane
