/*
 * Follows a result from a task to the text the page receives. It checks how values and errors are
 * written as envelopes, that a reply channel sends one text whatever happens to it, and that the
 * worker pool turns exceptions into replies. The last tests cover where tasks run and in what
 * order. Replies are compared as exact strings, because the text itself is the contract.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

#include "korvane/fw/call.h"
#include "korvane/fw/envelope.h"
#include "korvane/fw/worker_pool.h"

namespace korvane::fw {
namespace {

// Object keys come out sorted, so "name" precedes "version" although it was given second. A bad
// UTF-8 byte in a value turns the whole reply into an error, while in an error text it is replaced
// by U+FFFD, so a failure can still be reported.
TEST(Envelope, WritesValuesAndErrorsExactly) {
    const struct {
        const char* name;
        Reply reply;
        std::string text;
    } cases[] = {
        {"object", Reply(nlohmann::json{{"version", "2.0.11"}, {"name", "korvane"}}),
         R"({"ok":true,"value":{"name":"korvane","version":"2.0.11"}})"},
        {"nothing", Reply(nullptr), R"({"ok":true,"value":null})"},
        {"text", Reply("a/\u00e9\x7f"), "{\"ok\":true,\"value\":\"a/\u00e9\x7f\"}"},
        {"error", Reply(Error("Command nope not found")),
         R"({"ok":false,"error":"Command nope not found"})"},
        {"invalid UTF-8 value", Reply(nlohmann::json("\xFF")),
         R"({"ok":false,"error":"invalid UTF-8 byte at index 0: 0xFF"})"},
        {"invalid UTF-8 error", Reply(Error("failed: \xFF")),
         "{\"ok\":false,\"error\":\"failed: \xEF\xBF\xBD\"}"},
        {"control characters", Reply(Error("a\n\x01")), R"({"ok":false,"error":"a\n\u0001"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(envelope(c.reply), c.text);
    }
}

// Collects what its channels send. The callback keeps a pointer to the recorder, so the recorder
// must outlive its channels and stay where it is.
struct Recorder {
    std::vector<std::string> sent;
    ReplyChannel channel() {
        return ReplyChannel([this](std::string text) { sent.push_back(std::move(text)); });
    }
};

// The inner blocks matter: a channel gives its fallback answer on destruction, so each result is
// checked after the block has ended.
TEST(ReplyChannel, FirstSendWinsAndDroppedChannelAnswers) {
    Recorder twice;
    {
        auto channel = twice.channel();
        channel.send(Reply(1));
        channel.send(Reply(2));
        EXPECT_TRUE(channel.is_sent());
    }
    EXPECT_EQ(twice.sent, (std::vector<std::string>{R"({"ok":true,"value":1})"}));

    Recorder dropped;
    { auto channel = dropped.channel(); }
    EXPECT_EQ(dropped.sent,
              (std::vector<std::string>{R"({"ok":false,"error":"internal_error: no reply"})"}));

    Recorder moved;
    {
        auto first = moved.channel();
        // Moving hands over the duty to answer. The emptied first channel is destroyed as well and
        // must stay silent, or two texts would be recorded.
        ReplyChannel second(std::move(first));
        second.send(Reply(nullptr));
    }
    EXPECT_EQ(moved.sent.size(), 1u);
}

// Four tasks cover a normal result, a standard exception, a thrown int and a task that dies still
// holding its channel. The caller gets an answer in each case.
TEST(WorkerPool, EveryTaskGetsExactlyOneReply) {
    WorkerPool pool(2);
    std::mutex mutex;
    std::vector<std::string> replies;
    std::promise<void> all;
    const std::size_t expected = 4;
    auto channel = [&] {
        return ReplyChannel([&](std::string text) {
            // Two workers can reply at the same moment, so both the vector and the count taken
            // from it need the lock.
            std::lock_guard lock(mutex);
            replies.push_back(std::move(text));
            if (replies.size() == expected) all.set_value();
        });
    };
    pool.spawn_reply(channel(), [] { return Reply(true); });
    pool.spawn_reply(channel(), []() -> Reply { throw std::runtime_error("boom"); });
    pool.spawn_reply(channel(), []() -> Reply { throw 42; });
    // Plain spawn has no channel to report to, so the text "lost" is not passed on. The captured
    // channel is destroyed with the task and answers "no reply" itself.
    pool.spawn([c = channel()]() mutable { throw std::logic_error("lost"); });
    all.get_future().wait();
    // Which worker finishes first is up to the scheduler, so the replies are sorted before the
    // comparison.
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::vector<std::string>{
                           R"({"ok":false,"error":"internal_error: boom"})",
                           R"({"ok":false,"error":"internal_error: no reply"})",
                           R"({"ok":false,"error":"internal_error: unknown"})",
                           R"({"ok":true,"value":true})",
                       }));
}

TEST(WorkerPool, RunsTasksOffTheCallingThreadUnderItsName) {
    WorkerPool pool;
    EXPECT_GE(pool.size(), 2u);
    std::promise<std::pair<std::thread::id, std::string>> seen;
    pool.spawn([&] {
        // Linux thread names take at most 16 bytes with the terminator; "korvane-worker" needs 15.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen.set_value({std::this_thread::get_id(), name});
    });
    auto [id, name] = seen.get_future().get();
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(name, "korvane-worker");
}

// With one thread the order is fixed. Leaving the block destroys the pool, which must run what is
// still queued and join its thread; that is why order is read without a lock.
TEST(WorkerPool, RunsInArrivalOrderOnOneThread) {
    std::vector<int> order;
    {
        WorkerPool pool(1);
        for (int i = 0; i < 5; ++i) pool.spawn([&order, i] { order.push_back(i); });
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace korvane::fw
