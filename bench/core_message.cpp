// The page-message path at 1 KiB, 1 MiB and 64 MiB (a share text as the one large argument):
// what the receiving (main) thread spends per message, and the parse and routing that run on
// a worker. The handler answers at once, so no command body is measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <string>

#include "korvane/fw/app.h"
#include "korvane/fw/plugins.h"

namespace {

using namespace korvane::fw;

// {"cmd":"prepare_cimbar_import","args":{...}} of about `bytes` bytes.
std::string message_of(std::size_t bytes) {
    const std::string head = R"({"cmd":"prepare_cimbar_import","args":{"data":")";
    const std::string tail = R"(","sharePasswordSet":false,"masterPassword":"m"}})";
    std::string text = head;
    text.append(bytes - head.size() - tail.size(), 'Q');
    text += tail;
    return text;
}

struct Host {
    Host() {
        auto context = std::make_shared<AppContext>();
        context->pool = std::make_shared<WorkerPool>(2);
        app = AppHandle(context);
    }
    AppHandle app;
    PluginHost plugins{nullptr, nullptr, [](Task t) { t(); }};
    InvokeHandler handler = [](Call& c) {
        c.reply.send(nlohmann::json(nullptr));
        return true;
    };
};

// The receiving thread's share: from the message bytes to the hand-over to a worker. The
// worker's parse is waited for outside the measured time.
void BM_MessageOnReceivingThread(benchmark::State& state) {
    Host host;
    const auto text = std::make_shared<const std::string>(message_of(state.range(0)));
    for (auto _ : state) {
        std::promise<void> answered;
        const auto start = std::chrono::steady_clock::now();
        receive_message({*text, text}, ReplyChannel([&](std::string) { answered.set_value(); }),
                        host.app, host.plugins, host.handler);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        answered.get_future().wait();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MessageOnReceivingThread)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Parsing and routing one message, which the receiving thread used to do itself and a worker
// does now.
void BM_MessageParseAndRoute(benchmark::State& state) {
    Host host;
    const std::string text = message_of(state.range(0));
    for (auto _ : state) {
        auto message = parse_ipc_message(text);
        if (!message) state.SkipWithError("message refused");
        route_message(std::move(*message), ReplyChannel([](std::string) {}), host.app, host.plugins,
                      host.handler);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MessageParseAndRoute)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
