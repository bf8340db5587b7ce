/*
 * Keeps two files apart: one being collected through init, append and finish, and one being shown,
 * which finish replaces in a single step. The shown file is a container plus the seed of the
 * current frame's first packet; next_frame moves that seed on and render draws from it. The raster
 * is redrawn only when the seed, the mode or the file has changed.
 */
#include "transmitter.h"

#include "container.h"
#include "fountain.h"
#include "frame.h"
#include "packet.h"

namespace korvane::codec {

void Transmitter::configure(int number) { mode_ = mode_from_number(number); }

int Transmitter::init(std::span<const uint8_t> name, int32_t encode_id) {
    if (name.size() > 255 || !is_valid_name(name)) return -1;
    // Both -1 and 0 pass and lead finish to an automatic id. A refused call changes nothing, so a
    // collection already under way goes on.
    if (encode_id < -1 || encode_id > static_cast<int32_t>(kMaxFileId)) return -1;
    collecting_ = true;
    name_.assign(name.begin(), name.end());
    body_.clear();
    requested_id_ = encode_id;
    return 0;
}

int Transmitter::append(std::span<const uint8_t> bytes) {
    if (!collecting_) return -1;
    // Comparing with the room left avoids overflow in the sum; body_ never exceeds kMaxFile, so
    // the subtraction cannot wrap.
    if (bytes.size() > kMaxFile - body_.size()) {
        collecting_ = false;
        body_.clear();
        body_.shrink_to_fit();
        return -1;
    }
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return 0;
}

int Transmitter::finish() {
    if (!collecting_) return -1;
    collecting_ = false;
    container_ = build_container(name_, body_);
    body_.clear();
    body_.shrink_to_fit();
    shown_id_ =
        requested_id_ > 0 ? static_cast<uint32_t>(requested_id_) : automatic_file_id(container_);
    first_seed_ = 0;
    frame_ = 0;
    // A new file starts at seed 0 again, so seed and mode alone could match the previous file's
    // raster.
    cached_ = false;
    const uint32_t k = block_count(static_cast<uint32_t>(container_.size()));
    const uint32_t per_frame = static_cast<uint32_t>(layout(mode_).packets);
    // Rounds up: 17 blocks at 16 packets per frame take 2 frames.
    return static_cast<int>((k + per_frame - 1) / per_frame);
}

std::vector<uint8_t> Transmitter::current_packets() const {
    const Layout& l = layout(mode_);
    std::vector<uint8_t> out(static_cast<size_t>(l.packets) * kPacketSize);
    Packet packet;
    packet.file_id = shown_id_;
    packet.container_length = static_cast<uint32_t>(container_.size());
    for (int i = 0; i < l.packets; ++i) {
        packet.seed = first_seed_ + static_cast<uint32_t>(i);
        fountain_block(container_, shown_id_, packet.seed, packet.block);
        write_packet(packet, std::span<uint8_t, kPacketSize>(
                                 out.data() + static_cast<size_t>(i) * kPacketSize, kPacketSize));
    }
    return out;
}

const std::vector<uint8_t>* Transmitter::render() {
    if (container_.empty()) return nullptr;
    if (!cached_ || cached_seed_ != first_seed_ || cached_mode_ != mode_) {
        const Layout& l = layout(mode_);
        render_raster(l, encode_frame_cells(l, current_packets()), raster_);
        cached_ = true;
        cached_seed_ = first_seed_;
        cached_mode_ = mode_;
    }
    return &raster_;
}

int32_t Transmitter::next_frame() {
    // Steps by the packet count of the mode set now, so in an unchanged mode consecutive frames
    // carry adjoining seed ranges.
    if (!container_.empty()) first_seed_ += static_cast<uint32_t>(layout(mode_).packets);
    frame_ = frame_ == INT32_MAX ? 0 : frame_ + 1;
    return frame_;
}

}  // namespace korvane::codec
