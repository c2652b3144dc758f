// SPDX-License-Identifier: MIT
#include "files/journal_record.h"

#include "text/fnv1a.h"

namespace {

// Both magic lines are 16 bytes long, so decode_journal can cut one prefix and compare it with
// either.
constexpr std::string_view kMagic = "ORVEK JOURNAL 3\n";
// The form before files replaced whole were journaled: none are.
constexpr std::string_view kEditsOnly = "ORVEK JOURNAL 2\n";
// More files than any change names: a count beyond is no journal's.
constexpr std::uint64_t kMostFiles = 16;

constexpr std::uint64_t kSumStart = FNV1A_BASIS<std::uint64_t>;

// Passing the last result back in as `h` carries the sum on, so pieces summed in turn give the
// same value as their bytes joined together.
std::uint64_t check_sum(std::string_view bytes, std::uint64_t h = kSumStart) {
  return fnv1a(bytes, h);
}

void put(std::string& out, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

// On too few bytes `in` stays as it was; on success it moves past the number, so calls in a row
// read fields in order.
bool take(std::string_view& in, std::uint64_t* n) {
  if (in.size() < 8) return false;
  *n = 0;
  // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
  // higher bytes.
  for (int i = 0; i < 8; ++i) *n |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
  in.remove_prefix(8);
  return true;
}

bool take_bytes(std::string_view& in, std::uint64_t n, std::string* bytes) {
  // Checked before the copy, so a length larger than what is left never leads to an allocation.
  if (in.size() < n) return false;
  bytes->assign(in.substr(0, n));
  in.remove_prefix(n);
  return true;
}

}  // namespace

std::vector<std::string_view> encode_journal(const std::vector<const FileEdit*>& records,
                                             const std::vector<ReplacedFile>& replaced,
                                             std::deque<std::string>* held) {
  std::vector<std::string_view> pieces;
  std::uint64_t sum = kSumStart;
  auto add = [&](std::string_view piece) {
    sum = check_sum(piece, sum);
    pieces.push_back(piece);
  };
  auto number = [&](std::uint64_t n) {
    // A deque keeps its elements in place as it grows, so the views already in `pieces` stay
    // valid. The caller must keep *held, the records and the replaced files alive and unchanged
    // until the pieces are written.
    std::string& bytes = held->emplace_back();
    put(bytes, n);
    add(bytes);
  };
  add(kMagic);
  number(records.size());
  for (const FileEdit* record : records) {
    const FileEdit& r = *record;
    // An append is written with its `after` bytes even if it has edits too.
    const bool by_edits = !r.append && !r.edits.empty();
    number(r.dev);
    number(r.ino);
    number(static_cast<std::uint64_t>(r.at));
    number(r.append ? 1 : by_edits ? 2 : 0);
    number(r.before.size());
    add(r.before);
    if (!by_edits) {
      number(r.after.size());
      add(r.after);
      continue;
    }
    number(r.edits.size());
    for (const ByteEdit& e : r.edits) {
      number(e.from);
      number(e.to);
      number(e.put.size());
      add(e.put);
    }
  }
  number(replaced.size());
  for (const ReplacedFile& f : replaced) {
    for (const std::string* text : {&f.path, &f.temporary, &f.bytes}) {
      number(text->size());
      add(*text);
    }
  }
  // The sum is passed by value before add() runs on its own bytes, so the number stored covers
  // just what came before it.
  number(sum);
  return pieces;
}

std::optional<JournalRecords> decode_journal(std::string_view bytes) {
  // The least a journal can hold is 32 bytes: the magic, a count of 8 and the sum of 8.
  if (bytes.size() < kMagic.size() + 16) return {};
  const std::string_view magic = bytes.substr(0, kMagic.size());
  const bool edits_only = magic == kEditsOnly;
  if (!edits_only && magic != kMagic) return {};
  std::string_view sum_bytes = bytes.substr(bytes.size() - 8);
  std::uint64_t sum = 0;
  take(sum_bytes, &sum);
  std::string_view in = bytes.substr(0, bytes.size() - 8);
  if (sum != check_sum(in)) return {};
  in.remove_prefix(kMagic.size());
  std::uint64_t count = 0;
  if (!take(in, &count) || count > kMostFiles) return {};
  std::vector<FileEdit> records(count);
  for (FileEdit& r : records) {
    std::uint64_t at = 0;
    std::uint64_t how = 0;
    std::uint64_t before = 0;
    if (!take(in, &r.dev) || !take(in, &r.ino) || !take(in, &at) || !take(in, &how) || how > 2 ||
        !take(in, &before) || !take_bytes(in, before, &r.before)) {
      return {};
    }
    r.at = static_cast<off_t>(at);
    r.append = how == 1;
    if (how != 2) {
      std::uint64_t after = 0;
      if (!take(in, &after) || !take_bytes(in, after, &r.after)) return {};
      continue;
    }
    std::uint64_t edits = 0;
    // Each edit takes at least 24 bytes, so a count above the bytes left cannot be true.
    if (!take(in, &edits) || edits > in.size()) return {};
    std::uint64_t last = 0;
    for (std::uint64_t k = 0; k < edits; ++k) {
      ByteEdit e;
      std::uint64_t from = 0;
      std::uint64_t to = 0;
      std::uint64_t put = 0;
      // Edits must be in order, apart and within `before`: after one of 2 to 5, the next may start
      // at 5 but not at 4. Equal ends are a pure insertion.
      if (!take(in, &from) || !take(in, &to) || !take(in, &put) || from < last || to < from ||
          to > r.before.size() || !take_bytes(in, put, &e.put)) {
        return {};
      }
      e.from = from;
      e.to = to;
      last = to;
      r.edits.push_back(std::move(e));
    }
    // Rebuilt here, since form 2 stores no `after` bytes.
    r.after = apply_edits(r.before, r.edits);
  }
  std::uint64_t replaced = 0;
  if (!edits_only && (!take(in, &replaced) || replaced > kMostFiles)) return {};
  JournalRecords out{std::move(records), std::vector<ReplacedFile>(replaced)};
  for (ReplacedFile& f : out.replaced) {
    for (std::string* text : {&f.path, &f.temporary, &f.bytes}) {
      std::uint64_t n = 0;
      if (!take(in, &n) || !take_bytes(in, n, text)) return {};
    }
  }
  // Bytes left over mean the counts do not match the content, so the whole journal is refused.
  if (!in.empty()) return {};
  return out;
}
