// Related records at entry over two related tables of the engine: text
// entered into [Invoices]Customer, the many end of a relation to
// [Customers]Name, looks the customer up (as a prefix with the wildcard
// option) and, when none holds it, offers "CreateLinkedRecord"; accepted,
// the new customer is entered in [Customers]'s input form. Both forms are
// run by the real dialog toolkit and table-form loop, their questions
// answered by a scripted Responder; the forms' records come from recipes
// the layout reader of the test builds.
#include "forms/entry/ui/RelatedRecordEntry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/EnteredValues.h"
#include "forms/entry/ui/EnteredValueEntry.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ApplicationGlobals.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

// Its own namespace: the test programs build their files in batches.
namespace forms::related_record_test {
namespace {

using language::test::MakeText;
using test::Obj;

// Fields of the two tables.
enum : SInt16 { kName = 1, kCity = 2 };                     // [Customers]
enum : SInt16 { kNumber = 1, kCustomer = 2, kParent = 3 };  // [Invoices]
constexpr UInt8 kButton = 2;

// A form's pages and its buttons' standard actions.
struct FormRecipe {
  std::vector<std::vector<Obj>> pages;
  std::map<std::string, UInt8> actions;
};
std::map<SInt16, FormRecipe> gRecipes;

Handle ReadRecipe(const UInt8* data, Size length, OSErr* err) {
  *err = noErr;
  if (length < 6) return nullptr;
  const auto found = gRecipes.find(SInt16(platform::ReadBE16(data + 4)));
  if (found == gRecipes.end()) return nullptr;
  Handle form = test::BuildForm(found->second.pages);
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
    Handle r = it.Current();
    if (FormObjectRecord::kind::Get(r) != kVariableObject) continue;
    Str255 name;
    FormObjectRecord::name::Get(r, name);
    VariableObjectRecord::variableName::Set(r, name);
    VariableObjectRecord::takesFocus::Set(r, 1);
    const auto action =
        found->second.actions.find(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    if (action != found->second.actions.end())
      VariableObjectRecord::standardAction::Set(r, action->second);
  }
  return form;
}

Obj Var(const std::string& name, UInt8 displayKind, SInt16 top, SInt16 left) {
  Obj o;
  o.name = name;
  o.kind = kVariableObject;
  o.displayKind = displayKind;
  o.top = top;
  o.left = left;
  o.bottom = SInt16(top + 20);
  o.right = SInt16(left + 60);
  return o;
}

// An accept and a cancel button (question items 1 and 2), under a text.
FormRecipe OkCancel(const std::string& text) {
  FormRecipe recipe;
  recipe.pages = {
      {}, {Var(text, 0, 10, 10), Var("bOK", kButton, 40, 10), Var("bCancel", kButton, 40, 80)}};
  recipe.actions = {{"bOK", 2}, {"bCancel", 1}};
  return recipe;
}

constexpr SInt32 kAccept = 1;
constexpr SInt32 kCancel = 2;

// One field object over a record of its own, both disposed together.
class HeldObject {
 public:
  HeldObject(VFormContext* context, SInt16 field) : record_(NewFieldObjectRecord()) {
    FieldObjectRecord::fieldNumber::Set(record_, field);
    object_ = new VFormObject(context, record_, 0);
  }
  ~HeldObject() {
    delete object_;
    DisposeObjectRecord(record_);
  }
  HeldObject(const HeldObject&) = delete;
  HeldObject& operator=(const HeldObject&) = delete;
  VFormObject* get() const { return object_; }

 private:
  Handle record_;
  VFormObject* object_ = nullptr;
};

bool gMayCreate = true;
bool AccessHook(SInt16, bool write) { return !write || gMayCreate; }

class RelatedRecordEntryTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    const char* framework = std::getenv("Q7_FRAMEWORK_RESOURCE_FILE");
    ASSERT_NE(framework, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(framework, fsRdPerm), 0);
    platform::SetClock(&clock_);
    clock_.AdvanceTicks(1000);
    platform::SetEventSource(&source_);
    // The dialogs run on the main fiber: no scheduler pass may take their
    // input away to route it to a process.
    shell::Scheduler().noSliceYield = 1;
    ResetFormsRuntime();
    ResetFormObjectFactory();
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    GetFormLoadingHooks().readLayoutStream = ReadRecipe;
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    shell::InitWindowList();
    language::commands::RegisterLanguageUiCommands();
    shell::AppGlobals().databaseOpen = 1;
    ResetOpenFormDialogListForTests();
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    RecordLayerHooks().access = AccessHook;
    gMayCreate = true;

    auto customers = std::make_unique<TableStructure>();
    customers->AddField("Name", kFieldAlpha);
    customers->Field(kName).SetAlphaLength(20);
    customers->AddField("City", kFieldAlpha);
    customers->Field(kCity).SetAlphaLength(20);
    customers_ = AppendTestTable(std::move(customers), "Customers");
    auto invoices = std::make_unique<TableStructure>();
    invoices->AddField("Number", kFieldLongint);
    invoices->AddField("Customer", kFieldAlpha);
    invoices->Field(kCustomer).SetAlphaLength(20);
    invoices->AddField("Parent", kFieldLongint);
    invoices_ = AppendTestTable(std::move(invoices), "Invoices");
    FieldDescriptor customer = Invoices()->Field(kCustomer);
    customer.SetRelatedTable(customers_);
    customer.SetRelatedField(kName);
    FieldDescriptor parent = Invoices()->Field(kParent);
    parent.SetRelatedTable(invoices_);
    parent.SetRelatedField(kNumber);
    // The customer's name carries the two bits the nested entry clears.
    FieldDescriptor name = Customers()->Field(kName);
    name.SetFlags(UInt8(name.Flags() | kLinkedEntryClearedBits));

    for (const char* n : {"Adams", "Smith", "Smythe"}) AddCustomer(n);
    ASSERT_EQ(ClearSelection(customers_, 0), noErr);
    UnloadCurrentRecord(customers_);

    // The dialog is one of the program's forms, in a file of its resource chain.
    appForms_ = std::filesystem::temp_directory_path() /
                ("q7-related-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".rsrc");
    ASSERT_EQ(platform::CreateResFileAtPath(appForms_.string()), noErr);
    ASSERT_GT(platform::OpenResFileAtPath(appForms_.string(), fsRdWrPerm), 0);
    const SInt16 dialogId = 7001;
    gRecipes[dialogId] = OkCancel("mess0");
    Handle dialog = NewHandleClear(6);
    std::memcpy(*dialog, "FORM", 4);
    platform::WriteBE16(*dialog + 4, UInt16(dialogId));
    Str255 dialogName;
    dialogName[0] = UInt8(std::strlen(kCreateLinkedRecordForm));
    std::memcpy(dialogName + 1, kCreateLinkedRecordForm, dialogName[0]);
    AddResource(dialog, kFormResourceType, dialogId, dialogName);
    ASSERT_EQ(ResError(), noErr);
    const SInt16 input = AddForm("Input", OkCancel("vTitle"));
    // [Customers]'s form list: the one form "Input", the default of both kinds.
    std::vector<UInt8>& list = Customers()->formList;
    list.assign(size_t(kFormListHeadSize + kFormListEntrySize), 0);
    platform::WriteBE16(list.data(), 1);
    platform::WriteBE16(list.data() + 2, 1);
    platform::WriteBE16(list.data() + 4, 1);
    list[kFormListHeadSize] = 5;
    std::memcpy(list.data() + kFormListHeadSize + 1, "Input", 5);
    platform::WriteBE16(list.data() + kFormListHeadSize + kFormListEntryId, UInt16(input));

    ASSERT_EQ(GotoRecord(kNewCurrentRecord, invoices_), noErr);
    context_ = new VFormContext(Invoices(), false);
    (void)platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    delete context_;
    RecordLayerHooks().access = nullptr;
    VariableAccessHooks() = savedHooks_;
    UnloadCurrentRecord(invoices_);
    UnloadCurrentRecord(customers_);
    ResetOpenFormDialogListForTests();
    gRecipes.clear();
    GetFormLoadingHooks().readLayoutStream = nullptr;
    language::DisposeProcessWindows(&process_);
    shell::AppGlobals().databaseOpen = 0;
    shell::DiscardAllWindowUpdateRecords();
    shell::DisposeWindowList();
    platform::sim::ResetInputState();
    platform::sim::ResetEvents();
    platform::sim::ResetWindows();
    // The windows' groups went with them: the shell must not keep one.
    shell::AppWindows().appModalGroup = nullptr;
    ResetFormObjectFactory();
    EXPECT_EQ(LiveFormSlotCount(), 0);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    SetPseudoResVolume(nullptr);
    engine_structure::ResetForTests();
    shell::Scheduler().noSliceYield = 0;
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
    framework::ResetForTests();
    StopEngineAndLanguage();
    std::error_code ignored;
    std::filesystem::remove(appForms_, ignored);
  }

  TableStructure* Customers() { return OpenTableStructures().Structure(customers_); }
  TableStructure* Invoices() { return OpenTableStructures().Structure(invoices_); }

  SInt16 AddForm(const std::string& name, FormRecipe recipe) {
    const SInt16 id = UniquePseudoResID(kFormResourceType);
    gRecipes[id] = std::move(recipe);
    Handle bytes = NewHandleClear(6);
    std::memcpy(*bytes, "FORM", 4);
    platform::WriteBE16(*bytes + 4, UInt16(id));
    AddPseudoResource(bytes, kFormResourceType, id);
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    SetPseudoResourceName(kFormResourceType, id, p);
    return id;
  }

  void AddCustomer(const std::string& name) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, customers_), noErr);
    FieldValue v;
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    ASSERT_EQ(SetRecordFieldValue(*Customers(), *GetTableState(customers_)->record, kName, v),
              noErr);
    ASSERT_EQ(SaveCurrentRecord(customers_), noErr);
  }
  SInt32 CustomerCount() { return GetTableDescriptor(customers_)->recordCount; }

  // The relation byte of [Invoices]Customer.
  void SetRelation(SInt16 field, UInt8 bits) {
    FieldDescriptor d = Invoices()->Field(field);
    d.SetFlags2(bits);
  }

  std::string Alpha(TableStructure* table, RecordBuffer* record, SInt16 field) {
    FieldValue v;
    if (record == nullptr || GetRecordFieldValue(*table, *record, field, &v) != noErr)
      return "<none>";
    return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
  }
  std::string InvoiceCustomer() {
    return Alpha(Invoices(), GetTableState(invoices_)->record, kCustomer);
  }
  std::string CurrentCustomer() {
    return Alpha(Customers(), GetTableState(customers_)->record, kName);
  }
  std::vector<std::string> SelectedCustomers() {
    std::vector<SInt32> records;
    EXPECT_EQ(GetSelectionRecords(customers_, &records), noErr);
    std::vector<std::string> names;
    for (SInt32 r : records) {
      if (GotoRecord(r, customers_, false) != noErr) continue;
      names.push_back(CurrentCustomer());
    }
    return names;
  }
  UInt8 NameBits() { return Customers()->Field(kName).Flags() & kLinkedEntryClearedBits; }

  // Stores the typed text as the entry does, then the related-record steps.
  bool Enter(VFormObject* object, const std::string& typed) {
    LangValue text = MakeText(typed);
    bool accepted = StoreEnteredText(object, false, kNewCurrentRecord, text);
    if (accepted) accepted = CheckRelatedRecordsAtEntry(object, &text);
    DisposeValue(&text);
    return accepted;
  }
  static std::vector<std::string> Alerts() {
    std::vector<std::string> texts;
    for (const platform::Question& q : platform::sim::TakeAskedQuestions())
      if (q.kind == platform::QuestionKind::kAlert && !q.texts.empty())
        texts.push_back(q.texts.front());
    return texts;
  }

  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_{clock_};
  MemoryPseudoResVolume volume_;
  std::filesystem::path appForms_;
  SInt16 customers_ = 0, invoices_ = 0;
  VFormContext* context_ = nullptr;
  VariableHooks savedHooks_ = VariableAccessHooks();
};

constexpr UInt8 kAutomatic = kRelationManyToOneAutomatic;

// The lookup: the first customer whose name matches becomes current and
// the customers matching become the selection; with the wildcard option
// the typed text is a prefix and the field takes the name found, or shows
// the text as typed when none begins so.
TEST_F(RelatedRecordEntryTest, TheLookupMakesTheMatchingCustomerCurrent) {
  struct Case {
    const char* what;
    UInt8 relation;
    std::string typed;
    std::string field;  // the invoice's Customer afterwards
    std::vector<std::string> selected;
    std::string current;
  };
  const UInt8 wildcard = kAutomatic | kRelationWildcardChoice;
  const Case cases[] = {
      {"a prefix", wildcard, "Sm", "Smith", {"Smith", "Smythe"}, "Smith"},
      {"a prefix typed with the wildcard", wildcard, "Sm@", "Smith", {"Smith", "Smythe"}, "Smith"},
      {"a whole name as a prefix", wildcard, "Adams", "Adams", {"Adams"}, "Adams"},
      {"no name begins so", wildcard, "Zz", "Zz", {}, "<none>"},
      {"no name begins so, typed with the wildcard", wildcard, "Zz@", "Zz", {}, "<none>"},
      {"an exact name", kAutomatic, "Smythe", "Smythe", {"Smythe"}, "Smythe"},
      {"a prefix without the option", kAutomatic, "Sm", "Sm", {}, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRelation(kCustomer, c.relation);
    UnloadCurrentRecord(customers_);
    HeldObject field(context_, kCustomer);
    LangValue text = MakeText(c.typed);
    ASSERT_TRUE(StoreEnteredText(field.get(), false, kNewCurrentRecord, text));
    DisposeValue(&text);
    EXPECT_TRUE(LookUpRelatedRecord(field.get()));
    EXPECT_EQ(InvoiceCustomer(), c.field);
    EXPECT_EQ(CurrentCustomer(), c.current);
    EXPECT_EQ(SelectedCustomers(), c.selected);
  }
}

// No lookup for a relation that is not automatic, for a field of no
// relation, or for a field no index could hold; the customers' selection
// stays as it was.
TEST_F(RelatedRecordEntryTest, OnlyAnAutomaticRelationIsLookedUp) {
  ASSERT_EQ(ClearSelection(customers_, 0), noErr);
  SetRelation(kCustomer, kRelationWildcardChoice);
  for (SInt16 f : {kCustomer, kNumber}) {
    HeldObject field(context_, f);
    LangValue text = MakeText(f == kCustomer ? "Sm" : "4");
    ASSERT_TRUE(StoreEnteredText(field.get(), false, kNewCurrentRecord, text));
    DisposeValue(&text);
    EXPECT_TRUE(LookUpRelatedRecord(field.get()));
  }
  EXPECT_EQ(InvoiceCustomer(), "Sm");
  EXPECT_EQ(CurrentCustomer(), "<none>");
  EXPECT_EQ(SelectionCount(customers_), 0);
  HeldObject none(context_, 0);
  EXPECT_TRUE(LookUpRelatedRecord(none.get())) << "a field number out of range";
}

// The offer to create a customer: asked only for a name no customer has
// and not of the form's own table; declined or cancelled, nothing is
// created and the entry is refused; accepted twice, exactly one customer
// is created, the only one selected. The two bits of the customer's name
// are cleared only while its record is entered, and back on every way
// out, also when the process is asked to end inside the entry.
TEST_F(RelatedRecordEntryTest, ANewNameOffersToCreateTheCustomer) {
  struct Case {
    const char* what;
    SInt16 field;
    std::string typed;
    std::vector<SInt32> dialog;  // CreateLinkedRecord's answers
    std::vector<SInt32> input;   // [Customers]'s input form's answers
    bool endProcess;             // asked to end at the input form's question
    bool accepted;
    SInt32 created;
  };
  const Case cases[] = {
      {"an existing customer", kCustomer, "Smith", {}, {}, false, true, 0},
      {"a relation to the form's own table", kParent, "77", {}, {}, false, true, 0},
      {"declined", kCustomer, "Brown", {kCancel}, {}, false, false, 0},
      {"accepted, then the customer cancelled",
       kCustomer,
       "Brown",
       {kAccept},
       {kCancel},
       false,
       false,
       0},
      {"the process ends inside the customer's entry",
       kCustomer,
       "Brown",
       {kAccept},
       {kAccept},
       true,
       false,
       0},
      {"accepted twice", kCustomer, "Brown", {kAccept}, {kAccept}, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRelation(kCustomer, kAutomatic | kRelationProposeCreation);
    SetRelation(kParent, kAutomatic | kRelationProposeCreation);
    const SInt32 before = CustomerCount();
    std::vector<UInt8> bitsAsked;
    {
      platform::test::ScriptedResponder responder;
      for (SInt32 item : c.dialog)
        responder.Expect(platform::QuestionKind::kModalDialog, kCreateLinkedRecordForm,
                         platform::ItemAnswer(item));
      for (SInt32 item : c.input)
        platform::sim::ExpectQuestionCall(
            platform::QuestionKind::kModalDialog, "Input", [&](const platform::Question&) {
              bitsAsked.push_back(NameBits());
              EXPECT_EQ(CurrentCustomer(), c.typed) << "the new record holds the name";
              if (c.endProcess) process_.abortRequested = 1;
              return platform::ItemAnswer(item);
            });
      HeldObject field(context_, c.field);
      EXPECT_EQ(Enter(field.get(), c.typed), c.accepted);
    }
    process_.abortRequested = 0;
    EXPECT_EQ(bitsAsked, std::vector<UInt8>(c.input.size(), 0)) << "cleared while entered";
    EXPECT_EQ(NameBits(), kLinkedEntryClearedBits) << "and back afterwards";
    EXPECT_EQ(CustomerCount(), before + c.created);
    EXPECT_EQ(FrontWindow(), nullptr) << "both forms are gone";
    if (c.created == 1) {
      EXPECT_EQ(SelectedCustomers(), std::vector<std::string>{"Brown"});
    } else if (!c.dialog.empty()) {
      EXPECT_EQ(CurrentCustomer(), "<none>") << "the new record was dropped";
      EXPECT_EQ(InvoiceCustomer(), c.typed) << "the typed text stays";
    }
  }
}

// An empty value is offered only when the relation asks for it; a user
// who may not create customers is told so, and the field is emptied and
// accepted.
TEST_F(RelatedRecordEntryTest, EmptyValuesAndTheRightToCreate) {
  {
    SetRelation(kCustomer, kAutomatic | kRelationProposeCreation);
    platform::test::ScriptedResponder responder;
    HeldObject field(context_, kCustomer);
    EXPECT_TRUE(Enter(field.get(), "")) << "not asked";
  }
  {
    SetRelation(kCustomer, kAutomatic | kRelationProposeCreation | kRelationCreateEvenWhenEmpty);
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kModalDialog, kCreateLinkedRecordForm,
                     platform::ItemAnswer(kCancel));
    HeldObject field(context_, kCustomer);
    EXPECT_FALSE(Enter(field.get(), "")) << "asked, and declined";
  }
  (void)platform::sim::TakeAskedQuestions();
  gMayCreate = false;
  SetRelation(kCustomer, kAutomatic | kRelationProposeCreation);
  const SInt32 before = CustomerCount();
  HeldObject field(context_, kCustomer);
  LangValue text = MakeText("Brown");
  ASSERT_TRUE(StoreEnteredText(field.get(), false, kNewCurrentRecord, text));
  EXPECT_TRUE(OfferLinkedRecordCreation(field.get(), &text));
  EXPECT_EQ(text.size, 0) << "the text value is emptied";
  DisposeValue(&text);
  EXPECT_EQ(InvoiceCustomer(), "");
  EXPECT_EQ(CustomerCount(), before);
  EXPECT_EQ(Alerts(),
            std::vector<std::string>{EntryMessageText(EntryMessage{160, 2, "Customers"})});
  EXPECT_EQ(EntryMessageText(EntryMessage{160, 2, "Customers"}),
            "You may not create records in the table Customers.");
}

}  // namespace
}  // namespace forms::related_record_test
