/*
 * Checks the Unicode text helpers by table: trimming with its blank test, lower-casing, and
 * substring search on lowered text. Each row goes straight through the helper and is compared byte
 * for byte or as a bool. The search rows build on the lowering rules, so a change to the sigma or
 * Kelvin sign mapping shows up in both tests.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Shared by the trimming and lowering tests; name only labels a failure through SCOPED_TRACE.
struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(Text, TrimRemovesUnicodeWhiteSpaceAtBothEnds) {
    const std::vector<TextCase> cases = {
        {"empty", "", ""},
        {"ascii blanks", " \t\n\r\v\f abc \t", "abc"},
        {"inner space kept", "  a b  ", "a b"},
        {"ideographic space", "\u3000abc\u3000", "abc"},
        {"no-break and next-line", "\u00A0\u0085abc\u2028\u2029", "abc"},
        {"en quad to hair space", "\u2000\u200Aabc\u202F\u205F", "abc"},
        {"ogham space mark", "\u1680abc", "abc"},
        // Not White_Space: zero-width space, byte-order mark, information separator.
        {"zero-width space stays", "\u200Babc", "\u200Babc"},
        {"byte-order mark stays", "\uFEFFabc", "\uFEFFabc"},
        {"unit separator stays", "\u001Fabc", "\u001Fabc"},
        {"only white space", " \u3000\t", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trim_unicode(c.input), c.expected);
        // Ties the two helpers together: a text is blank exactly when trimming leaves nothing, as
        // for the empty and white-space-only rows.
        EXPECT_EQ(is_blank(c.input), c.expected.empty());
    }
}

TEST(Text, LowerUsesTheFullMapping) {
    // Lowering depends on context and can change the length. A capital sigma becomes the final
    // form only at the end of a word with letters before it, so a lone one takes the ordinary
    // form. In UTF-8, U+0130 grows from two bytes to three and the Kelvin sign shrinks from three
    // to one. The ill-formed row splits its literals because a hex escape would otherwise swallow
    // the following B or b as another digit.
    const std::vector<TextCase> cases = {
        {"ascii", "Hello, World 42", "hello, world 42"},
        {"latin accents", "\u00C0\u00C9\u00D6", "\u00E0\u00E9\u00F6"},
        {"final sigma at word end", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},
        {"sigma inside a word", "\u03A3\u039F", "\u03C3\u03BF"},
        {"lone capital sigma", "\u03A3", "\u03C3"},
        {"dotted capital i maps to two", "\u0130", "i\u0307"},
        {"kelvin sign", "\u212A", "k"},
        {"no folding of double s", "SS", "ss"},
        {"sharp s unchanged", "\u00DF", "\u00DF"},
        {"cjk unchanged", "\u5BC6\u7801", "\u5BC6\u7801"},
        {"cyrillic", "\u041F\u0410\u0420\u041E\u041B\u042C",
         "\u043F\u0430\u0440\u043E\u043B\u044C"},
        {"ill-formed byte passes through",
         "A\xFF"
         "B\u00C9",
         "a\xFF"
         "b\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_lower(c.input), c.expected);
    }
}

TEST(Text, LoweredContainsMatchesAfterLowering) {
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        bool expected;
    };
    // Matching works on lowered text without case folding, so sharp s does not equal ss, and the
    // two small sigmas stay different characters. The needles here are already lower-case, so no
    // row covers an upper-case needle.
    const std::vector<Case> cases = {
        {"empty needle", "", "", true},
        {"ascii case-insensitive", "GitHub.com", "hub.c", true},
        {"ascii miss", "GitHub.com", "gitlab", false},
        {"needle longer than text", "ab", "abc", false},
        {"non-ascii needle in ascii text", "strasse", "stra\u00DFe", false},
        {"kelvin sign found by k", "\u212Aey", "key", true},
        {"greek final sigma", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2", true},
        {"sigma needle does not hit final sigma", "\u03BF\u03B4\u03BF\u03C2", "\u03C3", false},
        {"mixed text", "Mein Passwort f\u00FCr GMAIL", "gmail", true},
        {"needle with leading space", "my mail", " mail", true},
        {"needle with leading space misses", "mail", " mail", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lowered_contains(c.text, c.needle), c.expected);
    }
}

}  // namespace
}  // namespace korvane
