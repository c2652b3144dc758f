#include "files/journal_record.h"

namespace {

constexpr std::string_view kMagic = "ORVEK JOURNAL 2\n";
constexpr std::string_view kRewritesOnly = "ORVEK JOURNAL 1\n";
// More files than any change names: a count beyond is no journal's.
constexpr std::uint64_t kMostFiles = 16;

std::uint64_t check_sum(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

void put(std::string& out, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

bool take(std::string_view& in, std::uint64_t* n) {
  if (in.size() < 8) return false;
  *n = 0;
  for (int i = 0; i < 8; ++i) *n |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
  in.remove_prefix(8);
  return true;
}

bool take_bytes(std::string_view& in, std::uint64_t n, std::string* bytes) {
  if (in.size() < n) return false;
  bytes->assign(in.substr(0, n));
  in.remove_prefix(n);
  return true;
}

}  // namespace

std::string encode_journal(const std::vector<FileEdit>& records) {
  std::string bytes(kMagic);
  put(bytes, records.size());
  for (const FileEdit& r : records) {
    put(bytes, r.dev);
    put(bytes, r.ino);
    put(bytes, static_cast<std::uint64_t>(r.at));
    put(bytes, r.append ? 1 : 0);
    put(bytes, r.before.size());
    put(bytes, r.after.size());
    bytes += r.before;
    bytes += r.after;
  }
  put(bytes, check_sum(bytes));
  return bytes;
}

std::optional<std::vector<FileEdit>> decode_journal(std::string_view bytes) {
  if (bytes.size() < kMagic.size() + 16) return {};
  const bool rewrites_only = bytes.substr(0, kMagic.size()) == kRewritesOnly;
  if (!rewrites_only && bytes.substr(0, kMagic.size()) != kMagic) return {};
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
    std::uint64_t append = 0;
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    if (!take(in, &r.dev) || !take(in, &r.ino) || !take(in, &at) ||
        (!rewrites_only && !take(in, &append)) || append > 1 || !take(in, &before) ||
        !take(in, &after) || !take_bytes(in, before, &r.before) ||
        !take_bytes(in, after, &r.after)) {
      return {};
    }
    r.at = static_cast<off_t>(at);
    r.append = append == 1;
  }
  if (!in.empty()) return {};
  return records;
}
