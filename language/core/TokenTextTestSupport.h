// Test support for the texts of tokens and values: a small structure with
// subtables and an application file holding the lists those texts read, in
// the roles and item numbers the language gives them (the wording is the
// tests' own). Header only: linked into tests alone.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/CUniString.h"
#include "framework/system/StringLists.h"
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

namespace language::test {

// STR# 104 items 1 to 46.
inline std::vector<std::string> SymbolItems() {
  return {";",    "[",    "]",    "!",  "\"", "'",  "(",  ")",  "{",    "}",    "`",  "$",
          "",     "\xA4", ":=",   "+",  "-",  "*",  "/",  "^",  "<",    ">",    "=",  "\xB1",
          "#",    "&",    "|",    "<=", ">=", "*+", "*/", "->", "\xB2", "\xB3", "\\", "%",
          "\xA0", "\xD4", "\xD7", "^|", "~",  ">>", "<<", "?+", "?-",   "??"};
}

inline std::vector<std::string> KeywordItems() {
  return {"If", "Else",     "End if", "While",   "End while", "Case of",
          ":",  "End case", "For",    "End for", "Repeat",    "Until"};
}

// STR# 8 with the commands the tests name and the array type names.
inline std::vector<std::string> CommandNameItems() {
  std::vector<std::string> items(280);
  items[8 - 1] = "INTEGER PART";
  items[11 - 1] = "TEXT TO NUMBER";
  items[99 - 1] = "ABSOLUTE VALUE";
  const char* arrays[] = {"STRING ARRAY", "REAL ARRAY",    "INTEGER ARRAY", "LONGINT ARRAY",
                          "TEXT ARRAY",   "BOOLEAN ARRAY", "DATE ARRAY"};
  for (int i = 0; i < 7; ++i) items[size_t(217 + i)] = arrays[i];
  items[279 - 1] = "PICTURE ARRAY";
  items[280 - 1] = "POINTER ARRAY";
  return items;
}

inline std::vector<std::string> TypeNameItems() {
  std::vector<std::string> items(41);
  const std::pair<int, const char*> names[] = {
      {19, "Alpha"},           {20, "Real"},    {21, "Date"},    {22, "Text"}, {23, "Picture"},
      {24, "Subtable"},        {33, "Integer"}, {34, "Longint"}, {37, "Time"}, {38, "Boolean"},
      {40, "Integer 64 bits"}, {41, "BLOB"}};
  for (const auto& [item, name] : names) items[size_t(item - 1)] = name;
  return items;
}

inline std::vector<std::string> DisplayWordItems() {
  std::vector<std::string> items(13);
  items[4 - 1] = " elements";
  items[10 - 1] = " (^0)";
  items[11 - 1] = "Pointer";
  items[12 - 1] = "###,###,##0 bytes";
  items[13 - 1] = "###,###,##0 KB";
  return items;
}

// [Orders] (1): Number, Notes (subtable: Text), Lines (subtable: Price,
// Parts (subtable: Code)); [Customers] (2): Name. The application file holds
// the lists above, the time words and 'Q7K#' 14001.
class TokenTextFixture : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    auto make = [](std::initializer_list<std::pair<const char*, UInt8>> fields) {
      auto s = std::make_unique<TableStructure>();
      for (const auto& [name, type] : fields) s->AddField(name, type);
      return s;
    };
    auto parts = make({{"Code", kFieldAlpha}});
    auto lines = make({{"Price", kFieldLongint}, {"Parts", kFieldSubtable}});
    auto notes = make({{"Text", kFieldText}});
    auto orders =
        make({{"Number", kFieldLongint}, {"Notes", kFieldSubtable}, {"Lines", kFieldSubtable}});
    lines_ = lines.get();
    lines->SetSubtable(2, std::move(parts));
    orders->SetSubtable(2, std::move(notes));
    orders->SetSubtable(3, std::move(lines));
    orders_ = orders.get();
    OpenTableStructures().Append(std::move(orders), "Orders");
    auto customers = make({{"Name", kFieldAlpha}});
    customers_ = customers.get();
    OpenTableStructures().Append(std::move(customers), "Customers");

    std::vector<std::string> more = {"^|", "~", ">>", "<<", "?+", "?-", "??", "->"};
    std::vector<std::string> valueWords(9);
    valueWords[6] = "True";
    valueWords[7] = "False";
    valueWords[8] = "Undefined";
    folder_.WriteResourceFile(
        "app.rsrc",
        {{'STR#', 104, shell::test::MakeStringList(SymbolItems())},
         {'STR#', 404, shell::test::MakeStringList(more)},
         {'STR#', 34, shell::test::MakeStringList(KeywordItems())},
         {'STR#', 8, shell::test::MakeStringList(CommandNameItems())},
         {'STR#', 22, shell::test::MakeStringList(TypeNameItems())},
         {'STR#', 50, shell::test::MakeStringList(valueWords)},
         {'STR#', 852, shell::test::MakeStringList(DisplayWordItems())},
         {'STR#', 149,
          shell::test::MakeStringList({"hour", "minute", "second", "hours", "minutes", "seconds",
                                       ":", " AM", " PM", "PM"})},
         {'Q7K#', 14001, shell::test::MakeStringList({"Is a document:1", "Is a folder:2"})}});
    appFile_ = platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm);
    ASSERT_GT(appFile_, 0);
    shell::AppGlobals().applicationResFile = appFile_;
    // 'COM#' 8 as the pack has it: the format characters.
    shell::AppGlobals().displayFormats = {'#', '^', '*', '0', '.', ';', ' ', '&', '\x01', '-'};
    ResetStringListCache();
    shell::ReadLanguageSymbols();
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    ResetStringListCache();
    platform::CloseAllResFiles();
    LanguageFixture::TearDown();
  }

  TableStructure* orders_ = nullptr;
  TableStructure* lines_ = nullptr;
  TableStructure* customers_ = nullptr;
  shell::test::ScratchFolder folder_;
  SInt16 appFile_ = 0;
};

// The fixture above with what the lines of the language's texts name
// besides: the pack's digraphs ("<>" the interprocess mark, "[[" and "]]"
// the character reference marks), the language tables and constants, the
// project method "Compute" and the routine "PR Sum" of plug-in 10001.
class MethodTextFixture : public TokenTextFixture {
 protected:
  void SetUp() override {
    TokenTextFixture::SetUp();
    const UInt8 digraphs[] = {0xD7, 0,   2, '<',  '>', 0, 0xB2, 0,   2,
                              '[',  '[', 0, 0xB3, 0,   2, ']',  ']', 0};
    shell::AppGlobals().tokenizerSettings.fill(0);
    std::memcpy(shell::AppGlobals().tokenizerSettings.data(), digraphs, sizeof digraphs);
    shell::BuildLanguageTables();
    shell::LoadConstantsResources();
    methods_ = NewHandleClear(kMethodEntrySize);
    auto* entry = reinterpret_cast<UInt8*>(*methods_);
    std::memcpy(entry,
                "\x07"
                "Compute",
                8);
    platform::WriteBE16(entry + kMethodEntryCodeId, 200);
    ProjectMethodList().table = methods_;
    ProjectMethodList().count = 1;
    BuildMethodIndex(true);
    auto& plugins = PluginRoutineTables();
    plugins.plugins = {PluginRecord{10001, 0, 0}};
    plugins.routines.resize(1);
    std::memcpy(plugins.routines[0].name, "\x06PR Sum", 7);
    plugins.routines[0].plugin = 1;
  }
  void TearDown() override {
    ProjectMethodList().table = nullptr;
    ProjectMethodList().count = 0;
    DisposeHandle(methods_);
    ResetPluginRoutinesForTests();
    TokenTextFixture::TearDown();
  }

  Handle methods_ = nullptr;
};

// UTF-16 units as a string and back.
inline CUniString UniText(const std::u16string& units) {
  CUniString s;
  s.FromUniChars(SInt32(units.size()), reinterpret_cast<const UniChar*>(units.data()));
  return s;
}

inline std::u16string UniUnits(const CUniString& s) {
  return std::u16string(s.GetChars(), s.GetChars() + s.GetLength());
}

}  // namespace language::test
