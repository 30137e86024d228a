// The English pack's constants through the method tokenizer, with the pack
// compiled and opened as the application's resources: every constant typed
// as the pack spells it, and in lower case, is one constant token naming its
// list and item, and a line that uses it is written back with the same
// name. A constant that a command, keyword or other constant shadows, or
// whose name does not read as one name, could never be typed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationTestFiles.h"
#include "tools/pack/LanguagePack.h"
#include "tools/packgolden/PackFixtures.h"

namespace language {
namespace {

struct PackConstant {
  SInt16 list;
  SInt16 item;
  std::string name;
};

// The constants of a compiled 'Q7K#' list: each item reads name:value[:kind].
void AppendListConstants(SInt16 list, const std::string& data, std::vector<PackConstant>* out) {
  const auto* bytes = reinterpret_cast<const UInt8*>(data.data());
  const int count = data.size() < 2 ? 0 : platform::ReadBE16(bytes);
  size_t at = 2;
  for (int i = 0; i < count && at < data.size(); ++i) {
    const std::string item = data.substr(at + 1, bytes[at]);
    out->push_back({list, SInt16(i + 1), item.substr(0, item.find(':'))});
    at += 1 + bytes[at];
  }
}

class ConstantNamesTokenizedTest : public test::RepositoryPackFixture {
 protected:
  void TakeResource(const pack::Resource& r) override {
    if (r.type == 'Q7K#') AppendListConstants(r.id, r.data, &constants_);
  }

  std::vector<PackConstant> constants_;
};

TEST_F(ConstantNamesTokenizedTest, EveryConstantIsOneTokenNamingItsListAndItem) {
  ASSERT_FALSE(constants_.empty());
  for (const PackConstant& constant : constants_) {
    std::string lower = constant.name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& typed : {constant.name, lower}) {
      SCOPED_TRACE(typed);
      Handle source = nullptr;
      ASSERT_EQ(PtrToHand(typed.data(), &source, Size(typed.size())), noErr);
      Handle code = NewHandleClear(kLineHeaderSize + kLineSlack);
      TokenizeMethodText(nullptr, code, source, SInt16(typed.size()), true);
      DisposeHandle(source);
      std::vector<CodeToken> tokens;
      SInt16 pos = 0;
      for (;;) {
        CodeToken tok;
        NextToken(code, &tok, &pos);
        if (tok.bytes[0] == kTokEndOfLine) break;
        tokens.push_back(tok);
      }
      DisposeHandle(code);
      ASSERT_EQ(tokens.size(), 1u);
      const UInt8* bytes = tokens[0].bytes;
      EXPECT_EQ(bytes[0], kTokConstantName);
      ASSERT_EQ(bytes[2], 5) << "a constant of a list below 15000 is stored by reference";
      EXPECT_EQ(SInt16(platform::ReadBE16(bytes + 4)), constant.list);
      EXPECT_EQ(SInt16(platform::ReadBE16(bytes + 6)), constant.item);
    }
    // Written back from the reference, the pack's spelling comes back.
    const std::string line = "vA:=" + constant.name;
    Handle code = test::TokenizePackLine(line, nullptr);
    EXPECT_EQ(test::ShownLine(code, nullptr), line + " ") << constant.name;
    DisposeHandle(code);
  }
}

}  // namespace
}  // namespace language
