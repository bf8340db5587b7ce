// Codec speed: decoding one picture per mode and profile (512 x 512 for H0, H1 and the
// lens; the capture's own size for H2, a 1920 x 1080 or 2560 x 1440 desktop, and H3, a
// 1280 x 720 camera), a steady camera's stream with and without the crop around the last
// symbol, drawing a frame per mode, and the fountain solver at the largest file.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/fountain.h"
#include "core/packet.h"
#include "core/scanner.h"
#include "core/transmitter.h"
#include "tools/distortion.h"

namespace {

using namespace korvane::codec;

Transmitter started(int mode, size_t size) {
    Transmitter tx;
    tx.configure(mode);
    const uint8_t name[] = {'b'};
    (void)tx.init(name, -1);
    std::vector<uint8_t> body(size);
    std::mt19937 rng(1);
    for (auto& b : body) b = static_cast<uint8_t>(rng());
    (void)tx.append(body);
    (void)tx.finish();
    return tx;
}

std::vector<tools::Image> pictures(int mode, tools::Profile profile, int count) {
    Transmitter tx = started(mode, 100000);
    std::mt19937 rng(2);
    std::vector<tools::Image> out;
    for (int i = 0; i < count; ++i, tx.next_frame()) {
        out.push_back(tools::distort(profile, tools::raster_of(tx), rng));
    }
    return out;
}

// Arguments: mode number, profile (0 = H0 ... 3 = H3, 4 = the bowing wide-angle lens).
void BM_DecodeFrame(benchmark::State& state) {
    const auto pics =
        pictures(static_cast<int>(state.range(0)), static_cast<tools::Profile>(state.range(1)), 8);
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = pics[i++ % pics.size()];
        benchmark::DoNotOptimize(scan_frame(p.px.data(), p.w, p.h, 0, out));
    }
}
BENCHMARK(BM_DecodeFrame)
    ->ArgsProduct({{68, 67, 66, 4}, {0, 1, 2, 3, 4}})
    ->ArgNames({"mode", "profile"})
    ->Unit(benchmark::kMillisecond);

// A steady camera's stream at 1280 x 720, the symbol at 60 % of the height moving a little
// from frame to frame, read by one FrameScanner (which tries the crop around the last
// symbol first) or picture by picture (arg 0).
void BM_DecodeStream(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const bool track = state.range(1) != 0;
    Transmitter tx = started(mode, 100000);
    std::mt19937 rng(4);
    std::vector<tools::Image> pics;
    for (int i = 0; i < 8; ++i, tx.next_frame()) {
        tools::CameraShot shot;
        shot.blur = 0.7;
        shot.noise = 2;
        shot.jpeg = 90;
        shot.cx = 0.5 + 0.01 * (i % 3 - 1);
        shot.cy = 0.5 + 0.01 * (i % 2);
        pics.push_back(tools::camera_shot(tools::raster_of(tx), shot, rng));
    }
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    FrameScanner scanner;
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = pics[i++ % pics.size()];
        benchmark::DoNotOptimize(track ? scanner.scan(p.px.data(), p.w, p.h, 0, out)
                                       : scan_frame(p.px.data(), p.w, p.h, 0, out));
    }
}
BENCHMARK(BM_DecodeStream)
    ->ArgsProduct({{66, 4}, {0, 1}})
    ->ArgNames({"mode", "track"})
    ->Unit(benchmark::kMillisecond);

void BM_NoSymbol(benchmark::State& state) {
    std::mt19937 rng(3);
    const auto pic = tools::no_symbol(static_cast<int>(state.range(0)), rng);
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    for (auto _ : state) benchmark::DoNotOptimize(scan_frame(pic.px.data(), pic.w, pic.h, 0, out));
}
BENCHMARK(BM_NoSymbol)->Arg(0)->Arg(1)->Arg(2)->ArgName("kind")->Unit(benchmark::kMillisecond);

void BM_RenderFrame(benchmark::State& state) {
    Transmitter tx = started(static_cast<int>(state.range(0)), kMaxFile);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tx.render());
        tx.next_frame();
    }
}
BENCHMARK(BM_RenderFrame)->Arg(68)->Arg(67)->Arg(66)->Arg(4)->ArgName("mode")->Unit(benchmark::kMillisecond);

// One coded packet into a solver of the largest file, near full rank.
void BM_FountainAddLargest(benchmark::State& state) {
    const uint32_t k = block_count(kMaxContainer);
    std::vector<uint8_t> container(kMaxContainer, 0x5A);
    std::array<uint8_t, kBlockSize> block{};
    for (auto _ : state) {
        state.PauseTiming();
        FountainSolver solver(7, k);
        for (uint32_t s = 0; s < k - 8; ++s) solver.add(k + s, block);
        state.ResumeTiming();
        for (uint32_t s = 0; s < 8; ++s) benchmark::DoNotOptimize(solver.add(3 * k + s, block));
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_FountainAddLargest)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
