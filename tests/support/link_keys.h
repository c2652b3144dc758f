// SPDX-License-Identifier: MIT
// Keys as a slow link delivers them: bytes in chunks, each arriving at its
// own moment, decoded as the terminal's key reader decodes them. Time moves
// on only while the program waits for a key; a look for Ctrl-Break in
// between takes what has arrived by then and ends a partial key only when
// its wait has run out.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "terminal/console_io.h"
#include "terminal/key_decoder.h"

class LinkKeys : public KeySource {
 public:
  struct Chunk {
    std::string bytes;
    std::uint64_t at_ms;
  };
  LinkKeys(std::vector<Chunk> chunks, KeyDecoder decoder);
  // Each byte of `bytes` a chunk of its own, `gap_ms` after the one before,
  // the first at `from_ms`.
  static std::vector<Chunk> byte_by_byte(const std::string& bytes, std::uint64_t from_ms,
                                         std::uint64_t gap_ms);

  // Throws ScriptEnded once nothing more can come.
  Key wait_key() override;
  bool poll_break(int* signal) override;
  void discard_pending() override { keys_.clear(); }

 private:
  void take_arrived();

  std::deque<Chunk> chunks_;
  KeyDecoder decoder_;
  std::vector<Key> keys_;
  std::uint64_t now_ = 0;
};
