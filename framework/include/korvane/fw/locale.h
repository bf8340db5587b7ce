// The user's language from the system's language list (LANGUAGE, LC_ALL, LC_MESSAGES, LANG,
// as GLib's g_get_language_names() lists them).
#pragma once

#include <string>
#include <vector>

namespace korvane::fw {

// The first entry that is not "C" or "POSIX" once its ".codeset" and "@modifier" are cut,
// with "_" turned into "-" ("zh_CN.UTF-8" → "zh-CN"); "en-US" when there is none.
std::string locale_from_language_names(const std::vector<std::string>& names);

// Every such entry, normalised the same way, without repeats, in order; {"en-US"} when
// there is none. The web view's preferred languages.
std::vector<std::string> preferred_languages_from(const std::vector<std::string>& names);

}  // namespace korvane::fw
