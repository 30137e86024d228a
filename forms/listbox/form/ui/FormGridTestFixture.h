// The fixture of the list box form object's tests: a form window of the
// engine's form fixture whose page 1 holds one list box "lb" (list box
// variable lbSel), its columns and headers given by a table and written into
// the record's settings block as the layout tools write them, the form
// object made by VFormGrid's maker. Methods run as pack lines make the
// arrays; the object method and the column methods append their events to
// the interprocess variable vLog. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/listbox/VGridData.h"
#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/VGridView.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VHandleStream.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "platform/Memory.h"

namespace forms::test {

constexpr UInt32 EventBit(int n) { return UInt32(1) << (n % 32); }

// One column of the list box: its name, its array (process scope) and the
// array's column type, its header's name and variable, and its method
// (a logger of that name when non-empty) with the mask words.
struct GridColumnSpec {
  std::string name;
  std::string array;
  UInt8 type = kGridStringColumn;
  std::string header;
  std::string headerVariable;
  std::string method;
  UInt32 mask1 = 0, mask2 = 0;
};

class FormGridTest : public forms::test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ResetGridDefaults();
    forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kGrid)] = forms::MakeFormGrid;
  }
  void TearDown() override {
    forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kGrid)] = nullptr;
    EngineFormWindowFixture::TearDown();
  }

  // Runs method lines, each of which must succeed.
  void Run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      ASSERT_EQ(language::commands::test::RunPackLine(line, &frame_), 0);
    }
  }

  // A method that appends its name and the form event to vLog.
  static SInt16 Logger(const std::string& name, SInt32 answer = 0) {
    std::vector<std::string> text = {"<>vLog:=<>vLog+\"" + name +
                                     "\"+VALUE AS TEXT(FORM EVENT)+\";\""};
    if (answer != 0) text.push_back("$0:=" + std::to_string(answer));
    return language::test::StorePackMethod(text);
  }

  static VStr<255> Text(const std::string& text) {
    VStr<255> out;
    out.FromCString(text.c_str(), kCharSetMacRoman);
    return out;
  }

  // The settings block of a grid view with those columns, the header row
  // shown, as the layout tools write it.
  static Handle Settings(const std::vector<GridColumnSpec>& columns) {
    const VRect rect(0, 0, 200, 100);
    VGridView view(nullptr, nullptr, &rect);
    view.SetColumnHeaderShown(true, false);
    view.InsertColumns(1, SInt32(columns.size()), false);
    for (size_t i = 0; i < columns.size(); ++i) {
      const GridColumnSpec& c = columns[i];
      const SInt32 n = SInt32(i) + 1;
      view.SetColumnName(n, Text(c.name));
      if (!c.array.empty()) {
        view.SetColumnArray(n, Text(c.array), 1);
        view.SetColumnArrayType(n, c.type);
      }
      view.SetHeaderName(n, Text(c.header));
      if (!c.headerVariable.empty()) view.SetHeaderVariable(n, Text(c.headerVariable), 1);
      if (!c.method.empty()) view.SetColumnMethodId(n, Logger(c.method));
      view.SetColumnEventMask(n, c.mask1, c.mask2);
    }
    Handle block = nullptr;
    VHandleStream stream(&block);
    EXPECT_EQ(stream.DoOpenWriting(), 0);
    EXPECT_EQ(view.WriteToStream(&stream, 0), 0);
    stream.DoCloseWriting(true);
    return block;
  }

  // The form with the list box "lb" at (20, 30)-(120, 230) of page 1, in a
  // shown window (content 300 x 200), opened; settings null: a record
  // without settings. The object method logs "lb" for the mask's events.
  forms::VFormGrid* Open(const std::vector<GridColumnSpec>& columns, UInt32 mask1 = 0,
                         UInt32 mask2 = 0, bool withSettings = true) {
    auto* context = new saisierec(Structure());
    contexts.push_back(context);
    Handle form = BuildForm({{}, {Obj{"lb", 20, 30, 120, 230, kListBoxObject}}});
    Handle record = FormRecord::PageFirst(form, 1);
    const Size before = GetHandleSize(record);
    if (before < kListBoxRecordBytes) {
      SetHandleSize(record, kListBoxRecordBytes);
      std::memset(*record + before, 0, size_t(kListBoxRecordBytes - before));
    }
    Str255 name = {5, 'l', 'b', 'S', 'e', 'l'};
    ListBoxObjectRecord::variableName::Set(record, name);
    ListBoxObjectRecord::scope::Set(record, 1);
    if (mask1 != 0 || mask2 != 0) ListBoxObjectRecord::methodId::Set(record, Logger("lb"));
    ListBoxObjectRecord::eventMask1::Set(record, mask1);
    ListBoxObjectRecord::eventMask2::Set(record, mask2);
    if (withSettings) ListBoxObjectRecord::settings::Set(record, Settings(columns));
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, 300, 200);
    Send(context, kFormEventOpenForm);
    forms::LoadPageObjects(context, 0);
    context_ = context;
    record_ = record;
    auto* grid = dynamic_cast<forms::VFormGrid*>(forms::VFormObject::OfRecord(record));
    EXPECT_NE(grid, nullptr);
    ClearLogVariable();
    return grid;
  }

  saisierec* context_ = nullptr;
  Handle record_ = nullptr;
};

}  // namespace forms::test
