// The English pack's command names through the method tokenizer, with the
// pack compiled and opened as the application's resources and the start-up
// tables built from it: every name typed in upper and in lower case is one
// command token with its number, and a field of the default table named
// like a command is still the field.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodTokenizer.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/LanguageSymbols.h"
#include "tools/pack/LanguagePack.h"
#include "tools/packgolden/PackFixtures.h"

namespace language {
namespace {

std::vector<std::string> NameItems(const std::string& data) {
  std::vector<std::string> items;
  const auto* bytes = reinterpret_cast<const UInt8*>(data.data());
  const int count = data.size() < 2 ? 0 : platform::ReadBE16(bytes);
  size_t at = 2;
  for (int i = 0; i < count && at < data.size(); ++i) {
    items.push_back(data.substr(at + 1, bytes[at]));
    at += 1 + bytes[at];
  }
  return items;
}

class CommandNamesTokenizedTest : public test::RepositoryPackFixture {
 protected:
  void TakeResource(const pack::Resource& r) override {
    if (r.type == 'STR#' && r.id == 8) names_ = NameItems(r.data);
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    RepositoryPackFixture::TearDown();
  }

  static std::vector<std::pair<UInt8, SInt16>> Tokens(const std::string& text,
                                                      TableStructure* table = nullptr) {
    return test::LineTokenWords(text, table);
  }

  std::vector<std::string> names_;  // item n - 1 names command n
};

TEST_F(CommandNamesTokenizedTest, EveryNameIsOneCommandTokenInEitherCase) {
  ASSERT_EQ(names_.size(), size_t(pack::kLastCommand));
  for (size_t i = 0; i < names_.size(); ++i) {
    const std::string& name = names_[i];
    if (name.empty() || name[0] == '@') continue;
    const SInt16 number = SInt16(i + 1);
    std::string lower = name;
    std::string upper = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& typed : {upper, lower}) {
      const auto tokens = Tokens(typed);
      ASSERT_EQ(tokens.size(), 1u) << typed;
      EXPECT_EQ(tokens[0].first, kTokCommand) << typed;
      EXPECT_EQ(tokens[0].second, number) << typed;
    }
  }
}

// Names printed for the debug log only, and numbers without a routine, are
// never read back as commands.
TEST_F(CommandNamesTokenizedTest, AtNamesAreNotCommands) {
  ASSERT_EQ(names_.size(), size_t(pack::kLastCommand));
  EXPECT_EQ(names_[211 - 1], "@NO EFFECT 211");
  const std::string typed = names_[211 - 1];
  for (const auto& [kind, word] : Tokens(typed)) EXPECT_NE(kind, kTokCommand);
}

TEST_F(CommandNamesTokenizedTest, AFieldNamedLikeACommandIsTheField) {
  auto table = std::make_unique<TableStructure>();
  table->AddField("Record number", kFieldLongint);
  table->AddField("SUM", kFieldReal);
  TableStructure* orders = table.get();
  OpenTableStructures().Append(std::move(table), "Orders");
  struct Case {
    const char* text;
    TableStructure* table;
    UInt8 kind;
    SInt16 word;  // command number, or field number (its word at offset 2)
  } cases[] = {
      {"Record number", orders, kTokField, 1},
      {"sum", orders, kTokField, 2},
      {"RECORD NUMBER", nullptr, kTokCommand, 243},
      {"Sum", nullptr, kTokCommand, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto tokens = Tokens(c.text, c.table);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].first, c.kind);
    EXPECT_EQ(tokens[0].second, c.word);
  }
}

}  // namespace
}  // namespace language
