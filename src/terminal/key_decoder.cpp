// SPDX-License-Identifier: MIT
#include "terminal/key_decoder.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "terminal/terminal_answers.h"
#include "text/cp437.h"

namespace {

// A key sequence with more than this many bytes before its final byte is
// noise (or a report nobody asked for): it is read up to its final byte and
// dropped.
constexpr std::size_t kMaxSequence = 32;

// The most pending bytes kept: past it, the bytes before the latest two
// are dropped one by one, so that a sequence or answer too long to be
// kept is still read to its end (and then dropped as too long).
constexpr std::size_t kMaxPending = 72;

bool printable(std::uint8_t b) {
  return b >= 0x20 && b <= 0x7E;
}

// The answers' parsers, each over the pending bytes.
constexpr ParsedAnswer (*kAnswerParsers[])(std::string_view) = {parse_colour_answer,
                                                                parse_device_attributes};

}  // namespace

int key_byte_wait_ms(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return KEY_BYTE_WAIT_MS;
  int ms = 0;
  for (const char* p = escdelay; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return KEY_BYTE_WAIT_MS;
    ms = ms * 10 + (*p - '0');
    if (ms > 10000) return KEY_BYTE_WAIT_MS;
  }
  return ms >= 1 ? ms : KEY_BYTE_WAIT_MS;
}

KeyDecoder::KeyDecoder(KeyTable table, bool utf8, std::uint8_t interrupt, bool meta_bit,
                       int byte_wait_ms)
    : table_(std::move(table)),
      utf8_(utf8),
      meta_bit_(meta_bit),
      interrupt_(interrupt),
      byte_wait_ms_(byte_wait_ms) {
  std::size_t longest = KEY_WAITS + 1;
  for (const auto& e : table_.entries) longest = std::max(longest, e.first.size());
  total_wait_ms_ = byte_wait_ms_ * static_cast<int>(longest - 1);
}

void KeyDecoder::reset() {
  pending_.clear();
  utf8_reader_.reset();
}

void KeyDecoder::expect_answers(std::uint64_t now_ms) {
  awaited_ = Awaited::Both;
  expected_until_ms_ = now_ms + ANSWERS_EXPECTED_MS;
}

bool KeyDecoder::expected(std::uint64_t now_ms) const {
  return awaited_ != Awaited::Nothing && now_ms < expected_until_ms_;
}

KeyDecoder::Pending KeyDecoder::pending_kind(std::string_view bytes) {
  const bool answer =
      std::any_of(std::begin(kAnswerParsers), std::end(kAnswerParsers),
                  [&](auto parse) { return parse(bytes).parse == AnswerParse::Partial; });
  if (!answer) return Pending::Key;
  return shared_with_keys(bytes) ? Pending::AnswerOrKey : Pending::Answer;
}

std::uint64_t KeyDecoder::answer_byte_deadline() const {
  return last_ms_ + static_cast<std::uint64_t>(std::max(ANSWER_WAIT_MS, byte_wait_ms_));
}

bool KeyDecoder::answer_may_come(std::uint64_t now_ms) const {
  return pending_kind(pending_) == Pending::Answer || expected(now_ms);
}

int KeyDecoder::answers_wait_ms(std::uint64_t now_ms) const {
  if (!answer_may_come(now_ms)) return -1;
  std::uint64_t deadline = expected(now_ms) ? expected_until_ms_ : 0;
  if (pending_kind(pending_) != Pending::Key) deadline = std::max(deadline, answer_byte_deadline());
  return now_ms >= deadline ? 0 : static_cast<int>(deadline - now_ms);
}

int KeyDecoder::wait_ms(std::uint64_t now_ms) const {
  if (!pending()) return -1;
  std::uint64_t deadline =
      std::min(last_ms_ + byte_wait_ms_, first_ms_ + static_cast<std::uint64_t>(total_wait_ms_));
  // An answer begun, however slowly its bytes come; and, while answers are
  // expected, the first bytes one shares with keys.
  const Pending kind = pending_kind(pending_);
  if (kind == Pending::Answer || (kind == Pending::AnswerOrKey && expected(last_ms_))) {
    deadline = answer_byte_deadline();
  }
  return now_ms >= deadline ? 0 : static_cast<int>(deadline - now_ms);
}

void KeyDecoder::expire(std::uint64_t now_ms, std::vector<Key>& out) {
  if (pending() && wait_ms(now_ms) == 0) flush(out);
}

void KeyDecoder::feed(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out) {
  expire(now_ms, out);
  if (byte == interrupt_) {
    reset();
    out.push_back(Key{KeyKind::Break, 0});
    return;
  }
  dispatch(byte, now_ms, out);
}

void KeyDecoder::dispatch(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out) {
  if (!pending_.empty()) {
    feed_escape(byte, now_ms, out);
  } else if (utf8_reader_.pending()) {
    feed_utf8(byte, now_ms, out);
  } else {
    feed_plain(byte, now_ms, out);
  }
}

void KeyDecoder::read_again(std::string_view bytes, std::uint64_t now_ms, std::vector<Key>& out) {
  for (const char b : bytes) dispatch(static_cast<std::uint8_t>(b), now_ms, out);
}

void KeyDecoder::feed_plain(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out) {
  if (byte == ctrl::ESC) {
    pending_.assign(1, '\x1b');
    first_ms_ = now_ms;
    last_ms_ = now_ms;
  } else if (byte == 0) {
    out.push_back(scan_key(scan::CTRL_AT));  // Ctrl-@, as the PC gives it
  } else if (byte == ctrl::DEL) {
    out.push_back(char_key(ctrl::BACKSPACE));
  } else if (byte < 0x80) {
    out.push_back(char_key(byte));
  } else if (utf8_) {
    feed_utf8(byte, now_ms, out);
  } else if (meta_bit_) {
    // Alt with a key that has no PC Alt code gives nothing, as on the PC.
    const auto low = static_cast<std::uint8_t>(byte & 0x7F);
    if (printable(low)) emit_alt(low, out);
  } else {
    emit_char(byte, out);
  }
}

void KeyDecoder::feed_escape(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out) {
  pending_.push_back(static_cast<char>(byte));
  if (pending_.size() == 2) alt_ = now_ms - first_ms_ < static_cast<std::uint64_t>(byte_wait_ms_);
  last_ms_ = now_ms;
  if (pending_.size() > kMaxPending) pending_.erase(kMaxPending - 2, 1);
  if (!take_answer(now_ms, out)) take_key(now_ms, out);
}

bool KeyDecoder::take_answer(std::uint64_t now_ms, std::vector<Key>& out) {
  for (const auto parse : kAnswerParsers) {
    const ParsedAnswer a = parse(pending_);
    if (a.parse == AnswerParse::NotAnAnswer) continue;
    if (a.parse == AnswerParse::Partial) {
      // An answer on its way: the answers awaited are not given up while
      // its bytes keep coming.
      if (!shared_with_keys(pending_) && awaited_ != Awaited::Nothing) {
        expected_until_ms_ = std::max(expected_until_ms_, now_ms + ANSWER_WAIT_MS);
      }
      return true;
    }
    const std::string rest = pending_.substr(a.length);
    pending_.clear();
    if (a.answer) {
      note_answer(*a.answer, now_ms);
      out.push_back(Key{KeyKind::Answer, *a.answer});
    }
    read_again(rest, now_ms, out);
    return true;
  }
  return false;
}

void KeyDecoder::note_answer(std::uint8_t answer, std::uint64_t now_ms) {
  if (answer == answer::DEVICE_ATTRIBUTES) {
    // The last answer asked for; a colour answer not yet come may still
    // follow, a round trip later, where a multiplexer passed the question on.
    if (awaited_ == Awaited::Both) {
      awaited_ = Awaited::Colour;
      expected_until_ms_ = now_ms + ANSWER_WAIT_MS;
    } else if (awaited_ == Awaited::Attributes) {
      awaited_ = Awaited::Nothing;
    }
  } else if (awaited_ == Awaited::Both) {
    awaited_ = Awaited::Attributes;
  } else if (awaited_ == Awaited::Colour) {
    awaited_ = Awaited::Nothing;
  }
}

void KeyDecoder::take_key(std::uint64_t now_ms, std::vector<Key>& out) {
  bool prefix = false;
  for (const auto& [seq, key] : table_.entries) {
    if (seq == pending_) {
      pending_.clear();
      out.push_back(key);
      return;
    }
    if (seq.size() > pending_.size() && seq.compare(0, pending_.size(), pending_) == 0) {
      prefix = true;
    }
  }
  if (prefix || pending_.size() == 1) return;

  const char introducer = pending_[1];
  if (introducer != '[' && introducer != 'O') {
    const std::string rest = pending_.substr(2);
    pending_.clear();
    esc_and(static_cast<std::uint8_t>(introducer), now_ms, out);
    read_again(rest, now_ms, out);
    return;
  }
  // CSI or SS3, or Alt-[ / Alt-O if nothing follows.
  if (pending_.size() == 2) return;
  const auto byte = static_cast<std::uint8_t>(pending_.back());
  // The Linux console's F1-F5 are "CSI [" and a letter: the second '[' is
  // no final byte.
  if (pending_.size() == 3 && introducer == '[' && byte == '[') return;
  // rxvt ends its Shift forms ("CSI 2 $") with a byte that is otherwise a
  // parameter: after digits alone it ends the sequence.
  const bool rxvt_shift = byte == '$' && introducer == '[' && pending_.size() > 3 &&
                          pending_.find_first_not_of("0123456789", 2) == pending_.size() - 1;
  if (byte >= 0x20 && byte <= 0x3F && !rxvt_shift) return;  // a parameter
  if ((byte >= 0x40 && byte <= 0x7E) || rxvt_shift) {
    const bool overlong = pending_.size() > kMaxSequence + 1;
    const auto key = overlong
                         ? std::nullopt
                         : escape_sequence_key(introducer, std::string_view(pending_).substr(2));
    pending_.clear();
    if (key) out.push_back(*key);
    return;  // an unknown sequence is a key this program does not know
  }
  // A control or high byte breaks the sequence off: drop it, keep the byte.
  pending_.clear();
  dispatch(byte, now_ms, out);
}

void KeyDecoder::feed_utf8(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out) {
  if (!utf8_reader_.pending()) first_ms_ = now_ms;
  last_ms_ = now_ms;
  char32_t ch = 0;
  switch (utf8_reader_.feed(byte, &ch)) {
    case Utf8Step::Char:
      emit_char(ch, out);
      break;
    case Utf8Step::More:
    case Utf8Step::Dropped:  // a stray continuation or an invalid form
      break;
    case Utf8Step::CutShort:  // drop the character, keep the byte
      feed_plain(byte, now_ms, out);
      break;
  }
}

void KeyDecoder::esc_and(std::uint8_t second, std::uint64_t now_ms, std::vector<Key>& out) {
  if (alt_ && printable(second)) {
    emit_alt(second, out);  // ESC and a character within the wait: Alt and that key
  } else {
    out.push_back(char_key(ctrl::ESC));  // the Esc key, then that byte on its own
    feed_plain(second, now_ms, out);
  }
}

void KeyDecoder::emit_char(char32_t ch, std::vector<Key>& out) {
  if (auto b = unicode_to_cp437(ch)) out.push_back(char_key(*b));
}

void KeyDecoder::emit_alt(std::uint8_t ch, std::vector<Key>& out) {
  if (auto key = alt_key(ch)) out.push_back(*key);
}

void KeyDecoder::flush(std::vector<Key>& out) {
  utf8_reader_.reset();  // a UTF-8 character cut short is dropped
  if (pending_.empty()) return;
  const std::string p = std::move(pending_);
  pending_.clear();
  // An answer cut short is dropped whole, and so is a sequence too long to
  // be a key.
  if (p.size() > kMaxSequence || pending_kind(p) == Pending::Answer) return;
  // What came is taken as it stands: ESC alone is the Esc key, ESC and a
  // character Alt and that key, and anything after them typed on its own.
  if (p.size() == 1) {
    out.push_back(char_key(ctrl::ESC));
    return;
  }
  esc_and(static_cast<std::uint8_t>(p[1]), last_ms_, out);
  read_again(std::string_view(p).substr(2), last_ms_, out);
  if (pending()) flush(out);
}
