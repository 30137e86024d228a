// In-place editing of a list object's items in a data-entry window, with
// the editing layer installed as the server installs it: the object's
// GoToRow opens the editor over the row, Return through the object stores
// the text and raises the data-change event (20) to the object's method,
// Escape drops the text, and a click on another row ends the edit first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/DatabaseParameters.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/HListEditing.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_List.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"

// Its own namespace: the test programs are built in batches of files.
namespace forms::list_editing_test {
namespace {

using test::BuildForm;
using test::Obj;

constexpr UInt32 Bit(int n) { return UInt32(1) << (n % 32); }
// Click, double click, data change, selection change.
constexpr UInt32 kMask1 = Bit(4) | Bit(13) | Bit(20) | Bit(31);

std::string ItemText(HListItemHandle item) {
  Str255 text;
  GetHListItemText(item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

class ListEditingInFormTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kList)] = MakeListObject;
    InstallHListDrawing(true);
    InstallHListEditing(true);
    platform::sim::ResetInputState();
  }
  void TearDown() override {
    InstallHListEditing(false);
    InstallHListDrawing(false);
    EngineFormWindowFixture::TearDown();
    for (HListRecord* list : lists_)
      if (IsHListValid(list)) FreeHList(list);
  }

  // Red, Green, Blue, every item enterable.
  HListRecord* Colours() {
    HListRecord* list = NewHList(255);
    lists_.push_back(list);
    for (const char* text : {"Red", "Green", "Blue"}) {
      Str255 p;
      p[0] = UInt8(std::strlen(text));
      std::memcpy(p + 1, text, p[0]);
      HListItemHandle item = AppendHListItem(list, p, 0, 0, 0, nullptr, false, false, 0,
                                             &list->firstItem, &list->lastItem);
      (**item).enterable = 1;
    }
    return list;
  }

  // A list object "vList" showing the list, whose method logs each form
  // event into <>vLog, in a shown window; the list may be edited.
  saisierec* Open(HListRecord* list) {
    auto* context = new saisierec(Structure());
    contexts.push_back(context);
    const SInt16 method =
        language::test::StorePackMethod({"<>vLog:=<>vLog+VALUE AS TEXT(FORM EVENT)+\";\""});
    Handle form =
        BuildForm({{}, {Obj{"vList", 10, 10, 110, 150, kVariableObject, 23, method, kMask1, 0}}});
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
      Handle r = it.Current();
      Str255 name;
      FormObjectRecord::name::Get(r, name);
      VariableObjectRecord::variableName::Set(r, name);
      VariableObjectRecord::takesFocus::Set(r, 1);
    }
    Put("vList", language::test::MakeLongint(HListReference(list)));
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, 300, 200);
    Send(context, kFormEventOpenForm);
    EXPECT_EQ(context->live, 1);
    list->editable = 1;
    ClearLogVariable();
    return context;
  }
  VFormObject* Object(saisierec* context) {
    Str255 p = {5, 'v', 'L', 'i', 's', 't'};
    return VFormObject::OfRecord(FindObjectByName(context->form, p));
  }
  static void Key(VFormObject* object, UInt8 character, UInt8 code) {
    VKeySwitch key(character, code, false, false, false);
    key.event.what = keyDown;
    key.event.message = (UInt32(code) << 8) | character;
    key.hasEvent = true;
    (void)object->HandleKey(key);
  }

  std::vector<HListRecord*> lists_;
};

TEST_F(ListEditingInFormTest, TheObjectsEditEndsAsItsKeysSay) {
  struct Case {
    const char* what;
    UInt8 character, code;
    std::string stored;
    std::string log;
  };
  const Case cases[] = {
      {"Return stores the text and raises the data change", 13, 0x24, "Teal", "20;"},
      {"Escape drops the text", 27, 0x35, "Green", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HListRecord* list = Colours();
    saisierec* context = Open(list);
    VFormObject* object = Object(context);
    ASSERT_NE(object, nullptr);
    object->GoToRow(2);
    EXPECT_EQ(list->selectedRow, 2);
    ASSERT_TRUE(IsHListEditing(list)) << "GoToRow opens the editor over row 2";
    Rect frame, expected;
    ASSERT_TRUE(GetHListEditorFrame(list, &frame));
    ASSERT_TRUE(GetHListEditRect(list, &expected));
    EXPECT_EQ(frame.left, expected.left);
    list->editor->SetMacText(reinterpret_cast<const UInt8*>("Teal"), 4, false);
    Key(object, c.character, c.code);
    EXPECT_FALSE(IsHListEditing(list));
    EXPECT_EQ(ItemText(GetHListRowItem(list, 2)), c.stored);
    EXPECT_EQ(Log().substr(0, c.log.size()), c.log);
    if (c.log.empty()) {
      EXPECT_EQ(Log().find("20;"), std::string::npos) << "no data change without a store";
    }
  }
}

// The editor lies over the text of its row: past the indentation of a
// child row, from the left or, for a window that writes right to left,
// from the right, one line high inside the row.
TEST_F(ListEditingInFormTest, TheEditorLiesOverItsRowsText) {
  struct Case {
    const char* what;
    SInt32 textDirection;  // the database's; 2 right to left
    bool rightToLeft;
  };
  const Case cases[] = {{"left to right", 0, false}, {"right to left", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DatabaseParameters().textDirection = c.textDirection;
    HListRecord* list = Colours();
    // Green's child, so the rows have parents.
    HListItemHandle green = (**list->firstItem).next;
    Str255 lime = {4, 'L', 'i', 'm', 'e'};
    HListItemHandle last = nullptr;
    HListItemHandle child = AppendHListItem(list, lime, 0, 0, 0, nullptr, false, false, 0,
                                            &(**green).firstChild, &last);
    (**child).enterable = 1;
    (**green).expanded = 1;
    MarkHListDirty(list);
    saisierec* context = Open(list);
    VFormObject* object = Object(context);
    ASSERT_NE(object, nullptr);
    object->GoToRow(3);
    ASSERT_TRUE(IsHListEditing(list));
    ASSERT_EQ(list->hasParentRows, 1);
    Rect frame;
    ASSERT_TRUE(GetHListEditorFrame(list, &frame));
    const bool treeLines = list->triangleStyle == 0;
    const SInt32 unit = treeLines ? std::max<SInt32>(list->indentWidth, 1) : 10;
    const SInt32 indent = unit + list->indentWidth + (treeLines ? 2 : 0);
    const Rect& r = list->listRect;
    EXPECT_EQ(frame.left, c.rightToLeft ? r.left + 2 : r.left + 2 + indent);
    EXPECT_EQ(frame.right, c.rightToLeft ? r.right - 2 - indent : r.right - 2);
    const SInt16 rowTop = SInt16(r.top + list->rowHeight * (3 - list->firstVisible - 1));
    EXPECT_GE(frame.top, rowTop);
    EXPECT_LE(frame.bottom, rowTop + list->rowHeight);
    EXPECT_EQ(list->editor->GetJustification(), c.rightToLeft ? 2 : 1);
    EndHListEdit(list);
  }
  DatabaseParameters().textDirection = 0;
}

}  // namespace
}  // namespace forms::list_editing_test
