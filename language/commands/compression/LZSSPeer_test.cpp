// An independent reader of the stream: lhasa's archive tool extracts our
// streams from a minimal level-0 archive header ("-lh5-").
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "language/commands/compression/LZSSTestSupport.h"
#include "platform/TestTempFolder.h"

namespace language::compression {
namespace {

using language::compression::test::LZSSCompressed;
using language::compression::test::RandomBytes;
using language::compression::test::RecordImages;
using language::compression::test::WordText;

// The archive format's CRC-16: polynomial 0x8005, bits taken low first, 0 at
// the start.
UInt16 ArchiveCrc16(const std::string& bytes) {
  UInt16 crc = 0;
  for (unsigned char c : bytes) {
    // The register shifts right, so each byte enters at the low end and the polynomial appears
    // bit-reversed: 0x8005 becomes 0xA001. Empty input leaves 0; "123456789" gives 0xBB3D.
    crc ^= c;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<UInt16>((crc >> 1) ^ 0xA001) : static_cast<UInt16>(crc >> 1);
  }
  return crc;
}

// Appends the low bytes of value, least significant first: 0x1234 in 2 bytes goes out as 34 12.
// bytes must be at most 4, since a shift by 32 is undefined for a UInt32.
void PutLittle(std::string* out, UInt32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// One member in a level-0 header, then the archive's closing zero byte.
std::string Level0Archive(const std::string& name, const std::string& original,
                          const std::vector<UInt8>& stream) {
  std::string header = "-lh5-";
  PutLittle(&header, static_cast<UInt32>(stream.size()), 4);
  PutLittle(&header, static_cast<UInt32>(original.size()), 4);
  PutLittle(&header, 0x50210000, 4);  // 1 January 2020, midnight, in MS-DOS form
  header += '\x20';                   // archive attribute
  // Appended as a char: a "\0" string literal would add nothing and shift every later field.
  header += '\0';                     // header level
  header += static_cast<char>(name.size());
  header += name;
  // Taken over the uncompressed input, not the stream, so it describes what the reader should end
  // up with.
  PutLittle(&header, ArchiveCrc16(original), 2);
  UInt8 sum = 0;
  for (unsigned char c : header) sum = static_cast<UInt8>(sum + c);
  std::string archive;
  // Size and checksum both leave out these two leading bytes. For "member.bin" the header is 22
  // fixed bytes plus 10 of name, so 32; a name over 233 bytes would overflow the size byte.
  archive += static_cast<char>(header.size());
  archive += static_cast<char>(sum);
  archive += header;
  archive.append(stream.begin(), stream.end());
  archive += '\0';
  return archive;
}

class LZSSPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::test::MakeTempFolder("lzsspeer.");
    // A fatal failure here skips the test body, so no path is built from an empty folder name.
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { platform::test::RemoveTempFolder(folder_); }

  // What the archive tool extracts from our stream of input.
  std::string ExtractedByPeer(const std::string& input) {
    const std::string archive = folder_ + "/in.lzh";
    const std::string outFolder = folder_ + "/out";
    // The unnamed stream closes at the end of this statement, so the archive is fully on disk
    // before the tool runs.
    std::ofstream(archive, std::ios::binary)
        << Level0Archive("member.bin", input, LZSSCompressed(input));
    const std::string command =
        "mkdir -p '" + outFolder + "' && lha xqfw='" + outFolder + "' '" + archive + "'";
    // For empty input a missing output file also reads back as "", so only this status check
    // catches a failed extraction there.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(outFolder + "/member.bin", std::ios::binary);
    std::string extracted(std::istreambuf_iterator<char>(in), {});
    // Each case extracts to the same member name; clearing the folder keeps one case's output from
    // passing as the next one's.
    std::system(("rm -rf '" + outFolder + "'").c_str());
    return extracted;
  }

  std::string folder_;
};

TEST_F(LZSSPeer, ArchiveReaderExtractsOurStreams) {
  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", WordText(1 << 20, 51)},
      {"binary records", RecordImages(1 << 20)},
      {"repetitive", std::string(1 << 20, 'r')},
      {"random", RandomBytes(1 << 20, 52)},
      {"short mixed", "Q7 " + RandomBytes(3000, 53) + WordText(9000, 54)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string extracted = ExtractedByPeer(c.input);
    EXPECT_EQ(extracted.size(), c.input.size());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of data.
    EXPECT_TRUE(extracted == c.input);
  }
}

}  // namespace
}  // namespace language::compression
