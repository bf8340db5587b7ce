/*
 * Pins how listed_space_names turns raw folder names into a list of archive names in descending
 * byte order, with the current space left out.
 */
#include "service/import_export/spaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(SpaceListing, KeepsArchiveNamesNewestFirstWithoutTheCurrentSpace) {
    const std::vector<std::string> folders = {
        "archive_20250101_000000",
        "archive_20261214_153005",
        "archive_20261214_153005_2",
        "archive_",
        "Archive_20270101_000000",
        "vault",
        "archive_current",
        "archive_bad\nname",
        "archive_\xFF",
        "archive_a:b",
        "archive_\xC2\x85",
        "archive_\xE5\xAF\x86",
    };
    // Descending byte order puts the UTF-8 name first, since 0xE5 is above 'c' and the digits, and
    // puts "archive_20261214_153005_2" ahead of its own prefix. The bare "archive_" still counts
    // as an archive name.
    const std::vector<std::string> expected = {
        "archive_\xE5\xAF\x86",    "archive_current",         "archive_20261214_153005_2",
        "archive_20261214_153005", "archive_20250101_000000", "archive_",
    };
    EXPECT_EQ(listed_space_names(folders, "default"), expected);

    std::vector<std::string> without_current = expected;
    // Index 1 is "archive_current".
    without_current.erase(without_current.begin() + 1);
    EXPECT_EQ(listed_space_names(folders, "archive_current"), without_current);
    // The current name is compared byte for byte: with a line end it names another space.
    EXPECT_EQ(listed_space_names(folders, "archive_current\n"), expected);
}

}  // namespace
}  // namespace korvane
