/*
 * Sends whole CSV files from the tests' data directory through the two import commands and
 * compares the vault with the parsed rows. The text of a file becomes rows, the analysis splits
 * them into new entries and conflicts, and the processing command stores what the test hands back.
 * The parameterised test analyses its file twice, and the second pass relies on the vault written
 * by the first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/csv_rows.h"
#include "commands/import_export_fixture.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::kMaster;

// The data directory is found from this source file's own path: two parent steps lead from
// tests/commands/ to tests/, so the working directory of the run does not matter.
std::string fixture_text(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / name;
    // Binary mode keeps line endings as they are in the file, which matters for a byte-for-byte
    // comparison.
    std::ifstream in(path, std::ios::binary);
    // EXPECT is used because ASSERT cannot return from a function with a result; an unreadable
    // file is reported with its path.
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ExportShape {
    const char* file;
    const char* password_column;  // where the secret sits in this shape
    std::size_t entries;          // rows that hold at least one value
};

// GoogleTest finds this overload by argument-dependent lookup and prints the file name instead of
// the raw bytes of the parameter.
void PrintTo(const ExportShape& shape, std::ostream* os) { *os << shape.file; }

class ImportFixture : public testing::ImportExportCommands,
                      public ::testing::WithParamInterface<ExportShape> {};

// The page's road: rows keyed by the header go to the analysis; without conflicts its new
// entries are added, and a second import of the same file meets every row as a conflict.
TEST_P(ImportFixture, EveryRowIsStoredWithItsSecretByteForByte) {
    const ExportShape& shape = GetParam();
    open_vault(kMaster, json::array());
    const json rows = testing::page_rows_from_csv(fixture_text(shape.file));
    ASSERT_EQ(rows.size(), shape.entries);

    json analysis =
        value_of("analyze_import_data", {{"passwords", rows}, {"masterPassword", kMaster}});
    ASSERT_EQ(analysis["requiresPreview"], false);
    // The analysis's own entries go back, not the raw rows, so members it added are stored with
    // them.
    json added = value_of("process_import_with_resolution",
                          {{"passwords", analysis["analysis"]["new"]},
                           {"resolution", {{"mode", "add"}, {"conflicts", json::object()}}},
                           {"masterPassword", kMaster}});
    EXPECT_EQ(added["importedCount"], shape.entries);

    json saved = stored();
    ASSERT_EQ(saved.size(), shape.entries);
    // Rows and stored entries are matched by index, so the import must keep file order. The loop
    // walks the row's keys, which leaves members added by the import out of the comparison.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        for (const auto& [key, value] : rows[i].items()) {
            EXPECT_EQ(saved[i][key], value) << key;  // every cell, the secret included
        }
        // For a row without the secret column the loop above never looks at that key, so this also
        // catches a secret member that the import made up.
        EXPECT_EQ(saved[i].contains(shape.password_column),
                  rows[i].contains(shape.password_column));
    }

    json again =
        value_of("analyze_import_data", {{"passwords", rows}, {"masterPassword", kMaster}});
    EXPECT_EQ(again["requiresPreview"], true);
    EXPECT_EQ(again["analysis"]["conflicts"].size(), shape.entries);
    json keep_all = json::object();
    json list = json::array();
    // Decisions are looked up by the id of the incoming entry, not by the id of the stored one.
    for (const json& conflict : again["analysis"]["conflicts"]) {
        keep_all[conflict["imported"]["id"].get<std::string>()] = "keep";
        list.push_back(conflict["imported"]);
    }
    json kept = value_of("process_import_with_resolution",
                         {{"passwords", list},
                          {"resolution", {{"mode", "update"}, {"conflicts", keep_all}}},
                          {"masterPassword", kMaster}});
    // The count is the size of the vault after the import, so keeping all 5 stored entries of the
    // first file still gives 5.
    EXPECT_EQ(kept["importedCount"], shape.entries);
    EXPECT_EQ(stored(), saved);
}

INSTANTIATE_TEST_SUITE_P(
    CommonHeaderShapes, ImportFixture,
    ::testing::Values(ExportShape{"import_browser_login_shape.csv", "password", 5},
                      ExportShape{"import_browser_signon_shape.csv", "password", 4},
                      ExportShape{"import_manager_vault_shape.csv", "login_password", 3},
                      ExportShape{"import_template_shape.csv", "password", 3}),
    [](const ::testing::TestParamInfo<ExportShape>& info) {
        std::string name = info.param.file;
        // For "import_template_shape.csv", 25 characters long, this takes 14 from position 7:
        // "template_shape". The loop then makes it "templateXshape", since GoogleTest advises
        // against underscores in test names.
        name = name.substr(7, name.size() - 7 - 4);  // between "import_" and ".csv"
        for (char& c : name) {
            if (c == '_') c = 'X';
        }
        return name;
    });

using TemplateImport = testing::ImportExportCommands;

TEST_F(TemplateImport, RowsKeepTheirIdsAndTypes) {
    open_vault(kMaster, json::array());
    const json rows = testing::page_rows_from_csv(fixture_text("import_template_shape.csv"));
    json analysis =
        value_of("analyze_import_data", {{"passwords", rows}, {"masterPassword", kMaster}});
    value_of("process_import_with_resolution",
             {{"passwords", analysis["analysis"]["new"]},
              {"resolution", {{"mode", "add"}, {"conflicts", json::object()}}},
              {"masterPassword", kMaster}});
    json saved = stored();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0]["id"], "example-id-1");
    EXPECT_EQ(saved[2]["id"], "example-id-3");
    EXPECT_EQ(saved[2]["type"], "mfa");
    EXPECT_EQ(saved[2]["dataType"], "mfa");
    // The mfa row carries its value in `secret`; the import must not give it an empty password
    // member.
    EXPECT_FALSE(saved[2].contains("password"));
    EXPECT_EQ(saved[2]["secret"], "MZKR3WCIPH3JIM1T");
}

}  // namespace
}  // namespace korvane
