// The command names of the application's own language pack, read from the
// compiled resource file as start-up reads them, through the method
// tokenizer: every name typed in any case gives its own command, and no name
// meets another name, a keyword, a symbol, a constant or a system variable
// under the database sort order.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "framework/system/AppResourcesFixture.h"
#include "framework/system/SortOrder.h"
#include "language/core/FormulaTokenizer.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/ResetForTests.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/LanguageSymbols.h"
#include "shell/ResetForTests.h"

namespace language {
namespace {

// The first byte of a pack item is its length and the text follows, so the bytes 2, 'O', 'K' give
// "OK". The item must hold at least the length byte.
std::string PackText(const std::vector<UInt8>& item) {
  return std::string(reinterpret_cast<const char*>(item.data() + 1), item[0]);
}

// Puts the text behind a length byte, the form the name comparison and the constant lookup take.
// One byte counts to 255, so a text of 300 characters keeps its first 255.
void PackPString(const std::string& text, Str255 out) {
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

class LanguagePackNamesTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    // The base SetUp has to come first, since appResFile_ belongs to it. This call then fills the
    // shell's globals with the symbols, name tables and constants that the cases look up.
    test::StartLanguageFromPack(appResFile_);
  }
  void TearDown() override {
    language::ResetForTests();
    shell::ResetForTests();
    AppResourcesTest::TearDown();
  }

  static std::vector<std::pair<UInt8, SInt16>> Tokens(const std::string& text,
                                                      TableStructure* table = nullptr) {
    return test::LineTokenWords(text, table);
  }

  // The name as written, upper-cased and lower-cased.
  static std::vector<std::string> Spellings(const std::string& name) {
    std::string upper = name, lower = name;
    // The cast keeps a byte of 0x80 or above from reaching toupper as a negative value, which is
    // undefined behaviour.
    for (char& c : upper) c = char(std::toupper(UInt8(c)));
    for (char& c : lower) c = char(std::tolower(UInt8(c)));
    return {name, upper, lower};
  }

  // Every command a user can type: (number, name).
  std::vector<std::pair<SInt16, std::string>> Commands() const {
    std::vector<std::pair<SInt16, std::string>> commands;
    const auto& t = shell::LanguageNames();
    // The index holds command numbers, which count from 1, while the names are stored from 0:
    // command 218 has its name at position 217. The commands come out in index order, which the
    // neighbour check below relies on.
    for (SInt16 n : t.nameIndex) commands.emplace_back(n, PackText(t.commandNames[size_t(n - 1)]));
    return commands;
  }
};

TEST_F(LanguagePackNamesTest, EveryNameTokenizesAsItsCommandInAnyCase) {
  const auto commands = Commands();
  ASSERT_FALSE(commands.empty());
  for (const auto& [number, name] : commands) {
    for (const std::string& typed : Spellings(name)) {
      const auto tokens = Tokens(typed);
      // The end-of-line token is left out of the list, so a name of several words, such as "STRING
      // ARRAY", must still come back as one token. Stopping here also protects the reads of
      // tokens[0].
      ASSERT_EQ(tokens.size(), 1u) << typed;
      EXPECT_EQ(tokens[0].first, kTokCommand) << typed;
      EXPECT_EQ(tokens[0].second, number) << typed;
    }
  }
}

TEST_F(LanguagePackNamesTest, NoNameMeetsAnotherNameAKeywordASymbolAConstantOrASystemVariable) {
  const auto commands = Commands();
  // The index is sorted: equal names would be neighbours.
  for (size_t i = 1; i < commands.size(); ++i) {
    Str255 a, b;
    PackPString(commands[i - 1].second, a);
    PackPString(commands[i].second, b);
    // Neighbours are enough only while the index order agrees with this comparison; otherwise two
    // equal names could stand apart and be missed.
    EXPECT_NE(CompareVariableNames(a, b), kCompareEqual)
        << commands[i - 1].second << " / " << commands[i].second;
  }
  // These names are written out by hand, whereas keywords and symbols are fetched below, so a name
  // added to the language's variables must be added here too.
  std::vector<std::string> others = {"OK", "ERROR", "DOCUMENT", "FLDdelimit", "RECdelimit"};
  for (SInt16 item = 1; item <= kKeywordCount; ++item) {
    Str255 text;
    GetIndString(text, kKeywordListId, item);
    others.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  for (SInt16 n = 1; n <= shell::kLanguageSymbolCount; ++n) {
    ConstStringPtr symbol = shell::LanguageSymbol(n);
    others.emplace_back(reinterpret_cast<const char*>(symbol + 1), symbol[0]);
  }
  for (const auto& [number, name] : commands) {
    Str255 text;
    PackPString(name, text);
    // Constants are asked for by name instead of joining the list; a null answer means that none
    // has this name.
    EXPECT_EQ(shell::FindConstantByVariableName(text), nullptr) << name << " is a constant";
    for (const std::string& other : others) {
      if (other.empty()) continue;
      Str255 o;
      PackPString(other, o);
      EXPECT_NE(CompareVariableNames(text, o), kCompareEqual) << name << " / " << other;
    }
    EXPECT_NE(name.back(), '@') << number;
  }
}

TEST_F(LanguagePackNamesTest, AFieldNamedLikeACommandIsTheField) {
  TableStructure table;
  std::vector<std::pair<SInt16, std::string>> named;
  for (const auto& command : Commands()) {
    const SInt16 field = table.AddField(command.second, kFieldLongint);
    if (field == 0) break;  // the table is full: the rest are not tried
    // Keeps the number AddField gave, because the token must carry the field's number and not the
    // command's.
    named.emplace_back(field, command.second);
  }
  ASSERT_FALSE(named.empty());
  for (const auto& [field, name] : named) {
    // The same text without a table gives a command token, as the first case shows; passing the
    // table is what lets the field win.
    const auto tokens = Tokens(name, &table);
    ASSERT_EQ(tokens.size(), 1u) << name;
    EXPECT_EQ(tokens[0].first, kTokField) << name;
    EXPECT_EQ(tokens[0].second, field) << name;
  }
}

TEST_F(LanguagePackNamesTest, EveryNameReadsAsItsCommandThroughTheFormulaTokenizerInAnyCase) {
  const auto commands = Commands();
  ASSERT_FALSE(commands.empty());
  for (const auto& [number, name] : commands) {
    for (const std::string& typed : Spellings(name)) {
      CUniString text;
      ASSERT_TRUE(text.FromChars(typed.data(), SInt32(typed.size()), 0)) << typed;
      CParser parser;
      EXPECT_EQ(parser.Parse(nullptr, text, 0, nullptr), 0) << typed;
      // The formula parser must also take the whole name as one token, and GetToken(0) is read
      // only once that holds.
      ASSERT_EQ(parser.TokenCount(), 1) << typed;
      const CodeToken& token = parser.GetToken(0)->Token();
      EXPECT_EQ(token.bytes[0], kTokCommand) << typed;
      // The command number sits in the word at offset 2, the same place the method tokenizer's
      // tokens are read from, so both tokenizers are held to one layout.
      EXPECT_EQ(TokenWord(token.bytes, 2), number) << typed;
    }
  }
}

}  // namespace
}  // namespace language
