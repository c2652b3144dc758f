// SPDX-License-Identifier: MIT
#include "support/link_keys.h"

#include <algorithm>
#include <utility>

#include "support/scripted_console.h"

// Simulates a link in virtual time: take_arrived feeds the decoder the chunks due by now_, and
// wait_key moves now_ on until a key comes out. poll_break and wait_key share keys_, but a poll
// leaves the clock alone. Chunks must come in order of at_ms, since the front one holds back those
// behind it.
LinkKeys::LinkKeys(std::vector<Chunk> chunks, KeyDecoder decoder)
    : chunks_(chunks.begin(), chunks.end()), decoder_(std::move(decoder)) {}

std::vector<LinkKeys::Chunk> LinkKeys::byte_by_byte(const std::string& bytes, std::uint64_t from_ms,
                                                    std::uint64_t gap_ms) {
  std::vector<Chunk> chunks;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    chunks.push_back({bytes.substr(i, 1), from_ms + gap_ms * i});
  }
  return chunks;
}

Key LinkKeys::wait_key() {
  for (;;) {
    take_arrived();
    if (!keys_.empty()) {
      const Key k = keys_.front();
      keys_.erase(keys_.begin());
      return k;
    }
    const int wait = decoder_.wait_ms(now_);
    if (chunks_.empty() && wait < 0) throw ScriptEnded{};
    // A negative wait means no deadline. With now_ 100, a wait of 50 and a chunk at 120, time
    // jumps to 120.
    const std::uint64_t timeout_at = wait < 0 ? UINT64_MAX : now_ + wait;
    now_ = chunks_.empty() ? timeout_at : std::min(chunks_.front().at_ms, timeout_at);
  }
}

bool LinkKeys::poll_break(int* signal) {
  *signal = 0;
  take_arrived();
  for (const Key& k : keys_) {
    if (k.kind == KeyKind::Break) return true;
  }
  return false;
}

void LinkKeys::take_arrived() {
  while (!chunks_.empty() && chunks_.front().at_ms <= now_) {
    for (unsigned char b : chunks_.front().bytes) decoder_.feed(b, chunks_.front().at_ms, keys_);
    chunks_.pop_front();
  }
  decoder_.expire(now_, keys_);
}
