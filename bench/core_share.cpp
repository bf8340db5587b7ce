// Share texts: prepare_cimbar_payload's work (vault load, selection, level-19 compression,
// optional encryption, Base64) at 1,000 and 10,000 entries with and without a share password,
// and the decoding of a decompression bomb, which must stop at the 64 MiB cap.
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "korvane/fw/base64.h"
#include "lib/setup.h"
#include "service/import_export/share.h"
#include "service/password.h"

namespace {

using namespace korvane;

// A temporary data folder with an unlocked vault of `count` entries of about 400 bytes each.
class SharedVault {
  public:
    // Builds the whole vault before any timing starts: a fresh folder, an app context on top of
    // it, then one save of all entries under the password "master", which the benchmark must pass
    // again to load them.
    explicit SharedVault(std::int64_t count) {
        char pattern[] = "/tmp/korvane-share-bench-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and root_ can only be taken from it afterwards.
        if (!::mkdtemp(pattern)) std::abort();
        root_ = pattern;
        app = fw::AppHandle(make_app_context(
            std::make_shared<fw::FixedPathResolver>(root_ / "d", root_ / "c", root_ / "k"),
            nullptr));
        state = app.state<AppState>();
        state->is_authenticated.set(true);
        nlohmann::json entries = nlohmann::json::array();
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            // Adding i to 200000000000 keeps the last id group at twelve digits without padding: i
            // = 42 gives 200000000042.
            entries.push_back(
                {{"id", "3d5e1f7a-0b2c-4d6e-8f10-" + std::to_string(200000000000 + i)},
                 {"website", "shop" + n + ".example.org"},
                 {"username", "member" + n},
                 {"password", "tV3#pq8!Lm2$Zx7&"},
                 {"notes", "renew every spring; ask desk " + n + std::string(120, '.')},
                 {"type", "password"},
                 {"dataType", "password"},
                 {"groupId", nullptr},
                 {"usageCount", i % 23},
                 {"createdAt", "2026-03-01T08:00:00.250000000+00:00"},
                 {"updatedAt", "2026-06-01T08:00:00.250000000+00:00"}});
        }
        if (!save_password_entries(app, *state, entries, "master")) std::abort();
    }
    ~SharedVault() { std::filesystem::remove_all(root_); }

    fw::AppHandle app;
    std::shared_ptr<AppState> state;

  private:
    std::filesystem::path root_;
};

void BM_PrepareSharePayload(benchmark::State& s) {
    SharedVault vault(s.range(0));
    // Argument 1 turns the share password on; with 0 the optional stays empty.
    const std::optional<std::string> password =
        s.range(1) ? std::optional<std::string>("share secret") : std::nullopt;
    std::size_t text_bytes = 0;
    for (auto _ : s) {
        auto reply =
            prepare_share_payload(vault.app, *vault.state, "master", password, std::nullopt);
        if (!reply) std::abort();
        // get_ref reads the length in place, so a large share text is not copied inside the timed
        // loop.
        text_bytes = reply->at("encrypted").get_ref<const std::string&>().size();
    }
    s.counters["share_text_KiB"] = static_cast<double>(text_bytes) / 1024.0;
}
BENCHMARK(BM_PrepareSharePayload)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"entries", "password"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One frame of 1 GiB of zeros (about 32 KiB), streamed so that building it needs no big buffer.
std::string bomb_text() {
    // One context serves every round below, which is what makes all the input a single frame.
    ZSTD_CCtx* ctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, 1);
    const std::string zeros(std::size_t{1} << 20, '\0');
    std::string out(ZSTD_CStreamOutSize(), '\0');
    std::string frame;
    // Rounds 0 to 1023 feed 1 MiB each, 1 GiB in total; round 1024 feeds nothing and only ends the
    // frame.
    for (int mib = 0; mib <= 1024; ++mib) {
        const bool last = mib == 1024;
        ZSTD_inBuffer in{zeros.data(), last ? 0 : zeros.size(), 0};
        std::size_t pending = 0;
        // A feeding round is over once its input is consumed, whatever zstd still buffers. The
        // last round has no input to go by, so it repeats until zstd reports nothing left to
        // flush.
        do {
            ZSTD_outBuffer dst{out.data(), out.size(), 0};
            pending = ZSTD_compressStream2(ctx, &dst, &in, last ? ZSTD_e_end : ZSTD_e_continue);
            frame.append(out.data(), dst.pos);
        } while (last ? pending != 0 : in.pos < in.size);
    }
    ZSTD_freeCCtx(ctx);
    return fw::base64_encode(frame);
}

// The bomb is built once, outside the timing. It expands to 16 times the cap, so a decode that
// succeeds means the cap did not hold, and the run aborts.
void BM_DecodeBombStopsAtTheCap(benchmark::State& s) {
    const std::string text = bomb_text();
    for (auto _ : s) {
        auto decoded = decode_share_payload(text, false, std::nullopt);
        if (decoded) std::abort();
        benchmark::DoNotOptimize(decoded);
    }
    // This is the Base64 length, a third more than the frame: 32 KiB becomes about 43 KiB.
    s.counters["bomb_text_KiB"] = static_cast<double>(text.size()) / 1024.0;
}
BENCHMARK(BM_DecodeBombStopsAtTheCap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
