// SPDX-License-Identifier: MIT
// The FNV-1a hash of bytes, 32 or 64 bits wide: the journal's check sum and
// the runtime error's location are both made with it.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

template <class Hash>
inline constexpr Hash FNV1A_BASIS = std::is_same_v<Hash, std::uint64_t>
                                        ? static_cast<Hash>(14695981039346656037ull)
                                        : static_cast<Hash>(2166136261u);

// `bytes` hashed on from `h` (the basis, to start): a hash of several
// pieces is the hash of them joined.
template <class Hash>
constexpr Hash fnv1a(std::string_view bytes, Hash h = FNV1A_BASIS<Hash>) {
  static_assert(std::is_same_v<Hash, std::uint32_t> || std::is_same_v<Hash, std::uint64_t>);
  constexpr Hash prime = std::is_same_v<Hash, std::uint64_t> ? static_cast<Hash>(1099511628211ull)
                                                             : static_cast<Hash>(16777619u);
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= prime;
  }
  return h;
}
