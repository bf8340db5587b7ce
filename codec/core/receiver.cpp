/*
 * Sorts incoming packets by file id, gathers the blocks of each file in a solver of its own, and
 * hands out finished files. feed() passes each packet to take(), which calls finish() once a
 * solver is complete. finish() checks the container, keeps the file and queues its id for feed()
 * to return. The caller then calls read() until it gives 0, which also releases the file.
 */
#include "receiver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "container.h"
#include "packet.h"

namespace korvane::codec {
namespace {

// Completed files kept for reading; the worker reads each one at once.
constexpr size_t kMaxDone = 3;
// Completed ids remembered so a looping sender does not restart them.
constexpr size_t kMaxRecent = 64;

}  // namespace

int32_t Receiver::feed(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() % kPacketSize != 0) return -1;
    const double now = clock_.now_ms();
    std::erase_if(active_, [&](const Assembly& a) { return now - a.last_ms > kIdleMs; });
    // Once an id has been silent for longer than kIdleMs it is forgotten, and the same file can be
    // received again.
    std::erase_if(recent_, [&](const Recent& r) { return now - r.last_ms > kIdleMs; });
    int accepted = 0;
    for (size_t off = 0; off < bytes.size(); off += kPacketSize)
        accepted += take(bytes.subspan(off, kPacketSize), now);
    // One id is returned per call. If a frame completes two files, the second id waits for the
    // next call with input of a valid size, even if that call accepts no packet.
    if (!completed_.empty()) {
        const uint32_t id = completed_.front();
        completed_.pop_front();
        // parse_packet limits ids to 1...0x7FFFFFFE, so an id cannot be mistaken for the results 0
        // and -1.
        return static_cast<int32_t>(id);
    }
    return accepted > 0 ? 0 : -1;
}

int Receiver::take(std::span<const uint8_t> bytes, double now) {
    const auto packet =
        parse_packet(std::span<const uint8_t, kPacketSize>(bytes.data(), kPacketSize));
    if (!packet) return 0;
    for (auto& r : recent_) {
        if (r.id == packet->file_id) {
            // Refreshing the time keeps a finished id remembered while its sender loops, and the
            // packet still counts as accepted.
            r.last_ms = now;
            return 1;
        }
    }
    auto it = std::find_if(active_.begin(), active_.end(),
                           [&](const Assembly& a) { return a.id == packet->file_id; });
    // Blocks of a container with another length cannot share this solver, so the packet is refused
    // and the running assembly stays as it was.
    if (it != active_.end() && it->length != packet->container_length) return 0;
    if (it == active_.end()) {
        if (active_.size() >= static_cast<size_t>(kMaxAssemblies)) {
            auto oldest = std::min_element(
                active_.begin(), active_.end(),
                [](const Assembly& a, const Assembly& b) { return a.last_ms < b.last_ms; });
            if (oldest->id == progress_id_) progress_id_ = 0;
            active_.erase(oldest);
        }
        const uint32_t k = block_count(packet->container_length);
        active_.push_back({packet->file_id, packet->container_length, now,
                           std::make_unique<FountainSolver>(packet->file_id, k)});
        // push_back may move the elements, so the iterator has to be taken again.
        it = active_.end() - 1;
    }
    it->last_ms = now;
    // A repeated or dependent block does not raise the rank, but it has already renewed last_ms
    // and still counts as accepted.
    if (it->solver->add(packet->seed, packet->block)) {
        progress_id_ = it->id;
        if (it->solver->complete()) {
            finish(*it);
            active_.erase(it);
        }
    }
    return 1;
}

void Receiver::finish(Assembly& a) {
    std::vector<uint8_t> data = a.solver->solve();
    a.solver.reset();
    // solve() returns whole blocks, so the padding is cut off here: a stated length of 300 is
    // trimmed from 384 bytes.
    data.resize(a.length);
    auto view = parse_container(data);
    if (progress_id_ == a.id) progress_id_ = 0;
    // A container that does not check is dropped whole; reassembly starts again.
    if (!view) return;
    Done d;
    d.id = a.id;
    // The view's name points into data, which ends with this call, so it is copied.
    d.name.assign(view->name.begin(), view->name.end());
    d.body = std::move(view->body);
    std::erase_if(done_, [&](const Done& e) { return e.id == d.id; });
    // The file finished earliest gives way, even if it has not been read to its end.
    if (done_.size() >= kMaxDone) done_.erase(done_.begin());
    done_.push_back(std::move(d));
    if (recent_.size() >= kMaxRecent) recent_.erase(recent_.begin());
    recent_.push_back({a.id, a.last_ms});
    completed_.push_back(a.id);
}

const Receiver::Done* Receiver::find_done(int32_t id) const {
    for (const auto& d : done_)
        if (static_cast<int32_t>(d.id) == id) return &d;
    return nullptr;
}

int32_t Receiver::file_size(int32_t id) const {
    const Done* d = find_done(id);
    return d ? static_cast<int32_t>(d->body.size()) : -1;
}

int32_t Receiver::file_name(int32_t id, std::span<uint8_t> out) const {
    const Done* d = find_done(id);
    if (!d) return -1;
    const std::span<const uint8_t> name = d->name;
    // A name too long for out is cut at a character boundary, and no terminator is written.
    const size_t len = utf8_prefix(name, out.size());
    if (len > 0) std::memcpy(out.data(), name.data(), len);
    return static_cast<int32_t>(len);
}

int32_t Receiver::read(int32_t id, std::span<uint8_t> out) {
    auto it = std::find_if(done_.begin(), done_.end(),
                           [&](const Done& d) { return static_cast<int32_t>(d.id) == id; });
    if (it == done_.end() || out.empty()) return -1;
    const size_t left = it->body.size() - it->read_at;
    // The end takes a call of its own: 10 bytes read through an 8-byte buffer give 8, 2 and then
    // 0. The 0 drops the file, so a later call gives -1.
    if (left == 0) {
        done_.erase(it);
        return 0;
    }
    const size_t len = std::min(left, out.size());
    std::memcpy(out.data(), it->body.data() + it->read_at, len);
    it->read_at += len;
    return static_cast<int32_t>(len);
}

int32_t Receiver::report(std::span<uint8_t> out) const {
    char text[32] = "[]";
    for (const auto& a : active_) {
        // Ids start at 1, so a progress_id_ of 0 matches no assembly and the text stays [].
        if (a.id != progress_id_ || !a.solver) continue;
        // Four decimals, rounded down so an incomplete file never shows 1.
        const uint64_t q = static_cast<uint64_t>(a.solver->rank()) * 10000 / a.solver->k();
        std::snprintf(text, sizeof text, "[0.%04u]", static_cast<unsigned>(q));
        // len stands at the closing bracket and moves back over trailing zeros, stopping at the
        // point at the latest: [0.5000] becomes [0.5], and [0.0000] becomes [0].
        size_t len = std::strlen(text) - 1;
        while (text[len - 1] == '0') --len;
        if (text[len - 1] == '.') --len;
        text[len] = ']';
        text[len + 1] = 0;
        break;
    }
    const size_t len = std::strlen(text);
    // A buffer that is too small gets nothing rather than a truncated text.
    if (out.size() < len) return 0;
    std::memcpy(out.data(), text, len);
    return static_cast<int32_t>(len);
}

}  // namespace korvane::codec
