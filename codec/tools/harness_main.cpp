// codec_harness: the full seeded distortion sample. Prints, per profile and mode, the
// share of frames decoded and the wrong packets (which must be 0), the frames needed to
// rebuild a 16 KiB file with 20 % of frames dropped, and the native decode time.
//   codec_harness [frames per row] [transfer trials]
// With "scenes" first it instead shows the camera and screen scenes at the captured
// picture's own size (or squashed to 512 x 512 as the old page did, with --squash):
//   codec_harness scenes [frames per row] [--squash] [--only NAME-PART]
// With "share" first it shows, per mode, the frames a share reply of the given size takes
// when its Base64 travels as text (older senders) and as bytes: one clean pass, and with
// 30 % of the frames lost (median and 90th percentile of the trials):
//   codec_harness share [reply bytes] [trials]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/fountain.h"
#include "core/packet.h"
#include "core/receiver.h"
#include "core/scanner.h"
#include "core/transmitter.h"
#include "tools/distortion.h"

namespace {

using namespace korvane::codec;

// Time moves only when a loop assigns `now`, so the receiver sees frames at the simulated pace
// however long rendering and decoding really take, and a run can be repeated.
class StepClock : public Clock {
  public:
    double now_ms() override { return now; }
    double now = 0;
};

// Gives a transmitter with a frame ready to show, by configuring, starting, filling and finishing
// in that order. The same size and seed give the same body, so table rows that share them send the
// same file. The name's five bytes are counted again in main's `14 + 5 + 16384`, so the two must
// change together.
Transmitter started(int mode, size_t size, uint32_t seed) {
    Transmitter tx;
    tx.configure(mode);
    const uint8_t name[] = {'h', '.', 'b', 'i', 'n'};
    (void)tx.init(name, -1);
    std::mt19937 rng(seed);
    std::vector<uint8_t> body(size);
    for (auto& b : body) b = static_cast<uint8_t>(rng());
    (void)tx.append(body);
    (void)tx.finish();
    return tx;
}

// 64-bit FNV-1a over one packet; `p` must have kPacketSize readable bytes. Sets of these digests
// stand for the packets a frame carried, and a decoded packet whose digest is not in the set
// counts as wrong.
uint64_t digest(const uint8_t* p) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < kPacketSize; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// Index m pairs each number with its name in kModeNames. It also goes into the picture seeds, so
// reordering the modes changes the pictures each one is tested on, and the loops over them have
// the count 4 written out.
constexpr int kModes[] = {68, 67, 66, 4};
constexpr const char* kModeNames[] = {"B", "BM", "BU", "4C"};
// Must stay in step with kProfileNames: index p picks from both, and also goes into the seeds in
// main.
constexpr tools::Profile kProfiles[] = {tools::Profile::kH0, tools::Profile::kH1,
                                        tools::Profile::kH2, tools::Profile::kH3,
                                        tools::Profile::kLens};
constexpr const char* kProfileNames[] = {"H0", "H1", "H2", "H3", "lens"};
constexpr int kProfileCount = static_cast<int>(std::size(kProfiles));

double uniform(std::mt19937& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// A scene draws one camera shot's settings; the mild shot is the base of the others.
struct Scene {
    const char* name;
    // Null selects a screen capture, and only then are desk_w and desk_h read.
    void (*draw)(tools::CameraShot& shot, std::mt19937& rng);
    int desk_w = 0, desk_h = 0;  // a screen capture instead of a camera shot
};

// The order of the draws is part of the result: adding, removing or swapping one shifts the
// generator for everything after it and so changes the seeded pictures. Fields not set here keep
// CameraShot's defaults, such as 1280 x 720 and no crosstalk.
void mild(tools::CameraShot& s, std::mt19937& rng) {
    s.height_share = uniform(rng, 0.5, 0.8);
    s.yaw = uniform(rng, -5, 5);
    s.pitch = uniform(rng, -5, 5);
    s.roll = uniform(rng, -3, 3);
    s.cx = uniform(rng, 0.4, 0.6);
    s.cy = uniform(rng, 0.45, 0.55);
    s.blur = 0.7;
    s.noise = 2;
    s.jpeg = 90;
}

// Replaces the whole shot, picture size included, so camera_1080 has to set its size after this
// call.
void camera(tools::CameraShot& s, std::mt19937& rng) { s = tools::camera_scene(rng); }

void camera_1080(tools::CameraShot& s, std::mt19937& rng) {
    camera(s, rng);
    s.w = 1920;
    s.h = 1080;
}

// The angle is a template argument so that each instance is a plain function that fits
// Scene::draw; it is in tenths of a degree, so yaw<140> turns by 14 degrees. Pitch, roll and
// position keep mild's random values.
template <int Tenths>
void yaw(tools::CameraShot& s, std::mt19937& rng) {
    mild(s, rng);
    s.height_share = 0.6;
    // One more draw picks the side: odd turns by the positive angle, even by the negative one.
    s.yaw = Tenths / 10.0 * (rng() % 2 ? 1 : -1);
}

template <int Tenths>
void pitch(tools::CameraShot& s, std::mt19937& rng) {
    mild(s, rng);
    s.height_share = 0.6;
    s.pitch = Tenths / 10.0 * (rng() % 2 ? 1 : -1);
}

// In hundredths: crosstalk<15> sets 0.15. The rest stays as mild drew it, so the effect is
// measured on an otherwise easy shot.
template <int Hundredths>
void crosstalk(tools::CameraShot& s, std::mt19937& rng) {
    mild(s, rng);
    s.crosstalk = Hundredths / 100.0;
}

template <int Hundredths>
void saturation(tools::CameraShot& s, std::mt19937& rng) {
    mild(s, rng);
    s.saturation = Hundredths / 100.0;
}

// The mild shot with the symbol at a fixed share of the picture's height: where the dense
// modes' cells fall under about 3 pixels.
template <int Percent>
void size(tools::CameraShot& s, std::mt19937& rng) {
    mild(s, rng);
    // Overwrites the share mild drew instead of skipping that draw, so the draws that follow are
    // the same for each size. At 30 percent the symbol is 216 pixels high in a 720-line picture,
    // before perspective.
    s.height_share = Percent / 100.0;
}

// The same shot from a camera asked for 1920 x 1080: half as many pixels again per cell.
template <int Percent>
void size_1080(tools::CameraShot& s, std::mt19937& rng) {
    size<Percent>(s, rng);
    s.w = 1920;
    s.h = 1080;
}

const Scene kScenes[] = {
    {"mild", mild},
    {"camera", camera},
    {"crosstalk 0.15", crosstalk<15>},
    {"crosstalk 0.22", crosstalk<22>},
    {"crosstalk 0.30", crosstalk<30>},
    {"saturation 0.45", saturation<45>},
    {"saturation 0.35", saturation<35>},
    {"yaw 14", yaw<140>},
    {"yaw 20", yaw<200>},
    {"yaw 30", yaw<300>},
    {"yaw 40", yaw<400>},
    {"pitch 20", pitch<200>},
    {"pitch 35", pitch<350>},
    {"pitch 40", pitch<400>},
    {"screen 1920x1080", nullptr, 1920, 1080},
    {"screen 2560x1440", nullptr, 2560, 1440},
    // Appended, so the scenes above keep their seeds.
    {"camera at 1080", camera_1080},
    {"size 30", size<30>},
    {"size 35", size<35>},
    {"size 40", size<40>},
    {"size 45", size<45>},
    {"size 50", size<50>},
    {"size 30 at 1080", size_1080<30>},
    {"size 35 at 1080", size_1080<35>},
};

// For each scene and mode, films `frames` successive frames of one transmission, scans each
// picture on its own and compares the packets found with those the transmitter showed. No receiver
// takes part, so this measures single frames, not whole transfers.
int scenes(int frames, bool squash, const std::string& only) {
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    std::printf("scene             mode  frames  packets  not found  wrong  B/frame got  ms median  ms max\n");
    int scene_index = 0;
    for (const auto& scene : kScenes) {
        // Counted before the name filter, so a scene keeps its seeds when --only picks it out.
        // Scenes lie 977 apart and modes add 0 to 3, so no two rows share a seed: the first scene
        // in mode index 2 uses 979.
        ++scene_index;
        // Matches any part of the name, with case: "size 30" also selects "size 30 at 1080".
        if (!only.empty() && std::string(scene.name).find(only) == std::string::npos) continue;
        for (int m = 0; m < 4; ++m) {
            Transmitter tx = started(kModes[m], 200000, 1);
            std::mt19937 rng(static_cast<uint32_t>(977 * scene_index + m));
            int decoded = 0, wrong = 0, packets = 0, sent_packets = 0, lost = 0;
            std::vector<double> ms;
            // The transmitter advances only in the loop's step, so the raster and
            // current_packets() below belong to the same frame.
            for (int f = 0; f < frames; ++f, tx.next_frame()) {
                const auto raster = tools::raster_of(tx);
                tools::Image pic;
                if (scene.draw) {
                    tools::CameraShot shot;
                    scene.draw(shot, rng);
                    pic = tools::camera_shot(raster, shot, rng);
                } else {
                    pic = tools::screen_shot(raster, scene.desk_w, scene.desk_h, 448, rng);
                }
                if (squash) pic = tools::squash_512(pic);
                // A set, so a packet repeated within a frame counts once in sent_packets.
                std::set<uint64_t> sent;
                const auto sp = tx.current_packets();
                for (size_t off = 0; off < sp.size(); off += kPacketSize)
                    sent.insert(digest(sp.data() + off));
                sent_packets += static_cast<int>(sent.size());
                ScanInfo info;
                // The clock starts after rendering and squashing, so only the scan is timed.
                const auto t0 = std::chrono::steady_clock::now();
                // The result is used as a count of bytes in `out`, a multiple of the packet size;
                // zero or less means nothing was decoded, and the packet loop below then does not
                // run.
                const int n = scan_frame(pic.px.data(), pic.w, pic.h, 0, out, &info);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
                decoded += n > 0;
                // Counts frames where the symbol was not located at all, which tells them apart
                // from frames where it was found but gave no packets.
                lost += !info.found;
                for (int off = 0; off < n; off += static_cast<int>(kPacketSize)) {
                    ++packets;
                    // A wrong packet has already been counted in `packets` too, so the packet
                    // share and the bytes per frame include it.
                    wrong += sent.count(digest(out.data() + off)) == 0;
                }
            }
            // Sorted so that the middle element is the median and the last the maximum. With 40
            // frames the median is element 20, the upper of the two middle ones.
            std::sort(ms.begin(), ms.end());
            std::printf("%-17s %-4s  %5.1f%%  %6.1f%%  %8.1f%%  %5d  %11.0f  %9.2f  %6.2f\n",
                        scene.name, kModeNames[m], 100.0 * decoded / frames,
                        100.0 * packets / sent_packets, 100.0 * lost / frames, wrong,
                        128.0 * packets / frames, ms[ms.size() / 2], ms.back());
            std::fflush(stdout);
        }
    }
    return 0;
}

// A share reply of about `size` bytes: its Base64 text of random (compressed, encrypted)
// bytes inside the reply's JSON.
std::string share_reply(size_t size) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string head = R"({"encrypted":")";
    const std::string tail = R"(","meta":{"count":100,"sharePasswordSet":true},"success":true})";
    // Rounded down to whole groups of four, the length of Base64 without padding. The JSON around
    // it takes 76 bytes, so 8900 leaves 8824 characters and the reply is exactly 8900 bytes; 8901
    // gives the same. The comparison keeps the unsigned subtraction from wrapping when `size` is
    // smaller than the JSON.
    const size_t chars = size > head.size() + tail.size() ? (size - head.size() - tail.size()) / 4 * 4 : 4;
    std::mt19937 rng(1);
    std::string text = head;
    for (size_t i = 0; i < chars; ++i) text += abc[rng() % 64];
    return text + tail;
}

// Frames shown until `container` is rebuilt when each frame is lost with chance `loss`.
int frames_until_rebuilt(const std::vector<uint8_t>& container, int per_frame, double loss,
                         uint32_t seed) {
    // Packets go straight from the fountain to the receiver with no picture between them, so lost
    // frames are the only damage.
    StepClock clock;
    Receiver rx(clock);
    const uint32_t id = automatic_file_id(container);
    std::mt19937 rng(seed);
    std::vector<uint8_t> frame(static_cast<size_t>(per_frame) * kPacketSize);
    Packet packet;
    packet.file_id = id;
    packet.container_length = static_cast<uint32_t>(container.size());
    for (int f = 0; f < 10000; ++f) {
        // Advanced before the loss test, because a lost frame still takes its twelfth of a second
        // on the screen.
        clock.now += 1000.0 / 12;
        // The generator serves only the losses, with one draw per frame shown. The same seed
        // therefore loses the same frames for each mode and container method, which makes their
        // rows comparable.
        if (std::uniform_real_distribution<double>(0, 1)(rng) < loss) continue;
        for (int i = 0; i < per_frame; ++i) {
            // Numbered by frames shown, not received, so a lost frame's blocks are passed over and
            // not sent again: with 5 packets per frame, frame 3 carries seeds 15 to 19 whether or
            // not frame 2 arrived.
            packet.seed = static_cast<uint32_t>(f * per_frame + i);
            fountain_block(container, id, packet.seed, packet.block);
            write_packet(packet, std::span<uint8_t, kPacketSize>(
                                     frame.data() + static_cast<size_t>(i) * kPacketSize, kPacketSize));
        }
        // Adding one turns the index into a count of frames shown, lost ones included.
        if (rx.feed(frame) > 0) return f + 1;
    }
    return -1;
}

int share(size_t size, int trials) {
    const std::string text = share_reply(size);
    const std::string name = "vault-1765900000000.korvane";
    // The span only borrows the string's bytes, so it is used on `name` and `text`, which live to
    // the end of the function.
    const auto bytes = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    std::printf("share reply of %zu bytes; frames at 12 per second, %d trials with 30 %% lost\n",
                text.size(), trials);
    std::printf("mode  Base64 as  container  blocks  clean frames  30 %% lost: median  p90\n");
    for (int m = 0; m < 4; ++m) {
        const int per_frame = layout(mode_from_number(kModes[m])).packets;
        for (const auto method : {ContainerMethod::kStored, ContainerMethod::kBase64Bytes}) {
            const auto container = build_container(bytes(name), bytes(text), method);
            const uint32_t k = block_count(static_cast<uint32_t>(container.size()));
            // Division rounded up: 70 blocks at 4 per frame need 18 frames, the last one partly
            // filled with further blocks.
            const uint32_t clean = (k + static_cast<uint32_t>(per_frame) - 1) / static_cast<uint32_t>(per_frame);
            std::vector<int> lost;
            for (int t = 0; t < trials; ++t)
                lost.push_back(frames_until_rebuilt(container, per_frame, 0.3, static_cast<uint32_t>(t)));
            std::sort(lost.begin(), lost.end());
            // With 1000 trials these are elements 500 and 900 of the sorted counts.
            const int median = lost[lost.size() / 2], p90 = lost[lost.size() * 9 / 10];
            // The seconds assume 12 frames per second, the same pace at which frames_until_rebuilt
            // moves its clock; the two must change together.
            std::printf("%-4s  %-9s  %9zu  %6u  %4u (%.2f s)  %9d (%.2f s)  %3d (%.2f s)\n",
                        kModeNames[m], method == ContainerMethod::kStored ? "text" : "bytes",
                        container.size(), k, clean, clean / 12.0, median, median / 12.0, p90,
                        p90 / 12.0);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "scenes") {
        bool squash = false;
        int frames = 40;
        std::string only;
        // An argument that is not one of the options is read as the frame count, so options and
        // count may come in any order.
        for (int i = 2; i < argc; ++i) {
            if (std::string(argv[i]) == "--squash")
                squash = true;
            else if (std::string(argv[i]) == "--only" && i + 1 < argc)
                only = argv[++i];
            else
                frames = std::atoi(argv[i]);
        }
        return scenes(frames, squash, only);
    }
    if (argc > 1 && std::string(argv[1]) == "share")
        return share(argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 8900,
                     argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    const int trials = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    std::printf("profile mode  decoded  share   wrong  packets/frame  decode ms (median)\n");
    for (int p = 0; p < kProfileCount; ++p) {
        for (int m = 0; m < 4; ++m) {
            Transmitter tx = started(kModes[m], 200000, 1);
            // Distinct for each row, since m stays below 1000: profile index 2 with mode index 2
            // uses 2002.
            std::mt19937 rng(static_cast<uint32_t>(1000 * p + m));
            int decoded = 0, wrong = 0, packets = 0;
            std::vector<double> ms;
            for (int f = 0; f < frames; ++f, tx.next_frame()) {
                const auto pic = tools::distort(kProfiles[p], tools::raster_of(tx), rng);
                std::set<uint64_t> sent;
                const auto sp = tx.current_packets();
                for (size_t off = 0; off < sp.size(); off += kPacketSize)
                    sent.insert(digest(sp.data() + off));
                const auto t0 = std::chrono::steady_clock::now();
                const int n = scan_frame(pic.px.data(), pic.w, pic.h, 0, out);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
                decoded += n > 0;
                for (int off = 0; off < n; off += static_cast<int>(kPacketSize)) {
                    ++packets;
                    wrong += sent.count(digest(out.data() + off)) == 0;
                }
            }
            std::sort(ms.begin(), ms.end());
            std::printf("%-7s %-4s  %4d/%-4d %5.1f%%  %5d  %13.2f  %8.2f\n", kProfileNames[p],
                        kModeNames[m], decoded, frames, 100.0 * decoded / frames, wrong,
                        static_cast<double>(packets) / frames, ms[ms.size() / 2]);
            std::fflush(stdout);
        }
    }
    std::printf(
        "\nframes to rebuild 16 KiB, 20 %% of frames dropped (median of %d trials; systematic pass "
        "in brackets)\n",
        trials);
    for (int p = 0; p < kProfileCount; ++p) {
        for (int m = 0; m < 4; ++m) {
            std::vector<int> needed;
            int pass = 0;
            for (int t = 0; t < trials; ++t) {
                Transmitter tx = started(kModes[m], 16384, 50 + static_cast<uint32_t>(t));
                // Frames needed to show each block once, rounded up. Besides being printed in
                // brackets, it sets how long a trial may run.
                pass = static_cast<int>((block_count(14 + 5 + 16384) +
                                         layout(mode_from_number(kModes[m])).packets - 1) /
                                        layout(mode_from_number(kModes[m])).packets);
                StepClock clock;
                Receiver rx(clock);
                // Pictures and losses have separate generators. `drop` depends on the trial alone,
                // so a given trial drops the same frame positions under each profile and mode.
                std::mt19937 rng(static_cast<uint32_t>(7000 + 100 * p + 10 * m + t)),
                    drop(static_cast<uint32_t>(t));
                int f = 0;
                bool done = false;
                // The step also runs after a dropped frame and after the one that completes the
                // file, so `f` ends as the number of frames shown, both kinds included. The limit
                // ends a trial that never completes: a pass of 10 frames allows 300.
                for (; f < 20 * pass + 100 && !done; ++f, tx.next_frame()) {
                    clock.now += 1000.0 / 12;
                    // Drops about one frame in five before it is rendered, but after the clock has
                    // moved.
                    if (drop() % 5 == 0) continue;
                    const auto pic = tools::distort(kProfiles[p], tools::raster_of(tx), rng);
                    // Passes the mode's own number, where the single-frame table above passes 0.
                    const int n = scan_frame(pic.px.data(), pic.w, pic.h, kModes[m], out);
                    // The sign is tested first because a negative count cast to size_t would
                    // become a huge length. Only the n bytes of this scan are fed, since `out` is
                    // reused and may hold older packets beyond them.
                    if (n > 0 &&
                        rx.feed(std::span<const uint8_t>(out.data(), static_cast<size_t>(n))) > 0)
                        done = true;
                }
                needed.push_back(done ? f : -1);
            }
            std::sort(needed.begin(), needed.end());
            std::printf("%-7s %-4s  %5d  [%d]\n", kProfileNames[p], kModeNames[m],
                        needed[needed.size() / 2], pass);
            std::fflush(stdout);
        }
    }
    return 0;
}
