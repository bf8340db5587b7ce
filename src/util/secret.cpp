/*
 * Clears secret text through OpenSSL_cleanse and grows it by hand, so the final append finds
 * enough room and does not reallocate on its own.
 */
#include "util/secret.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace korvane {

void wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

void append_secret(std::string& text, std::string_view more) {
    const std::size_t needed = text.size() + more.size();
    if (needed > text.capacity()) {
        std::string grown;
        grown.reserve(std::max(needed, 2 * text.capacity()));
        grown.append(text);
        // Must come before the swap, while `text` still owns the old buffer.
        wipe(text);
        text.swap(grown);
    }
    text.append(more);
}

}  // namespace korvane
