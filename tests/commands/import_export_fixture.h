// A data folder with a set-up, unlocked vault, and calls of the data-exchange commands as the
// page makes them.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "service/password.h"
#include "support/core_test.h"
#include "util/crypto.h"

namespace korvane::testing {

inline constexpr const char* kMaster = "correct horse";
inline constexpr const char* kBackupPassword = "backup pass";

class ImportExportCommands : public CoreTest {
  protected:
    // A set-up, unlocked vault under `master` holding `entries`.
    void open_vault(const std::string& master, const nlohmann::json& entries) {
        fw::Result<std::string> hash = hash_password(master);
        ASSERT_TRUE(hash);
        write_data("master.key", *hash);
        state().master_password_hash.set(*hash);
        unlock();
        if (!entries.empty()) {
            ASSERT_TRUE(save_password_entries(app, state(), entries, master));
        }
    }

    nlohmann::json stored(const std::string& master = kMaster) {
        fw::Result<nlohmann::json> entries = load_password_entries(app, state(), master);
        EXPECT_TRUE(entries) << entries.error().text();
        return entries ? *entries : nlohmann::json();
    }

    // The reply value of a call that must succeed.
    nlohmann::json value_of(const std::string& cmd, nlohmann::json args) {
        nlohmann::json envelope = call_json(cmd, std::move(args));
        EXPECT_EQ(envelope["ok"], true) << envelope.dump();
        return envelope["value"];
    }

    // The error text of a call that must fail.
    std::string error_of(const std::string& cmd, nlohmann::json args) {
        nlohmann::json envelope = call_json(cmd, std::move(args));
        EXPECT_EQ(envelope["ok"], false) << envelope.dump();
        return envelope.value("error", "");
    }

    nlohmann::json backup_of(const std::string& backup_password,
                             const std::string& master = kMaster) {
        return value_of("create_backup", {{"backupPassword", backup_password},
                                          {"masterPassword", master}})["backupData"];
    }

    nlohmann::json restore(const nlohmann::json& document, const std::string& backup_password,
                           const std::string& master = kMaster) {
        return call_json("restore_backup", {{"backupData", document},
                                            {"backupPassword", backup_password},
                                            {"masterPassword", master}});
    }
};

}  // namespace korvane::testing
