// Text entry in control objects over the engine's records: a form on a table
// of every field type in a shown window, keys typed through the window's
// handler as the event loop hands them over, pastes from another program's
// copy (platform::sim::ReplaceScrapFromOutside), object methods that write
// down the events they see, and the virtual clock for today's date.
#include "forms/entry/ui/ControlTextEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/EntryFilters.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/ui/ChoiceListDialogs.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/TextFrameDrop.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormValueText.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/Scrap.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessEvents.h"
#include "shell/Scheduler.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

using test::BuildForm;
using test::NameOf;
using test::Obj;

// The window's data-entry context; the events raised on objects are
// written down, and a test may play the method that rewrites the key of
// the before-keystroke event (17).
class KeyRewritingContext : public saisierec {
 public:
  // VFormContext is a virtual base, so this most derived class has to construct it itself; the
  // same table goes to both constructors to keep the two halves on one table.
  explicit KeyRewritingContext(TableStructure* table)
      : VFormContext(table, false), saisierec(table) {}
  // The event is logged before it is passed on, so the log gives the order in which events were
  // raised, outermost first. Events raised without an object leave no entry. The base class still
  // runs, and its result is returned unchanged.
  SInt32 RunObjectAndFormEvent(SInt32 event, VFormObject* object, VFormContext* subform,
                               bool refresh) override {
    if (object != nullptr)
      log += NameOf(object->GetObjectRecord()) + ":" + std::to_string(event) + ";";
    // The key is changed before the base class handles event 17, and it is changed in
    // pendingKeystroke because that is where the caller picks the key up again afterwards.
    if (event == 17 && rewrite) {
      const UInt8 c = rewrite(UInt8(pendingKeystroke.event.message & charCodeMask));
      // Only the character byte is replaced; the key code above it stays. With 'a' rewritten to
      // 'b', a message of 0x0061 becomes 0x0062, and a rewrite to 0 leaves a key without a
      // character.
      pendingKeystroke.event.message = (pendingKeystroke.event.message & ~UInt32(charCodeMask)) | c;
    }
    return saisierec::RunObjectAndFormEvent(event, object, subform, refresh);
  }
  // An empty function lets keys through untouched. It stays in force until it is reset, so tests
  // set it back to nullptr when their typing is done.
  std::function<UInt8(UInt8)> rewrite;
  // Entries have the form "name:event;" in the order raised, for instance "f1:17;f1:28;f1:45;".
  // The log grows until a test clears it, so clear it just before the action whose events are
  // compared as a whole.
  std::string log;
};

// The object's name carries the field number: field 8 becomes "f8", and Open reads the number back
// from it. Renaming such an object would therefore bind it to another field or make the parse
// throw.
Obj Field(SInt16 field, SInt16 top, SInt16 height = 20) {
  Obj o;
  o.name = "f" + std::to_string(field);
  o.kind = kFieldObject;
  o.top = top;
  o.left = 10;
  o.bottom = SInt16(top + height);
  o.right = 200;
  return o;
}

// The name serves twice, as the object's name and, once Open has run, as the name of the process
// variable behind it. A display kind of 0 gives a variable that can be entered, 1 one that is only
// shown.
Obj TextVar(const std::string& name, UInt8 displayKind, SInt16 top, SInt16 height = 20) {
  Obj o;
  o.name = name;
  o.kind = kVariableObject;
  o.displayKind = displayKind;
  o.top = top;
  o.left = 10;
  o.bottom = SInt16(top + height);
  o.right = 200;
  return o;
}

// Tests open a form with Open, move with Focus or a typed Tab, type with Type, then compare what
// the object shows (FrameText) with what the record holds (Stored). The two differ on purpose
// while an entry is under way.
class ControlTextEntryTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    // A fatal failure in the base set-up only leaves that function, so it has to be asked for
    // here; going on would install the queue over a half-built engine.
    if (HasFatalFailure()) return;
    // The text engine keeps state for the whole program. It is reset before and after each test so
    // that no frame or setting of one test reaches the next.
    MLTEResetProgramState();
    queue_.Install();
    // The form factory makes objects through this table. Without the entry, BuildFormObjects would
    // have no maker from this test for control objects, and Object() looks for VFormObject_Control
    // in particular.
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    // Keys held, scrap contents and questions asked are simulated state that outlives a test.
    // Emptying the questions here is what lets a test count its own alerts from zero.
    platform::sim::ResetInputState();
    platform::sim::ResetScrap();
    (void)platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    platform::sim::ResetScrap();
    // The queue is released before the base class takes the engine and its windows down, the
    // reverse of the order in SetUp.
    queue_.Release();
    MLTEResetProgramState();
    EngineFormWindowFixture::TearDown();
  }

  // Reads the current record in memory, not the table, so an entry shows here as soon as its field
  // has been left, without a save. A failed read is reported but does not stop the test; the
  // caller then gets a default value.
  FieldValue Stored(SInt16 field) {
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(*Structure(), *Current(), field, &v), noErr);
    return v;
  }
  // The alpha value is a Pascal string: its length in the first byte, the characters after it.
  // "Ann" is stored as 3, 'A', 'n', 'n'.
  static std::string Alpha(const FieldValue& v) {
    return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
  }

  // The form on the People table in a shown window, opened through event
  // 16; fields show the field their name gives ("f1" field 1), variables
  // are named as their objects.
  KeyRewritingContext* Open(const std::vector<Obj>& objects,
                            const std::function<void(Handle)>& adjust = {}) {
    // The context is registered in the fixture's list at once and not deleted by the tests, so a
    // test that opens several forms keeps them all until the fixture ends.
    auto* context = new KeyRewritingContext(Structure());
    contexts.push_back(context);
    Handle form = BuildForm({{}, objects});
    // The records are completed before BuildFormObjects runs, because the objects are made from
    // them. A setting changed in a record after that point has to go through the object's own
    // setters.
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
      Handle r = it.Current();
      Str255 name;
      FormObjectRecord::name::Get(r, name);
      if (FormObjectRecord::kind::Get(r) == kVariableObject) {
        // The variable takes the object's name, which is why a test can use Put("vName", ...) and
        // see the value in the object called vName. The focus flags let it be reached by program
        // and by Tab.
        VariableObjectRecord::variableName::Set(r, name);
        VariableObjectRecord::takesFocus::Set(r, 1);
        VariableObjectRecord::takesTabFocus::Set(r, 1);
        VariableObjectRecord::fontSize::Set(r, 12);
      } else if (FormObjectRecord::kind::Get(r) == kFieldObject) {
        // "f8" gives 8. A field object whose name does not continue with a number makes stoi
        // throw, so field objects for this helper come from Field.
        FieldObjectRecord::fieldNumber::Set(r, SInt16(std::stoi(NameOf(r).substr(1))));
        FieldObjectRecord::fieldOption97::Set(r, 1);
        FieldObjectRecord::fontSize::Set(r, 12);
      }
      // The test's own adjustment comes last and so overrides the defaults set just above, still
      // in time for the objects to be built from it.
      if (adjust) adjust(r);
    }
    context->BuildFormObjects(form);
    // The form and its page have to be in place before the window is shown, and the window before
    // the open event is sent; after that event the context counts as live.
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, 300, 300);
    Send(context, kFormEventOpenForm);
    EXPECT_EQ(context->live, 1);
    // Opening raises events on the objects too. Clearing the log here means a test sees only what
    // happens after Open returns.
    context->log.clear();
    return context;
  }
  // Keys as the event loop hands them to the form window: the window's
  // keyboard handler posts each as the event node the framework handles
  // while the form window's handler runs.
  void Type(saisierec* context, const std::string& keys) {
    for (const char k : keys) {
      // Special keys carry their Macintosh key codes: Tab 0x30, Return 0x24, keypad Enter 0x4C,
      // Delete 0x33. Other characters keep code 0. The code is what tells Enter from Return
      // besides the character.
      UInt32 code = 0;
      if (k == '\t') code = 0x30;
      if (k == '\r') code = 0x24;
      if (k == 3) code = 0x4C;
      if (k == 8) code = 0x33;
      EventRecord e{};
      e.what = keyDown;
      // The key code goes above the character byte, as in a real key event: Tab becomes 0x3009.
      e.message = (code << 8) | UInt8(k);
      e.when = TickCount();
      // The dispatcher runs first and may post the key as an event node. If it posted exactly one,
      // that node is marked as the one being handled while the form's handler runs, so the two see
      // the same key and it is not taken twice.
      const size_t before = queue_.posted.size();
      EXPECT_TRUE(platform::SendEventToDispatcher(e));
      if (queue_.posted.size() == before + 1) queue_.handled = queue_.posted.back();
      FormWindowEventHandler(context, &e);
      // The mark is dropped after each key; left in place it would point at an old node when the
      // next key is handled.
      queue_.handled = nullptr;
    }
  }
  // Gives null when the record's object is not a VFormObject_Control. The callers dereference the
  // result at once, so a misspelt name or a missing maker ends a test abruptly.
  VFormObject_Control* Object(saisierec* context, const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    return dynamic_cast<VFormObject_Control*>(
        VFormObject::OfRecord(FindObjectByName(context->form, p)));
  }
  static std::string FocusName(saisierec* context) {
    return context->focusObject != nullptr ? NameOf(context->focusObject) : "";
  }
  // Asks the object for its text, not the frame, so it also works when the field is edited in a
  // TextEdit record or has no frame at all. Positions count from 1. Each character is narrowed to
  // a byte, which is enough for the plain ASCII used here.
  static std::string FrameText(VFormObject_Control* object) {
    VText t;
    object->GetText(t);
    std::string s;
    for (SInt32 i = 1; i <= t.GetLength(); ++i) s.push_back(char(t.GetUniChar(i)));
    return s;
  }
  // The 2 is the way of moving that stands for the keyboard, as kByTab in the choice list test.
  // The assertion leaves only this helper, not the calling test, so the test goes on after a
  // failed move.
  static void Focus(saisierec* context, VFormObject* object) {
    ASSERT_TRUE(context->MoveFocusToObject(object, 2));
  }
  // The scrap afterwards holds just this text: what was there before, a picture included, is gone.
  // It counts as copied by another program, so a paste has to fetch it from the scrap.
  static void CopyFromOutside(const std::string& text) {
    platform::sim::ReplaceScrapFromOutside(
        {{'TEXT', std::vector<UInt8>(text.begin(), text.end())}});
  }
  // Taking the questions also removes them, so a second call returns only alerts asked since the
  // first. Questions of other kinds are removed with them but not returned.
  static std::vector<std::string> Alerts() {
    std::vector<std::string> texts;
    for (const platform::Question& q : platform::sim::TakeAskedQuestions())
      if (q.kind == platform::QuestionKind::kAlert && !q.texts.empty())
        texts.push_back(q.texts.front());
    return texts;
  }
  static Handle ExtraWith(Handle record, const std::function<void(Handle)>& fill) {
    // 70 bytes of fixed fields, then room for the longest Pascal string, one length byte and 255
    // characters. Cleared memory makes every field 0 until it is set below.
    Handle extra = NewHandleClear(70 + 256);
    // A list reference of -1 means that no list is set. The cleared 0 would not say that, so all
    // three are written before the test fills in its own.
    ObjectExtraRecord::reference1::Set(extra, -1);
    ObjectExtraRecord::reference2::Set(extra, -1);
    ObjectExtraRecord::reference3::Set(extra, -1);
    UInt8 noLimit[12] = {5};
    ObjectExtraRecord::value1::Set(extra, noLimit);
    ObjectExtraRecord::value2::Set(extra, noLimit);
    // Set by hand because the cleared record would make the object non-enterable; a test that
    // wants that sets it back to 0 in fill.
    ObjectExtraRecord::enterable::Set(extra, 1);
    fill(extra);
    // Variables and fields keep the handle at different places in their records, so writing it
    // through the wrong accessor would damage some other field. Whatever is not a variable is
    // treated as a field here.
    if (FormObjectRecord::kind::Get(record) == kVariableObject)
      VariableObjectRecord::extraRecord::Set(record, extra);
    else
      FieldObjectRecord::extraRecord::Set(record, extra);
    return extra;
  }
  static void SetFilter(Handle extra, const std::string& filter) {
    Str255 p;
    p[0] = UInt8(filter.size());
    std::memcpy(p + 1, filter.data(), filter.size());
    ObjectExtraRecord::filterText::Set(extra, p);
  }

  // Type compares this queue's length before and after a key to find the node posted for it, which
  // is why it is installed before any form is opened.
  text::test::TypedKeyQueue queue_;
};

// ---- The frame.

TEST(ControlTextFrameOptions, FollowTheObjectsHeightScrollBarsAndFocus) {
  // Each case names only the bits it is about: those in set must all be on, those in clear all
  // off. A bit in neither mask is not checked, so a new option does not break the cases that have
  // nothing to do with it.
  struct Case {
    const char* what;
    TextFrameTraits traits;
    UInt32 set, clear;
  };
  // The height at which text becomes multi-line is a line and a half. With a line of 16 that is
  // 24, so 23 is the last single-line height and 24 the first multi-line one.
  auto traits = [](SInt32 height) {
    TextFrameTraits t;
    t.height = height;
    t.lineHeight = 16;
    t.acceptsClick = true;
    return t;
  };
  TextFrameTraits readOnly = traits(20);
  readOnly.acceptsClick = false;
  // 20 high would be single-line by height alone; the expected multi-line bits can only come from
  // the scroll bar.
  TextFrameTraits vertical = traits(20);
  vertical.verticalScrollBar = true;
  TextFrameTraits verticalRtl = vertical;
  verticalRtl.rightToLeft = true;
  // The opposite check: 60 is well above 24, yet the bit that a height of 24 turns on has to stay
  // off.
  TextFrameTraits horizontal = traits(60);
  horizontal.horizontalScrollBar = true;
  // Four traits are combined in one case because each controls bits of its own. The bit expected
  // to be off here, 0x40000, is on in the first case, which has the same height.
  TextFrameTraits password = traits(20);
  password.fontNumber = kPasswordFontNumber;
  password.tabFocus = true;
  password.transparent = true;
  password.visible = false;
  const Case cases[] = {
      {"20 high in a line of 16: single-line", traits(20), 0x10 | 0x8000 | 0x40000 | 0x430000,
       0x80000 | 0x1 | 0x400},
      {"23 still single-line", traits(23), 0x10, 0x80000},
      {"24 multi-line", traits(24), 0x80085, 0x10},
      {"no click focus: read-only", readOnly, 0x400, 0x8000},
      {"a vertical scroll bar wins over the height", vertical, 0x87, 0x10 | 0x80000},
      {"right to left", verticalRtl, 0xA7 | 0x100, 0},
      {"a horizontal scroll bar", horizontal, 0x98, 0x80000},
      {"font 102, Tab, transparent, hidden", password, 0x200 | 4096 | 0x40, 0x40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both comparisons show the offending bits when they fail: the first gives the bits that were
    // found of those wanted, the second the bits that are on and must not be.
    const UInt32 options = TextFrameOptions(c.traits);
    EXPECT_EQ(options & c.set, c.set);
    EXPECT_EQ(options & c.clear, 0u);
  }
}

TEST_F(ControlTextEntryTest, AVariablesFrameIsSingleOrMultiLineByItsHeight) {
  // The threshold is worked out from the metrics of the 12-point font that Open gives the objects,
  // not written as a number, since it depends on the font present.
  FontInfo info{};
  platform::FontMetricsFor(0, 12, 0, &info);
  const SInt16 line = SInt16(info.ascent + info.descent + info.leading);
  // One and a half lines, rounded up: a line of 16 gives 24, a line of 15 gives (45 + 1) / 2 = 23.
  // The two variables are one pixel apart around it.
  const SInt16 threshold = SInt16((3 * line + 1) / 2);
  saisierec* context =
      Open({TextVar("vLow", 0, 10, SInt16(threshold - 1)), TextVar("vHigh", 0, 100, threshold)});
  struct Case {
    const char* name;
    bool multi;
    bool returnIsTheForms;
  };
  for (const Case& c : {Case{"vLow", false, true}, Case{"vHigh", true, false}}) {
    SCOPED_TRACE(c.name);
    VFormObject_Control* v = Object(context, c.name);
    ASSERT_NE(v->GetTextFrame(), nullptr) << "made when the page is attached";
    EXPECT_EQ((v->GetTextFrame()->GetOptionFlags() & kFrameTextMultiLine) != 0, c.multi);
    std::set<SInt16> keys;
    // These are the keys the object leaves to the form. Return (13) is among them only while the
    // text is single-line, since a multi-line text needs it for itself; Tab (9) is left to the
    // form in both.
    v->GetFormKeys(keys);
    EXPECT_EQ(keys.count(13) != 0, c.returnIsTheForms);
    EXPECT_EQ(keys.count(9), 1u);
  }
}

// ---- Typing, leaving and the record.

TEST_F(ControlTextEntryTest, TypedTextBecomesTheFieldsValueWhenTheFieldIsLeft) {
  // The form has two fields, so Tab goes from the first to the second and from there round to the
  // first. The text lives in the frame until the move; leaving the field is what checks it and
  // writes it to the record.
  KeyRewritingContext* context =
      Open({Field(recordtest::kAlpha, 10), Field(recordtest::kLongint, 40)});
  Focus(context, Object(context, "f1"));
  Type(context, "Ann");
  EXPECT_EQ(FrameText(Object(context, "f1")), "Ann");
  EXPECT_EQ(Alpha(Stored(recordtest::kAlpha)), "") << "not before the field is left";
  EXPECT_TRUE(Object(context, "f1")->IsModified());
  Type(context, "\t");
  EXPECT_EQ(FocusName(context), "f8");
  EXPECT_EQ(Alpha(Stored(recordtest::kAlpha)), "Ann");
  EXPECT_FALSE(Object(context, "f1")->IsModified());
  // The field takes its number as typed text; the conversion to 42 happens when the Tab leaves it.
  Type(context, "42\t");
  EXPECT_EQ(Stored(recordtest::kLongint).longValue, 42);
  // Each typed key raises 17 before it is taken, then 28, then 45 after the edit. The three are
  // searched for as one string, so another event between them would fail the test.
  EXPECT_NE(context->log.find("f8:17;f8:28;f8:45;"), std::string::npos) << context->log;
  EXPECT_NE(context->log.find("f8:20;f8:14;"), std::string::npos)
      << "the value is stored before the object is told it lost the focus: " << context->log;
}

// The window's activation reaches the focused field's frame; the
// application's own (forced) activation of a document window does not, and
// an object without the focus keeps its frame as it is.
TEST_F(ControlTextEntryTest, TheWindowsActivationReachesOnlyTheFocusedFrame) {
  KeyRewritingContext* context =
      Open({Field(recordtest::kAlpha, 10), Field(recordtest::kLongint, 40)});
  VFormObject_Control* field = Object(context, "f1");
  VFormObject_Control* other = Object(context, "f8");
  Focus(context, field);
  ASSERT_NE(field->GetTextFrame(), nullptr);
  ASSERT_NE(other->GetTextFrame(), nullptr);
  // Reads the focus flag of the text object itself, since the object's own idea of the focus does
  // not change when its window is merely deactivated.
  const auto focused = [](VFormObject_Control* object) {
    return object->GetTextFrame()->GetTextObject()->focused;
  };
  ASSERT_TRUE(focused(field));
  // Remembered instead of assumed, because the claim is only that the other frame's flag does not
  // change.
  const bool otherBefore = focused(other);
  struct Case {
    bool active, force, fieldAfter;
  };
  // The cases run in order on one frame that starts focused. It goes off, then on; a forced "off"
  // leaves it on; then off again, and a forced "on" leaves it off. Both forced calls ask for the
  // opposite of the present state, so a call that took effect would show. Reordering the cases
  // loses that.
  for (const Case& c :
       {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
        Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
    SCOPED_TRACE(std::to_string(c.active) + "/" + std::to_string(c.force));
    field->DispatchFocusActive(c.active, c.force);
    other->DispatchFocusActive(c.active, c.force);
    EXPECT_EQ(focused(field), c.fieldAfter);
    EXPECT_EQ(focused(other), otherBefore);
  }
}

TEST_F(ControlTextEntryTest, ARefusedEntryKeepsTheFocusTheTextAndTheModifiedMark) {
  KeyRewritingContext* context =
      Open({Field(recordtest::kAlpha, 10), Field(recordtest::kInteger, 40)});
  Focus(context, Object(context, "f7"));
  // 40000 is a good number but above 32767, the largest a 16-bit integer holds, so the refusal
  // comes from the field's type and not from the text. The Tab then moves nothing, and the record
  // keeps its 0.
  Type(context, "40000\t");
  EXPECT_EQ(FocusName(context), "f7") << "an integer refuses 40000";
  EXPECT_EQ(Alerts().size(), 1u) << "the application's message, once";
  EXPECT_EQ(FrameText(Object(context, "f7")), "40000") << "the entered text is put back";
  EXPECT_TRUE(Object(context, "f7")->IsModified());
  EXPECT_EQ(Stored(recordtest::kInteger).word, 0);
  // The refused text is still there, so it is selected for the next keys to replace it; otherwise
  // 32767 would be added to 40000. The largest allowed value is then accepted and the Tab goes
  // round to the first field.
  Object(context, "f7")->SelectAll();
  Type(context, "32767\t");
  EXPECT_EQ(FocusName(context), "f1");
  EXPECT_EQ(Stored(recordtest::kInteger).word, 32767);
}

// What Enter and Return do depends on whether the text is single-line, set here by a height of 20
// or 80. The focus, the text and the request to close the form together tell who took the key.
TEST_F(ControlTextEntryTest, EnterAndReturnInSingleAndMultiLineFields) {
  struct Case {
    const char* what;
    SInt16 height;
    std::string keys;
    // With an 'x' typed, the key is an ordinary letter until event 17 turns it into character 3.
    // So the field meets an Enter that the form has not already taken as its own.
    bool enterFromMethod;  // the before-keystroke method makes the 'x' an Enter
    std::string text;      // in the field afterwards
    std::string focus;     // where the focus is afterwards
    UInt8 closeRequested;
  };
  const Case cases[] = {
      {"Enter in a single-line field is the form's: it accepts", 20, "ab\x03", false, "ab", "", 1},
      {"Return in a single-line field moves the focus", 20, "ab\r", false, "ab", "f1", 0},
      {"Return in a multi-line text field is typed", 80, "a\rb", false, "a\rb", "f3", 0},
      {"Enter reaching a multi-line field is not typed and moves the focus", 80, "abx", true, "ab",
       "f1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record for each case, so the text stored by the case before is not in the field when
    // the next one starts typing.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    KeyRewritingContext* context =
        Open({Field(recordtest::kAlpha, 10), Field(recordtest::kText, 40, c.height)});
    Focus(context, Object(context, "f3"));
    // Other characters pass unchanged, so the "ab" in front of the 'x' is typed as usual.
    if (c.enterFromMethod) context->rewrite = [](UInt8 k) { return UInt8(k == 'x' ? 3 : k); };
    Type(context, c.keys);
    context->rewrite = nullptr;
    EXPECT_EQ(FocusName(context), c.focus);
    EXPECT_EQ(FrameText(Object(context, "f3")), c.text);
    EXPECT_EQ(context->closeRequested, c.closeRequested);
  }
}

// The method's answer is read back from the pending keystroke after event 17. Character 0 ends the
// key there: 28 and 45 are not raised because nothing was edited.
TEST_F(ControlTextEntryTest, TheBeforeKeystrokeMethodDropsOrReplacesTheKey) {
  struct Case {
    const char* what;
    std::function<UInt8(UInt8)> rewrite;
    std::string text;
    std::string events;
  };
  const Case cases[] = {
      {"dropped", [](UInt8) { return UInt8(0); }, "", "f1:17;"},
      {"replaced", [](UInt8 c) { return UInt8(c == 'a' ? 'b' : c); }, "b", "f1:17;f1:28;f1:45;"},
      {"kept", nullptr, "a", "f1:17;f1:28;f1:45;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyRewritingContext* context = Open({Field(recordtest::kAlpha, 10)});
    Focus(context, Object(context, "f1"));
    // Moving the focus into the field raises events of its own, and the log is compared as a whole
    // below.
    context->log.clear();
    context->rewrite = c.rewrite;
    Type(context, "a");
    EXPECT_EQ(FrameText(Object(context, "f1")), c.text);
    EXPECT_EQ(context->log, c.events);
    EXPECT_TRUE(Object(context, "f1")->IsModified()) << "a dropped key still counts";
    context->rewrite = nullptr;
  }
}

// A filter of the extra record holds while the field is edited; a mask that
// becomes full moves the focus on.
TEST_F(ControlTextEntryTest, TheEntryFilterHoldsWhileTheFieldIsEdited) {
  // The filter has to be in the extra record before the objects are built, hence the adjustment.
  // In "&9##-##" the 9 allows digits, each # is a place to fill and the hyphen is fixed text;
  // empty places show as underscores.
  KeyRewritingContext* context =
      Open({Field(recordtest::kAlpha, 10), Field(recordtest::kText, 40)}, [](Handle r) {
        if (NameOf(r) == "f1") ExtraWith(r, [](Handle e) { SetFilter(e, "&9##-##"); });
      });
  Focus(context, Object(context, "f1"));
  EXPECT_EQ(FrameText(Object(context, "f1")), "__-__");
  // '1' gives "1_-__", the 'a' is refused without using up a place, '2' gives "12-__", and '3'
  // skips the hyphen to give "12-3_".
  Type(context, "1a23");
  EXPECT_EQ(FrameText(Object(context, "f1")), "12-3_");
  EXPECT_EQ(FocusName(context), "f1");
  Type(context, "4");
  EXPECT_EQ(FocusName(context), "f3") << "the full mask moves on";
  // The fixed hyphen belongs to what is shown; the value stored is just the characters typed into
  // the places.
  EXPECT_EQ(Alpha(Stored(recordtest::kAlpha)), "1234");
}

// A value that changes under the object is shown again: the display text
// while the object is not edited, the edit text while it is.
TEST_F(ControlTextEntryTest, AChangedValueIsShownAgainInTheFrame) {
  // The three steps take the object from unfocused to focused and back, so both ways of showing a
  // value are gone through, including the return from the edit.
  KeyRewritingContext* context = Open({TextVar("vName", 0, 10), Field(recordtest::kAlpha, 40)});
  VFormObject_Control* v = Object(context, "vName");
  struct Step {
    const char* value;
    bool focused;
    std::string shown;
  };
  for (const Step& s :
       {Step{"Ann", false, "Ann"}, Step{"Bob", true, "Bob"}, Step{"Cy", false, "Cy"}}) {
    SCOPED_TRACE(s.value);
    if (s.focused)
      Focus(context, v);
    else
      Focus(context, Object(context, "f1"));
    // Put changes the variable behind the object's back. The object finds out in
    // RefreshFormValues, and a further refresh right after has to report that nothing changed.
    Put("vName", language::test::MakeText(s.value));
    RefreshFormValues(context);
    EXPECT_EQ(FrameText(v), s.shown);
    EXPECT_FALSE(v->RefreshContent(false)) << "unchanged: nothing to do";
  }
}

// The display format shows the value while the field is not edited; the
// edit shows it plain. A text field has no format; alignment codes go to the
// frame and the record.
TEST_F(ControlTextEntryTest, TheDisplayFormatShowsTheValueOutsideTheEdit) {
  // The same format is put in all three records, the text field's included. That the text field
  // then reports none is therefore a matter of its type, not of an empty record. The fields follow
  // each other as f2, f3, f1.
  KeyRewritingContext* context = Open(
      {Field(recordtest::kReal, 10), Field(recordtest::kText, 40), Field(recordtest::kAlpha, 70)},
      [](Handle r) {
        Str255 format;
        format[0] = 10;
        std::memcpy(format + 1, "###,##0.00", 10);
        FieldObjectRecord::format::Set(r, format);
      });
  VFormObject_Control* amount = Object(context, "f2");
  Str255 none;
  Object(context, "f3")->GetFormat(none, true);
  EXPECT_EQ(none[0], 0) << "a text field has no format";
  Str255 format;
  amount->GetFormat(format, true);
  EXPECT_EQ(format[0], 10);
  Focus(context, amount);
  Type(context, "1234.5\t");
  EXPECT_EQ(FocusName(context), "f3");
  EXPECT_EQ(Stored(recordtest::kReal).real, 1234.5);
  // The expected text comes from the formatter itself, given the same value and format, so the
  // test does not depend on which separators it uses.
  LangValue stored;
  stored.type = kRealType;
  stored.real = 1234.5;
  VText formatted;
  ASSERT_TRUE(FormatValueToPString(stored, format, formatted, nullptr, nullptr));
  std::string expected;
  for (SInt32 i = 1; i <= formatted.GetLength(); ++i)
    expected.push_back(char(formatted.GetUniChar(i)));
  // Makes sure that the format changes the text at all; if it did not, the next check could not
  // tell the formatted display from the plain one.
  EXPECT_NE(expected, "1234.5");
  EXPECT_EQ(FrameText(amount), expected) << "through the display format once left";
  // From f3 the first Tab goes to f1 and the second round to f2, the amount.
  Type(context, "\t\t");
  ASSERT_EQ(FocusName(context), "f2");
  EXPECT_EQ(FrameText(amount), "1234.5") << "plain while edited";
  struct Case {
    SInt16 code;
    SInt32 justification;
  };
  // The object keeps the alignment code it was given while the frame uses a numbering of its own:
  // 9 becomes 2, 11 becomes 3 and 8 becomes 1. A caller must not pass one where the other is
  // meant.
  for (const Case& c : {Case{9, 2}, Case{11, 3}, Case{8, 1}}) {
    amount->SetAlignment(c.code);
    EXPECT_EQ(amount->GetAlignment(), c.code);
    EXPECT_EQ(amount->GetTextFrame()->GetJustification(), c.justification);
  }
}

// ---- Enterable and default values.

TEST_F(ControlTextEntryTest, MakingADisplayKindOneVariableEnterableTurnsItIntoKindZero) {
  saisierec* context = Open({TextVar("vShown", 1, 10)});
  VFormObject_Control* v = Object(context, "vShown");
  Handle record = v->GetObjectRecord();
  struct Step {
    bool enterable;
    UInt8 kind;
  };
  // Enterable is turned on, off and on again, so the way back to kind 1 is checked too. The kind
  // in the record and the object's answer have to agree after each step.
  for (const Step& s : {Step{true, 0}, Step{false, 1}, Step{true, 0}}) {
    v->SetEnterable(s.enterable);
    EXPECT_EQ(VariableObjectRecord::displayKind::Get(record), s.kind);
    EXPECT_EQ(v->IsEnterable(), s.enterable);
  }
  // The other setters of the object's entry and look land in its records.
  v->SetEntryCode(301);
  Handle extra = VariableObjectRecord::extraRecord::GetHandle(record);
  EXPECT_EQ(ObjectExtraRecord::reference1::Get(extra), 301);
  EXPECT_EQ(ObjectExtraRecord::option2::Get(extra), 1);
  v->SetEntryCode(-1);
  EXPECT_EQ(ObjectExtraRecord::option2::Get(extra), 0);
  v->SetEntryFilter(reinterpret_cast<ConstStr255Param>("\x03&9#"));
  // The handle is read from the record again after the filter is set, since the setter changes the
  // extra record's size and the earlier handle is not to be relied on.
  extra = VariableObjectRecord::extraRecord::GetHandle(record);
  Str255 filter;
  ObjectExtraRecord::filterText::Get(extra, filter);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(filter + 1), filter[0]), "&9#");
  // 74 bytes: 70 of fixed fields, the length byte and three characters. The record is kept as long
  // as its text needs, so code that writes a longer filter has to make it grow.
  EXPECT_EQ(GetHandleSize(extra), 3 + 71);
  // The first number lands in the foreground colour and the third in the background colour; the
  // second is not checked here.
  v->SetColors(3, 0, 7);
  EXPECT_EQ(VariableObjectRecord::foreColor::Get(record), 3);
  EXPECT_EQ(VariableObjectRecord::backColor::Get(record), 7);
  v->SetFontStyle(1);
  EXPECT_EQ(VariableObjectRecord::fontStyle::Get(record), 1);
  SInt16 bold = 0;
  v->GetTextFrame()->GetBold(&bold, 0);
  EXPECT_NE(bold, 0) << "the frame follows the style";
}

TEST_F(ControlTextEntryTest, DefaultValuesOfANewRecord) {
  // The virtual clock is fixed first, so "#D" has one right answer whenever the test runs.
  clock.SetUnixSeconds(1700000000);  // 14 November 2023
  ASSERT_EQ(SetNextSequenceNumber(table_, 41), noErr);
  saisierec* context = Open(
      {Field(recordtest::kDate, 10), Field(recordtest::kAlpha, 40), Field(recordtest::kText, 70)},
      [](Handle r) {
        const std::string name = NameOf(r);
        // "#D" gives today's date, "#N" the table's next sequence number, and "A#" is no token at
        // all. Each goes to a field whose type can hold the result.
        const char* text = name == "f5" ? "#D" : name == "f1" ? "#N" : "A#";
        ExtraWith(r, [&](Handle e) {
          Str255 p;
          p[0] = UInt8(std::strlen(text));
          std::memcpy(p + 1, text, p[0]);
          ObjectExtraRecord::defaultText::Set(e, p);
        });
      });
  // The reset is run twice over the same new record. If each run took a number, the field would
  // hold 42 and the next number would be 43; instead they are 41 and 42.
  for (int pass = 0; pass < 2; ++pass)
    for (const char* name : {"f5", "f1", "f3"}) Object(context, name)->CallResetForRecord(true);
  const FieldValue born = Stored(recordtest::kDate);
  EXPECT_EQ(born.day, 14);
  EXPECT_EQ(born.month, 11);
  EXPECT_EQ(born.year, 2023);
  EXPECT_EQ(Alpha(Stored(recordtest::kAlpha)), "41") << "the number taken once for the record";
  EXPECT_EQ(GetNextSequenceNumber(table_), 42);
  LangValue v;
  // The literal is split after the length byte because 'A' is a hexadecimal digit: written in one
  // piece, "\x02A" would be read as one character.
  ASSERT_TRUE(ExpandDefaultToken(reinterpret_cast<ConstStr255Param>("\x02"
                                                                    "A#"),
                                 table_, &v));
  EXPECT_EQ(language::test::TextOf(v), "A#") << "a '#' at the end is text";
  // The expanded text is a value of the caller's and is released here once it has been compared.
  DisposeValue(&v);
}

// ---- Edit commands.

TEST(ControlTextEntryPaste, ATextEditRecordNeverPassesItsLimit) {
  // The limit is what is left of 32,700 once the selection, which the paste replaces, is taken off
  // the length. 100 characters with none selected leave 32,600; with all 100 selected the full
  // 32,700. At 40,000 the difference is negative and the answer is 0.
  struct Case {
    SInt32 length, selection, limit;
  };
  for (const Case& c : {Case{0, 0, 32700}, Case{100, 0, 32600}, Case{100, 100, 32700},
                        Case{32700, 0, 0}, Case{40000, 0, 0}}) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(TextEditPasteLimit(c.length, c.selection), c.limit);
  }
}

// A form without a window of its own edits its fields in TextEdit records
// made, in the port in use, for the time of the edit.
TEST_F(ControlTextEntryTest, WithoutAWindowAFieldIsEditedInATextEditRecord) {
  // This window only lends its port to draw in. It is never given to the form, so as far as the
  // form knows it has no window.
  auto* window = new VFormWindow(nullptr, VWindow::kDocument, false, false, true);
  window->SetVisible(true);
  SetPort(reinterpret_cast<GrafPtr>(GetWindowPort(window->GetWindowRef())));
  struct Case {
    const char* what;
    std::string filter;
    // With the caret after "abc" the paste has room for 32,700 - 3 = 32,697 of the 40,000
    // characters. With the text selected it has room for 32,700. Both cases end at the same total.
    SInt32 copied;    // characters of another program's copy, all '7'
    SInt32 caret;     // where the paste goes in "abc" (-1: all of it selected)
    SInt32 length;    // the field's text length afterwards
    bool cutRemoves;  // Cut then removes the selection
  };
  const Case cases[] = {
      {"40,000 into a caret after 3 kept: 32,700 in all", "", 40000, 3, 32700, true},
      {"40,000 over the whole text: 32,700", "", 40000, -1, 32700, true},
      {"a character filter keeps what it allows", "&9", 10, 3, 13, true},
      {"a mask pastes nothing and Cut only copies", "&9###", 10, -1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The steps of Open are done by hand here, because Open shows the form in a window, which
    // would give the field a frame.
    auto* context = new KeyRewritingContext(Structure());
    contexts.push_back(context);
    Handle form = BuildForm({{}, {Field(recordtest::kText, 10)}});
    Handle record = FormRecord::PageFirst(form, 1);
    FieldObjectRecord::fieldNumber::Set(record, recordtest::kText);
    FieldObjectRecord::fieldOption97::Set(record, 1);
    ExtraWith(record, [&](Handle e) { SetFilter(e, c.filter); });
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    // Entry is switched on directly, as the open event that goes with a shown window is not sent
    // for this form.
    context->entryAllowed = 1;
    VFormObject_Control* f = Object(context, "f3");
    f->Attach(0);
    EXPECT_EQ(f->GetTextFrame(), nullptr) << "no window, no frame";
    // The mask needs digits in its places, so that case starts from "123". The value is set by
    // program, and "abc" stays in the field although the character filter of the third case allows
    // only digits.
    LangValue abc = language::test::MakeText(c.filter == "&9###" ? "123" : "abc");
    f->SetValue(abc, true);
    DisposeValue(&abc);
    Focus(context, f);
    ASSERT_TRUE(f->HasTextEditor()) << "a TextEdit record for the edit";
    if (c.caret >= 0)
      f->SetSelection(c.caret, c.caret);
    else
      f->SelectAll();
    CopyFromOutside(std::string(size_t(c.copied), '7'));
    // In the filtered case the ten sevens are all allowed and join the "abc": 13 characters. Under
    // the mask nothing is added and the 3 characters stay.
    f->Paste();
    VText text;
    f->GetText(text);
    EXPECT_EQ(text.GetLength(), c.length);
    // With everything selected, the scrap has to receive the whole text, so its size equals the
    // length after the paste, whether or not Cut then removes the text.
    f->SelectAll();
    f->Cut();
    f->GetText(text);
    EXPECT_EQ(text.GetLength() == 0, c.cutRemoves);
    ScrapRef scrap = nullptr;
    Size size = 0;
    ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
    EXPECT_EQ(GetScrapFlavorSize(scrap, 'TEXT', &size), noErr) << "Cut copies in every case";
    EXPECT_EQ(size, c.length);
    // Moving the focus to no object ends the edit just as moving to another field does, and with
    // it the life of the TextEdit record.
    ASSERT_TRUE(context->MoveFocusToObject(nullptr, 2));
    EXPECT_FALSE(f->HasTextEditor()) << "the record goes with the edit";
  }
  // Keys go through the record's filter, and the entry becomes the field's
  // value when the field is left.
  auto* context = new KeyRewritingContext(Structure());
  contexts.push_back(context);
  Handle form = BuildForm({{}, {Field(recordtest::kAlpha, 10)}});
  Handle record = FormRecord::PageFirst(form, 1);
  FieldObjectRecord::fieldNumber::Set(record, recordtest::kAlpha);
  FieldObjectRecord::fieldOption97::Set(record, 1);
  ExtraWith(record, [](Handle e) { SetFilter(e, "&9"); });
  context->BuildFormObjects(form);
  context->form = form;
  context->SetCurrentPage(1);
  context->entryAllowed = 1;
  VFormObject_Control* f = Object(context, "f1");
  f->Attach(0);
  Focus(context, f);
  ASSERT_TRUE(f->HasTextEditor());
  context->log.clear();
  // Keys go straight to the field, since Type works through a window's keyboard handler and this
  // form has none. '1' and '2' pass the digit filter, 'a' is refused, and all three raise 17, 28
  // and 45.
  for (const char k : std::string("1a2")) {
    EventRecord e{};
    e.what = keyDown;
    e.message = UInt8(k);
    EXPECT_TRUE(f->DispatchKey(VKeySwitch(e, false)));
  }
  EXPECT_EQ(FrameText(f), "12");
  EXPECT_EQ(context->log, "f1:17;f1:28;f1:45;f1:17;f1:28;f1:45;f1:17;f1:28;f1:45;")
      << "a refused key still raises its events";
  ASSERT_TRUE(context->MoveFocusToObject(nullptr, 2));
  EXPECT_EQ(Alpha(Stored(recordtest::kAlpha)), "12");
  // The port belongs to the window, so it is given up before the window is deleted; the other way
  // round the current port would point at freed memory.
  SetPort(nullptr);
  delete window;
}

// A character filter is applied to each pasted character, so "a1b2" leaves "12". A mask ignores
// the paste as a whole, even when, as with "1234", the characters would fit its places.
TEST_F(ControlTextEntryTest, PastingThroughTheFieldsFilter) {
  struct Case {
    const char* what;
    std::string filter;
    std::string copied;
    std::string text;
  };
  const Case cases[] = {
      {"no filter", "", "a1b2", "a1b2"},
      {"a character filter keeps the digits", "&9", "a1b2", "12"},
      {"a mask takes nothing from a paste", "&9##-##", "1234", "__-__"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyRewritingContext* context = Open({Field(recordtest::kAlpha, 10)}, [&](Handle r) {
      ExtraWith(r, [&](Handle e) { SetFilter(e, c.filter); });
    });
    VFormObject_Control* f = Object(context, "f1");
    Focus(context, f);
    CopyFromOutside(c.copied);
    context->log.clear();
    f->Paste();
    EXPECT_EQ(FrameText(f), c.text);
    // A paste raises neither 17 nor 28, as no key is involved, and it raises 45 even when the mask
    // let nothing in.
    EXPECT_EQ(context->log, "f1:45;") << "after edit";
  }
}

// The value in the record is the picture followed by 6 bytes that do not belong on the scrap, so
// Copy gives 26 - 6 = 20 bytes and Paste makes 26 of them again. A field with no text frame still
// answers the edit commands.
TEST_F(ControlTextEntryTest, APictureFieldGoesToTheScrapWithoutItsTrailerAndComesBackWithIt) {
  KeyRewritingContext* context = Open({Field(recordtest::kPicture, 10, 60)});
  VFormObject_Control* f = Object(context, "f4");
  EXPECT_EQ(f->GetTextFrame(), nullptr) << "a picture has no text frame";
  // A picture of 20 data bytes and its 6-byte trailer.
  std::vector<UInt8> bytes(26);
  // Bytes counting up from 1, so a shift or a loss at either end would show in the comparison
  // after the paste.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = UInt8(i + 1);
  LangValue picture;
  picture.type = kPictureType;
  picture.handle = NewHandle(Size(bytes.size()));
  picture.size = SInt32(bytes.size());
  std::memcpy(*picture.handle, bytes.data(), bytes.size());
  f->SetValue(picture, true);
  // The handle is released as soon as the value is set. The size read from the record afterwards
  // shows that it does not depend on this handle.
  DisposeHandle(picture.handle);
  EXPECT_EQ(Stored(recordtest::kPicture).size, 26) << "stored in the record";
  LangValue read;
  ASSERT_TRUE(f->GetValue(&read, nullptr, false));
  ASSERT_EQ(read.type, kPictureType);
  ASSERT_EQ(GetHandleSize(read.handle), 26);
  f->Copy();
  ScrapRef scrap = nullptr;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  Size size = 0;
  ASSERT_EQ(GetScrapFlavorSize(scrap, 'PICT', &size), noErr);
  EXPECT_EQ(size, 20);
  f->Clear();
  ASSERT_TRUE(f->GetValue(&read, nullptr, false));
  // After Clear the value is still a picture with a handle, only of size 0, so readers can ask for
  // its size without a check for null.
  EXPECT_EQ(GetHandleSize(read.handle), 0) << "cleared";
  context->log.clear();
  f->Paste();
  ASSERT_TRUE(f->GetValue(&read, nullptr, false));
  ASSERT_EQ(GetHandleSize(read.handle), 26) << "the trailer added back";
  // Just the 20 picture bytes are compared; the 6 behind them are made anew by the paste and need
  // not equal the old ones.
  EXPECT_EQ(std::memcmp(*read.handle, bytes.data(), 20), 0);
  EXPECT_EQ(context->log, "f4:20;f4:45;");
}

// Cut and Copy follow the selection, Paste the kind of data on the scrap, Undo the context's flag.
// The picture field offers Cut although no picture was put in it here.
TEST_F(ControlTextEntryTest, TheEditMenuFollowsTheSelectionTheScrapAndTheUndoState) {
  KeyRewritingContext* context =
      Open({Field(recordtest::kAlpha, 10), Field(recordtest::kPicture, 40, 60)});
  VFormObject_Control* name = Object(context, "f1");
  Focus(context, name);
  Type(context, "ab");
  struct Case {
    const char* what;
    std::function<void()> setUp;
    VFormObject_Control* object;
    bool cut, paste, undo;
  };
  // The cases share one form and run in order. The last one expects Cut because the text is still
  // selected from the second case, so a case moved or added in between can change what it sees.
  const Case cases[] = {
      {"a caret, nothing on the scrap", [&] { name->SetSelection(2, 2); }, name, false, false,
       false},
      {"a selection and a text copied elsewhere",
       [&] {
         name->SelectAll();
         CopyFromOutside("x");
       },
       name, true, true, false},
      {"a picture field takes a picture",
       [] {
         platform::sim::ReplaceScrapFromOutside({{'PICT', std::vector<UInt8>(10, 1)}});
       },
       Object(context, "f4"), true, true, false},
      {"a text copied elsewhere is no picture", [] { CopyFromOutside("x"); }, Object(context, "f4"),
       true, false, false},
      {"the undo state", [&] { context->undoValid = 1; }, name, true, false, true},
  };
  EXPECT_EQ(context->undoValid, 1) << "typing leaves something to undo";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undo and scrap are emptied first, then the case makes its own state. In the other order the
    // last case's undo flag would be wiped before the menu is asked.
    context->undoValid = 0;
    platform::sim::ResetScrap();
    c.setUp();
    FormEditMenuState state;
    c.object->GetEditMenuState(state);
    EXPECT_EQ(state.canCut, c.cut);
    EXPECT_EQ(state.canCopy, c.cut);
    EXPECT_EQ(state.canPaste, c.paste);
    EXPECT_EQ(state.canUndo, c.undo);
    EXPECT_FALSE(state.canRedo);
    EXPECT_TRUE(state.canClear);
    EXPECT_TRUE(state.canSelectAll);
  }
}

// The undo state belongs to the edit under way. Leaving f1 drops it, so an Undo in f3 cannot bring
// back a text that was typed in f1.
TEST_F(ControlTextEntryTest, UndoRightAfterAFocusMoveWithNoUndoStateDoesNothing) {
  KeyRewritingContext* context =
      Open({Field(recordtest::kAlpha, 10), Field(recordtest::kText, 40)});
  Focus(context, Object(context, "f1"));
  Type(context, "ab\t");
  ASSERT_EQ(FocusName(context), "f3");
  EXPECT_EQ(context->undoValid, 0);
  context->log.clear();
  Object(context, "f3")->Undo();
  EXPECT_EQ(context->log, "") << "no after-edit event";
  EXPECT_EQ(FrameText(Object(context, "f3")), "");
}

// ---- Related records: the entry's last step.

// Leaving a field that is the many end of an automatic relation with the
// wildcard option looks the typed prefix up: the customer found becomes
// current and the field shows its whole name; with none, the text as typed.
TEST_F(ControlTextEntryTest, LeavingARelatedFieldLooksUpTheRecordItsPrefixNames) {
  auto customers = std::make_unique<TableStructure>();
  customers->AddField("Name", kFieldAlpha);
  // A relation joins fields by value; the customer's name is an alpha field of up to 20
  // characters, long enough for both names.
  customers->Field(1).SetAlphaLength(20);
  const SInt16 table = AppendTestTable(std::move(customers), "Customers");
  // The structure was moved into the list of open tables, so from here on it is reached through
  // the table's number; the local pointer is empty.
  TableStructure* related = OpenTableStructures().Structure(table);
  for (const std::string name : {"Adams", "Smith"}) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table), noErr);
    FieldValue v;
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    ASSERT_EQ(SetRecordFieldValue(*related, *GetTableState(table)->record, 1, v), noErr);
    ASSERT_EQ(SaveCurrentRecord(table), noErr);
  }
  // Saving the last customer leaves it current. It is unloaded so that a current customer seen
  // later can only have come from the lookup.
  UnloadCurrentRecord(table);
  // The settings made through this local are not written back by a further call; the form opened
  // below finds them in the structure. They have to be complete before it opens.
  FieldDescriptor relation = Structure()->Field(recordtest::kAlpha);
  relation.SetRelatedTable(table);
  relation.SetRelatedField(1);
  relation.SetFlags2(kRelationManyToOneAutomatic | kRelationWildcardChoice);

  KeyRewritingContext* context =
      Open({Field(recordtest::kAlpha, 10), Field(recordtest::kLongint, 40)});
  struct Case {
    const char* typed;
    const char* shown;
    const char* current;
  };
  // "Sm" begins only "Smith", so that record is loaded and its whole name replaces the prefix.
  // "Zz" begins no name: the text stays as typed, and Smith, current from the case before, must be
  // current no longer.
  const Case cases[] = {{"Sm\t", "Smith", "Smith"}, {"Zz\t", "Zz", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Focus(context, Object(context, "f1"));
    // In the second case the field shows "Smith"; selecting it makes the typed text replace it.
    Object(context, "f1")->SelectAll();
    Type(context, c.typed);
    EXPECT_EQ(FocusName(context), "f8");
    EXPECT_EQ(Alpha(Stored(recordtest::kAlpha)), c.shown);
    EXPECT_EQ(FrameText(Object(context, "f1")), c.shown);
    FieldValue current;
    // After a lookup that found nothing there may be no record at all. The value then stays at its
    // default and reads as an empty name.
    if (RecordBuffer* r = GetTableState(table)->record) {
      ASSERT_EQ(GetRecordFieldValue(*related, *r, 1, &current), noErr);
    }
    EXPECT_EQ(Alpha(current), c.current);
  }
  UnloadCurrentRecord(table);
}

// ---- The choice list on entry.

// An object entered from the keyboard or by a program offers its choice
// list through the choice dialog: the chosen item (OK takes the list's
// first, selected, item) becomes the entered value, checked and stored as
// typed text is; a cancelled choice leaves the value. A field takes the
// object's list before its descriptor's. A click, a quiet move, the Option
// key held, a non-enterable object or an object without a list asks
// nothing.
TEST_F(ControlTextEntryTest, AnEnteredObjectOffersItsChoiceList) {
  // The choice dialog runs an event loop of its own, which gets its events from this source on the
  // virtual clock. The source is a local, so it is unhooked again before the test returns.
  platform::sim::ManualEventSource source{clock};
  platform::SetEventSource(&source);
  shell::Scheduler().noSliceYield = 1;
  process_.dialogsAllowed = 1;
  if (GetPseudoResource('LEQ7', 0, false) == nullptr) {
    AddPseudoResource(NewHandleClear(50), 'LEQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // Builds a list in memory, registers a name for it to get an id, and saves the items under that
  // id; the list in memory can then be freed. Items get references from 1 on, in the order given,
  // so the first text is the one that OK takes.
  auto addList = [](const std::string& name, const std::vector<std::string>& texts) {
    HListRecord* list = NewHList(255);
    SInt32 reference = 0;
    Str255 p;
    for (const std::string& t : texts) {
      p[0] = UInt8(t.size());
      std::memcpy(p + 1, t.data(), t.size());
      HListItemHandle item = AppendHListItem(list, p, SInt16(++reference), 0, 0, nullptr, false,
                                             false, 0, &list->firstItem, &list->lastItem);
      if (item != nullptr) (**item).reference = reference;
    }
    Handle data = NewHandleClear(kChoiceListHeaderBytes + 2);
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    SInt16 id = 0, index = 0;
    EXPECT_EQ(AddChoiceList(data, p, &id, &index), noErr);
    EXPECT_EQ(SaveChoiceList(id, list), noErr);
    FreeHList(list);
    return id;
  };
  const SInt16 colours = addList("Colours", {"Red", "Green"});
  const SInt16 sizes = addList("Sizes", {"Small", "Large"});
  // Both fields get the sizes as their own list. The flag is added to the flags already there, so
  // the fields' other settings survive.
  Structure()
      ->Field(recordtest::kAlpha)
      .SetFlags(UInt8(Structure()->Field(recordtest::kAlpha).Flags() | kFieldChoiceList));
  Structure()->Field(recordtest::kAlpha).SetChoiceListId(sizes);
  Structure()
      ->Field(recordtest::kText)
      .SetFlags(UInt8(Structure()->Field(recordtest::kText).Flags() | kFieldChoiceList));
  Structure()->Field(recordtest::kText).SetChoiceListId(sizes);

  KeyRewritingContext* context = Open(
      {TextVar("vStart", 0, 10), TextVar("vPick", 0, 40), TextVar("vLocked", 0, 70),
       Field(recordtest::kAlpha, 100), Field(recordtest::kText, 130), TextVar("vStrict", 0, 160)},
      [&](Handle r) {
        const std::string name = NameOf(r);
        // Four objects get the colours as their list. The alpha field has only its descriptor's
        // sizes, and vStart has no list at all. The text field has both, and "Red" instead of
        // "Small" shows which one was used.
        if (name == "vPick" || name == "vLocked" || name == "vStrict" ||
            name == "f" + std::to_string(recordtest::kText))
          ExtraWith(r, [&](Handle extra) {
            // The two settings belong together: the list's id and the mark that there is one, as
            // SetEntryCode writes them.
            ObjectExtraRecord::reference1::Set(extra, colours);
            ObjectExtraRecord::option2::Set(extra, 1);
            if (name == "vLocked") ObjectExtraRecord::enterable::Set(extra, 0);
            // Entry takes only the sizes: every colour is refused.
            if (name == "vStrict") ObjectExtraRecord::reference2::Set(extra, sizes);
          });
      });
  const std::string alpha = "f" + std::to_string(recordtest::kAlpha);
  const std::string text = "f" + std::to_string(recordtest::kText);
  // The ways of moving the focus that MoveFocusToObject is told. Only the keyboard and the program
  // lead to a question; the quiet one is also used below to leave objects between the cases.
  constexpr SInt32 kByTab = 2, kByClick = 1, kQuietly = 4, kByProgram = 3;
  struct Case {
    const char* what;
    std::string object;
    SInt32 how;
    bool optionKey;
    bool asked;
    platform::Answer answer;
    const char* shown;
    bool refused = false;
  };
  // Item 3 is the dialog's OK, so the result is the first item of whichever list was offered:
  // "Red" for the colours, "Small" for the sizes. Where nothing is asked or the choice is
  // cancelled, the value stays "old".
  const Case cases[] = {
      {"a variable's list, chosen", "vPick", kByTab, false, true, platform::ItemAnswer(3), "Red"},
      {"a variable's list, cancelled", "vPick", kByProgram, false, true, platform::CancelAnswer(),
       "old"},
      {"a field's descriptor's list", alpha, kByTab, false, true, platform::ItemAnswer(3), "Small"},
      {"the object's list before the descriptor's", text, kByTab, false, true,
       platform::ItemAnswer(3), "Red"},
      {"a click asks nothing", "vPick", kByClick, false, false, {}, "old"},
      {"a quiet move asks nothing", "vPick", kQuietly, false, false, {}, "old"},
      {"the Option key held asks nothing", alpha, kByTab, true, false, {}, "old"},
      {"not enterable", "vLocked", kByTab, false, false, {}, ""},
      {"no list", "vStart", kByTab, false, false, {}, "old"},
      {"a chosen item the entry refuses", "vStrict", kByTab, false, true, platform::ItemAnswer(3),
       "Red", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VFormObject_Control* object = Object(context, c.object);
    // The object the focus waits in before and after the case. vStart serves for all but itself,
    // where vPick takes its place.
    VFormObject_Control* other = Object(context, c.object == "vStart" ? "vPick" : "vStart");
    // The value before: "old", typed after a click (which asks nothing).
    if (object->IsEnterable() && !c.refused) {
      // A responder with nothing scripted for the preparation, gone again before the case sets up
      // its own.
      platform::test::ScriptedResponder quiet;
      ASSERT_TRUE(context->MoveFocusToObject(object, kByClick));
      object->SelectAll();
      Type(context, "old");
    }
    // Leaving the object stores "old" as its value and makes the move below a real entry into it.
    ASSERT_TRUE(context->MoveFocusToObject(other, kQuietly));
    platform::test::ScriptedResponder responder;
    if (c.asked)
      responder.Expect(platform::QuestionKind::kModalDialog, kChooseChoiceListForm, c.answer);
    // The refused colour brings a second question after the dialog: the alert about the allowed
    // values.
    if (c.refused)
      responder.Expect(platform::QuestionKind::kAlert, "not one of the values allowed",
                       platform::ItemAnswer(1));
    // Key code 58 is the Option key. It is released right after the move so that the later moves
    // and cases do not see it held.
    platform::sim::SetKeyDown(58, c.optionKey);
    // The move succeeds in every case, also when the choice is cancelled or the chosen item
    // refused: entering the object does not depend on what is chosen.
    EXPECT_TRUE(context->MoveFocusToObject(object, c.how));
    platform::sim::SetKeyDown(58, false);
    responder.Check();
    EXPECT_EQ(FocusName(context), c.object);
    if (c.refused) {
      EXPECT_TRUE(object->IsModified()) << "a refused item stays to be mended";
      EXPECT_EQ(FrameText(object), c.shown);
      // Mended, the entry is taken.
      object->SetText(VStr<255>("Large"));
      ASSERT_TRUE(context->MoveFocusToObject(other, kQuietly));
      EXPECT_EQ(FrameText(object), "Large");
      // The checks below are about an item taken at once, which this case is not.
      continue;
    }
    EXPECT_FALSE(object->IsModified()) << "a chosen item is checked and taken at once";
    // What the object shows once left is its value.
    ASSERT_TRUE(context->MoveFocusToObject(other, kQuietly));
    // Read after the object was left, so a text that was only shown during the entry and not kept
    // would be noticed.
    EXPECT_EQ(FrameText(object), c.shown);
    if (c.object == alpha) {
      EXPECT_EQ(Alpha(Stored(recordtest::kAlpha)), c.shown);
    }
  }
  shell::Scheduler().noSliceYield = 0;
  // The scheduler's flag and the event source are shared by the whole program, so both are put
  // back for the tests that follow.
  platform::SetEventSource(nullptr);
}

// ---- Drops.

// Text dropped into a field's frame goes in only when the form's process
// reads the event the drop queued for it: the focus moves to the field, the
// text is inserted at the drop point, event 45 runs, and leaving the field
// stores it. A form whose window no live process owns takes no drop.
TEST_F(ControlTextEntryTest, TextDroppedIntoAFrameGoesInWhenTheFormsProcessReadsItsEvent) {
  KeyRewritingContext* context = Open({TextVar("vStart", 0, 10), Field(recordtest::kAlpha, 40)});
  const std::string alpha = "f" + std::to_string(recordtest::kAlpha);
  VFormObject_Control* field = Object(context, alpha);
  Focus(context, field);
  field->SelectAll();
  // The field is given a known text and then left, so the drop has to bring the focus back itself.
  Type(context, "abcd");
  Focus(context, Object(context, "vStart"));
  ASSERT_NE(field->GetTextFrame(), nullptr);
  MLTEText* t = field->GetTextFrame()->GetTextObject();
  const char bytes[] = "pq";
  ASSERT_NE(t->dropCallback, nullptr);
  // The text object's drop callback is called directly with two bytes of kind 3. No live process
  // owns the form's window, so it answers 0 and the text stays as it was.
  EXPECT_EQ(t->dropCallback(t, bytes, 2, 3, Point{0, 0}, false, nullptr, t->dropRefCon), 0)
      << "no process to queue the drop for";
  EXPECT_EQ(FrameText(field), "abcd");

  // The event that a live process would have found in its queue is put together by hand: the same
  // two bytes and kind, at offset 2.
  VFrameTextEditDropInfo info;
  info.offset = 2;
  info.kind = 3;
  info.length = 2;
  info.data = static_cast<UInt8*>(std::calloc(4, 1));
  std::memcpy(info.data, bytes, 2);
  FrameTextEditDropEvent event(context, field, info);
  context->log.clear();
  // Plays the process reading the event. "pq" goes in after the first two characters of "abcd",
  // giving "abpqcd". The text is stored only when the focus leaves the field below.
  EXPECT_TRUE(event.HandleInProcess(1));
  EXPECT_EQ(FocusName(context), alpha);
  EXPECT_EQ(FrameText(field), "abpqcd");
  EXPECT_NE(context->log.find(alpha + ":45;"), std::string::npos) << context->log;
  Focus(context, Object(context, "vStart"));
  EXPECT_EQ(Alpha(Stored(recordtest::kAlpha)), "abpqcd");
}

// ---- Clicks, window updates and moves reach the frame, with or without a
// scroll bar.

// The window point (global) of a character offset of the object's frame,
// in the window's content.
Point OffsetPoint(const Rect& content, VFormObject_Control* object, SInt32 offset) {
  // The text point is relative to the frame and the frame's origin to the window's content, so the
  // three are added up. The extra 4 pixels downwards put the point inside the line instead of on
  // its top edge. A Point takes the vertical coordinate first. The object must have a frame.
  VFilteredTextEdit* frame = object->GetTextFrame();
  SInt32 h = 0, v = 0, fh = 0, fv = 0;
  frame->OffsetToPoint(offset, &h, &v);
  frame->GetOrigin(&fh, &fv);
  return Point{SInt16(content.top + fv + v + 4), SInt16(content.left + fh + h)};
}

// A click places the caret where it lands and a shift click extends the
// selection to it, in an enterable field, an enterable variable and a
// variable only shown (whose click is also the object's click event).
TEST_F(ControlTextEntryTest, AClickInTheTextPlacesTheCaretWhereItLands) {
  // The values are in place before the form opens, so all three objects show the same eleven
  // characters and the same offsets can be clicked in each.
  Put("vName", language::test::MakeText("hello world"));
  Put("vShown", language::test::MakeText("hello world"));
  FieldValue alpha;
  alpha.alpha[0] = 11;
  std::memcpy(alpha.alpha + 1, "hello world", 11);
  ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), recordtest::kAlpha, alpha), noErr);
  KeyRewritingContext* context =
      Open({Field(recordtest::kAlpha, 10), TextVar("vName", 0, 40), TextVar("vShown", 1, 70)});
  struct Case {
    const char* name;
    const char* clickEvent;  // written down by the object's click; "" none
  };
  for (const Case& c : {Case{"f1", ""}, Case{"vName", ""}, Case{"vShown", "vShown:4;"}}) {
    SCOPED_TRACE(c.name);
    VFormObject_Control* object = Object(context, c.name);
    ASSERT_NE(object->GetTextFrame(), nullptr);
    context->log.clear();
    const Point at5 = OffsetPoint(Content(context), object, 5);
    // The release is queued before the click is sent, since the text follows the mouse until the
    // button goes up. Press and release at one point select nothing.
    platform::sim::QueueMousePath({{at5, true, 1}, {at5, false, 1}});
    Send(context, mouseDown, 0, 0, at5);
    SInt32 start = -1, end = -1;
    object->GetTextFrame()->GetSelection(&start, &end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 5);
    // For the two enterable objects no object at all may have raised event 4; for the shown
    // variable it has to be there, and exactly once.
    EXPECT_EQ(context->log.find(":4;") != std::string::npos, *c.clickEvent != 0) << context->log;
    if (*c.clickEvent != 0) {
      const size_t first = context->log.find(c.clickEvent);
      EXPECT_NE(first, std::string::npos);
      EXPECT_EQ(context->log.find(c.clickEvent, first + 1), std::string::npos) << "raised once";
    }
    // Later than a double click's interval, so a click of its own.
    clock.AdvanceTicks(120);
    const Point at2 = OffsetPoint(Content(context), object, 2);
    platform::sim::QueueMousePath({{at2, true, 1}, {at2, false, 1}});
    Send(context, mouseDown, 0, shiftKey, at2);
    object->GetTextFrame()->GetSelection(&start, &end);
    // The anchor stays at 5 from the first click and the shift click at 2 lies before it. The
    // selection is still reported from the lower offset to the higher.
    EXPECT_EQ(start, 2) << "a shift click extends the selection";
    EXPECT_EQ(end, 5);
    // Time also passes before the next object is clicked, so its first click does not pair up with
    // this one.
    clock.AdvanceTicks(120);
  }
}

// What the person typed into a text without a scroll bar is what a window
// update draws: the frame, not the value drawer's display text.
TEST_F(ControlTextEntryTest, AWindowUpdateDrawsTheTextTheFrameHolds) {
  Put("vName", language::test::MakeText("Ann"));
  KeyRewritingContext* context = Open({TextVar("vName", 0, 10), Field(recordtest::kAlpha, 40)});
  VFormObject_Control* name = Object(context, "vName");
  Focus(context, name);
  // An offset far beyond the three characters puts the caret at the end, so the typed letters are
  // added behind "Ann".
  name->SetSelection(32000, 32000);
  Type(context, "ette");
  Focus(context, Object(context, "f1"));
  // The second text is left under edit, so the image holds one frame that was left and one that
  // has the focus.
  Type(context, "Bo");
  platform::RGBImage typed;
  CGrafPtr port = GetWindowPort(context->windowRef);
  ASSERT_EQ(platform::draw::ReadPortImage(port, &typed), noErr);
  // The window wiped and drawn again whole.
  Rect bounds;
  GetWindowPortBounds(context->windowRef, &bounds);
  {
    // The port in use is kept and put back around the erasing, so the update that follows does not
    // find it changed.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    EraseRect(&bounds);
    SetPort(saved);
  }
  platform::RGBImage wiped;
  ASSERT_EQ(platform::draw::ReadPortImage(port, &wiped), noErr);
  // Without this, an image that never had any text in it would pass the comparison at the end.
  ASSERT_TRUE(wiped.rgb != typed.rgb) << "the typing drew text";
  // The area is marked as needing an update before the event is sent; the whole window is marked
  // because all of it was wiped.
  shell::AddWindowUpdateRect(context->windowRef, &bounds);
  Send(context, updateEvt, WindowToMessage(context->windowRef));
  platform::RGBImage updated;
  ASSERT_EQ(platform::draw::ReadPortImage(port, &updated), noErr);
  EXPECT_TRUE(updated.rgb == typed.rgb) << "the texts as typed, the caret in the field";
}

// Moved and resized, the frame takes the object's new rectangle; a text
// without scroll bars made taller than a line and a half wraps its lines,
// and made short again keeps to one.
TEST_F(ControlTextEntryTest, TheFrameFollowsItsObjectMovedOrResized) {
  FontInfo info{};
  platform::FontMetricsFor(0, 12, 0, &info);
  const SInt16 line = SInt16(info.ascent + info.descent + info.leading);
  Put("vName", language::test::MakeText("one two three four five six seven"));
  // The object starts exactly one line high, below the line and a half at which wrapping begins.
  KeyRewritingContext* context = Open({TextVar("vName", 0, 10, line)});
  VFormObject_Control* name = Object(context, "vName");
  ASSERT_FALSE(name->IsMultiLineText());
  struct Step {
    const char* what;
    Rect rect;
    bool multi;
  };
  // The steps build on each other. Rectangles are top, left, bottom, right: with a line of 16 the
  // heights are 16, 48, 48 and 16 against a threshold of 24. The third step changes place and
  // width but not height, so it must not change the wrapping.
  const Step steps[] = {
      {"moved", {30, 20, SInt16(30 + line), 120}, false},
      {"three lines high", {30, 20, SInt16(30 + 3 * line), 120}, true},
      {"narrower, still three lines", {40, 60, SInt16(40 + 3 * line), 110}, true},
      {"back to one line", {40, 60, SInt16(40 + line), 110}, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(name->SetRect(s.rect, true));
    // The frame is asked for again at each step and not kept from the step before, as the object
    // may hold another one after the change.
    VFilteredTextEdit* frame = name->GetTextFrame();
    ASSERT_NE(frame, nullptr);
    // The frame is measured against the object's own rectangle in the window, the one it is drawn
    // in.
    const Rect r = name->GetRectInWindow(-1);
    SInt32 h = 0, v = 0;
    frame->GetOrigin(&h, &v);
    EXPECT_EQ(h, r.left);
    EXPECT_EQ(v, r.top);
    EXPECT_EQ(frame->GetWidth(), r.right - r.left);
    EXPECT_EQ(frame->GetHeight(), r.bottom - r.top);
    EXPECT_EQ(name->IsMultiLineText(), s.multi);
    EXPECT_EQ(frame->TestOption(kFrameTextWordWrap) != 0, s.multi);
    // Moving, resizing and switching between one line and several must not touch the text itself.
    EXPECT_EQ(FrameText(name), "one two three four five six seven");
  }
}

}  // namespace
}  // namespace forms
