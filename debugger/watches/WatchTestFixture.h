// The fixture of the watch lists' tests: a process with its variables and
// call chain, a structure of two tables ([People] 1: Name, Age; [Items] 2:
// Code), and an application file with the lists the labels and values read
// (worded for the tests) and two constant groups. Header only: tests alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "debugger/watches/WatchStreams.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/VHandleStreamVIT.h"
#include "framework/system/StringLists.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/TokenTextTestSupport.h"
#include "language/core/WatchRowsTestSupport.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/LanguageSymbols.h"

namespace debugger::test {

using language::test::PStr;

// The items of the row ids a list holds, decoded as the list view does.
inline language::AWatch* DecodeForRows(UInt32 id) {
  language::AWatchRef holder;
  if (!DecodeWatchItemID(id, &holder)) return nullptr;
  language::AWatch* item = holder.Get();
  item->AddUse();
  return item;
}

// A saved watch list of the items in order, every row with `flags`, in
// *block (the caller's).
inline void SaveWatchList(const std::vector<language::AWatch*>& items, UInt32 flags,
                          Handle* block) {
  VHandleStreamVIT stream;
  ASSERT_EQ(stream.WriteHeader(), 0);
  for (language::AWatch* item : items) {
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(WriteWatchListEntry(&stream, item, flags), 0);
  }
  ASSERT_EQ(WriteWatchListEnd(&stream), 0);
  stream.DetachHandle(block);
}

class Rows : public language::test::FakeWatchRows {
 public:
  explicit Rows(language::MethodFrame* frame = nullptr) : FakeWatchRows(frame, DecodeForRows) {}
};

// The items of a string list by their numbers (1 the first).
using NumberedItems = std::vector<std::pair<int, const char*>>;

inline std::vector<std::string> Numbered(const NumberedItems& items) {
  std::vector<std::string> list;
  for (const auto& [n, text] : items) {
    if (list.size() < size_t(n)) list.resize(size_t(n));
    list[size_t(n - 1)] = text;
  }
  return list;
}

// The items of both, the second's where both number one.
inline NumberedItems MergedItems(NumberedItems items, const NumberedItems& more) {
  items.insert(items.end(), more.begin(), more.end());
  return items;
}

// The fixture's 851 (the nodes' titles) and 856 (the information rows'
// labels).
inline NumberedItems NodeTitleItems() {
  return {{1, "Line"},
          {2, "Variables"},
          {3, "Interprocess"},
          {4, "Process"},
          {5, "Locals"},
          {6, "Parameters"},
          {7, "Tables"},
          {8, "Semaphores"},
          {9, "Sets"},
          {10, "Processes"},
          {11, "Named selections"},
          {12, "Information"},
          {13, "Constants"}};
}
inline NumberedItems InformationLabelItems() {
  return {{1, "Cycle"},        {2, "Stack"},          {3, "Free memory"},   {4, "Transaction"},
          {5, "Self"},         {6, "Default table"},  {7, "Automatic one"}, {8, "Automatic many"},
          {9, "Destination"},  {10, "Trigger level"}, {12, "Limit"},        {13, "Lowest stack"},
          {14, "Memory load"}, {19, "Memory"},        {20, "Wired"}};
}

class WatchFixture : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    auto people = std::make_unique<TableStructure>();
    people->AddField("Name", kFieldAlpha);
    people->AddField("Age", kFieldLongint);
    OpenTableStructures().Append(std::move(people), "People");
    auto items = std::make_unique<TableStructure>();
    items->AddField("Code", kFieldLongint);
    OpenTableStructures().Append(std::move(items), "Items");
    std::vector<std::string> valueWords(9);
    valueWords[6] = "Yes";
    valueWords[7] = "No";
    valueWords[8] = "Undefined";
    using shell::test::MakeStringList;
    folder_.WriteResourceFile(
        "app.rsrc", {{'STR#', 104, MakeStringList(language::test::SymbolItems())},
                     {'STR#', 22, MakeStringList(language::test::TypeNameItems())},
                     {'STR#', 8, MakeStringList(language::test::CommandNameItems())},
                     {'STR#', 50, MakeStringList(valueWords)},
                     {'STR#', 852,
                      MakeStringList(Numbered({{2, "Error "},
                                               {4, " elements"},
                                               {6, " records"},
                                               {10, " (^0)"},
                                               {12, "###,###,##0 bytes"},
                                               {13, "###,###,##0 KB"},
                                               {25, "Selection"},
                                               {26, "Set "},
                                               {27, "Named selection "},
                                               {28, "Variable "}}))},
                     {'STR#', 851, MakeStringList(Numbered(NodeTitleItems()))},
                     {'STR#', 856, MakeStringList(Numbered(InformationLabelItems()))},
                     {'STR#', 483, MakeStringList({"", "On load", "On click"})},
                     {'STR#', 871, MakeStringList({"Low", "Some", "High", "Very high"})}});
    // Two constant groups with names, as the language pack holds them.
    const SInt16 saved = CurResFile();
    const SInt16 ref = platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdWrPerm);
    ASSERT_GT(ref, 0);
    AddResource(MakeStringList({"Is a document:1", "Is a folder:2"}), 'Q7K#', 14001,
                PStr("File kinds"));
    AddResource(MakeStringList({"North:0:l", "South"}), 'Q7K#', 14002, PStr("Directions"));
    CloseResFile(ref);
    if (saved > 0) UseResFile(saved);
    appFile_ = platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm);
    ASSERT_GT(appFile_, 0);
    shell::AppGlobals().applicationResFile = appFile_;
    // 'COM#' 8 as the pack has it: the format characters.
    shell::AppGlobals().displayFormats = {'#', '^', '*', '0', '.', ';', ' ', '&', '\x01', '-'};
    ResetStringListCache();
    shell::ReadLanguageSymbols();
    shell::LoadConstantsResources();
    debugger::CurrentDebuggerHooks().currentLocalTable = [] {
      return static_cast<void*>(LocalVariableTable());
    };
  }
  void TearDown() override {
    debugger::CurrentDebuggerHooks() = debugger::DebuggerHooks{};
    shell::DisposeConstantsTable();
    OpenTableStructures().Clear();
    ResetStringListCache();
    platform::CloseAllResFiles();
    ProcessLanguageFixture::TearDown();
  }

  shell::test::ScratchFolder folder_;
  SInt16 appFile_ = 0;
};

}  // namespace debugger::test
