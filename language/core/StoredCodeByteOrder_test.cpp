// Stored method code of a structure in the other byte order is converted by
// the structure layer's own walk over the lines, which sizes tokens by itself.
// These cases hold that walk and the token layer to the same sizes: each line
// holds one token followed by a command whose number only comes out swapped
// when the walk stepped over the first token by the size the token layer
// gives it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/ByteSwapTestSupport.h"
#include "engine/structure/ResourceByteOrder.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"

namespace language {
namespace {

using test::LanguageFixture;
using test::PStr;

constexpr SInt16 kTrailingCommand = 0x0102;
constexpr Size kFirstTokenInResource = kMethodHeaderSize + 2 + 2 + kLineHeaderSize;

class StoredCodeByteOrderTest : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    LoadShippedByteSwapTemplates();
  }
  // A one-line method resource holding the line's bytes.
  std::vector<UInt8> StoredMethodOf(Handle line) {
    Handle lines = NewHandleClear(sizeof(Handle));
    MethodLines(lines)[0] = line;
    Handle data = NewHandle(0);
    MethodHeader header;
    for (int i = 0; i < 8; ++i) header.bytes[i] = UInt8(i + 1);
    EXPECT_TRUE(WriteMethodResourceData(&header, -1, lines, data));
    std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*data),
                             reinterpret_cast<UInt8*>(*data) + GetHandleSize(data));
    DisposeHandle(data);
    DisposeMethodLines(lines);
    return bytes;
  }
};

struct TokenCase {
  std::string what;
  CodeToken tok;
};

std::vector<TokenCase> EveryTokenShape() {
  std::vector<TokenCase> cases;
  CodeToken t;
  auto add = [&](std::string what) { cases.push_back({std::move(what), t}); };
  MakeOperatorToken(&t, 24);
  add("operator");
  MakeCommandToken(&t, 971);
  add("command");
  MakeParameterToken(&t, -1);
  add("$n");
  for (size_t n : {0, 1, 3, 4, 79, 80}) {
    MakeStringConstantToken(&t, PStr(std::string(n, 'a')));
    add("alpha of " + std::to_string(n));
  }
  MakeRealConstantToken(&t, -2.5);
  add("real");
  MakeDateConstantToken(&t, 15, 12, 2026);
  add("date");
  MakeLongConstantToken(&t, kConstLong, -70000);
  add("longint");
  MakeLongConstantToken(&t, kConstTime, 86399);
  add("time");
  MakeInt64ConstantToken(&t, 1);
  add("8-byte integer");
  for (SInt16 n : {0, 1, 2, 5}) {
    const SInt16 path[] = {2, 1, 3, 1, 4};
    MakeFieldToken(&t, 1, 2, path, n);
    add("field with a path of " + std::to_string(n));
  }
  for (UInt8 kind : {kTokProcessVar, kTokMethodName, kTokPluginRoutine, kTokLocalVar,
                     kTokInterprocessVar, kTokConstantName}) {
    for (size_t n : {0, 3, 4, 5, 31}) {
      MakeNameToken(&t, kind, PStr(std::string(n, 'v')));
      add("kind " + std::to_string(kind) + " name of " + std::to_string(n));
    }
  }
  for (UInt8 kind : {kTokPluginRoutine, kTokConstantName}) {
    MakeReferenceNameToken(&t, kind, ReferenceName{14001, 3});
    add("kind " + std::to_string(kind) + " reference");
  }
  for (UInt8 kind : {kTokComment, kTokUnresolved}) {
    for (size_t n : {0, 1, 2, 80}) {
      MakeTextToken(&t, kind, PStr(std::string(n, 'c')));
      add("kind " + std::to_string(kind) + " text of " + std::to_string(n));
    }
  }
  for (UInt8 kind = 0; kind <= kTokLastKind; ++kind) {
    if (TokenStoredSize(&kind, 1) != 2 || kind == kTokUndefined10) continue;
    MakeMarkToken(&t, kind);
    add("mark " + std::to_string(kind));
  }
  return cases;
}

TEST_F(StoredCodeByteOrderTest, TheConverterAndTheTokenLayerSizeEveryTokenAlike) {
  for (const TokenCase& c : EveryTokenShape()) {
    SCOPED_TRACE(c.what);
    Handle line = NewTokenizedLine();
    ASSERT_EQ(AppendToken(line, c.tok), noErr);
    const Size size = Size(LineLength(line));
    CodeToken command;
    MakeCommandToken(&command, kTrailingCommand);
    ASSERT_EQ(AppendToken(line, command), noErr);
    const std::vector<UInt8> stored = StoredMethodOf(line);

    std::vector<UInt8> foreign = stored;
    ASSERT_TRUE(ConvertResourceToFile(true, 'CCQ7', SInt32(foreign.size()), foreign.data()));
    EXPECT_FALSE(ConversionOverrun());
    const Size commandAt = kFirstTokenInResource + size;
    ASSERT_LT(commandAt + 4, foreign.size());
    EXPECT_EQ(foreign[commandAt], kTokCommand);
    EXPECT_EQ(platform::ReadBE16(foreign.data() + commandAt + 2), 0x0201);

    ASSERT_TRUE(ConvertResourceFromFile(true, 'CCQ7', SInt32(foreign.size()), foreign.data()));
    EXPECT_FALSE(ConversionOverrun());
    EXPECT_EQ(foreign, stored);
  }
}

// A formula line on its own (as a report document stores one) turns exactly
// as the same line inside stored method code, and back.
TEST_F(StoredCodeByteOrderTest, ALineOnItsOwnTurnsAsInStoredCode) {
  for (const TokenCase& c : EveryTokenShape()) {
    SCOPED_TRACE(c.what);
    Handle line = NewTokenizedLine();
    ASSERT_EQ(AppendToken(line, c.tok), noErr);
    CodeToken command;
    MakeCommandToken(&command, kTrailingCommand);
    ASSERT_EQ(AppendToken(line, command), noErr);
    const Size used = kLineHeaderSize + Size(LineLength(line));
    const std::vector<UInt8> ours(reinterpret_cast<UInt8*>(*line),
                                  reinterpret_cast<UInt8*>(*line) + GetHandleSize(line));
    // The method takes the line.
    std::vector<UInt8> foreignMethod = StoredMethodOf(line);
    ASSERT_TRUE(
        ConvertResourceToFile(true, 'CCQ7', SInt32(foreignMethod.size()), foreignMethod.data()));
    const Size lineAt = kFirstTokenInResource - kLineHeaderSize;
    ASSERT_LE(lineAt + used, foreignMethod.size());

    std::vector<UInt8> bytes = ours;
    ASSERT_TRUE(ConvertTokenizedLineToFile(SInt32(bytes.size()), bytes.data()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + SInt64(used),
                           foreignMethod.begin() + SInt64(lineAt)));
    ASSERT_TRUE(ConvertTokenizedLineFromFile(SInt32(bytes.size()), bytes.data()));
    EXPECT_EQ(bytes, ours);
    // Cut inside its last token, the line does not walk.
    std::vector<UInt8> cut(ours.begin(), ours.begin() + SInt64(used) - 1);
    EXPECT_FALSE(ConvertTokenizedLineToFile(SInt32(cut.size()), cut.data()));
    EXPECT_TRUE(ConversionOverrun());
  }
}

TEST_F(StoredCodeByteOrderTest, KindsWithNoTokenAreRefusedByBoth) {
  for (UInt8 kind : {UInt8(kTokUndefined10), UInt8(37), UInt8(255)}) {
    SCOPED_TRACE(int(kind));
    // The appender writes nothing for them, so the line is made by hand.
    Handle line = NewTokenizedLine();
    SetHandleSize(line, kLineHeaderSize + 6 + kLineSlack);
    const UInt8 stream[] = {kind, 0, kTokCommand, 0, 0x01, 0x02};
    std::memcpy(*line + kLineHeaderSize, stream, sizeof stream);
    SetLineLength(line, sizeof stream);
    SInt16 pos = 0;
    EXPECT_EQ(ReadToken(line, &pos)[0], kTokEndOfLine);
    const std::vector<UInt8> stored = StoredMethodOf(line);

    std::vector<UInt8> foreign = stored;
    ASSERT_TRUE(ConvertResourceToFile(true, 'CCQ7', SInt32(foreign.size()), foreign.data()));
    EXPECT_TRUE(ConversionOverrun());
  }
}

TEST_F(StoredCodeByteOrderTest, ATokenRunningPastTheLineIsRefusedByBoth) {
  // A name whose length byte reaches beyond L.
  Handle line = NewTokenizedLine();
  SetHandleSize(line, kLineHeaderSize + 8 + kLineSlack);
  const UInt8 stream[] = {kTokOpenParen, 0, kTokLocalVar, 0, 9, 'a', 'b', 'c'};
  std::memcpy(*line + kLineHeaderSize, stream, sizeof stream);
  SetLineLength(line, sizeof stream);
  SInt16 pos = 2;
  EXPECT_EQ(ReadToken(line, &pos)[0], kTokEndOfLine);
  EXPECT_EQ(pos, 2);
  std::vector<UInt8> foreign = StoredMethodOf(line);
  ASSERT_TRUE(ConvertResourceToFile(true, 'CCQ7', SInt32(foreign.size()), foreign.data()));
  EXPECT_TRUE(ConversionOverrun());
}

}  // namespace
}  // namespace language
