/*
 * Maps a command name sent by the page to a function, reads that function's arguments out of the
 * JSON and runs it on a worker thread. The table pairs each name with a small lambda that lists
 * argument readers; run() and invoke() apply these left to right and pass the values on by
 * position. The dispatcher itself only looks up the name and queues the work, so a bad argument
 * shows up as a reply and not as a false return. Commands share the managed AppState and, when
 * marked as whole-vault, one process-wide mutex.
 */
#include "lib/dispatcher.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "commands/app_info.h"
#include "commands/generator.h"
#include "commands/groups.h"
#include "commands/import_export.h"
#include "commands/passwords.h"
#include "commands/session.h"
#include "commands/settings.h"
#include "commands/share.h"
#include "commands/spaces.h"
#include "korvane/fw/args.h"
#include "korvane/fw/worker_pool.h"
#include "model/app_state.h"
#include "model/exchange.h"

namespace korvane {
namespace {

// What a command task owns: the name, the arguments and the application handle.
struct Task {
    // Handed to the framework readers next to the key. It is moved out of the call, so the lookup
    // by name has to be finished before a Task is filled.
    std::string name;
    nlohmann::json args;
    fw::AppHandle app;
};

// Argument kinds, each reading one key with its framework reader.
struct Text {
    // Borrowed, not owned: the table passes string literals, which outlive the tasks.
    const char* key;
    auto read(Task& t) const { return fw::arg_text(t.args, t.name, key); }
};
struct Any {
    const char* key;
    auto read(Task& t) const { return fw::arg_any(t.args, t.name, key); }
};
struct Bool {
    const char* key;
    auto read(Task& t) const { return fw::arg_bool(t.args, t.name, key); }
};
struct U64 {
    const char* key;
    auto read(Task& t) const { return fw::arg_u64(t.args, t.name, key); }
};
struct TextList {
    const char* key;
    auto read(Task& t) const { return fw::arg_text_list(t.args, t.name, key); }
};
struct JsonList {
    const char* key;
    auto read(Task& t) const { return fw::arg_json_list(t.args, t.name, key); }
};
struct OptText {
    const char* key;
    auto read(Task& t) const { return fw::arg_opt_text(t.args, t.name, key); }
};
struct OptBool {
    const char* key;
    auto read(Task& t) const { return fw::arg_opt_bool(t.args, t.name, key); }
};
struct OptTextList {
    const char* key;
    auto read(Task& t) const { return fw::arg_opt_text_list(t.args, t.name, key); }
};
// R is the type to build. The table uses BackupFile and ImportResolution, which both offer a
// static from_arg that takes the JSON value.
template <class R>
struct Record {
    const char* key;
    auto read(Task& t) const { return fw::arg_record<R>(t.args, t.name, key); }
};
// Injected values, which the page never sends.
struct App {
    // Cannot fail. The handle is copied into the argument tuple, which is gone once the body has
    // returned, so the task's own copy is the one left to clear.
    fw::Result<fw::AppHandle> read(Task& t) const { return t.app; }
};
struct State {
    // Hands on a reference because the commands must share one AppState, whose mutexes cannot be
    // copied. The reference relies on the task's application handle to keep the managed state
    // alive while the command runs.
    fw::Result<std::reference_wrapper<AppState>> read(Task& t) const {
        auto state = t.app.state<AppState>();
        if (!state) return fw::Error("internal_error: application state is not managed");
        return std::ref(*state);
    }
};

// Reads each parameter in order, stopping at the first failure, then calls the body.
template <class F, class Done>
fw::Reply invoke(Task&, F& body, Done&& done) {
    // End of the recursion: every parameter has been read. The tuple is forwarded as an rvalue, so
    // a command can move a large argument out instead of copying it.
    return std::apply(body, std::forward<Done>(done));
}
template <class F, class Done, class P, class... Rest>
fw::Reply invoke(Task& t, F& body, Done&& done, const P& param, const Rest&... rest) {
    auto value = param.read(t);
    // For verify_mfa_token the tuple grows from () to (secret) to (secret, token). If reading the
    // token fails, its error becomes the reply here and the command function is never called.
    if (!value) return std::move(value).error();
    // make_tuple turns a reference_wrapper into a real reference, so State reaches the command as
    // AppState&, while the other values are stored in the tuple itself. tuple_cat moves the values
    // read so far along.
    return invoke(t, body,
                  std::tuple_cat(std::forward<Done>(done), std::make_tuple(std::move(*value))),
                  rest...);
}
template <class F, class... Params>
fw::Reply run(Task& t, F body, const Params&... params) {
    // Starts with an empty tuple. A command without parameters goes straight to the call.
    return invoke(t, body, std::tuple<>(), params...);
}

struct Command {
    std::string_view name;
    // A plain function pointer. The lambdas in the table capture nothing, so they convert to it
    // and the table can be constexpr.
    fw::Reply (*body)(Task&);
    // The command holds buffers of the whole vault's size: its file, its plaintext, a reply
    // or an argument list as large.
    bool whole_vault = false;
};

// Gives the third column of the table a readable name; a row that leaves it out gets false.
constexpr bool kWholeVault = true;

// Whole-vault commands take turns from the start of their body to the handing over of their
// reply (sinks only queue it), so the process holds one such working set at a time and not
// one per worker. They lose little by it: their key derivations already take turns, and the
// data-folder lock already orders their reads and writes of the vault.
std::mutex& whole_vault_turn() {
    // Initialised once even when several workers arrive here together, as the language guarantees
    // for a local static.
    static std::mutex turn;
    return turn;
}

// The readers in a row must stand in the order of the command function's parameters, because
// values are matched by position. The search stops at the first match, so a second row with the
// same name would never run.
constexpr auto kCommands = std::to_array<Command>({
    {"get_app_info", [](Task& t) { return run(t, get_app_info); }},
    {"get_system_locale", [](Task& t) { return run(t, get_system_locale, App{}); }},
    {"check_setup_status", [](Task& t) { return run(t, check_setup_status, App{}, State{}); }},
    {"setup_master_password",
     [](Task& t) { return run(t, setup_master_password, Text{"password"}, App{}, State{}); }},
    {"verify_master_password",
     [](Task& t) { return run(t, verify_master_password, Text{"password"}, App{}, State{}); }},
    {"logout", [](Task& t) { return run(t, logout, State{}); }},
    {"generate_mfa_secret", [](Task& t) { return run(t, generate_mfa_secret); }},
    {"verify_mfa_token",
     [](Task& t) { return run(t, verify_mfa_token, Text{"secret"}, Text{"token"}); }},
    {"generate_totp", [](Task& t) { return run(t, generate_totp, Text{"secret"}); }},
    {"generate_next_totp", [](Task& t) { return run(t, generate_next_totp, Text{"secret"}); }},
    {"get_settings", [](Task& t) { return run(t, get_settings, App{}, State{}); }},
    {"update_setting",
     [](Task& t) { return run(t, update_setting, Text{"key"}, Any{"value"}, App{}, State{}); }},
    {"reset_settings", [](Task& t) { return run(t, reset_settings, App{}, State{}); }},
    {"load_passwords",
     [](Task& t) { return run(t, load_passwords, Text{"masterPassword"}, App{}, State{}); },
     kWholeVault},
    {"search_passwords",
     [](Task& t) {
         // Read order also decides which error the page sees: if both texts fail to read, the
         // reply is about the keyword.
         return run(t, search_passwords, Text{"keyword"}, Text{"masterPassword"}, App{}, State{});
     }, kWholeVault},
    {"password_statistics",
     [](Task& t) { return run(t, password_statistics, Text{"masterPassword"}, App{}, State{}); },
     kWholeVault},
    {"get_encrypted_vault",
     [](Task& t) { return run(t, get_encrypted_vault, App{}, State{}); },
     kWholeVault},
    {"save_passwords",
     [](Task& t) {
         return run(t, save_passwords, JsonList{"passwords"}, Text{"masterPassword"}, App{},
                    State{});
     }, kWholeVault},
    {"add_password",
     [](Task& t) {
         return run(t, add_password, Any{"password"}, Text{"masterPassword"}, App{}, State{});
     }, kWholeVault},
    {"update_password",
     [](Task& t) {
         return run(t, update_password, Text{"id"}, Any{"password"}, Text{"masterPassword"},
                    App{}, State{});
     }, kWholeVault},
    {"delete_password",
     [](Task& t) {
         return run(t, delete_password, Text{"id"}, Text{"masterPassword"}, App{}, State{});
     }, kWholeVault},
    {"clear_passwords",
     [](Task& t) { return run(t, clear_passwords, Text{"masterPassword"}, App{}, State{}); }},
    {"increment_usage_count",
     [](Task& t) {
         return run(t, increment_usage_count, Text{"id"}, Text{"masterPassword"}, App{}, State{});
     }, kWholeVault},
    {"move_passwords_to_group",
     [](Task& t) {
         return run(t, move_passwords_to_group, TextList{"passwordIds"}, OptText{"groupId"},
                    Text{"masterPassword"}, App{}, State{});
     }, kWholeVault},
    {"generate_password",
     [](Task& t) {
         return run(t, generate_password, U64{"length"}, Bool{"includeUppercase"},
                    Bool{"includeNumbers"}, Bool{"includeSymbols"});
     }},
    {"get_groups", [](Task& t) { return run(t, get_groups, App{}); }},
    {"add_group",
     [](Task& t) {
         return run(t, add_group, Text{"name"}, Text{"color"}, Text{"icon"}, Text{"iconColor"},
                    App{});
     }},
    {"update_group",
     [](Task& t) {
         return run(t, update_group, Text{"id"}, Text{"name"}, Text{"color"}, Text{"icon"},
                    Text{"iconColor"}, App{});
     }},
    {"delete_group", [](Task& t) { return run(t, delete_group, Text{"id"}, App{}); }},
    {"reorder_groups", [](Task& t) { return run(t, reorder_groups, TextList{"groupIds"}, App{}); }},
    {"create_backup",
     [](Task& t) {
         return run(t, create_backup, Text{"backupPassword"}, Text{"masterPassword"}, App{},
                    State{});
     }, kWholeVault},
    {"restore_backup",
     [](Task& t) {
         // A backup document that cannot be read ends the command before either password is looked
         // at.
         return run(t, restore_backup, Record<BackupFile>{"backupData"}, Text{"backupPassword"},
                    Text{"masterPassword"}, OptBool{"dryRun"}, App{}, State{});
     }, kWholeVault},
    {"export_data",
     [](Task& t) { return run(t, export_data, JsonList{"passwords"}, Text{"format"}); },
     kWholeVault},
    {"import_data",
     [](Task& t) { return run(t, import_data, Text{"data"}, Text{"format"}); },
     kWholeVault},
    {"analyze_import_data",
     [](Task& t) {
         return run(t, analyze_import_data, JsonList{"passwords"}, Text{"masterPassword"}, App{},
                    State{});
     }, kWholeVault},
    {"process_import_with_resolution",
     [](Task& t) {
         return run(t, process_import_with_resolution, JsonList{"passwords"},
                    Record<ImportResolution>{"resolution"}, Text{"masterPassword"}, App{},
                    State{});
     }, kWholeVault},
    {"prepare_cimbar_payload",
     [](Task& t) {
         return run(t, prepare_cimbar_payload, Text{"masterPassword"}, OptText{"sharePassword"},
                    OptTextList{"selectedIds"}, App{}, State{});
     }, kWholeVault},
    {"prepare_cimbar_import",
     [](Task& t) {
         return run(t, prepare_cimbar_import, Text{"data"}, Bool{"sharePasswordSet"},
                    OptText{"sharePassword"}, Text{"masterPassword"}, App{}, State{});
     }, kWholeVault},
    {"import_cimbar_payload",
     [](Task& t) {
         // The share password goes through the Text reader here, so it is required even when
         // sharePasswordSet is false; prepare_cimbar_import reads the same key through OptText.
         return run(t, import_cimbar_payload, Text{"data"}, Bool{"sharePasswordSet"},
                    Text{"sharePassword"}, Text{"masterPassword"}, App{}, State{});
     }, kWholeVault},
    {"list_spaces", [](Task& t) { return run(t, list_spaces, App{}); }},
    {"get_current_space", [](Task& t) { return run(t, get_current_space, App{}); }},
    {"delete_space", [](Task& t) { return run(t, delete_space, Text{"archiveName"}, App{}); }},
    {"restore_space",
     [](Task& t) { return run(t, restore_space, Text{"archiveName"}, App{}, State{}); },
     kWholeVault},
    {"full_reset", [](Task& t) { return run(t, full_reset, App{}, State{}); }, kWholeVault},
});

}  // namespace

bool command_dispatcher(fw::Call& call) {
    // A view into the call's own string, not to be used once the name has been moved into the
    // task.
    const std::string_view name = call.name;
    // The bounds are the shortest and longest names in the table: logout has 6 bytes,
    // process_import_with_resolution has 30. A new command outside them is refused until this line
    // is changed too.
    if (name.size() < 6 || name.size() > 30) return false;
    const Command* found = nullptr;
    for (const auto& command : kCommands) {
        if (command.name.size() == name.size() && command.name == name) {
            found = &command;
            break;
        }
    }
    // Nothing has been moved yet, so the caller gets the call back whole.
    if (!found) return false;
    // From here on the call is used up. Only the application handle is copied, because the next
    // statement still needs call.app to reach the pool.
    Task task{std::move(call.name), std::move(call.args), call.app};
    // The closure is mutable because readers may move values out of the task and the reply is sent
    // from inside it.
    call.app.pool().spawn([reply = std::move(call.reply), task = std::move(task),
                           body = found->body, whole_vault = found->whole_vault]() mutable {
        // Starts without a mutex, and stays so for ordinary commands. Being declared before the
        // result, it is released after the result is destroyed and after the reply is sent.
        std::unique_lock<std::mutex> turn;
        // Waiting here blocks the worker thread: of three whole-vault commands picked up at once,
        // one runs and two workers stand still until their turn.
        if (whole_vault) turn = std::unique_lock(whole_vault_turn());
        // Kept in a local and not sent at once, so that the task can be emptied between the end of
        // the command and the answer.
        fw::Reply result = fw::run_guarded([&] { return body(task); });
        // Arguments and application handle go before the answer: a caller that lets go of
        // the application once it has its reply must never leave the last handle, and
        // with it the pool, to be destroyed on this worker.
        task = Task{};
        reply.send(std::move(result));
    });
    return true;
}

// The views point at string literals, so the returned list stays valid for the life of the
// program.
std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const auto& command : kCommands) names.push_back(command.name);
    return names;
}

}  // namespace korvane
