/*
 * Converts locale names, given in order of preference, into language tags, with en-US as the
 * fallback when none is usable. One function stops at the first usable name, the other gathers
 * them all without duplicates.
 */
#include "korvane/fw/locale.h"

#include <algorithm>
#include <optional>

namespace korvane::fw {
namespace {

// "zh_CN.UTF-8" → "zh-CN"; nullopt for C, POSIX and empty entries.
std::optional<std::string> normalise(std::string name) {
    // Suffixes are cut before the test below, so "C.UTF-8" is also rejected, and "sr_RS@latin"
    // becomes "sr-RS".
    if (auto at = name.find('@'); at != std::string::npos) name.erase(at);
    if (auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

}  // namespace

std::string locale_from_language_names(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        if (auto tag = normalise(name)) return *tag;
    }
    return "en-US";
}

std::vector<std::string> preferred_languages_from(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& name : names) {
        auto tag = normalise(name);
        // Comparing tags after conversion merges "de_DE.UTF-8" and "de_DE" into one entry at the
        // earlier position.
        if (tag && std::find(out.begin(), out.end(), *tag) == out.end()) out.push_back(*tag);
    }
    if (out.empty()) out.push_back("en-US");
    return out;
}

}  // namespace korvane::fw
