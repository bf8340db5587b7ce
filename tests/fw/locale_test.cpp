/*
 * Checks how system locale names become language tags: the encoding and the @ modifier are dropped
 * and the underscore turns into a hyphen. C and POSIX count as no language, and en-US stands in
 * when nothing else is left.
 */
#include "korvane/fw/locale.h"

#include <gtest/gtest.h>

namespace korvane::fw {
namespace {

using Names = std::vector<std::string>;

TEST(Locale, TakesFirstRealLanguage) {
    const struct {
        Names names;
        const char* locale;
    } cases[] = {
        {{"zh_CN.UTF-8", "zh_CN", "zh.UTF-8", "zh", "C"}, "zh-CN"},
        {{"en_US.utf8", "en_US", "en", "C"}, "en-US"},
        {{"C.UTF-8", "C"}, "en-US"},
        {{"C"}, "en-US"},
        {{"POSIX"}, "en-US"},
        {{}, "en-US"},
        {{"fr_FR", "en", "C"}, "fr-FR"},
        {{"de_DE@euro", "de_DE", "de", "C"}, "de-DE"},
        {{"sr_RS@latin"}, "sr-RS"},
        {{"zh_TW.Big5"}, "zh-TW"},
        {{"pt"}, "pt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.empty() ? "(empty)" : c.names.front());
        EXPECT_EQ(locale_from_language_names(c.names), c.locale);
    }
}

TEST(Locale, PreferredLanguagesKeepOrderWithoutRepeats) {
    // The first two names both give zh-CN, which is kept once, and the final C adds no en-US.
    EXPECT_EQ(preferred_languages_from({"zh_CN.UTF-8", "zh_CN", "zh.UTF-8", "zh", "C"}),
              (Names{"zh-CN", "zh"}));
    EXPECT_EQ(preferred_languages_from({"C"}), (Names{"en-US"}));
}

}  // namespace
}  // namespace korvane::fw
