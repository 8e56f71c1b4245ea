/*
 * Keeps the tail of a text stream in a fixed circular buffer, writing at head_idx_, and hands it
 * back as whole lines by splitting it there into an older and a newer part.
 */
#include "applications/services/log_storage/log_ring.h"

namespace {

/// Both leave nothing of a text that has no line end, and then answer false.
bool drop_first_line(std::string_view& text) {
    const size_t end = text.find('\n');
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
    return end != text.npos;
}

bool drop_unfinished_line(std::string_view& text) {
    const size_t end = text.rfind('\n');
    text = text.substr(0, end == text.npos ? 0 : end + 1);
    return end != text.npos;
}

} // namespace

void LogStorageBase::log_storage_base_internal_capture(std::string_view chunk) {
    if (chunk.size() > buffer_.size()) return;
    const size_t copied = chunk.copy(buffer_.data() + head_idx_, buffer_.size() - head_idx_);
    head_idx_ += copied;
    // With 10 bytes and head_idx_ at 8, a chunk of 5 puts 2 bytes at the end and 3 at the start,
    // leaving head_idx_ at 3. An exact fill does not wrap yet.
    if (copied < chunk.size()) {
        head_idx_ = chunk.copy(buffer_.data(), chunk.npos, copied);
        did_wrap_ = true;
    }
}

LogStorageBaseSnapshot LogStorageBase::log_storage_base_internal_snapshot() const {
    const std::string_view all = buffer_;
    std::string_view older = did_wrap_ ? all.substr(head_idx_) : "";
    std::string_view newer = all.substr(0, head_idx_);
    // A cut line that has no end in the older part runs on into the newer one, so its rest is
    // dropped there. The next line mirrors this for an unfinished line.
    if (did_wrap_ && !drop_first_line(older)) drop_first_line(newer);
    if (!drop_unfinished_line(newer)) drop_unfinished_line(older);
    return {older, newer};
}
