#include "korvane/fw/shell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using korvane::fw::shell_url_allowed;

TEST(ShellUrl, OpensWebMailAndPhoneLinks) {
    const std::string allowed[] = {
        "https://ab",
        "http://example.com/path?q=1#frag",
        "https://\xE4\xBE\x8B\xE5\xAD\x90.cn",  // https://例子.cn
        "https://_x",
        "mailto:ab",
        "mailto:someone@example.com",
        "tel:12",
        "https://a.b:8443/x",
        "https://" + std::string(2040, 'a'),  // 2,048 bytes
    };
    for (const auto& url : allowed) {
        SCOPED_TRACE(url.substr(0, 60));
        EXPECT_TRUE(shell_url_allowed(url));
    }
}

TEST(ShellUrl, RefusesEverythingOutsideTheRule) {
    const std::string refused[] = {
        "https://a",    // a word character but nothing after it
        "tel:+8612",    // no word character after the scheme
        "HTTPS://x.y",  // scheme is matched in lower case only
        "file:///etc/passwd",
        "javascript:alert(1)",
        "data:text/html,x",
        "https://ab/x y",  // white space anywhere
        "https://ab\n",
        "https://ab\t",
        "https://ab\xC2\xA0x",     // U+00A0
        "https://ab\xE3\x80\x80",  // U+3000
        "https://a\x7F"
        "b",                  // control character
        "https://user@evil",  // userinfo
        "https://u:p@evil.com",
        "https://ab\xFF",                     // not UTF-8
        "https://" + std::string(2041, 'a'),  // 2,049 bytes
        "https://[::1",                       // does not parse
        "https:///path",
        "",
        "mailto:",
    };
    for (const auto& url : refused) {
        SCOPED_TRACE(url.substr(0, 60));
        EXPECT_FALSE(shell_url_allowed(url));
    }
    EXPECT_EQ(korvane::fw::shell_refusal("file:///x"), "url not allowed: file:///x");
}

}  // namespace
