// Methods of the previous generation: their lines are rebuilt token by
// token in the current sizes, a method that cannot be rebuilt becomes one
// empty line, and the soundness walk refuses what runs past its bytes.
#include "language/core/OlderMethods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"

namespace {

using OmBytes = std::vector<UInt8>;

// Builds a name token: the kind in byte 0, the name's length in byte 2, the name from byte 3, and
// zeros up to the size. The size must be at least 3 plus the name's length, as the copy does not
// check it.
OmBytes OmName(UInt8 kind, const std::string& name, size_t size) {
  OmBytes b(size, 0);
  b[0] = kind;
  b[2] = UInt8(name.size());
  std::copy(name.begin(), name.end(), b.begin() + 3);
  return b;
}
OmBytes OmCat(std::initializer_list<OmBytes> parts) {
  OmBytes b;
  for (const OmBytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
// An older line: 16-byte header (word 1 the stream length, the other words
// telling the header apart), then the tokens.
OmBytes OmLine(const OmBytes& tokens, SInt16 length) {
  // Word 1 is first filled like the others and then overwritten with the length. The length is
  // passed separately so that a test can make it disagree with the tokens that follow.
  OmBytes b(16, 0);
  for (size_t w = 0; w < 8; ++w) platform::WriteBE16(&b[2 * w], UInt16(0x0100 + w));
  platform::WriteBE16(&b[2], UInt16(length));
  b.insert(b.end(), tokens.begin(), tokens.end());
  return b;
}
OmBytes OmLine(const OmBytes& tokens) { return OmLine(tokens, SInt16(tokens.size())); }
// Lays out 8 header bytes, the 16-bit line count, then each line behind its own 16-bit size. The
// count is independent of the lines given, so it can be negative or claim too many.
OmBytes OmMethod(const std::vector<OmBytes>& lines, SInt16 count) {
  OmBytes b{'h', 'e', 'a', 'd', 'e', 'r', '0', '1', 0, 0};
  platform::WriteBE16(&b[8], UInt16(count));
  for (const OmBytes& line : lines) {
    b.push_back(UInt8(line.size() >> 8));
    b.push_back(UInt8(line.size()));
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// Tokens of 8, 14 and 18 bytes and a last one of 4, 44 bytes in all. Kind 36 lies above the
// highest variable kind, so it ends the line.
const OmBytes kOmVariables = OmCat(
    {OmName(language::kTokProcessVar, "abc", 8), OmName(language::kTokLocalVar, "abcdefg", 14),
     OmName(language::kTokMethodName, "Meth", 18), OmBytes{36, 0, 1, 'x'}});

class OlderMethodsTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    ref_ = CreatePseudoResFile("Methods", 'Q706', 'BAS5');
    ASSERT_GT(ref_, 0);
  }
  // The assertion ends this helper, not the calling test, so a failed add is reported while the
  // test goes on.
  static void Put(SInt16 id, const OmBytes& bytes) {
    AddPseudoResource(pseudorestest::NewHandleWith(bytes), 'CCQ7', id);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  static OmBytes Stored(SInt16 id) {
    return pseudorestest::HandleBytes(Get1PseudoResource('CCQ7', id));
  }
  SInt16 ref_ = 0;
};

TEST_F(OlderMethodsTest, OlderTokensAreRebuiltInTheCurrentSizes) {
  Put(7, OmMethod({OmLine(kOmVariables)}, 1));
  ASSERT_EQ(language::ConvertOlderMethod(7), noErr);
  // The bytes are copied out, then parsed again through ParseMethodResource, so the check covers
  // what was written back and not just what was converted in memory.
  const OmBytes stored = Stored(7);
  SInt16 count = 0;
  language::MethodHeader header;
  OSErr err = noErr;
  Handle lines =
      language::ParseMethodResource(stored.data(), Size(stored.size()), &count, &header, &err);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.bytes), 8), "header01");
  Handle line = language::MethodLines(lines)[0];
  // The header words 0, 2, 4, 5, 6, 7 and byte 6 carry over; the stream is
  // the three names, 6 + 10 + 8 bytes, without the token of kind 36.
  const UInt8* h = reinterpret_cast<const UInt8*>(*line);
  EXPECT_EQ(platform::ReadBE16(h + 0), 0x0100);
  // The sizes fit 3 bytes plus the name, rounded up to an even number: 3 + 3 = 6, 3 + 7 = 10, and
  // 3 + 4 = 7 becomes 8.
  EXPECT_EQ(platform::ReadBE16(h + 2), 24);
  EXPECT_EQ(platform::ReadBE16(h + 4), 0x0102);
  // The high byte of word 3, which was 0x0103; the low byte is not compared.
  EXPECT_EQ(h[6], 0x01);
  EXPECT_EQ(platform::ReadBE16(h + 14), 0x0107);
  std::vector<std::pair<UInt8, std::string>> tokens;
  SInt16 pos = 0;
  // NextToken moves pos forward by itself, and the loop leaves on the end-of-line kind.
  for (;;) {
    language::CodeToken tok;
    language::NextToken(line, &tok, &pos);
    if (tok.bytes[0] == language::kTokEndOfLine) break;
    tokens.emplace_back(tok.bytes[0],
                        std::string(reinterpret_cast<const char*>(tok.bytes + 3), tok.bytes[2]));
  }
  const std::vector<std::pair<UInt8, std::string>> expected = {{language::kTokProcessVar, "abc"},
                                                               {language::kTokLocalVar, "abcdefg"},
                                                               {language::kTokMethodName, "Meth"}};
  EXPECT_EQ(tokens, expected);
  language::DisposeMethodLines(lines);
}

TEST_F(OlderMethodsTest, AMethodThatCannotBeRebuiltBecomesOneEmptyLine) {
  // In the first case this sound line is rebuilt before the second one is refused at the 16,000
  // limit. The whole method is still replaced, so nothing of the good line remains.
  const OmBytes good = OmLine(kOmVariables);
  struct Case {
    const char* name;
    OmBytes method;
  } cases[] = {
      {"a line of 16001 bytes", OmMethod({good, OmLine(kOmVariables, 16001)}, 2)},
      {"a negative line", OmMethod({OmLine(kOmVariables, -2)}, -1)},
      {"lines past the end", OmMethod({good}, 3)},
  };
  // Words 0 to 5 cleared, 6 and 7 = 100, the text method's count -1.
  OmBytes expected{'h', 'e', 'a', 'd', 'e', 'r', '0', '1', 0xFF, 0xFF, 0, 18};
  // The conversion builds this line in a 24-byte handle, but 18 bytes are stored. Bytes 13 and 15
  // are the low halves of the big-endian words 6 and 7.
  OmBytes line(18, 0);
  line[13] = 100;
  line[15] = 100;
  expected.insert(expected.end(), line.begin(), line.end());
  SInt16 id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ids run 21, 22, 23, so the cases do not share a resource.
    Put(++id, c.method);
    EXPECT_EQ(language::ConvertOlderMethod(id), noErr);
    EXPECT_EQ(Stored(id), expected);
  }
  // A missing resource is answered as an error, unlike a damaged one, which is replaced and
  // answers noErr.
  EXPECT_EQ(language::ConvertOlderMethod(99), kPseudoResNotFoundErr);
}

// The count -2 still means two lines, as the walk takes its absolute value. A method name needs 18
// bytes, so a stream of 10 cuts it off. A stream of 40 behind a 16-byte header needs 56 bytes
// where the line has 20. Nine bytes are one short of the header and the count.
TEST_F(OlderMethodsTest, TheSoundnessWalkStaysInsideTheBytes) {
  struct Case {
    const char* name;
    OmBytes method;
    bool sound;
  } cases[] = {
      {"sound", OmMethod({OmLine(kOmVariables), OmLine({})}, -2), true},
      {"a kind above 35 ends the line", OmMethod({OmLine(OmBytes{40, 0, 0xFF, 0xFF})}, 1), true},
      {"a name cut by its line",
       OmMethod({OmLine(OmName(language::kTokMethodName, "Meth", 18), 10)}, 1), false},
      {"a stream longer than its line", OmMethod({OmLine(OmBytes{1, 0, 0, 3}, 40)}, 1), false},
      {"more lines than bytes", OmMethod({OmLine({})}, 2), false},
      {"a line shorter than its header", OmMethod({OmBytes(6, 0)}, 1), false},
      {"no line count", OmBytes(9, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle h = pseudorestest::NewHandleWith(c.method);
    EXPECT_EQ(language::OlderMethodIsSound(h), c.sound);
    DisposeHandle(h);
  }
  EXPECT_FALSE(language::OlderMethodIsSound(nullptr));
}

}  // namespace
