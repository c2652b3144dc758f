// SPDX-License-Identifier: MIT
#include "text/fnv1a.h"

#include <gtest/gtest.h>

namespace {

// The published values of both widths, and a hash continued over pieces
// that is the hash of them joined (the journal's check sum is so made).
TEST(Fnv1a, GivesThePublishedValuesAndContinuesOverPieces) {
  EXPECT_EQ(fnv1a<std::uint32_t>(""), 0x811c9dc5u);
  EXPECT_EQ(fnv1a<std::uint32_t>("a"), 0xe40c292cu);
  EXPECT_EQ(fnv1a<std::uint32_t>("foobar"), 0xbf9cf968u);
  EXPECT_EQ(fnv1a<std::uint64_t>(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a<std::uint64_t>("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fnv1a<std::uint64_t>("foobar"), 0x85944171f73967e8ull);
  EXPECT_EQ(fnv1a<std::uint64_t>("bar", fnv1a<std::uint64_t>("foo")),
            fnv1a<std::uint64_t>("foobar"));
  EXPECT_EQ(fnv1a<std::uint32_t>("\xff\x80"),
            fnv1a<std::uint32_t>("\x80", fnv1a<std::uint32_t>("\xff")));
}

}  // namespace
