// The method tokenizer over a small language pack written by the test: a
// few command names, the keywords, the symbols, the digraphs and two
// constant lists, with a structure of two tables, two project methods and
// two plug-in routines.
#include "language/core/MethodTokenizer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/TextSettings.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodLookup.h"
#include "language/core/PluginRoutines.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/LanguageSymbols.h"

namespace language {
namespace {

using test::LanguageFixture;

// Command n is named by item n; 2 is a number without a routine, 3 one that
// is printed but never typed, 5 shares its name with a field of [Orders],
// 7 with a keyword.
const std::vector<std::string> kCommandNames = {
    "DELAY PROCESS", "", "@NO EFFECT 3", "ABS", "Number", "ARRAY SIZE", "Else", "True",
};

std::vector<std::string> TkSymbolItems() {
  return {";",    "[",    "]",    "!",  "\"", "'",  "(",  ")",  "{",    "}",    "`",  "$",
          "",     "\xA4", ":=",   "+",  "-",  "*",  "/",  "^",  "<",    ">",    "=",  "\xB1",
          "#",    "&",    "|",    "<=", ">=", "*+", "*/", "->", "\xB2", "\xB3", "\\", "%",
          "\xA0", "\xD4", "\xD7", "^|", "~",  ">>", "<<", "?+", "?-",   "??"};
}

Handle TkDigraphs(std::vector<std::array<UInt8, 6>> entries) {
  std::vector<UInt8> bytes;
  for (const auto& e : entries) bytes.insert(bytes.end(), e.begin(), e.end());
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  return h;
}

std::unique_ptr<TableStructure> TkStructure(
    std::initializer_list<std::pair<const char*, UInt8>> fields) {
  auto s = std::make_unique<TableStructure>();
  for (const auto& [name, type] : fields) s->AddField(name, type);
  return s;
}

std::string TkStr(const UInt8* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string TkNameText(const UInt8* p) {
  if (p[0] == 5 && p[1] == 2) {
    return "#" + std::to_string(SInt16(platform::ReadBE16(p + 2))) + ":" +
           std::to_string(SInt16(platform::ReadBE16(p + 4)));
  }
  return TkStr(p);
}

// A token as a short text the tables below compare.
std::string TkDescribe(const CodeToken& tok) {
  const UInt8* t = tok.bytes;
  char buffer[64];
  switch (t[0]) {
    case kTokOperator: return "op " + std::to_string(t[2]);
    case kTokCommand: return "cmd " + std::to_string(TokenWord(t, 2));
    case kTokConstant:
      switch (t[2]) {
        case kConstString: return "str " + TkStr(t + 4);
        case kConstReal:
          std::snprintf(buffer, sizeof buffer, "real %g", TokenReal(t));
          return buffer;
        case kConstDate:
          return "date " + std::to_string(TokenWord(t, 4)) + "/" + std::to_string(TokenWord(t, 6)) +
                 "/" + std::to_string(TokenWord(t, 8));
        case kConstLong: return "long " + std::to_string(SInt32(platform::ReadBE32(t + 4)));
        case kConstTime: return "time " + std::to_string(SInt32(platform::ReadBE32(t + 4)));
        default: return "const?";
      }
    case kTokField: {
      std::string s =
          "field " + std::to_string(TokenWord(t, 4)) + "." + std::to_string(TokenWord(t, 2));
      for (SInt16 i = 0; i < TokenWord(t, 6); ++i)
        s += "/" + std::to_string(TokenWord(t, 8 + 2 * i));
      return s;
    }
    case kTokOpenParen: return "(";
    case kTokCloseParen: return ")";
    case kTokSeparator: return ";";
    case kTokAssign: return ":=";
    case kTokProcessVar: return "var " + TkStr(t + 2);
    case kTokMethodName: return "method " + TkStr(t + 2);
    case kTokIndirectVar: return "indirect";
    case kTokParameter: return "param " + std::to_string(TokenWord(t, 2));
    case kTokPluginRoutine: return "plugin " + TkNameText(t + 2);
    case kTokComment: return "comment " + TkStr(t + 4);
    case kTokOpenBrace: return "{";
    case kTokCloseBrace: return "}";
    case kTokLocalVar: return "local " + TkStr(t + 2);
    case kTokUnresolved: return "unres " + TkStr(t + 4);
    case kTokDereference: return "deref";
    case kTokCharRefOpen: return "charref(";
    case kTokCharRefClose: return "charref)";
    case kTokInterprocessVar: return "ipv " + TkStr(t + 2);
    case kTokConstantName: return "k " + TkNameText(t + 2);
    default: return "kw " + std::to_string(t[0]);
  }
}

class MethodTokenizerTest : public LanguageFixture {
 public:
  std::string Describe(const std::string& text, TableStructure* table = nullptr,
                       bool keepTableZero = true) {
    std::string out;
    for (const CodeToken& tok : Tokens(text, table, keepTableZero))
      out += (out.empty() ? "" : " | ") + TkDescribe(tok);
    return out;
  }

 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    // [Orders] (1): Number, Lines (subtable: Price, Parts (subtable: Code)),
    // Total; [Customers] (2): Name, Orders.
    auto parts = TkStructure({{"Code", kFieldAlpha}});
    auto lines = TkStructure({{"Price", kFieldLongint}, {"Parts", kFieldSubtable}});
    lines->SetSubtable(2, std::move(parts));
    auto orders =
        TkStructure({{"Number", kFieldLongint}, {"Lines", kFieldSubtable}, {"Total", kFieldReal}});
    orders->SetSubtable(2, std::move(lines));
    orders_ = orders.get();
    OpenTableStructures().Append(std::move(orders), "Orders");
    auto customers = TkStructure({{"Name", kFieldAlpha}, {"Orders", kFieldLongint}});
    customers_ = customers.get();
    OpenTableStructures().Append(std::move(customers), "Customers");

    WritePack({});
    MethodEntries(
        {{"MyMethod", 0}, {"Hidden In Tags", 0x08}, {"A very long method name of 31c", 0}});
    auto& plugins = PluginRoutineTables();
    plugins.plugins = {{12000, 0, 0}, {500, 1, 0}};
    plugins.routines.resize(2);
    std::memcpy(plugins.routines[0].name, "\x08PLUG ONE", 9);
    plugins.routines[0].plugin = 1;
    std::memcpy(plugins.routines[1].name, "\x0BLOCAL THING", 12);
    plugins.routines[1].plugin = 2;
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    if (methods_) DisposeHandle(methods_);
    platform::CloseAllResFiles();
    LanguageFixture::TearDown();
  }

  // Writes and opens the pack, and runs what start-up runs over it.
  void WritePack(std::vector<shell::test::TestResource> extra,
                 std::vector<std::string> symbols = TkSymbolItems()) {
    platform::CloseAllResFiles();
    std::vector<shell::test::TestResource> resources = {
        {'STR#', 8, shell::test::MakeStringList(kCommandNames)},
        {'STR#', 34,
         shell::test::MakeStringList({"If", "Else", "End if", "While", "End while", "Case of", ":",
                                      "End case", "For", "End for", "Repeat", "Until"})},
        {'STR#', 104, shell::test::MakeStringList(symbols)},
        {'STR#', 404, shell::test::MakeStringList({"^|", "~", ">>", "<<", "?+", "?-", "??", "->"})},
        {'STR#', 106, shell::test::MakeStringList({"", "", "@"})},
        {'w2mT', 128,
         TkDigraphs(
             {{0xD7, 0, 2, '<', '>', 0}, {0xB2, 0, 2, '[', '[', 0}, {0xB3, 0, 2, ']', ']', 0}})},
        {'Q7K#', 100,
         shell::test::MakeStringList({"Is longint:9", "On Activate:11", "Km:4", "Resume:3"})},
        {'Q7K#', 15001, shell::test::MakeStringList({"Ext Constant:5"})},
    };
    for (auto& r : extra) resources.push_back(r);
    const std::string fileName = "app" + std::to_string(++packs_) + ".rsrc";
    folder_.WriteResourceFile(fileName, resources);
    const SInt16 file = platform::OpenResFileAtPath(folder_.Path(fileName), fsRdPerm);
    ASSERT_GT(file, 0);
    test::StartLanguageFromPack(file);
  }

  void MethodEntries(std::vector<std::pair<std::string, UInt8>> entries) {
    if (methods_) DisposeHandle(methods_);
    methods_ = NewHandleClear(Size(entries.size()) * kMethodEntrySize);
    auto* bytes = reinterpret_cast<UInt8*>(*methods_);
    for (size_t i = 0; i < entries.size(); ++i) {
      UInt8* entry = bytes + i * kMethodEntrySize;
      entry[0] = UInt8(entries[i].first.size());
      std::memcpy(entry + 1, entries[i].first.data(), entry[0]);
      platform::WriteBE16(entry + kMethodEntryCodeId, UInt16(200 + i));
      entry[35] = entries[i].second;
    }
    ProjectMethodList().table = methods_;
    ProjectMethodList().count = SInt16(entries.size());
    BuildMethodIndex(true);
  }

  std::vector<CodeToken> Tokens(const std::string& text, TableStructure* table = nullptr,
                                bool keepTableZero = true) {
    Handle source = nullptr;
    EXPECT_EQ(PtrToHand(text.data(), &source, Size(text.size())), noErr);
    Handle code = NewHandleClear(kLineHeaderSize + kLineSlack);
    TokenizeMethodText(table, code, source, SInt16(text.size()), keepTableZero);
    std::vector<CodeToken> tokens;
    EXPECT_EQ(GetHandleSize(code), Size(LineLength(code)) + kLineHeaderSize + kLineSlack);
    EXPECT_EQ(platform::ReadBE16(reinterpret_cast<UInt8*>(*code)), 0) << "word 0 put back";
    SInt16 pos = 0;
    for (;;) {
      CodeToken tok;
      NextToken(code, &tok, &pos);
      if (tok.bytes[0] == kTokEndOfLine) break;
      tokens.push_back(tok);
    }
    DisposeHandle(source);
    DisposeHandle(code);
    return tokens;
  }
  TableStructure *orders_ = nullptr, *customers_ = nullptr;
  Handle methods_ = nullptr;
  shell::test::ScratchFolder folder_;
  int packs_ = 0;
};

struct TkCase {
  const char* text;
  const char* tokens;
};

void ExpectTokens(MethodTokenizerTest* t, std::initializer_list<TkCase> cases,
                  TableStructure* table = nullptr) {
  for (const TkCase& c : cases) EXPECT_EQ(t->Describe(c.text, table), c.tokens) << c.text;
}

TEST_F(MethodTokenizerTest, OperatorsAndPunctuation) {
  ExpectTokens(
      this,
      {
          {"a:=b+1", "var a | := | var b | op 0 | real 1"},
          {"a-b*c/d", "var a | op 1 | var b | op 3 | var c | op 2 | var d"},
          {"a<b>c=d#e", "var a | op 4 | var b | op 5 | var c | op 6 | var d | op 7 | var e"},
          {"a<=b>=c", "var a | op 11 | var b | op 12 | var c"},
          {"a&b|c^d", "var a | op 8 | var b | op 9 | var c | op 10 | var d"},
          {"a\xB1"
           "b",
           "var a | op 13 | var b"},
          {"a*+b*/c", "var a | op 14 | var b | op 15 | var c"},
          {"a\\b%c", "var a | op 16 | var b | op 17 | var c"},
          {"a^|b", "var a | op 18 | var b"},
          {"a>>b//c<<d\\\\e",
           "var a | op 20 | var b | op 20 | var c | op 21 | var d | op 21 | var e"},
          {"(a)?+(b)?-(c)??(d)",
           "( | var a | ) | op 22 | ( | var b | ) | op 23 | ( | var c | ) | op 24 | ( | var d | )"},
          {"(a)? b", "( | var a | ) | op 24 | var b"},
          // "?" and "~" inside a name are part of it.
          {"a?+b~c", "var a? | op 0 | var b~c"},
          {"a\xA0+b\xA0-c\xA0\xA0"
           "d",
           "var a | op 22 | var b | op 23 | var c | op 24 | var d"},
          {"f(a;b)", "var f | ( | var a | ; | var b | )"},
          {"\xA4(a)", "indirect | ( | var a | )"},
          {"p->", "var p | deref"},
          {"p\xC8", "var p | deref"},
          {"a{1}", "var a | { | real 1 | }"},
          {"s\xB2"
           "1\xB3",
           "var s | charref( | real 1 | charref)"},
          {"s[[1]]", "var s | charref( | real 1 | charref)"},
          // Without the digraph "<<>" is "<" and then "<>" (◊ here).
          {"x<<>y", "var x | op 4 | ipv y"},
          {"(a)~b", "( | var a | ) | op 19 | var b"},
      });
}

// Readings that surprise people who write methods, kept because stored
// methods were tokenized so (docs/writing-methods.md lists them).
TEST_F(MethodTokenizerTest, TrapsForPeopleWritingMethods) {
  ExpectTokens(this, {
                         // A hexadecimal number reads on through spaces and "?".
                         {"0x5 ?? 0x0", "long 1280"},
                         {"(0x5) ?? 0x0", "( | long 5 | ) | op 24 | long 0"},
                         // "?" continues a process variable's name: the bit
                         // operators become "+" and "-" after the name "x ?".
                         {"x ?+ 1", "var x ? | op 0 | real 1"},
                         {"x ?- 1", "var x ? | op 1 | real 1"},
                         {"x?+1", "var x? | op 0 | real 1"},
                         // They stay bit operators after anything else.
                         {"(x) ?+ 1", "( | var x | ) | op 22 | real 1"},
                         {"$x ?+ 1", "local x | op 22 | real 1"},
                         // A name no method has is a process variable.
                         {"NoSuchMethod (1;2)", "var NoSuchMethod | ( | real 1 | ; | real 2 | )"},
                         // An exponent takes no sign.
                         {"1e-3", "real 1 | op 1 | real 3"},
                         {"1e+3", "real 1 | op 0 | real 3"},
                     });
}

TEST_F(MethodTokenizerTest, WithoutDigraphsTheSecondLessThanStandsAlone) {
  shell::AppGlobals().tokenizerSettings.fill(0);
  ExpectTokens(this, {
                         {"x<<>y", "var x | op 4 | op 4 | op 5 | var y"},
                         {"s[[1]]", "unres s[[1]]"},
                     });
}

TEST_F(MethodTokenizerTest, LiteralsParametersAndVariables) {
  ExpectTokens(this, {
                         {"\"abc\"+\"\"", "str abc | op 0 | str "},
                         {"\"no end; (x)", "str no end; (x)"},
                         {"0x1F", "long 31"},
                         {"0X10+1", "long 16 | op 0 | real 1"},
                         {"1e3", "real 1000"},
                         {"1.5*2", "real 1.5 | op 3 | real 2"},
                         {"1e-3", "real 1 | op 1 | real 3"},
                         {"$", "param 0"},
                         {"${1}", "param -1 | { | real 1 | }"},
                         {"$12", "param 12"},
                         {"$x1:=$1", "local x1 | := | param 1"},
                         {"\xD7"
                          "count:=1",
                          "ipv count | := | real 1"},
                         {"\xD7"
                          "a b  +1",
                          "ipv a b | op 0 | real 1"},
                         {"a ` the rest; (x)", "var a | comment  the rest; (x)"},
                         {"\xA0"
                          "01:02:03\xA0",
                          "time 3723"},
                         {"!no date!+1", "date 0/0/0 | op 0 | real 1"},
                         {"!no end", "date 0/0/0"},
                         {"  \t,]\r", ""},
                     });
  // 80 characters of a literal are kept.
  const std::string longText(100, 'x');
  EXPECT_EQ(Describe("\"" + longText + "\""), "str " + longText.substr(0, 80));
}

TEST_F(MethodTokenizerTest, NamesResolveInTheLookupOrder) {
  ExpectTokens(this,
               {
                   {"DELAY PROCESS(60)", "cmd 1 | ( | real 60 | )"},
                   {"delay process (60)", "cmd 1 | ( | real 60 | )"},
                   {"ARRAY SIZE(a)", "cmd 6 | ( | var a | )"},
                   // Command 3 is printed but never typed; 2 has no name.
                   {"@NO EFFECT 3", "var NO EFFECT 3"},
                   {"If(a)", "kw 16 | ( | var a | )"},
                   {"End if", "kw 18"},
                   {"Case of", "kw 19"},
                   {": (a=1)", "kw 20 | ( | var a | op 6 | real 1 | )"},
                   {"Until(a)", "kw 32 | ( | var a | )"},
                   // A command named like a keyword is the command.
                   {"Else", "cmd 7"},
                   {"MyMethod(1)", "method MyMethod | ( | real 1 | )"},
                   {"mymethod", "method MyMethod"},
                   {"plug one", "plugin #12000:1"},
                   {"LOCAL THING", "plugin LOCAL THING"},
                   {"Is longint", "k #100:1"},
                   {"is LONGINT", "k #100:1"},
                   {"Ext Constant", "k Ext Constant"},
                   {"Number", "cmd 5"},
                   {"[Orders]", "field 1.0"},
                   {"[Orders]Total", "field 1.3"},
                   {"[Customers]Orders", "field 2.2"},
                   {"[Orders]Lines'Price", "field 1.2/1"},
                   {"[Orders]Lines'Parts'Code", "field 1.2/2/1"},
                   {"[Orders]Nothing", "unres [Orders]Nothing"},
                   {"[Nowhere]", "unres [Nowhere]"},
                   {"[Orders]Total'Price", "unres [Orders]Total'Price"},
                   {"[Orders]Lines'Price'Code", "unres [Orders]Lines'Price'Code"},
                   {"a variable name of exactly 31ch", "var a variable name of exactly 31ch"},
                   {"a variable name of thirty two ch", "unres a variable name of thirty two ch"},
                   {"A very long method name of 31c", "method A very long method name of 31c"},
               });
}

TEST_F(MethodTokenizerTest, FieldsOfTheDefaultTableComeFirst) {
  // With [Orders] as the default table its field Number hides command 5.
  struct TableCase {
    const char* text;
    bool keepTableZero;
    const char* tokens;
  } cases[] = {
      {"Number", true, "field 0.1"},
      {"Number", false, "field 1.1"},
      {"Lines'Parts'Code", true, "field 0.2/2/1"},
      {"Lines'Price", false, "field 1.2/1"},
      {"[Customers]Name", false, "field 2.1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(c.text, orders_, c.keepTableZero), c.tokens) << c.text;
  // The process's own default table, when one is installed, wins over the
  // structure's number.
  MethodTokenizer().processDefaultTable = [](TableStructure*) { return SInt16(7); };
  EXPECT_EQ(Describe("Number", orders_, false), "field 7.1");
  // Without a default table the name is the command again.
  EXPECT_EQ(Describe("Number"), "cmd 5");
}

TEST_F(MethodTokenizerTest, TokenizeTextGivesTheTablesNumberToItsFields) {
  // The process's own default table does not count while TokenizeText runs.
  MethodTokenizer().processDefaultTable = [](TableStructure*) { return SInt16(7); };
  OpenTableStructures().Structure(2)->AddField("Lines", kFieldLongint);
  const std::string text = "Lines+Number";
  Handle code = TokenizeText(customers_, text.data(), SInt16(text.size()));
  ASSERT_NE(code, nullptr);
  SInt16 pos = 0;
  CodeToken tok;
  NextToken(code, &tok, &pos);
  EXPECT_EQ(TkDescribe(tok), "field 2.3");
  NextToken(code, &tok, &pos);
  NextToken(code, &tok, &pos);
  EXPECT_EQ(TkDescribe(tok), "cmd 5") << "Number is no field of [Customers]";
  DisposeHandle(code);
  EXPECT_EQ(Describe("Number", orders_, false), "field 7.1") << "the hook counts again";
  // No text: an empty line.
  code = TokenizeText(nullptr, "", 0);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(LineLength(code), 0);
  DisposeHandle(code);
}

TEST_F(MethodTokenizerTest, LongNamesKeepTheirFirst79CharactersAndTheLast) {
  const std::string name = std::string(90, 'n') + "z";
  const std::string kept = std::string(79, 'n') + "z";
  EXPECT_EQ(Describe(name + ":=1"), "unres " + kept + " | := | real 1");
  // Trailing spaces and non-breaking spaces are not part of a name.
  EXPECT_EQ(Describe("abc \xCA :=1"), "var abc | := | real 1");
}

TEST_F(MethodTokenizerTest, AZeroByteInsideTheTextReadsAsOne) {
  const std::string text("\"a\0b\"", 5);
  EXPECT_EQ(Describe(text), std::string("str a\x01"
                                        "b"));
}

TEST_F(MethodTokenizerTest, MethodsHiddenFromTemplateTagsAndByTheModuleManager) {
  EXPECT_EQ(Describe("Hidden In Tags"), "method Hidden In Tags");
  MethodTokenizer().tokenizingTemplateTag = [] { return true; };
  EXPECT_EQ(Describe("Hidden In Tags"), "var Hidden In Tags");
  EXPECT_EQ(Describe("MyMethod"), "method MyMethod");
  MethodTokenizer().tokenizingTemplateTag = nullptr;
  MethodLookup().isMethodAvailable = [](SInt16 codeId) { return codeId != 200; };
  BuildMethodIndex(true);
  EXPECT_EQ(Describe("MyMethod"), "var MyMethod");
}

TEST_F(MethodTokenizerTest, ReferencePlaceholdersReadBackAsTheSameReference) {
  ExpectTokens(this, {
                         {"\xD4k100;2\xD4", "k #100:2"},
                         {"\xD4k31000;7\xD4", "k #31000:7"},
                         {"\xD4"
                          "12000;3\xD4",
                          "plugin #12000:3"},
                         {"\xD4"
                          "12000\xD4",
                          "plugin #12000:0"},
                     });
}

TEST_F(MethodTokenizerTest, ParseReferenceTextTable) {
  struct RefCase {
    const char* text;
    SInt16 id, index;
    bool constant;
  } cases[] = {
      {"k100;2", 100, 2, true},   {"xk7;3", 7, 3, true}, {"12000;3", 12000, 3, false},
      {"12000", 12000, 0, false}, {"", 0, 0, false},
  };
  for (const auto& c : cases) {
    Str255 text;
    text[0] = UInt8(std::strlen(c.text));
    std::memcpy(text + 1, c.text, text[0]);
    ReferenceName ref;
    EXPECT_EQ(ParseReferenceText(&ref, text), c.constant) << c.text;
    EXPECT_EQ(ref.resourceId, c.id) << c.text;
    EXPECT_EQ(ref.index, c.index) << c.text;
  }
}

TEST_F(MethodTokenizerTest, ConstantsAreFoundAsVariableNamesAre) {
  // Diacritics fold in the database order, which an ASCII comparison would
  // not find: "R\x8Esum\x8E" (Résumé) is item 4 of list 100.
  Str255 accented = "\x06R\x8Esum\x8E";
  EXPECT_TRUE(LookupConstantName(accented));
  EXPECT_EQ(TkNameText(accented), "#100:4");
  Str255 km = "\x02KM";
  EXPECT_TRUE(LookupConstantName(km));
  EXPECT_EQ(TkNameText(km), "#100:3");
  Str255 longer = "\x07Resumes";
  EXPECT_FALSE(LookupConstantName(longer));
  EXPECT_EQ(TkStr(longer), "Resumes");
  Str255 external =
      "\x0C"
      "EXT CONSTANT";
  EXPECT_TRUE(LookupConstantName(external));
  EXPECT_EQ(TkStr(external), "Ext Constant");
}

TEST_F(MethodTokenizerTest, FindCommandByName) {
  struct NameCase {
    const char* name;
    SInt16 command;
  } cases[] = {
      {"DELAY PROCESS", 1},
      {"delay  process", 0},
      {"True", 8},
      {"ABS", 4},
      {"", 0},
      {"@NO EFFECT 3", 0},
      {"ARRAY S@E", 6},
      {"ARRAY S@", 0},
      {"@S", 1},
      {"DELAY PROCESS@", 0},
      {"NOPE", 0},
  };
  for (const auto& c : cases) {
    Str255 name;
    name[0] = UInt8(std::strlen(c.name));
    std::memcpy(name + 1, c.name, name[0]);
    EXPECT_EQ(FindCommandByName(name), c.command) << c.name;
  }
}

TEST_F(MethodTokenizerTest, ParseFieldReferenceText) {
  struct RefCase {
    const char* text;
    const char* token;
  } cases[] = {
      {"\x0D[Orders]Total", "field 1.3"},
      {"\x13[Orders]Lines'Price", "field 1.2/1"},
      {"\x06Number", "field 0.0"},  // no default table: no field
      {"\x08[Orders]", "field 1.0"},
      {"\x03"
       "a+b",
       "field 0.0"},
      {"\x00", "field 0.0"},
  };
  for (const auto& c : cases) {
    CodeToken tok;
    std::memset(tok.bytes, 0x55, sizeof tok.bytes);
    ParseFieldReferenceText(reinterpret_cast<const UInt8*>(c.text), &tok);
    EXPECT_EQ(TkDescribe(tok), c.token) << c.text + 1;
  }
}

TEST_F(MethodTokenizerTest, PluginRoutineReferences) {
  Str255 name;
  MakePluginRoutineRef(name, 1);
  EXPECT_EQ(TkNameText(name), "#12000:1");
  // A plug-in outside the numbered range is stored by name.
  MakePluginRoutineRef(name, 2);
  EXPECT_EQ(TkNameText(name), "LOCAL THING");
  MakePluginRoutineRef(name, 3);
  EXPECT_EQ(name[0], 0);
  // The stored reference finds the routine again.
  MakePluginRoutineRef(name, 1);
  EXPECT_EQ(FindPluginRoutine(name, true, false), 1);
}

TEST_F(MethodTokenizerTest, KeywordsAreOnlyWhatNothingElseIs) {
  // A method named like a keyword is the method; the other keywords stay.
  EXPECT_EQ(Describe("While"), "kw 14");
  MethodEntries({{"While", 0}});
  EXPECT_EQ(Describe("While"), "method While");
  EXPECT_EQ(Describe("End while"), "kw 15");
  // So is a field of the default table.
  orders_->AddField("End while", kFieldLongint);
  EXPECT_EQ(Describe("End while", orders_), "field 0.4");
}

TEST_F(MethodTokenizerTest, TheCodeHandleGrowsAndIsCutToItsTokens) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "a:=a+1;";
  const auto tokens = Tokens(text);
  EXPECT_EQ(tokens.size(), 300u * 6);
  // An empty text gives an empty line.
  EXPECT_TRUE(Tokens("").empty());
}

// The slack after the tokens is stored with the line, so it holds zeros, not
// what the handle held before (here a handle reused with other bytes in it).
TEST_F(MethodTokenizerTest, TheSlackAfterTheTokensIsCleared) {
  Handle code = NewHandle(1024);
  ASSERT_NE(code, nullptr);
  std::memset(*code, 0xAA, 1024);
  std::memset(*code, 0, kLineHeaderSize);
  const std::string text = "a:=1";
  Handle source = nullptr;
  ASSERT_EQ(PtrToHand(text.data(), &source, Size(text.size())), noErr);
  TokenizeMethodText(nullptr, code, source, SInt16(text.size()), true);
  DisposeHandle(source);
  const Size tokensEnd = kLineHeaderSize + LineLength(code);
  ASSERT_GT(LineLength(code), 0);
  ASSERT_EQ(GetHandleSize(code), tokensEnd + kLineSlack);
  EXPECT_EQ(std::string(*code + tokensEnd, size_t(kLineSlack)), std::string(kLineSlack, '\0'));
  DisposeHandle(code);
}

// The double-byte variant with two symbols localised to two-byte
// characters: "(" is item 7 as 0x81 0x69, ";" item 1 as 0x81 0x47.
class MultiByteTokenizerTest : public MethodTokenizerTest {
 protected:
  void SetUp() override {
    MethodTokenizerTest::SetUp();
    script_ = std::make_unique<test::DoubleByteScriptScope>();
    auto symbols = TkSymbolItems();
    symbols[0] = "\x81\x47";
    symbols[6] = "\x81\x69";
    WritePack({}, symbols);
  }
  void TearDown() override {
    script_.reset();
    MethodTokenizerTest::TearDown();
  }
  std::unique_ptr<test::DoubleByteScriptScope> script_;
};

TEST_F(MultiByteTokenizerTest, SymbolsComeFromTheSymbolList) {
  ExpectTokens(this, {
                         {"a:=b+1", "var a | := | var b | op 0 | real 1"},
                         {"f\x81\x69"
                          "a\x81\x47"
                          "b)",
                          "var f | ( | var a | ; | var b | )"},
                         // The one-byte spellings of localised symbols are text.
                         {"f(a;b)", "var f(a;b | )"},
                         {"a<=b<c", "var a | op 11 | var b | op 4 | var c"},
                         {"a^|b??c*+d", "var a | op 18 | var b | op 24 | var c | op 14 | var d"},
                         {"p->", "var p | deref"},
                         {"\xA4\x81\x69"
                          "a)",
                          "indirect | ( | var a | )"},
                         {"DELAY PROCESS\x81\x69"
                          "60)",
                          "cmd 1 | ( | real 60 | )"},
                         {"If\x81\x69"
                          "a)",
                          "kw 16 | ( | var a | )"},
                         {"\"a\x81\x47 b\"", "str a\x81\x47 b"},
                         {"\"no end", "str no end"},
                         {"a `rest; (x)", "var a | comment rest; (x)"},
                         {"$", "param 0"},
                         {"${1}", "param -1 | { | real 1 | }"},
                         {"$12 +1", "param 12 | op 0 | real 1"},
                         {"$x1", "local x1"},
                         {"\xD7y:=1", "ipv y | := | real 1"},
                         {"0x1F", "long 31"},
                         {"1.5*2", "real 1.5 | op 3 | real 2"},
                         {"1e-3", "real 1 | op 1 | real 3"},
                         {"Is longint", "k #100:1"},
                         {"\xD4k100\x81\x47"
                          "2\xD4",
                          "k #100:2"},
                         // The separator of a placeholder is the localised one.
                         {"\xD4k100;2\xD4", "plugin #1002:0"},
                         {"[Orders]Lines'Price", "field 1.2/1"},
                         {"[Orders]", "field 1.0"},
                         {"[Nowhere]Total", "unres [Nowhere]Total"},
                     });
}

TEST_F(MultiByteTokenizerTest, SecondBytesAreNeverSymbols) {
  // 0x83 0x5B and 0x83 0x5C are two-byte characters whose second bytes are
  // "[" and a backslash.
  ExpectTokens(this, {
                         {"\x83\x5B"
                          "a:=1",
                          "var \x83\x5B"
                          "a | := | real 1"},
                         {"\x83\x5C\\2", "var \x83\x5C | op 16 | real 2"},
                         {"\x82\xA0 \x82\xA2 +1", "var \x82\xA0 \x82\xA2 | op 0 | real 1"},
                     });
  // Names are cut at a character boundary: 15 two-byte characters and one
  // more would cut one in half at 31 bytes.
  std::string name = "x";
  for (int i = 0; i < 16; ++i) name += "\x82\xA0";
  EXPECT_EQ(Describe("$" + name), "local " + name.substr(0, 31));
}

TEST_F(MultiByteTokenizerTest, TokensAreAppendedAtExactSize) {
  Handle source = nullptr;
  ASSERT_EQ(PtrToHand("a:=1", &source, 4), noErr);
  Handle code = NewHandleClear(kLineHeaderSize + kLineSlack);
  platform::WriteBE16(reinterpret_cast<UInt8*>(*code), 7);  // a break marker stays
  TokenizeMethodText(nullptr, code, source, 4, true);
  EXPECT_EQ(LineLength(code), 4 + 2 + 14);
  EXPECT_EQ(GetHandleSize(code), Size(LineLength(code)) + kLineHeaderSize + kLineSlack);
  EXPECT_EQ(platform::ReadBE16(reinterpret_cast<UInt8*>(*code)), 7);
  DisposeHandle(source);
  DisposeHandle(code);
}

// The deepest nesting one line's text can hold (32,767 bytes) is read in one
// pass: the tokens that no longer fit in the line (its length is a 16-bit
// word) are dropped, and the line stays whole.
TEST_F(MethodTokenizerTest, TheDeepestNestingALineHoldsIsReadWithoutRecursing) {
  for (const char* opening : {"(", "[", "-"}) {
    SCOPED_TRACE(opening);
    std::string text;
    while (text.size() < 32766) text += opening;
    text += "1";
    // The helper checks that the line is whole and reads to its end.
    EXPECT_FALSE(Tokens(text).empty());
  }
}

}  // namespace
}  // namespace language
