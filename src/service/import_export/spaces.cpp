#include "service/import_export/spaces.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "dao/storage.h"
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

// Swaps the archive's files into the live folder as one step. Copies go to temporary names
// first; committing sets the live files aside, renames the copies into place and writes the
// current space's name; a failure anywhere, or destruction before keep(), puts every live
// file back and leaves no temporary file behind.
class LiveFileSwap {
  public:
    explicit LiveFileSwap(fs::path dir) : dir_(std::move(dir)) {}
    LiveFileSwap(const LiveFileSwap&) = delete;
    LiveFileSwap& operator=(const LiveFileSwap&) = delete;
    ~LiveFileSwap() {
        if (!kept_) roll_back();
    }

    // Copies `source` to the temporary name of `file`.
    fw::Result<void> stage_copy(std::string_view file, const fs::path& source) {
        auto copied = copy_file_atomic(source, incoming(file), restore_phrase(file));
        if (copied) changes_.push_back({std::string(file), true});
        return copied;
    }
    // Marks the live `file` for removal.
    void stage_removal(std::string_view file) { changes_.push_back({std::string(file), false}); }

    // Sets the live files aside, moves the copies into place, then writes the marker file.
    fw::Result<void> commit(std::string_view marker_file, std::string_view marker_text,
                            std::string_view marker_phrase) {
        for (const auto& change : changes_) {
            const std::string phrase = restore_phrase(change.file);
            auto kind = path_kind(live(change.file), phrase);
            if (!kind) return std::move(kind).error();
            if (*kind == PathKind::kFolder) return fw::Error(phrase + ": " + os_error_text(EISDIR));
            if (*kind == PathKind::kAbsent) continue;
            if (auto moved = rename_path(live(change.file), outgoing(change.file), phrase);
                !moved) {
                return moved;
            }
            set_aside_.push_back(change.file);
        }
        for (const auto& change : changes_) {
            if (!change.incoming) continue;
            if (auto moved = rename_path(incoming(change.file), live(change.file),
                                         restore_phrase(change.file));
                !moved) {
                return moved;
            }
            placed_.push_back(change.file);
        }
        return write_file_atomic(dir_ / marker_file, marker_text, marker_phrase);
    }

    // Makes the commit final and drops the set-aside files.
    void keep() {
        kept_ = true;
        for (const auto& file : set_aside_) (void)remove_file(outgoing(file), "");
    }

  private:
    struct Change {
        std::string file;
        bool incoming;  // false: the live file is removed
    };

    fs::path live(std::string_view file) const { return dir_ / file; }
    fs::path incoming(std::string_view file) const {
        return dir_ / (".restore-new." + std::string(file));
    }
    fs::path outgoing(std::string_view file) const {
        return dir_ / (".restore-old." + std::string(file));
    }

    void roll_back() {
        for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
            (void)remove_file(live(*it), "");
        }
        for (auto it = set_aside_.rbegin(); it != set_aside_.rend(); ++it) {
            (void)rename_path(outgoing(*it), live(*it), "");
        }
        for (const auto& change : changes_) {
            if (change.incoming) (void)remove_file(incoming(change.file), "");
        }
    }

    fs::path dir_;
    std::vector<Change> changes_;
    std::vector<std::string> set_aside_;
    std::vector<std::string> placed_;
    bool kept_ = false;
};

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

    LiveFileSwap swap(*dir);
    for (std::string_view file : kArchivedFiles) {
        auto present = path_exists(source / file, restore_phrase(file));
        if (!present) return std::move(present).error();
        if (*present) {
            if (auto staged = swap.stage_copy(file, source / file); !staged) return staged;
        } else if (std::ranges::find(kVaultFiles, file) != std::end(kVaultFiles)) {
            swap.stage_removal(file);
        }
    }
    if (auto committed = swap.commit(kCurrentSpaceFile, name, "写入空间标识失败"); !committed) {
        return committed;
    }
    swap.keep();
    return load_app_state(app, state, true);
}

fw::Result<void> reset_all_data(const fw::AppHandle& app, AppState& state) {
    auto lock = lock_data_folder();
    if (auto archived = archive_current_space(app); !archived) return std::move(archived).error();
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();

    std::optional<fw::Error> first_failure;
    for (std::string_view file :
         {kMasterKeyFile, kPasswordsFile, kGroupsFile, kSettingsFile, kCurrentSpaceFile}) {
        auto removed = remove_file(*dir / file, "删除失败: " + std::string(file));
        if (!removed && !first_failure) first_failure = std::move(removed).error();
    }
    state.master_password_hash.set(std::nullopt);
    state.is_authenticated.set(false);
    if (auto reset = reset_settings_to_default(app, state); !reset) return std::move(reset).error();
    if (first_failure) return std::move(*first_failure);
    return {};
}

}  // namespace korvane
