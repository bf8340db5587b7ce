// The receiving side's reassembly: files keyed by id, built from checked packets by the
// fountain solver, with bounded state (at most 3 files in progress, each at most
// MAX_FILE + 512 container bytes), and the completed files handed back in chunks.
// Single-threaded; one instance backs the worker's decoder entry points.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "clock.h"
#include "fountain.h"

namespace korvane::codec {

inline constexpr int kMaxAssemblies = 3;
inline constexpr double kIdleMs = 30000;

class Receiver {
  public:
    explicit Receiver(Clock& clock) : clock_(clock) {}

    // Feeds `bytes`, whole 149-byte packets back to back. Returns a file id (once) when a
    // file became complete, 0 when nothing completed, -1 when `bytes` is empty, not a
    // multiple of 149, or every packet in it was rejected.
    int32_t feed(std::span<const uint8_t> bytes);

    // Size of a complete file, or -1.
    int32_t file_size(int32_t id) const;
    // Copies the file name (cut at a UTF-8 boundary to `out`) and returns its length, or
    // -1 for an unknown or incomplete id.
    int32_t file_name(int32_t id, std::span<uint8_t> out) const;
    // Copies the next chunk of a complete file; returns its length, 0 at the end (which
    // frees the file), or -1 for an unknown or incomplete id or an empty `out`.
    int32_t read(int32_t id, std::span<uint8_t> out);
    // Writes the progress JSON ("[0.4375]" or "[]") and returns its length, 0 when `out`
    // is too small.
    int32_t report(std::span<uint8_t> out) const;

  private:
    struct Assembly {
        uint32_t id;
        uint32_t length;
        double last_ms;
        std::unique_ptr<FountainSolver> solver;
    };
    struct Done {
        uint32_t id;
        std::vector<uint8_t> name;
        std::vector<uint8_t> body;  // the original bytes
        size_t read_at = 0;
    };
    struct Recent {
        uint32_t id;
        double last_ms;
    };

    // Returns 1 taken or ignored, 0 rejected.
    int take(std::span<const uint8_t> bytes, double now);
    void finish(Assembly& a);
    const Done* find_done(int32_t id) const;

    Clock& clock_;
    std::vector<Assembly> active_;
    std::vector<Done> done_;
    std::vector<Recent> recent_;
    std::deque<uint32_t> completed_;  // ids not yet returned by feed
    uint32_t progress_id_ = 0;
};

}  // namespace korvane::codec
