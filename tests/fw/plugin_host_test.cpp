// Plug-in calls as the page makes them: permission check, dialog arguments and order, the
// dialog -> file access wiring, link checks, and routing of everything else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "korvane/fw/plugins.h"
#include "temp_folder.h"

namespace korvane::fw {
namespace {

namespace fs = std::filesystem;

// Expected success text, built with the JSON library's dump so that a quote or backslash inside a
// temporary path is escaped as JSON requires. The tests compare whole envelopes as text, so key
// order and spacing count too.
std::string ok_text(const std::string& value) {
    return R"({"ok":true,"value":)" + nlohmann::json(value).dump() + "}";
}
// Failure counterpart of ok_text, for messages that carry a path or are easier to read without raw
// JSON around them.
std::string error_text(const std::string& error) {
    return R"({"ok":false,"error":)" + nlohmann::json(error).dump() + "}";
}

// Wires a real PluginHost to scripted dialogs and a recording launcher, so no window or browser is
// needed. Member order matters: root_ refers into temp_, and host_ is built from dialogs_ and
// launcher_, so each must be declared after what it uses.
class PluginHostTest : public ::testing::Test {
  protected:
    // A fatal assertion in SetUp keeps the test body from running, so no test writes files under
    // an empty root path.
    void SetUp() override {
        ASSERT_FALSE(root_.empty());
        auto ctx = std::make_shared<AppContext>();
        ctx->paths =
            std::make_shared<FixedPathResolver>(root_ / "data", root_ / "config", root_ / "cache");
        // Message routing needs threads other than the test's own;
        // ReceivedMessagesAreParsedAndRoutedOnAWorker compares thread ids to prove it.
        ctx->pool = std::make_shared<WorkerPool>(2);
        app_ = AppHandle(ctx);
        // Starts the page load that later file grants belong to. A second call within a test
        // starts another load and ends those grants.
        host_.begin_page_load();
    }
    // Sends one call and returns the future of its envelope text.
    std::future<std::string> call(const std::string& name, nlohmann::json args,
                                  const std::string& window = "main") {
        // Shared with the reply callback because a dialog call can stay unanswered long after this
        // function has returned. A promise takes one value, so a second text would throw instead
        // of passing unnoticed.
        auto promise = std::make_shared<std::promise<std::string>>();
        auto future = promise->get_future();
        ReplyChannel reply([promise](std::string text) { promise->set_value(std::move(text)); });
        // Plug-in names go straight to the host, which is the path that carries the window label.
        // Other names go through route_message, which is given no label, so the window argument
        // has no effect on them.
        if (name.starts_with("plugin:")) {
            host_.handle(Call{name, std::move(args), std::move(reply), window, app_});
        } else {
            route_message({name, std::move(args)}, std::move(reply), app_, host_, handler_);
        }
        return future;
    }
    // Blocks until the reply arrives. For a dialog that really opens, queue the answer first: the
    // test thread is the one that supplies answers, so it would otherwise wait on itself.
    std::string call_now(const std::string& name, nlohmann::json args,
                         const std::string& window = "main") {
        return call(name, std::move(args), window).get();
    }

    testing::TempFolder temp_{"korvane-fw-plugins"};
    // A reference into temp_, not a copy, so it is valid just as long as temp_ is.
    const fs::path& root_ = temp_.path();
    AppHandle app_;
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
    // The last argument runs each task at once on the thread that hands it over, so no event loop
    // is needed to move dialogs along.
    PluginHost host_{dialogs_, launcher_, [](Task t) { t(); }};
    // Stands in for the program's own commands. Returning false means the name was not taken, and
    // the router then answers with the not-found error; returning true means this handler has
    // dealt with the reply.
    InvokeHandler handler_ = [](Call& c) {
        if (c.name != "ping") return false;
        c.reply.send(nlohmann::json("pong"));
        return true;
    };
};

// Covers an operation missing from a known plug-in, a plug-in call outside the grant, and a
// granted call from the wrong window. The same dialog open succeeds from "main" in other tests, so
// the window label alone decides the third case.
TEST_F(PluginHostTest, RefusesOperationsOutsideTheGrant) {
    EXPECT_EQ(call_now("plugin:fs|size", {{"path", "/etc/passwd"}}),
              R"({"ok":false,"error":"Command plugin:fs|size not allowed by ACL"})");
    EXPECT_EQ(call_now("plugin:os|locale", {}),
              R"({"ok":false,"error":"Command plugin:os|locale not allowed by ACL"})");
    EXPECT_EQ(call_now("plugin:dialog|open", {}, "other"),
              R"({"ok":false,"error":"Command plugin:dialog|open not allowed by ACL"})");
    // The refusal has to come before the dialog layer: an empty history shows that nothing was put
    // in front of the user.
    EXPECT_TRUE(dialogs_->history().empty());
}

TEST_F(PluginHostTest, RoutesProgramCommandsAndAnswersUnknownNames) {
    EXPECT_EQ(call_now("ping", {}), R"({"ok":true,"value":"pong"})");
    EXPECT_EQ(call_now("nope", {}), R"({"ok":false,"error":"Command nope not found"})");
}

// Each row breaks one argument and expects the exact message, which names the argument and the
// full command. Unsupported options are refused rather than ignored.
TEST_F(PluginHostTest, DialogArgumentErrors) {
    struct Case {
        const char* op;
        nlohmann::json args;
        const char* envelope;
    };
    // A brace list of string-keyed pairs becomes a JSON object, so the extra brace level around a
    // filter makes an array holding one object. The extension rows cover a leading dot, a double
    // dot, a slash and a length of 17 characters.
    const Case cases[] = {
        {"open",
         {{"multiple", true}},
         R"({"ok":false,"error":"invalid args `multiple` for command `plugin:dialog|open`: unsupported"})"},
        {"open",
         {{"directory", true}},
         R"({"ok":false,"error":"invalid args `directory` for command `plugin:dialog|open`: unsupported"})"},
        {"open",
         {{"filters", "csv"}},
         R"({"ok":false,"error":"invalid args `filters` for command `plugin:dialog|open`: invalid type: string, expected a sequence"})"},
        {"save",
         {{"filters", {{{"name", "x"}, {"extensions", {".csv"}}}}}},
         R"({"ok":false,"error":"invalid args `filters` for command `plugin:dialog|save`: invalid extension"})"},
        {"save",
         {{"filters", {{{"name", "x"}, {"extensions", {"a..b"}}}}}},
         R"({"ok":false,"error":"invalid args `filters` for command `plugin:dialog|save`: invalid extension"})"},
        {"save",
         {{"filters", {{{"name", "x"}, {"extensions", {"a/b"}}}}}},
         R"({"ok":false,"error":"invalid args `filters` for command `plugin:dialog|save`: invalid extension"})"},
        {"save",
         {{"filters", {{{"name", "x"}, {"extensions", {std::string(17, 'x')}}}}}},
         R"({"ok":false,"error":"invalid args `filters` for command `plugin:dialog|save`: invalid extension"})"},
        {"message", nlohmann::json::object(),
         R"({"ok":false,"error":"invalid args `message` for command `plugin:dialog|message`: command plugin:dialog|message missing required key message"})"},
        {"message",
         {{"message", "m"}, {"buttons", "yesNo"}},
         R"({"ok":false,"error":"invalid args `buttons` for command `plugin:dialog|message`: unknown variant, expected ok or okCancel"})"},
        {"message",
         {{"message", "m"}, {"kind", 3}},
         R"({"ok":false,"error":"invalid args `kind` for command `plugin:dialog|message`: invalid type: integer, expected a string"})"},
    };
    // No answers are queued here, so a row that wrongly passed its checks would leave call_now
    // waiting instead of returning a different envelope.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.envelope);
        EXPECT_EQ(call_now(std::string("plugin:dialog|") + c.op, c.args), c.envelope);
    }
    EXPECT_TRUE(dialogs_->history().empty());
}

// Three dialogs are requested before any is answered, to show that they form a single line
// whatever their kind.
TEST_F(PluginHostTest, DialogsRunOneAtATimeInRequestOrder) {
    auto first = call("plugin:dialog|message", {{"message", "first"}, {"buttons", "okCancel"}});
    auto second = call("plugin:dialog|open", {{"title", "Pick"}});
    auto third = call("plugin:dialog|message", {{"message", "third"}});
    // An open answer cannot overtake the message box at the head of the line.
    dialogs_->queue_answer(DialogKind::kOpen, nullptr);
    // History gains an entry when a dialog is shown, not when it is answered, so a size of 1 means
    // the other two have not appeared yet.
    EXPECT_EQ(dialogs_->history().size(), 1u);
    EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // This one answer finishes two dialogs. It closes the first message box, the open dialog then
    // comes up and takes the null queued earlier, and the third box is shown and waits.
    dialogs_->queue_answer(DialogKind::kMessage, false);
    EXPECT_EQ(first.get(), R"({"ok":true,"value":false})");
    EXPECT_EQ(second.get(), R"({"ok":true,"value":null})");
    dialogs_->queue_answer(DialogKind::kMessage, true);
    EXPECT_EQ(third.get(), R"({"ok":true,"value":true})");

    const auto history = dialogs_->history();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0]["kind"], "message");
    EXPECT_EQ(history[0]["args"]["message"], "first");
    EXPECT_EQ(history[0]["answer"], false);
    EXPECT_EQ(history[1]["kind"], "open");
    EXPECT_EQ(history[1]["answer"], nullptr);
    EXPECT_EQ(history[2]["answer"], true);
}

// A dialog answer is what grants file access. The test follows a grant from the pick, through a
// read and a write, to the next page load, where it ends.
TEST_F(PluginHostTest, PickedPathsOpenFileAccessForTheCurrentLoadOnly) {
    fs::create_directories(root_ / "home");
    const std::string picked = (root_ / "home" / "in.txt").string();
    const std::string other = (root_ / "home" / "other.txt").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // plug-in reads it.
    std::ofstream(picked) << "picked";
    std::ofstream(other) << "other";

    dialogs_->queue_answer(DialogKind::kOpen, picked);
    EXPECT_EQ(call_now("plugin:dialog|open", {}), ok_text(picked));
    EXPECT_EQ(call_now("plugin:fs|read_text_file", {{"path", picked}}),
              R"({"ok":true,"value":"picked"})");
    // The grant covers the picked file and not its folder: a sibling next to it stays forbidden.
    EXPECT_EQ(call_now("plugin:fs|read_text_file", {{"path", other}}),
              error_text("forbidden path: " + other));

    // The scripted answer has no extension, and the filter offers xlsx. The later write to
    // "export.xlsx" succeeds, so the grant must be for the completed name.
    const std::string saved = (root_ / "home" / "export").string();
    dialogs_->queue_answer(DialogKind::kSave, saved);
    call_now("plugin:dialog|save", {{"filters", {{{"name", "Excel"}, {"extensions", {"xlsx"}}}}}});
    EXPECT_EQ(call_now("plugin:fs|write_text_file", {{"path", saved + ".xlsx"}, {"contents", "x"}}),
              R"({"ok":true,"value":null})");

    // The path that was readable a moment ago is refused after a new load, although the file
    // itself has not changed.
    host_.begin_page_load();
    EXPECT_EQ(call_now("plugin:fs|read_text_file", {{"path", picked}}),
              error_text("forbidden path: " + picked));
}

TEST_F(PluginHostTest, OpensOnlyCheckedLinks) {
    EXPECT_EQ(call_now("plugin:shell|open", {{"url", "https://example.com/help"}}),
              R"({"ok":true,"value":null})");
    EXPECT_EQ(call_now("plugin:shell|open", {{"url", "file:///etc/passwd"}}),
              R"({"ok":false,"error":"url not allowed: file:///etc/passwd"})");
    EXPECT_EQ(
        call_now("plugin:shell|open", {}),
        R"({"ok":false,"error":"invalid args `url` for command `plugin:shell|open`: command plugin:shell|open missing required key url"})");
    // One entry in the launcher proves that neither the refused link nor the call without a url
    // got as far as being opened.
    EXPECT_EQ(launcher_->opened(), std::vector<std::string>{"https://example.com/help"});
}

// Goes in through receive_message with raw text, so parsing, the size limit and the change of
// thread are tested together.
TEST_F(PluginHostTest, ReceivedMessagesAreParsedAndRoutedOnAWorker) {
    const auto receiver = std::this_thread::get_id();
    // Can be set once, which fits: of the three messages below, just the first is well formed and
    // reaches the handler.
    std::promise<std::thread::id> routed_on;
    const InvokeHandler handler = [&](Call& c) {
        routed_on.set_value(std::this_thread::get_id());
        c.reply.send(nlohmann::json(c.args["n"]));
        return true;
    };
    const auto receive = [&](std::string text) {
        auto promise = std::make_shared<std::promise<std::string>>();
        auto future = promise->get_future();
        // The text travels with its owner because this lambda returns before a worker is certain
        // to have parsed it; without the shared owner the text could be gone by then.
        auto owner = std::make_shared<const std::string>(std::move(text));
        receive_message({*owner, owner}, ReplyChannel([promise](std::string t) {
                            promise->set_value(std::move(t));
                        }),
                        app_, host_, handler);
        return future;
    };

    EXPECT_EQ(receive(R"({"cmd":"count","args":{"n":7}})").get(), R"({"ok":true,"value":7})");
    // The handler ran on a thread other than the one that received the message, so a slow command
    // does not hold up the receiver.
    EXPECT_NE(routed_on.get_future().get(), receiver);
    EXPECT_EQ(receive("[]").get(),
              error_text("invalid IPC message: invalid type: sequence, expected a map"));

    // Refused on its size alone, before receive_message returns.
    auto oversized = receive(std::string(kMaxIpcMessageBytes + 1, ' '));
    ASSERT_EQ(oversized.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(oversized.get(), error_text("invalid IPC message: message too large"));
}

}  // namespace
}  // namespace korvane::fw
