// The colours of loaded form objects once the server has given the reader
// the drawing framework's palette.
#include "app/FormsRuntimeServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/RecordHooks.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Array.h"
#include "forms/entry/ui/VFormObject_ComboBox.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/entry/ui/VFormObject_List.h"
#include "forms/entry/ui/VFormObject_Plugin.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/VPointer.h"
#include "framework/ui/PopUpMenus.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/ui/RecordEntryCommands.h"
#include "language/core/EditorServices.h"
#include "language/core/MethodCalls.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/ResponderTestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "server/clients/DebugLog.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"

namespace app {
namespace {

namespace ft = forms::test;

// Each round loads a hand-built compact form holding one shape and compares the colours stored in
// its record with what GetPaletteColor gives for the same two indexes. Expected values are never
// written out, so the test holds for any palette, but it does need the services installed before
// the form is read.
TEST(FormsRuntimeServicesTest, ObjectColoursComeFromThePalette) {
  InstallFormsRuntimeServices();
  struct Case {
    SInt16 fore, back;
  };
  const Case cases[] = {{0, 7}, {2, 1000}, {1000, 1}, {5, 3}};
  for (const Case& c : cases) {
    ft::Bytes shape;
    // The reader takes the shape by position, so the order and width of these pieces matter. The
    // two colour words come last, foreground before background; the fixed bytes ahead of them are
    // the same in every round.
    shape.Step(2).Rect4(0, 0, 5, 5).W(1).W(1).U8(0).U8(0).Zeros(16).W(c.fore).W(c.back);
    const ft::Bytes form = ft::FormHead(1).Append(shape).Step(0);
    OSErr err = noErr;
    Handle loaded = forms::ReadCompactForm(form.b.data(), Size(form.b.size()), 1, &err);
    ASSERT_NE(loaded, nullptr) << err;
    Handle rect = forms::FormRecord::PageFirst(loaded, 1);
    PackedColor fore{}, back{};
    // The foreground and background indexes are resolved in one call, as a pair, so a case such as
    // {2, 1000} tests both values together and not two separate lookups.
    GetPaletteColor(c.fore, c.back, &fore, &back);
    EXPECT_EQ(forms::ShapeObjectRecord::foreColor::Get(rect), SInt32(fore)) << c.fore;
    EXPECT_EQ(forms::ShapeObjectRecord::backColor::Get(rect), SInt32(back)) << c.back;
    // The loaded list belongs to the test, and each round loads a new one, so it is disposed of
    // before the next.
    forms::DisposeObjectList(loaded);
  }
  RemoveFormsRuntimeServices();
}

// A form or object method runs with the form's context and table, and the
// debug log names the form and the object, whichever of the two the method
// runs for.
TEST(FormsRuntimeServicesTest, MethodsAndTheDebugLogSeeTheFormsContextsAndObjects) {
  InstallFormsRuntimeServices();
  TableStructure table;
  table.SetTableNumber(3);
  // The cast gives both list elements the type TableStructure*. A bare nullptr has a type of its
  // own, and the loop's element type could then not be deduced.
  for (TableStructure* t : {&table, static_cast<TableStructure*>(nullptr)}) {
    SCOPED_TRACE(t != nullptr ? "with a table" : "without a table");
    forms::VFormContext context(t, false);
    // The outer list holds the pages from page 0 on. "Name" is therefore on page 0, which is why
    // it is looked up below with PageFirst(form, 0), and page 1 is empty.
    Handle form = ft::BuildForm({{{"Name", 0, 0, 10, 10, forms::kVariableObject}}, {}});
    context.BuildFormObjects(form);
    context.form = form;
    context.SetCurrentPage(1);
    // Form names are Pascal strings: byte 0 is the length and the characters follow without a
    // terminator. The length must agree with the five bytes copied next.
    context.formName[0] = 5;
    std::memcpy(context.formName + 1, "Entry", 5);
    // Both pointers go through VObject* before becoming void*. A void* can only be turned back
    // into the type it came from, so using one common base lets the services take a form or an
    // object, and makes the comparison with seenContext below compare equal addresses.
    void* asContext = static_cast<VObject*>(&context);
    void* asObject =
        static_cast<VObject*>(forms::VFormObject::OfRecord(forms::FormRecord::PageFirst(form, 0)));
    ASSERT_NE(asObject, nullptr);
    // An object must lead to the context it was built in, and a context to itself, so both
    // subjects have the same expected answers.
    for (void* subject : {asObject, asContext}) {
      TableStructure* seenTable = nullptr;
      void* seenContext = nullptr;
      // Zero is neither of the expected results (3 with the table, 1 without), so a call that
      // leaves the number untouched fails.
      SInt16 number = 0;
      language::MethodCallSeams().formObjectContext(subject, &seenTable, &seenContext, &number);
      EXPECT_EQ(seenTable, t);
      EXPECT_EQ(seenContext, asContext);
      EXPECT_EQ(number, t != nullptr ? 3 : 1);
      EXPECT_EQ(language::MethodCallSeams().targetFormContext(subject), asContext);
    }
    Str255 name = {0};
    ASSERT_TRUE(server::DebugLogSubjects().objectName(asObject, name));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Name");
    EXPECT_FALSE(server::DebugLogSubjects().objectName(asContext, name)) << "a form is no object";
    // The log expects 1 in both rounds, even when the context has table 3, whereas
    // formObjectContext above reports 3 for that same context. The two services must not be made
    // to share one rule for the number.
    SInt16 tableNumber = 0;
    server::DebugLogSubjects().formDescription(asContext, &tableNumber, name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Entry");
    EXPECT_EQ(tableNumber, 1) << "no table context: the table is not open";
  }
  RemoveFormsRuntimeServices();
}

// The form object commands walk the method's form: page 0, then every
// page in order (an empty one adds nothing), each object deciding by its
// own matching; the visitor learns which objects the context shows. The
// list box getters take the first matching list box in that order.
// The list boxes are the server's list box objects, whose grid views need
// the framework started.
class FormObjectWalkTest : public views::test::ViewsTest {};

TEST_F(FormObjectWalkTest, FormObjectCommandsWalkTheFormsPagesInOrder) {
  InstallFormsRuntimeServices();
  using forms::test::Obj;
  forms::VFormContext context(nullptr, false);
  const UInt8 var = forms::kVariableObject, list = forms::kListBoxObject;
  // Page 0 has one object, page 1 three, page 2 none and page 3 two. With page 3 current, the
  // objects of pages 0 and 3 count as shown and those of page 1 do not.
  Handle form = ft::BuildForm(
      {{{"vShared", 0, 0, 10, 10, var}},
       {{"vFirst", 0, 0, 10, 10, var}, {"Lines", 20, 0, 40, 10, list}, {"Frame", 0, 0, 50, 50}},
       {},
       {{"vLast", 0, 0, 10, 10, var}, {"Lines2", 20, 0, 40, 10, list}}});
  context.BuildFormObjects(form);
  context.form = form;
  context.SetCurrentPage(3);
  void* asContext = static_cast<VObject*>(&context);
  // Finds an object by page and zero-based position, following the next links. For example,
  // objectOf(1, 1) starts at "vFirst" and takes one step to "Lines". The loop does not look for
  // the end of the page, so the index must be within it.
  auto objectOf = [&](SInt32 page, int index) -> void* {
    Handle r = forms::FormRecord::PageFirst(form, page);
    for (int i = 0; i < index; ++i) r = forms::FormObjectRecord::next::GetHandle(r);
    return static_cast<VObject*>(forms::VFormObject::OfRecord(r));
  };

  struct Seen {
    std::vector<std::string> names;
  } seen;
  int passed = 0;
  // The visitor captures nothing; its state comes through the three pointers handed to
  // ForEachMatchingFormObject, here &seen, &passed and null. It adds "+" to a shown object's name
  // and "-" to a hidden one, so one list checks order, matching and visibility.
  const language::commands::FormObjectVisitor record = [](void* objectRecord, bool shown,
                                                          void* first, void* second, void* third,
                                                          language::commands::VFormObjectRef* ref) {
    Str255 name;
    forms::FormObjectRecord::name::Get(static_cast<Handle>(objectRecord), name);
    static_cast<Seen*>(first)->names.push_back(
        std::string(reinterpret_cast<const char*>(name + 1), name[0]) + (shown ? "+" : "-"));
    ++*static_cast<int*>(second);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(ref, nullptr);
  };
  struct Case {
    const char* pattern;
    std::vector<std::string> visited;
    void* listBox;
  };
  // "v@" matches by prefix across pages and finds no list box. "Lines@" meets the hidden "Lines"
  // on page 1 before the shown "Lines2" on page 3, so the list box search returns the hidden one:
  // visibility plays no part in the choice. "lines2" shows that case is ignored.
  const Case cases[] = {
      {"v@", {"vShared+", "vFirst-", "vLast+"}, nullptr},
      {"Lines@", {"Lines-", "Lines2+"}, objectOf(1, 1)},
      {"lines2", {"Lines2+"}, objectOf(3, 1)},
      {"Frame", {"Frame-"}, nullptr},
      {"Nothing", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Str255 pattern;
    pattern[0] = UInt8(std::strlen(c.pattern));
    std::memcpy(pattern + 1, c.pattern, pattern[0]);
    // The results outlive a round, so they are emptied first; otherwise the names of the previous
    // pattern would be counted again.
    seen.names.clear();
    passed = 0;
    language::commands::ForEachMatchingFormObject(asContext, nullptr, pattern, record, &seen,
                                                  &passed, nullptr);
    EXPECT_EQ(seen.names, c.visited);
    EXPECT_EQ(passed, int(c.visited.size()));
    EXPECT_EQ(language::commands::FindFirstMatchingListBox(asContext, nullptr, pattern), c.listBox);
  }
  // The walk hands the visitor an object reference on each visit. Checking the live count after
  // all the patterns, including the one with no match, shows that every reference was given back.
  EXPECT_EQ(language::commands::VFormObjectRef::LiveCountForTests(), 0) << "a reference leaked";
  RemoveFormsRuntimeServices();
}

// The server's factory gives fields and the variables of the control
// kinds their control object, and each display kind that a class of its
// own claims (a scrollable area, a combo box, a hierarchical list, a plug-in
// area) that class; the passive objects stay plain.
TEST(FormsRuntimeServicesTest, FieldsAndControlVariablesGetControlObjects) {
  InstallFormsRuntimeServices();
  using forms::test::Obj;
  const UInt8 var = forms::kVariableObject, field = forms::kFieldObject;
  forms::VFormContext context(nullptr, false);
  // The variables share one object kind and differ in the number at the end of their braces; that
  // number decides the class made. The field and the last object, "Frame", have none. Page 0 is
  // left empty so that all objects are on page 1.
  Handle form = ft::BuildForm({{},
                               {{"fName", 0, 70, 20, 200, field},
                                {"bOK", 0, 0, 20, 60, var, 28},
                                {"aList", 30, 0, 90, 60, var, 6},
                                {"aCombo", 30, 70, 50, 160, var, 25},
                                {"hList", 100, 0, 160, 60, var, 23},
                                {"vArea", 100, 70, 160, 160, var, 11},
                                {"Frame"}}});
  context.BuildFormObjects(form);
  context.form = form;
  enum Class { kPlain, kControl, kArray, kComboBox, kList, kPlugin };
  // Objects are looked up by name and not by position, so a new entry needs an object of the same
  // name in the form above, though the order of the two lists is free.
  const struct {
    const char* name;
    Class made;
  } cases[] = {{"fName", kControl}, {"bOK", kControl},  {"aList", kArray}, {"aCombo", kComboBox},
               {"hList", kList},    {"vArea", kPlugin}, {"Frame", kPlain}};
  for (const auto& c : cases) {
    Str255 name;
    name[0] = UInt8(std::strlen(c.name));
    std::memcpy(name + 1, c.name, name[0]);
    forms::VFormObject* object = forms::VFormObject::OfRecord(forms::FindObjectByName(form, name));
    ASSERT_NE(object, nullptr) << c.name;
    Class made = kPlain;
    // A dynamic_cast to a base class also succeeds for objects of its derived classes. The
    // specific classes are therefore asked first and VFormObject_Control last; moved to the top,
    // it would report any class derived from it as kControl.
    if (dynamic_cast<forms::VFormObject_Array*>(object) != nullptr)
      made = kArray;
    else if (dynamic_cast<forms::VFormObject_ComboBox*>(object) != nullptr)
      made = kComboBox;
    else if (dynamic_cast<forms::VFormObject_List*>(object) != nullptr)
      made = kList;
    else if (dynamic_cast<forms::VFormObject_Plugin*>(object) != nullptr)
      made = kPlugin;
    else if (dynamic_cast<forms::VFormObject_Control*>(object) != nullptr)
      made = kControl;
    EXPECT_EQ(made, c.made) << c.name;
  }
  RemoveFormsRuntimeServices();
  // Removed, the services leave no maker of theirs behind: the same objects
  // are plain again.
  forms::VFormContext after(nullptr, false);
  // The form is built anew in a second context because an object's class is fixed when the object
  // is created. The objects made earlier keep theirs whatever happens to the factory.
  Handle again = ft::BuildForm({{},
                                {{"fName", 0, 70, 20, 200, field},
                                 {"bOK", 0, 0, 20, 60, var, 28},
                                 {"aList", 30, 0, 90, 60, var, 6},
                                 {"aCombo", 30, 70, 50, 160, var, 25},
                                 {"hList", 100, 0, 160, 60, var, 23},
                                 {"vArea", 100, 70, 160, 160, var, 11}}});
  after.BuildFormObjects(again);
  after.form = again;
  // Checks every object of the page by following the next links to null, so an object added to
  // this form is covered without a table of expected classes.
  for (Handle r = forms::FormRecord::PageFirst(again, 1); r != nullptr;
       r = forms::FormObjectRecord::next::GetHandle(r)) {
    forms::VFormObject* object = forms::VFormObject::OfRecord(r);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(dynamic_cast<forms::VFormObject_Control*>(object), nullptr)
        << forms::FormObjectClassName(forms::FormObjectClassOf(r));
    EXPECT_EQ(dynamic_cast<forms::VFormObject_Plugin*>(object), nullptr);
  }
}

// A form context given to the variable layer as a provider names the
// table of each scope, as the context itself answers them.
TEST(FormsRuntimeServicesTest, AFormContextNamesTheTablesOfItsVariables) {
  InstallFormsRuntimeServices();
  VQ7Variables* locals = new VQ7Variables();
  VQ7Variables* process = new VQ7Variables();
  // The current tables are kept aside and replaced by fresh ones, so the test neither reads nor
  // changes variables that others have set.
  VQ7Variables* savedLocals = LocalVariableTable();
  VQ7Variables* savedProcess = ProcessVariableTable();
  SetLocalVariableTable(locals);
  SetProcessVariableTable(process);
  forms::VFormContext context(nullptr, false);
  // The provider is an opaque pointer carrying the address of a VObject, not a real
  // VariableProvider object. The inner static_cast must stay, since reinterpret_cast alone would
  // not adjust the address to that base.
  auto* provider = reinterpret_cast<VariableProvider*>(static_cast<VObject*>(&context));
  // Scope 3 stands for no variable table. Here the provider only has to agree with the context
  // about it; further down, storing a value in it must fail.
  for (const UInt8 scope : {UInt8(kLocalScope), UInt8(kProcessScope), UInt8(3)}) {
    SCOPED_TRACE(int(scope));
    EXPECT_EQ(GetVariableTable(provider, scope), context.GetVariableTable(scope));
  }
  LangValue value{};
  value.type = kLongintType;
  value.longint = 42;
  Str255 name = {6, 'v', 'C', 'o', 'u', 'n', 't'};
  ASSERT_TRUE(SetTypedVariable(provider, kProcessScope, name, &value, nullptr, nullptr));
  LangValue read{};
  // Reads straight from the process table, past the provider, which shows where the value was
  // stored. A set and a get through the provider alone could agree with each other and still use
  // the wrong table.
  ASSERT_TRUE(process->GetValue(name, &read, nullptr, nullptr, nullptr)) << "the process's table";
  EXPECT_EQ(read.longint, 42);
  // Cleared so that the 42 expected next must come from the read through the provider and cannot
  // be left over from the direct read.
  read = LangValue{};
  ASSERT_TRUE(GetTypedVariable(provider, kProcessScope, name, &read, nullptr, nullptr, nullptr));
  EXPECT_EQ(read.longint, 42);
  EXPECT_FALSE(SetTypedVariable(provider, 3, name, &value, nullptr, nullptr)) << "no such scope";
  // The global pointers get their old tables back before the test's own are released, so they are
  // never left pointing at a table that has been given up.
  SetLocalVariableTable(savedLocals);
  SetProcessVariableTable(savedProcess);
  locals->Release();
  process->Release();
  RemoveFormsRuntimeServices();
}

// The editors and the debugger name a form object and its data source; an
// object without a name is named by the field it shows; what is no form
// object has neither.
TEST(FormsRuntimeServicesTest, EditorsNameTheFormObjectAndItsSource) {
  InstallFormsRuntimeServices();
  // Stands in for an object that shows a field, without needing a loaded form: only the data
  // source is overridden, and it always refers to field 2 of table 3.
  class FieldShown : public forms::VFormObject {
   public:
    using VFormObject::VFormObject;
    void GetDataSource(PointerRecord& out) override {
      out = PointerRecord{};
      const SInt16 field = 2, table = 3;
      // The field number goes to byte 2 and the table number to byte 4, with the other bytes zero.
      // memcpy writes them into the byte array without relying on its alignment.
      std::memcpy(out.bytes + 2, &field, sizeof field);
      std::memcpy(out.bytes + 4, &table, sizeof table);
    }
  };
  TableStructure table;
  // The number must equal the table number the data source gives. The fields count from 1 in the
  // order they are added, so field 2 is "City", the name expected for the unnamed object.
  table.SetTableNumber(3);
  (void)table.AddField("Name", kFieldAlpha);
  (void)table.AddField("City", kFieldAlpha);
  forms::VFormContext context(&table, false);
  struct Case {
    const char* objectName;
    const char* named;
  };
  for (const Case& c : {Case{"Town", "Town"}, Case{"", "City"}}) {
    SCOPED_TRACE(c.named);
    Handle record = forms::NewFieldObjectRecord();
    ASSERT_NE(record, nullptr);
    Str255 objectName;
    objectName[0] = UInt8(std::strlen(c.objectName));
    std::memcpy(objectName + 1, c.objectName, objectName[0]);
    forms::FormObjectRecord::name::Set(record, objectName);
    {
      // The inner block ends the object's life before its record is disposed of below, so the
      // object never outlasts the handle it was built on.
      FieldShown object(&context, record, 1);
      const void* asObject = static_cast<VObject*>(&object);
      language::FormDataSource source;
      language::GetContextDataSource(asObject, &source);
      EXPECT_EQ(source.kind, kPointerToField);
      EXPECT_EQ(source.table, 3);
      EXPECT_EQ(source.field, 2);
      Str255 name;
      language::CodeObjectName(&table, asObject, name, 32);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.named);
      // The size counts the length byte too: 3 leaves room for two characters, so "Town" becomes
      // "To" and "City" becomes "Ci".
      language::CodeObjectName(&table, asObject, name, 3);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]),
                std::string(c.named, 2))
          << "cut to the buffer";
    }
    DisposeHandle(record);
  }
  // The source starts with 1, 2, 3 and the name below with "old", so the checks show that a
  // subject which is no form object has its outputs cleared and not merely left alone.
  language::FormDataSource source{1, 2, 3};
  language::GetContextDataSource(static_cast<VObject*>(&context), &source);
  EXPECT_EQ(source.kind + source.table + source.field, 0) << "a form is no form object";
  Str255 name = {3, 'o', 'l', 'd'};
  language::CodeObjectName(&table, static_cast<VObject*>(&context), name, 32);
  EXPECT_EQ(name[0], 0);
  RemoveFormsRuntimeServices();
}

// The shell reaches a window's input form context, and REQUEST ENTRY its
// method's, only through what the server installs.
TEST(FormsRuntimeServicesTest, TheShellAndTheEntryCommandsReachInputFormContexts) {
  InstallFormsRuntimeServices();
  shell::InitWindowList();
  shell::AppGlobals().databaseOpen = 1;
  EXPECT_EQ(language::commands::RecordEntryHooks().requestEntry,
            &forms::RequestEntryForRunningMethod);
  const Rect bounds{40, 40, 140, 240};
  const unsigned char title[1] = {0};
  WindowRef window = NewCWindow(nullptr, &bounds, title, true, 0, nullptr, false, 0);
  ASSERT_TRUE(shell::RegisterAppWindow(window, 0, shell::kLayerDocument, nullptr, 0));
  ControlRef root = nullptr;
  // The root control is deactivated right after it is created, so finding it active later can only
  // be the work of the activation message.
  ASSERT_EQ(CreateRootControl(window, &root), noErr);
  (void)DeactivateControl(root);
  TableStructure table;
  {
    forms::saisierec context(&table);
    Handle form = ft::BuildForm({{}, {{"A", 10, 10, 30, 60}}});
    context.BuildFormObjects(form);
    context.form = form;
    context.SetCurrentPage(1);
    context.windowRef = window;
    EventRecord open;
    open.what = forms::kFormEventOpenForm;
    // The open event ties the context to its window: afterwards the window's attached object is
    // this context. Since windowRef says which window that is, it has to be set first.
    forms::FormWindowEventHandler(&context, &open);
    ASSERT_EQ(shell::GetWindowAttachedObject(window), &context);
    EXPECT_FALSE(shell::IsFormDialogWindow(window)) << "an input form";

    EventRecord gained;
    gained.what = forms::kFormEventActivation;
    // The message field carries the window, as in any activate event, and bit 0 of the modifiers
    // says that the window is gaining activation and not losing it.
    gained.message = WindowToMessage(window);
    gained.modifiers = 1;
    EXPECT_EQ(shell::SendKindActivateMessage(window, &gained), 1);
    EXPECT_TRUE(IsControlActive(root)) << "the form window's handler took the activation";

    EventRecord close;
    close.what = forms::kFormEventCloseForm;
    // The close event goes out while the context is still alive, because the handler works on the
    // pointer it is given. The window itself is disposed of only after the context is gone.
    forms::FormWindowEventHandler(&context, &close);
  }
  DisposeWindow(window);
  shell::AppGlobals().databaseOpen = 0;
  shell::DisposeWindowList();
  RemoveFormsRuntimeServices();
  EXPECT_EQ(shell::CurrentWindowKindHandlers().formContextActivate, nullptr);
}

// The engine's save of a form's record reaches the form through the hook
// the server installs: the form's objects get the save event (3).
TEST(FormsRuntimeServicesTest, SavingARecordRunsTheFormsSaveEvent) {
  // Static because the member functions of a local class cannot use the automatic variables of the
  // enclosing function.
  static std::vector<SInt32> events;
  class SaveProbe : public forms::VFormObject {
   public:
    using VFormObject::VFormObject;
    SInt32 RunObjectMethod(SInt32 event) override {
      events.push_back(event);
      return 0;
    }
  };
  InstallFormsRuntimeServices();
  // "Frame" has no kind of its own and so gets the plain maker. The probe must be in place before
  // BuildFormObjects, where the objects are made.
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kPlain)] =
      [](forms::VFormContext* context, Handle record, SInt32 page) -> forms::VFormObject* {
    return new SaveProbe(context, record, page);
  };
  {
    forms::VFormContext context(nullptr, false);
    Handle form = ft::BuildForm({{}, {{"Frame", 10, 10, 30, 60}}});
    context.BuildFormObjects(form);
    context.form = form;
    context.SetCurrentPage(1);
    // Anything recorded while the form was being set up is dropped, so the list holds just what
    // the save causes: a single 3, as the form has one object.
    events.clear();
    EXPECT_EQ(RunFormSave(1, static_cast<VObject*>(&context)), noErr);
    EXPECT_EQ(events, (std::vector<SInt32>{3}));
  }
  events.clear();
  EXPECT_EQ(RunFormSave(1, nullptr), noErr) << "no form: nothing to run";
  EXPECT_TRUE(events.empty());
  // The probe's maker was put in by this test and not by the services, so it is taken out
  // separately; left in place, it would make the plain objects of later tests.
  forms::ResetFormObjectFactory();
  RemoveFormsRuntimeServices();
  EXPECT_EQ(RecordLayerHooks().formSave, nullptr);
}

// A form object's pop-up menu pops up in the window of the frame showing
// its form: the plain menu's corner is taken in that window's port, and the
// native pop-up button is made in that window, in the font, size and style
// the object's record draws its text in.
class FormPopUpMenuTest : public views::test::ViewsTest {
 protected:
  // Removal is done here and not at the end of the test because TearDown runs even when a failed
  // ASSERT leaves the test early. The base class comes last, as it takes down what the fixture
  // stands on.
  void TearDown() override {
    RemoveFormsRuntimeServices();
    platform::sim::ResetMenus();
    ViewsTest::TearDown();
  }
};

TEST_F(FormPopUpMenuTest, AFormObjectsMenuIsPlacedInItsWindowAndDrawnInItsFont) {
  InstallFormsRuntimeServices();
  MenuRef menu = NewMenu(600, nullptr);
  // The length byte 0x0e is 14, the length of "Red;Green;Blue". AppendMenu splits the text at the
  // semicolons into three items, so "Blue" is item 3. The hexadecimal escape ends at "R", which is
  // not a hexadecimal digit.
  const unsigned char items[] = "\x0eRed;Green;Blue";
  AppendMenu(menu, items);
  InsertMenu(menu, -1);
  forms::VFormContext context(nullptr, false);
  Handle form = ft::BuildForm({{}, {{"vColour", 10, 10, 30, 110, forms::kVariableObject}}});
  context.BuildFormObjects(form);
  context.form = form;
  context.SetCurrentPage(1);
  Handle record = forms::FormRecord::PageFirst(form, 1);
  forms::VariableObjectRecord::fontNumber::Set(record, 4);
  forms::VariableObjectRecord::fontSize::Set(record, 14);
  forms::VariableObjectRecord::fontStyle::Set(record, bold);
  void* object = static_cast<VObject*>(forms::VFormObject::OfRecord(record));
  ASSERT_NE(object, nullptr);
  auto* frame = new forms::VFormWindow(nullptr, VWindow::kDocument, false, false, true);
  frame->MoveTo(50, 40, false);
  frame->ResizeTo(200, 100, false);
  frame->SetVisible(true);
  context.SetFormWindow(frame);
  const GrafPtr windowPort = GrafPtr(GetWindowPort(frame->GetWindowRef()));

  struct Seen {
    GrafPtr port = nullptr;
    SInt16 font = -1, size = -1;
    Style face = 0;
  };
  const Rect bounds{10, 10, 30, 110};
  struct Case {
    const char* name;
    SInt16 look;
    bool styled;
  } cases[] = {{"plain menu", 1, false}, {"native pop-up button", 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrafPtr before = nullptr;
    GetPort(&before);
    Seen seen;
    {
      platform::test::ScriptedResponder script;
      // The callback runs while the menu is being asked about, the only time the window's port and
      // text settings can be seen, since the caller's port is back once the call returns.
      platform::sim::ExpectQuestionCall(platform::QuestionKind::kMenu, "Blue",
                                        [&](const platform::Question&) {
                                          GetPort(&seen.port);
                                          seen.font = GetPortTextFont(seen.port);
                                          seen.size = GetPortTextSize(seen.port);
                                          seen.face = GetPortTextFace(seen.port);
                                          // A menu choice has the menu number in the high word and
                                          // the item in the low word: (600 << 16) | 3 is 39321603,
                                          // and masking the result with 0xFFFF gives item 3.
                                          return platform::ItemAnswer((600 << 16) | 3);
                                        });
      EXPECT_EQ(RunObjectPopUpMenu(object, bounds, 600, 1, 12, 0, 0, c.look) & 0xFFFF, 3);
    }
    EXPECT_EQ(seen.port, windowPort) << "asked in the object's window";
    if (c.styled) {
      EXPECT_EQ(seen.font, MappedFontNumber(4));
      EXPECT_EQ(seen.size, 14);
      EXPECT_EQ(seen.face, Style(bold));
    }
    GrafPtr after = nullptr;
    GetPort(&after);
    EXPECT_EQ(after, before) << "the caller's port comes back";
  }
  ReleaseMenu(menu);
}

// A window of a form dialog that stays open: the shell's idle step and its
// kind messages reach the dialog registered for the window, and nothing
// else.
TEST(FormsRuntimeServicesTest, TheShellHandsARegisteredDialogsWindowToItsCallback) {
  InstallFormsRuntimeServices();
  shell::InitWindowList();
  forms::ResetOpenFormDialogListForTests();
  Rect bounds{50, 50, 150, 250};
  // "\001D" is a length byte of 1 followed by "D". An octal escape stops after three digits;
  // written as "\x1D" it would swallow the letter and become one single character.
  WindowRef window = NewCWindow(nullptr, &bounds, reinterpret_cast<ConstStr255Param>("\001D"), true,
                                0, WindowRef(-1), false, 0);
  forms::FormDialogRecord record;
  forms::saisierec context(&record);
  // The record and the context refer to each other: the context is built on the record, and the
  // record then gets the context. Both links, and the window, are set before the dialog is
  // registered.
  record.formContext = &context;
  context.windowRef = window;
  // Static so that the callback can use it without a capture, and cleared next because a static
  // list would keep its entries if the test ran again in the same process.
  static std::vector<UInt16> seen;
  seen.clear();
  auto callback = [](forms::FormDialogRecord*, EventRecord* event, WindowRef) -> SInt32 {
    seen.push_back(event->what);
    return 5;
  };
  shell::WindowKindHandlers& handlers = shell::CurrentWindowKindHandlers();
  ASSERT_NE(handlers.formDialogIdle, nullptr);
  ASSERT_NE(handlers.formDialog, nullptr);
  EXPECT_FALSE(handlers.formDialogIdle(window)) << "no dialog registered for the window";
  forms::RegisterFormDialog(&record, callback);
  EXPECT_TRUE(handlers.formDialogIdle(window));
  EventRecord down{};
  down.what = mouseDown;
  static const unsigned char kEmpty[1] = {0};
  EXPECT_EQ(handlers.formDialog(window, 0, shell::kKindMessageEvent, kEmpty, &down), 5);
  // The idle step makes its own event and passes it to the callback, while the mouse click arrives
  // as it was sent. The call made before registration left nothing in the list.
  EXPECT_EQ(seen, (std::vector<UInt16>{forms::kFormEventIdle, mouseDown}));
  forms::UnregisterFormDialog(&record);
  // The same call returned the callback's 5 a moment ago; 0 now shows that the window no longer
  // leads to the dialog, although the window, record and context all still exist.
  EXPECT_EQ(handlers.formDialog(window, 0, shell::kKindMessageEvent, kEmpty, &down), 0);
  forms::ResetOpenFormDialogListForTests();
  DisposeWindow(window);
  shell::DisposeWindowList();
  RemoveFormsRuntimeServices();
  EXPECT_EQ(shell::CurrentWindowKindHandlers().formDialogIdle, nullptr);
}

}  // namespace
}  // namespace app
