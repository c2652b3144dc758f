// SPDX-License-Identifier: MIT
#include "terminal/key_decoder.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "terminal/palette.h"
#include "text/cp437.h"

namespace {

// A sequence longer than this is noise (or a report nobody asked for): it
// is read up to its final byte and dropped.
constexpr std::size_t kMaxSequence = 32;

// An answer longer than this is none the program asked for: it is read to
// its end and dropped.
constexpr std::size_t kMaxAnswer = 64;

bool printable(std::uint8_t b) {
  return b >= 0x20 && b <= 0x7E;
}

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

void KeyDecoder::start_waiting() {
  started_ms_ = now_ms_;
  last_ms_ = now_ms_;
}

void KeyDecoder::reset() {
  sequence_.clear();
  overlong_ = false;
  utf8_reader_.reset();
  answer_ = AnswerForm::None;
}

void KeyDecoder::expect_answers(std::uint64_t now_ms, bool colour_after_attributes) {
  colour_outstanding_ = true;
  attributes_outstanding_ = true;
  colour_after_attributes_ = colour_after_attributes;
  answered_ms_ = now_ms;
}

std::uint64_t KeyDecoder::answers_deadline() const {
  return answered_ms_ + static_cast<std::uint64_t>(std::max(ANSWER_WAIT_MS, byte_wait_ms_));
}

bool KeyDecoder::answer_may_begin(std::uint64_t now_ms) const {
  return (colour_outstanding_ || attributes_outstanding_) && now_ms < answers_deadline();
}

bool KeyDecoder::answer_may_come(std::uint64_t now_ms) const {
  return answer_ != AnswerForm::None || answer_may_begin(now_ms);
}

int KeyDecoder::answers_wait_ms(std::uint64_t now_ms) const {
  if (!answer_may_come(now_ms)) return -1;
  const std::uint64_t deadline = answers_deadline();
  return now_ms >= deadline ? 0 : static_cast<int>(deadline - now_ms);
}

int KeyDecoder::wait_ms(std::uint64_t now_ms) const {
  if (!pending()) return -1;
  std::uint64_t deadline =
      std::min(last_ms_ + byte_wait_ms_, started_ms_ + static_cast<std::uint64_t>(total_wait_ms_));
  if (answer_ != AnswerForm::None) {
    deadline = answers_deadline();  // its next byte, however slowly it comes
  } else if (may_begin_answer()) {
    // Perhaps the start of an answer whose next byte is still on its way.
    deadline = std::max(deadline, answers_deadline());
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
  now_ms_ = now_ms;
  if (pending()) last_ms_ = now_ms;
  dispatch(byte, out);
  // Esc, or Esc and "[", while an answer may begin: perhaps an answer's
  // first bytes, from which the answers' time runs.
  if (may_begin_answer()) answered_ms_ = now_ms;
}

void KeyDecoder::dispatch(std::uint8_t byte, std::vector<Key>& out) {
  if (answer_ != AnswerForm::None) {
    feed_answer(byte, out);
  } else if (!sequence_.empty()) {
    feed_sequence(byte, out);
  } else if (utf8_reader_.pending()) {
    feed_utf8(byte, out);
  } else {
    feed_plain(byte, out);
  }
}

void KeyDecoder::feed_plain(std::uint8_t byte, std::vector<Key>& out) {
  if (byte == ctrl::ESC) {
    sequence_.assign(1, '\x1b');
    start_waiting();
  } else if (byte == 0) {
    out.push_back(scan_key(scan::CTRL_AT));  // Ctrl-@, as the PC gives it
  } else if (byte == ctrl::DEL) {
    out.push_back(char_key(ctrl::BACKSPACE));
  } else if (byte < 0x80) {
    out.push_back(char_key(byte));
  } else if (utf8_) {
    feed_utf8(byte, out);
  } else if (meta_bit_) {
    // Alt with a key that has no PC Alt code gives nothing, as on the PC.
    const auto low = static_cast<std::uint8_t>(byte & 0x7F);
    if (printable(low)) emit_alt(low, out);
  } else {
    emit_char(byte, out);
  }
}

bool KeyDecoder::may_begin_answer() const {
  return (sequence_ == "\x1b" || sequence_ == "\x1b[") && answer_may_begin(last_ms_);
}

void KeyDecoder::feed_sequence(std::uint8_t byte, std::vector<Key>& out) {
  if (overlong_) {
    if (byte >= 0x20 && byte <= 0x3F) return;  // still its parameters
    reset();
    if (byte < 0x40 || byte > 0x7E) feed_plain(byte, out);  // a control or high byte ends it
    return;
  }
  sequence_.push_back(static_cast<char>(byte));
  if (sequence_.size() == 2) alt_ = now_ms_ - started_ms_ < ALT_KEY_MS;
  // The answers asked for: "ESC ] ... BEL" (or ESC \) and "ESC [ ? ... c".
  if (answer_may_begin(now_ms_) && (sequence_ == "\x1b]" || sequence_ == "\x1b[?")) {
    answer_ = sequence_[1] == ']' ? AnswerForm::Osc : AnswerForm::Csi;
    answered_ms_ = now_ms_;
    answer_body_ = sequence_.substr(2);
    answer_esc_ = false;
    answer_overlong_ = false;
    sequence_.clear();
    return;
  }
  bool prefix = false;
  for (const auto& [seq, key] : table_.entries) {
    if (seq == sequence_) {
      sequence_.clear();
      out.push_back(key);
      return;
    }
    if (seq.size() > sequence_.size() && seq.compare(0, sequence_.size(), sequence_) == 0) {
      prefix = true;
    }
  }
  if (prefix) return;

  if (sequence_.size() == 2) {
    if (byte == '[' || byte == 'O') return;  // CSI or SS3, or Alt-[ / Alt-O if nothing follows
    sequence_.clear();
    esc_and(byte, out);
    return;
  }
  // The Linux console's F1-F5 are "CSI [" and a letter: the second '[' is
  // no final byte.
  if (sequence_.size() == 3 && sequence_[1] == '[' && byte == '[') return;
  // rxvt ends its Shift forms ("CSI 2 $") with a byte that is otherwise a
  // parameter: after digits alone it ends the sequence.
  const bool rxvt_shift = byte == '$' && sequence_[1] == '[' && sequence_.size() > 3 &&
                          sequence_.find_first_not_of("0123456789", 2) == sequence_.size() - 1;
  if (byte >= 0x20 && byte <= 0x3F && !rxvt_shift) {
    if (sequence_.size() > kMaxSequence) {
      sequence_.resize(2);  // what is left is only read to its end
      overlong_ = true;
    }
    return;
  }
  if ((byte >= 0x40 && byte <= 0x7E) || rxvt_shift) {
    const auto key = escape_sequence_key(sequence_[1], std::string_view(sequence_).substr(2));
    sequence_.clear();
    if (key) out.push_back(*key);
    return;  // an unknown sequence is a key this program does not know
  }
  // A control or high byte breaks the sequence off: drop it, keep the byte.
  sequence_.clear();
  feed_plain(byte, out);
}

void KeyDecoder::feed_answer(std::uint8_t byte, std::vector<Key>& out) {
  answered_ms_ = now_ms_;
  const bool osc = answer_ == AnswerForm::Osc;
  if (osc && answer_esc_) {
    answer_esc_ = false;
    if (byte == '\\') {
      end_answer(out);
      return;
    }
    answer_ = AnswerForm::None;  // cut off: the ESC begins what comes next
    feed_plain(ctrl::ESC, out);
    dispatch(byte, out);
    return;
  }
  if (osc && byte == ctrl::BEL) {
    end_answer(out);
  } else if (osc && byte == ctrl::ESC) {
    answer_esc_ = true;
  } else if (byte < 0x20 || byte == ctrl::DEL || (!osc && byte > 0x7E)) {
    answer_ = AnswerForm::None;  // a control byte breaks it off: drop it, keep the byte
    feed_plain(byte, out);
  } else if (!osc && byte >= 0x40) {
    answer_body_.push_back(static_cast<char>(byte));
    end_answer(out);
  } else if (answer_body_.size() < kMaxAnswer) {
    answer_body_.push_back(static_cast<char>(byte));
  } else {
    answer_overlong_ = true;
  }
}

void KeyDecoder::end_answer(std::vector<Key>& out) {
  const bool osc = answer_ == AnswerForm::Osc;
  answer_ = AnswerForm::None;
  if (answer_overlong_) return;
  const std::string_view body = answer_body_;
  if (osc && body.substr(0, 3) == "11;") {
    static constexpr std::uint8_t kAnswers[] = {answer::UNKNOWN_BACKGROUND, answer::DARK_BACKGROUND,
                                                answer::LIGHT_BACKGROUND};
    const Background b = background_of_color(body.substr(3));
    colour_outstanding_ = false;
    out.push_back(Key{KeyKind::Answer, kAnswers[static_cast<int>(b)]});
  } else if (!osc && body.back() == 'c') {
    attributes_outstanding_ = false;  // the last answer asked for
    if (!colour_after_attributes_) colour_outstanding_ = false;
    out.push_back(Key{KeyKind::Answer, answer::DEVICE_ATTRIBUTES});
  }
}

void KeyDecoder::feed_utf8(std::uint8_t byte, std::vector<Key>& out) {
  if (!utf8_reader_.pending()) start_waiting();
  char32_t ch = 0;
  switch (utf8_reader_.feed(byte, &ch)) {
    case Utf8Step::Char:
      emit_char(ch, out);
      break;
    case Utf8Step::More:
    case Utf8Step::Dropped:  // a stray continuation or an invalid form
      break;
    case Utf8Step::CutShort:  // drop the character, keep the byte
      feed_plain(byte, out);
      break;
  }
}

void KeyDecoder::esc_and(std::uint8_t second, std::vector<Key>& out) {
  if (alt_ && printable(second)) {
    emit_alt(second, out);  // ESC and a character together: Alt and that key
  } else {
    out.push_back(char_key(ctrl::ESC));  // the Esc key, then that byte on its own
    feed_plain(second, out);
  }
}

void KeyDecoder::emit_char(char32_t ch, std::vector<Key>& out) {
  if (auto b = unicode_to_cp437(ch)) out.push_back(char_key(*b));
}

void KeyDecoder::emit_alt(std::uint8_t ch, std::vector<Key>& out) {
  if (auto key = alt_key(ch)) out.push_back(*key);
}

void KeyDecoder::flush(std::vector<Key>& out) {
  utf8_reader_.reset();        // a UTF-8 character cut short is dropped
  answer_ = AnswerForm::None;  // and so is an answer
  if (overlong_) {
    reset();
    return;
  }
  if (sequence_.empty()) return;
  // What came is taken as it stands: ESC alone is the Esc key, ESC and a
  // character Alt and that key, and anything after them typed on its own.
  const std::string rest = sequence_.substr(1);
  sequence_.clear();
  if (rest.empty()) {
    out.push_back(char_key(ctrl::ESC));
    return;
  }
  esc_and(static_cast<std::uint8_t>(rest[0]), out);
  for (std::size_t i = 1; i < rest.size(); ++i) dispatch(static_cast<std::uint8_t>(rest[i]), out);
  if (pending()) flush(out);
}
