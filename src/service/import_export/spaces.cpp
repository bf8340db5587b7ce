#include "service/import_export/spaces.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "dao/storage.h"
#include "korvane/fw/atomic_file.h"
#include "service/app_state.h"
#include "service/settings.h"
#include "util/text.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kArchivePrefix = "archive_";
constexpr const char* kNoSuchArchive = "历史密码本不存在";
// Files a restore must not keep from the vault it replaces: without them the archived vault
// would be paired with the other vault's password or entries.
constexpr std::string_view kVaultFiles[] = {kMasterKeyFile, kPasswordsFile};

std::string restore_phrase(std::string_view file) {
    return "还原文件 " + std::string(file) + " 失败";
}

// A restore and a reset change several live files. Each first writes what it is about to do
// to this journal in the data folder (one atomic write, the point of no return); the
// operation then finishes from the journal alone, and so does the next start when the
// process ended half-way. Without a journal nothing of an exchange has touched the live
// files yet, so its leftovers are simply dropped.
constexpr std::string_view kJournalFile = ".exchange-journal";
constexpr std::string_view kRestoreJournal = "restore";
constexpr std::string_view kResetJournal = "reset";
// The live files a journal may name, in the order an exchange changes them; the space name
// comes last, so it never names a vault that is not whole yet.
constexpr std::string_view kExchangedFiles[] = {kMasterKeyFile, kPasswordsFile, kGroupsFile,
                                                kSettingsFile, kCurrentSpaceFile};

fs::path incoming(const fs::path& dir, std::string_view file) {
    return dir / (".restore-new." + std::string(file));
}
// Where the program before this journal set live files aside; only the start-up clean-up
// still looks for them.
fs::path set_aside(const fs::path& dir, std::string_view file) {
    return dir / (".restore-old." + std::string(file));
}

struct RestorePlan {
    std::vector<std::string> put;   // staged as incoming copies, renamed over the live files
    std::vector<std::string> drop;  // live files removed
};

std::string restore_journal_text(const RestorePlan& plan) {
    std::string text(kRestoreJournal);
    text += '\n';
    for (const auto& file : plan.put) text += "put " + file + "\n";
    for (const auto& file : plan.drop) text += "drop " + file + "\n";
    return text;
}

// The plan a restore journal holds; nullopt for a text this program did not write.
std::optional<RestorePlan> parse_restore_journal(std::string_view text) {
    RestorePlan plan;
    if (!text.starts_with(std::string(kRestoreJournal) + "\n")) return std::nullopt;
    text.remove_prefix(kRestoreJournal.size() + 1);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const bool put = line.starts_with("put ");
        if (!put && !line.starts_with("drop ")) return std::nullopt;
        const std::string_view file = line.substr(put ? 4 : 5);
        if (std::ranges::find(kExchangedFiles, file) == std::end(kExchangedFiles)) {
            return std::nullopt;
        }
        (put ? plan.put : plan.drop).emplace_back(file);
    }
    return plan;
}

// Puts the staged copies in place and removes the dropped files, then the journal. Safe to
// run again after any prefix of it: a copy already moved is no longer staged.
fw::Result<void> finish_restore(const fs::path& dir, const RestorePlan& plan) {
    for (const auto& file : plan.drop) {
        if (auto removed = remove_file(dir / file, restore_phrase(file)); !removed) {
            return std::move(removed).error();
        }
    }
    for (std::string_view file : kExchangedFiles) {
        if (std::ranges::find(plan.put, file) == plan.put.end()) continue;
        const std::string phrase =
            file == kCurrentSpaceFile ? "写入空间标识失败" : restore_phrase(file);
        auto staged = path_exists(incoming(dir, file), phrase);
        if (!staged) return std::move(staged).error();
        if (!*staged) continue;
        if (auto moved = rename_path(incoming(dir, file), dir / file, phrase); !moved) return moved;
    }
    if (auto removed = remove_file(dir / kJournalFile, restore_phrase(kJournalFile)); !removed) {
        return std::move(removed).error();
    }
    return {};
}

// Deletes the live vault files, going on past a failure; the first failure is the result.
fw::Result<void> delete_live_files(const fs::path& dir) {
    std::optional<fw::Error> first_failure;
    for (std::string_view file : kExchangedFiles) {
        auto removed = remove_file(dir / file, "删除失败: " + std::string(file));
        if (!removed && !first_failure) first_failure = std::move(removed).error();
    }
    if (first_failure) return std::move(*first_failure);
    return {};
}

void drop_staged_copies(const fs::path& dir) {
    for (std::string_view file : kExchangedFiles) (void)remove_file(incoming(dir, file), "");
}

// The "spaces" folder, or nullopt when there is none: a link in its place is not followed, so
// nothing outside the data folder is ever listed, read or removed as an archive.
fw::Result<std::optional<fs::path>> archives_folder(const fs::path& data_dir,
                                                    std::string_view phrase) {
    fs::path spaces = data_dir / kSpacesFolder;
    auto kind = path_kind(spaces, phrase);
    if (!kind) return std::move(kind).error();
    if (*kind != PathKind::kFolder) return std::optional<fs::path>();
    return std::optional<fs::path>(std::move(spaces));
}

}  // namespace

std::vector<std::string> listed_space_names(std::vector<std::string> folder_names,
                                            std::string_view current_space) {
    std::erase_if(folder_names, [&](const std::string& name) {
        return !name.starts_with(kArchivePrefix) || name == current_space ||
               utf8_error(name).has_value() || !is_single_folder_name(name);
    });
    // std::string compares its chars as unsigned bytes, as memcmp does.
    std::sort(folder_names.begin(), folder_names.end(), std::greater<>());
    return folder_names;
}

fw::Result<std::vector<std::string>> list_archived_spaces(const fw::AppHandle& app) {
    auto lock = lock_data_folder();
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();
    const std::string current = current_space_name(app);
    auto spaces = archives_folder(*dir, "");
    if (!spaces || !*spaces) return std::vector<std::string>();
    auto names = list_folder_names(**spaces, "");
    if (!names) return std::vector<std::string>();
    return listed_space_names(std::move(names).value(), current);
}

fw::Result<void> delete_archived_space(const fw::AppHandle& app, std::string_view name) {
    auto lock = lock_data_folder();
    if (!is_single_folder_name(name)) return {};
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();
    auto spaces = archives_folder(*dir, "删除失败");
    if (!spaces) return std::move(spaces).error();
    if (!*spaces) return {};
    const fs::path target = **spaces / name;
    auto kind = path_kind(target, "删除失败");
    if (!kind) return std::move(kind).error();
    if (*kind == PathKind::kAbsent) return {};
    // A link goes as a link; whatever it points to stays.
    if (*kind == PathKind::kLink) {
        if (auto removed = remove_file(target, "删除失败"); !removed) return std::move(removed).error();
        return {};
    }
    if (*kind != PathKind::kFolder) return fw::Error("删除失败: " + os_error_text(ENOTDIR));
    return remove_folder_tree(target, "删除失败");
}

fw::Result<void> restore_archived_space(const fw::AppHandle& app, AppState& state,
                                        std::string_view name) {
    auto lock = lock_data_folder();
    if (!is_single_folder_name(name)) return fw::Error(kNoSuchArchive);
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();
    auto spaces = archives_folder(*dir, kNoSuchArchive);
    if (!spaces || !*spaces) return fw::Error(kNoSuchArchive);
    const fs::path source = **spaces / name;
    auto kind = path_kind(source, kNoSuchArchive);
    if (!kind || *kind != PathKind::kFolder) return fw::Error(kNoSuchArchive);

    // No command may work on the vault while its files are being exchanged.
    state.is_authenticated.set(false);
    if (auto archived = archive_current_space(app); !archived) return std::move(archived).error();

    // Everything that can fail is done before the journal, so a failure up to there leaves
    // the live files as they were; after it only renames and removals in one folder remain.
    RestorePlan plan;
    const auto fail = [&](fw::Error error) -> fw::Result<void> {
        drop_staged_copies(*dir);
        return error;
    };
    for (std::string_view file : kArchivedFiles) {
        auto present = path_exists(source / file, restore_phrase(file));
        if (!present) return fail(std::move(present).error());
        if (*present) {
            if (auto copied = copy_file_atomic(source / file, incoming(*dir, file),
                                               restore_phrase(file));
                !copied) {
                return fail(std::move(copied).error());
            }
            plan.put.emplace_back(file);
        } else if (std::ranges::find(kVaultFiles, file) != std::end(kVaultFiles)) {
            plan.drop.emplace_back(file);
        }
    }
    if (auto marked = write_file_atomic(incoming(*dir, kCurrentSpaceFile), name, "写入空间标识失败");
        !marked) {
        return fail(std::move(marked).error());
    }
    plan.put.emplace_back(kCurrentSpaceFile);
    for (std::string_view file : kExchangedFiles) {
        const std::string phrase =
            file == kCurrentSpaceFile ? "写入空间标识失败" : restore_phrase(file);
        auto kind = path_kind(*dir / file, phrase);
        if (!kind) return fail(std::move(kind).error());
        if (*kind == PathKind::kFolder) return fail(fw::Error(phrase + ": " + os_error_text(EISDIR)));
    }
    if (auto journal = write_file_atomic(*dir / kJournalFile, restore_journal_text(plan),
                                         restore_phrase(kJournalFile));
        !journal) {
        return fail(std::move(journal).error());
    }
    // From here the restore is decided: a step that fails now is finished at the next start.
    if (auto finished = finish_restore(*dir, plan); !finished) return finished;
    return load_app_state(app, state, true);
}

fw::Result<void> reset_all_data(const fw::AppHandle& app, AppState& state) {
    auto lock = lock_data_folder();
    if (auto archived = archive_current_space(app); !archived) return std::move(archived).error();
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();

    // The vault is archived whole; the journal makes the deletions and the default settings
    // one step that the next start finishes if this process ends first.
    if (auto journal = write_file_atomic(*dir / kJournalFile, std::string(kResetJournal) + "\n",
                                         "删除失败: " + std::string(kJournalFile));
        !journal) {
        return journal;
    }
    auto deleted = delete_live_files(*dir);
    state.master_password_hash.set(std::nullopt);
    state.is_authenticated.set(false);
    auto reset = reset_settings_to_default(app, state);
    // Done or not, the journal goes: a reset finished again later would delete a new vault.
    (void)remove_file(*dir / kJournalFile, "");
    if (!reset) return std::move(reset).error();
    return deleted;
}

fw::Result<void> recover_data_folder(const fw::AppHandle& app, AppState& state) {
    auto lock = lock_data_folder();
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();
    const std::string phrase = "读取文件失败";
    auto journal = read_text_file(*dir / kJournalFile, phrase);
    if (!journal) return std::move(journal).error();
    if (journal->has_value()) {
        const std::string& text = **journal;
        if (text == std::string(kResetJournal) + "\n") {
            (void)delete_live_files(*dir);
            auto reset = reset_settings_to_default(app, state);
            (void)remove_file(*dir / kJournalFile, "");
            if (!reset) return std::move(reset).error();
        } else if (auto plan = parse_restore_journal(text)) {
            if (auto finished = finish_restore(*dir, *plan); !finished) return finished;
        } else {
            // Not ours: nothing was decided by it.
            (void)remove_file(*dir / kJournalFile, "");
        }
    }
    // What is left was never committed: staged copies go, and files that the program before
    // the journal set aside go back where nothing took their place.
    drop_staged_copies(*dir);
    for (std::string_view file : kExchangedFiles) {
        auto aside = path_kind(set_aside(*dir, file), phrase);
        if (!aside || *aside != PathKind::kFile) continue;
        auto live = path_kind(*dir / file, phrase);
        if (live && *live == PathKind::kAbsent) {
            (void)rename_path(set_aside(*dir, file), *dir / file, "");
        } else {
            (void)remove_file(set_aside(*dir, file), "");
        }
    }
    fw::remove_replace_temporaries(*dir);
    if (auto spaces = archives_folder(*dir, ""); spaces && *spaces) {
        if (auto names = list_folder_names(**spaces, ""); names) {
            for (const auto& name : *names) {
                // An archive that was still being filled never appeared under its name.
                if (name.starts_with(kArchiveStagingPrefix)) {
                    (void)remove_folder_tree(**spaces / name, "");
                } else {
                    fw::remove_replace_temporaries(**spaces / name);
                }
            }
        }
    }
    return {};
}

}  // namespace korvane
