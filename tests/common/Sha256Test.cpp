// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 against the published test vectors and against sha256sum.
#include "common/Sha256.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace vardo::test {
namespace {

// The digest is the first 64 characters of the tool's output, before the file name. If the pipe or
// the tool fails the result is empty or short, which the caller must check. The path stands in
// single quotes for the shell, so it must not contain one.
std::string sha256sumOf(const std::string& path) {
  std::string out;
  if (std::FILE* p = ::popen(("sha256sum '" + path + "'").c_str(), "r")) {
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
  }
  return out.substr(0, 64);
}

TEST(Sha256Test, PublishedVectors) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 56 bytes leave no room in a 64-byte block for the 0x80 byte and the 8 length bytes, so
  // padding runs into a second block.
  EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Every length around the block and padding boundaries, fed in pieces of every size, and a file
// larger than the read buffer: the same digests as sha256sum.
TEST(Sha256Test, AgreesWithSha256sum) {
  TempDir dir;
  std::mt19937 random(7);
  // 55 + 1 + 8 fills one block exactly and 56 needs another; 119 and 120 repeat that one block
  // later.
  for (std::size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 200000u}) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(char(random() & 0xFF));
    dir.write("data", bytes);
    const std::string expected = sha256sumOf(dir.file("data"));
    ASSERT_EQ(expected.size(), 64u) << "sha256sum is needed for this test";
    EXPECT_EQ(sha256Hex(bytes), expected) << length;
    EXPECT_EQ(sha256OfFile(dir.file("data")), expected) << length;
    Sha256 pieces;
    // The position advances by the piece just added before the step changes: 1, 2, up to 70, then
    // 1 again. Pieces thus start at shifting offsets within a block, and substr cuts the last one
    // short.
    for (std::size_t at = 0, step = 1; at < bytes.size(); at += step, step = step % 70 + 1) {
      pieces.add(std::string_view(bytes).substr(at, step));
    }
    EXPECT_EQ(pieces.finishHex(), expected) << length;
  }
}

TEST(Sha256Test, OnlyRegularFilesAreRead) {
  TempDir dir;
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
  // would hang the test.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
  EXPECT_EQ(sha256OfFile(dir.file("fifo")), std::nullopt);
  EXPECT_EQ(sha256OfFile(dir.path()), std::nullopt);
  EXPECT_EQ(sha256OfFile(dir.file("missing")), std::nullopt);
}

}  // namespace
}  // namespace vardo::test
