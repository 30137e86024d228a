// The quick report package: its entry's life (made by the first load
// message, counting client processes, gone after unloading), the focus rule
// of its areas, the routing of routine 1's events (areas without a frame,
// design events, tab keys), and the design frame's description of where an
// area's document is stored.
#include "reports/quickreport/package/ui/CQuickReportPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/system/HostCallback.h"
#include "framework/system/VMacResFile.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/ResponderTestSupport.h"
#include "reports/quickreport/package/ui/QRAreaRegistry.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport::package {
namespace {

// The fake host is reset before the framework starts on it, so the start already runs against a
// clean host.
class LanguageAndFramework : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
};

// Runs each test with the application's resource file as the framework's, and unloads a package
// that a test leaves behind.
class PackageTest : public test::QRScreenTestOn<LanguageAndFramework> {
 protected:
  void SetUp() override {
    QRScreenTestOn::SetUp();
    // The package reads its texts from the application's resources.
    savedResFile_ = Framework().resFile;
    appFile_ = new VMacResFile(appResFile_);
    Framework().resFile = appFile_;
  }
  void TearDown() override {
    // The saved file goes back first, so the framework does not point at the deleted one.
    Framework().resFile = savedResFile_;
    delete appFile_;
    void* slot = TheQuickReportPackage();
    // The entry unloads only for a slot that holds the package's own pointer, so that pointer
    // serves as the slot.
    if (slot != nullptr) QuickReportPluginEntry(kPackageMsgUnload, nullptr, &slot, nullptr);
    ResetQuickReportAreas();
    QRScreenTestOn::TearDown();
  }

  // One call of routine 1 as the area gate makes it.
  struct Call {
    HostAreaEvent event{};
    HostAreaState state{};
    SInt16 mode = 1;
    // These point at the members of this same object, so a copied Call would still read and change
    // the original's event and state.
    void* slots[3] = {&event, &state, &mode};
    // The mode stays 1, a plain event, unless the test sets it afterwards, as the creation and
    // close calls do.
    Call(UInt16 what, UInt32 message, SInt32 reference) {
      event.what = what;
      event.message = message;
      state.areaReference = reference;
    }
    PackageAreaCall Read() { return ReadPackageAreaCall(slots); }
  };

  // Takes at most 255 bytes of Mac Roman text, enough for the VStr<255> descriptions compared
  // below.
  static std::string Std(const VString& text) {
    char bytes[256] = {};
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    return bytes;
  }

  VResourceFile* savedResFile_ = nullptr;
  VMacResFile* appFile_ = nullptr;
};

TEST_F(PackageTest, TheEntryMakesThePackageCountsClientsAndDeletesIt) {
  void* slot = nullptr;
  SInt32 result = 0;
  // The slot is null and this message is neither load nor init, so the entry has nothing to make
  // and nothing to dispatch to.
  QuickReportPluginEntry(kPackageMsgClientStarts, nullptr, &slot, &result);
  EXPECT_EQ(slot, nullptr) << "only a load or init message makes the package";

  QuickReportPluginEntry(kPackageMsgLoad, nullptr, &slot, &result);
  CQuickReportPackage* package = TheQuickReportPackage();
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(slot, package);
  EXPECT_EQ(package->resourceId, kQRPackageResourceId);
  // The slot is already filled, so the entry skips the making and only passes the message on.
  QuickReportPluginEntry(kPackageMsgInit, nullptr, &slot, &result);
  EXPECT_EQ(TheQuickReportPackage(), package) << "a second init makes no second package";

  const SInt32 messages[] = {kPackageMsgClientStarts, kPackageMsgClientStarts,
                             kPackageMsgClientEnds, kPackageMsgProcessStarts, -77};
  for (SInt32 message : messages) QuickReportPluginEntry(message, nullptr, &slot, &result);
  // Two clients start and one ends, which leaves 1; the process start and the unknown -77 do not
  // change the count.
  EXPECT_EQ(package->processCount, 1);

  // Another plug-in's data slot is left alone.
  void* foreign = &result;
  // A slot that is neither null nor the package's pointer fails both the making test and the
  // dispatch test in the entry.
  QuickReportPluginEntry(kPackageMsgClientStarts, nullptr, &foreign, &result);
  EXPECT_EQ(package->processCount, 1);

  QuickReportPluginEntry(kPackageMsgDeinit, nullptr, &slot, &result);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(TheQuickReportPackage(), nullptr);
}

// A package whose areas are plain frames, recording the focus events it
// sends them.
class RecordingPackage : public VQ7_Package {
 public:
  // Kept in the order of sending, since the tests check that the old area hears before the new
  // one.
  std::vector<std::pair<VFrame*, UInt16>> sent;
  // IsLiveArea answers from this list alone, so a test makes a frame go by leaving it out, without
  // destroying it.
  std::vector<VFrame*> live;
  // Takes the place of the area registry for calls that name their area by number.
  std::map<SInt32, VFrame*> references;
  int designFrames = 0;
  int lastHooks = 0;

  // The base is not called, so the frames themselves receive nothing.
  void SendAreaEvent(VFrame* frame, UInt16 what, UInt32) override { sent.push_back({frame, what}); }
  bool IsLiveArea(VFrame* frame) override {
    return std::find(live.begin(), live.end(), frame) != live.end();
  }
  VFrame* FrameOfReference(SInt32 reference) override {
    auto it = references.find(reference);
    return it != references.end() ? it->second : nullptr;
  }
  VQ7_DesignPlugIn* NewDesignPlugIn(SInt32, const PackageAreaCall& call) override {
    ++designFrames;
    VStr<8> name;
    return new VQ7_DesignPlugIn(call, name, false, 0);
  }
  // Returns the number of calls so far, 1 for the first.
  SInt32 LastHook() override { return ++lastHooks; }
};

TEST_F(PackageTest, ClickingASecondAreaMovesTheFocusOnce) {
  RecordingPackage package;
  VFrame first, second;
  package.live = {&first, &second};
  // Goes straight to DispatchAreaEvent with the frame, so the reference of 0 plays no part.
  auto click = [&](VFrame* frame) {
    Call call(kAreaKindMouseDown, 0, 0);
    package.DispatchAreaEvent(frame, call.Read());
  };
  click(&first);
  package.sent.clear();
  click(&second);
  // The order matters: the first area loses the focus before the second one gets it.
  EXPECT_EQ(package.sent,
            (std::vector<std::pair<VFrame*, UInt16>>{{&first, kPackageEventFocusTaken},
                                                     {&second, kPackageEventFocusGiven}}));
  EXPECT_EQ(package.focusedArea, &second);
  package.sent.clear();
  click(&second);
  EXPECT_TRUE(package.sent.empty()) << "the area that has the focus gets nothing more";

  // A page change takes the focus from the area on it.
  Call page(kPackageEventPageShown, 0, 0);
  package.DispatchAreaEvent(&second, page.Read());
  // Only the loss is sent, and no other area takes the focus over.
  EXPECT_EQ(package.sent,
            (std::vector<std::pair<VFrame*, UInt16>>{{&second, kPackageEventFocusTaken}}));
  EXPECT_EQ(package.focusedArea, nullptr);

  // A focused area that went is forgotten before the next event.
  click(&first);
  package.live = {&second};
  package.sent.clear();
  click(&second);
  // The first area still had the focus but is no longer live, so it must get no loss event;
  // sending one would follow a frame that is gone.
  EXPECT_EQ(package.sent,
            (std::vector<std::pair<VFrame*, UInt16>>{{&second, kPackageEventFocusGiven}}));
}

TEST_F(PackageTest, RoutineOneRoutesEventsByCode) {
  RecordingPackage package;
  VFrame area;
  package.live = {&area};
  package.references[5] = &area;

  // An event for a reference without a frame is ignored.
  Call orphan(kAreaKindMouseDown, 77, 9);
  package.CallRoutine(kPackageAreaRoutine, orphan.slots, nullptr);
  // A reply would overwrite the message, so the 77 still there shows that nothing answered.
  EXPECT_EQ(orphan.event.message, 77u);
  EXPECT_EQ(package.focusedArea, nullptr);

  Call click(kAreaKindMouseDown, 0, 5);
  package.CallRoutine(kPackageAreaRoutine, click.slots, nullptr);
  // Reference 5 was looked up in the package's map, and the click gave the frame found there the
  // focus.
  EXPECT_EQ(package.focusedArea, &area);

  // Other routines are not the package's.
  Call other(kAreaKindMouseDown, 0, 5);
  package.focusedArea = nullptr;
  package.CallRoutine(2, other.slots, nullptr);
  // The focus was cleared just before, so a click wrongly handled under routine 2 would have set
  // it again.
  EXPECT_EQ(package.focusedArea, nullptr);

  // Form-editor events go to a design frame of their own; 604 to the last
  // hook; 605 to nothing.
  const UInt16 codes[] = {kPackageEventDesignDraw, kPackageEventProperties,
                          kPackageEventRelease,    kPackageEventDesignQuery,
                          kPackageEventLastHook,   kPackageEventDesignResize};
  for (UInt16 what : codes) {
    Call design(what, 0, 0);
    package.CallRoutine(kPackageAreaRoutine, design.slots, nullptr);
  }
  // Of the six codes, draw, properties, release and query make a frame each, the last hook is
  // counted apart and the resize makes nothing.
  EXPECT_EQ(package.designFrames, 4);
  EXPECT_EQ(package.lastHooks, 1);
}

TEST_F(PackageTest, AFormsCreationCallMakesOneEditorAndItsCloseDeletesIt) {
  void* slot = nullptr;
  QuickReportPluginEntry(kPackageMsgLoad, nullptr, &slot, nullptr);
  CQuickReportPackage& package = *TheQuickReportPackage();
  struct Case {
    UInt32 message;
    UInt16 modifiers;
    SInt16 mode;
    bool makes;
  };
  // The gate's creation call (mode 0, the host's record in the message),
  // and an init with no record but modifiers, make an editor; an init event
  // sent as a plain event does not.
  const Case cases[] = {{41, 0, 0, true}, {0, 1, 1, true}, {0, 0, 1, false}, {41, 0, 1, false}};
  for (const Case& c : cases) {
    Call init(kAreaKindInit, c.message, 0);
    init.event.modifiers = c.modifiers;
    init.mode = c.mode;
    // The reference starts at 0, meaning no editor yet; the last four values are the area's
    // rectangle, 100 high and 200 wide.
    init.state = {0, 0, 0, 0, 0, 100, 200};
    package.CallRoutine(kPackageAreaRoutine, init.slots, nullptr);
    // NewAreaFrame writes the new editor's number here; a case that makes none leaves the 0.
    const SInt32 number = init.state.areaReference;
    EXPECT_EQ(number != 0, c.makes) << c.message << " " << c.modifiers << " " << c.mode;
    if (number == 0) continue;
    VFrame* frame = package.FrameOfReference(number);
    ASSERT_NE(frame, nullptr);
    // A count of 1 in the second making case also shows that the first case's editor left the
    // list.
    EXPECT_EQ(GetQuickReportPackage().openEditors.size(), 1u);

    // A second init for the same area goes to its editor.
    Call again(kAreaKindInit, c.message, number);
    again.mode = c.mode;
    package.CallRoutine(kPackageAreaRoutine, again.slots, nullptr);
    // The call carried the number of a live editor, so no second one was made.
    EXPECT_EQ(GetQuickReportPackage().openEditors.size(), 1u);

    // The package deletes an editor only once it is closed, so the close is a forced one.
    Call close(kAreaKindClose, kAreaCloseForced, number);
    close.mode = 2;
    package.CallRoutine(kPackageAreaRoutine, close.slots, nullptr);
    EXPECT_EQ(package.FrameOfReference(number), nullptr);
    EXPECT_TRUE(GetQuickReportPackage().openEditors.empty()) << "deleted after its close";
  }
}

TEST_F(PackageTest, ATabKeyGoesToTheEditorNotToTheFrame) {
  void* slot = nullptr;
  QuickReportPluginEntry(kPackageMsgLoad, nullptr, &slot, nullptr);
  CQuickReportPackage& package = *TheQuickReportPackage();
  VStr<32> name;
  name.FromCString("Area", kCharSetMacRoman);
  // Made by hand without a setup record, so it has to be registered before a call can reach it by
  // number.
  auto* editor = new CQR_BuilderPlugin(name, nullptr);
  const SInt32 number = RegisterFormQuickReportArea(editor);
  EXPECT_EQ(package.FrameOfReference(number), editor);
  EXPECT_TRUE(package.IsLiveArea(editor));

  Call tab(kAreaKindKeyDown, 9, number);
  package.CallRoutine(kPackageAreaRoutine, tab.slots, nullptr);
  EXPECT_EQ(tab.event.message, 9u) << "no reply: the frame never saw it";
  // A letter is neither tab nor enter, so it passes on to the framework's dispatch, which leaves a
  // reply in the message.
  Call letter(kAreaKindKeyDown, 'a', number);
  package.CallRoutine(kPackageAreaRoutine, letter.slots, nullptr);
  EXPECT_NE(letter.event.message, UInt32('a')) << "the frame answered";

  // Taken out of the registry before the delete, so that its number does not lead to a deleted
  // editor.
  UnregisterFormQuickReportArea(editor);
  delete editor;
  // IsLiveArea only compares addresses with the open list, which the editor left when it was
  // deleted.
  EXPECT_FALSE(package.IsLiveArea(editor));
}

TEST_F(PackageTest, UnloadingWithEditorsOpenWarnsAndUnloadsAllTheSame) {
  void* slot = nullptr;
  QuickReportPluginEntry(kPackageMsgLoad, nullptr, &slot, nullptr);
  VStr<32> name;
  name.FromCString("Area", kCharSetMacRoman);
  // Not registered with a form: being constructed is enough to put an editor on the open list that
  // Deinit checks.
  auto* editor = new CQR_BuilderPlugin(name, nullptr);
  // Starts true, so the check below fails if the warning does not come up and the callback does
  // not run.
  bool alertsDuringWarning = true;
  {
    platform::test::ScriptedResponder script;
    script.ExpectThenCall(
        platform::QuestionKind::kAlert, "still open",
        [&](const platform::Question&) { alertsDuringWarning = QuickReportAlertsAllowed(); });
    // Runs while the script is in scope, since the alert is answered from it.
    QuickReportPluginEntry(kPackageMsgUnload, nullptr, &slot, nullptr);
  }
  EXPECT_FALSE(alertsDuringWarning) << "the flag is cleared while the warning is up";
  EXPECT_TRUE(QuickReportAlertsAllowed()) << "and restored after it";
  EXPECT_EQ(TheQuickReportPackage(), nullptr) << "a warning, not a refusal";
  EXPECT_EQ(slot, nullptr);
  // The editor outlives the package, which does not own it, so the test deletes it.
  delete editor;

  // Without editors nothing is asked.
  QuickReportPluginEntry(kPackageMsgLoad, nullptr, &slot, nullptr);
  {
    platform::test::ScriptedResponder script;
    QuickReportPluginEntry(kPackageMsgUnload, nullptr, &slot, nullptr);
  }
  EXPECT_EQ(TheQuickReportPackage(), nullptr);
}

// ---- The design frame.

struct HostField {
  std::string name;
  // In the cases below 30 passes as a BLOB field, while 0 and 2 do not.
  SInt32 type;
};

// Plays a host with one table of fields, and collects the alerts it is asked to show instead of
// showing them.
class DesignFrameTest : public PackageTest {
 protected:
  // Table 1 of the host holds these fields.
  void HostTable(std::vector<HostField> fields) {
    fields_ = std::move(fields);
    FakeHost& host = FakeHost::Instance();
    // The handlers capture this fixture, so they must not be called once the test is over.
    host.handlers[kHostSelCountFields] = [this](HostParamBlock* b) {
      b->longs[0] = b->tableNumber == 1 ? SInt32(fields_.size()) : 0;
    };
    host.handlers[kHostSelFieldInfo] = [this](HostParamBlock* b) {
      // Fields count from 1: with two fields, numbers 1 and 2 are answered, while 0 and 3 give the
      // error -1.
      if (b->tableNumber != 1 || b->fieldNumber < 1 || b->fieldNumber > SInt16(fields_.size())) {
        b->error = -1;
        return;
      }
      const HostField& f = fields_[size_t(b->fieldNumber - 1)];
      // A length byte comes before the characters, so "Report_" is stored as 7 and then its seven
      // letters.
      b->text[0] = UInt8(f.name.size());
      std::memcpy(b->text + 1, f.name.data(), f.name.size());
      b->longs[0] = f.type;
    };
    host.handlers[kHostSelAlert] = [this](HostParamBlock* b) {
      const auto* text = static_cast<const UInt8*>(b->longAddresses[0]);
      // The alert's text also starts with its length byte, so the characters begin at text + 1.
      alerts_.push_back(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    };
  }

  std::vector<HostField> fields_;
  std::vector<std::string> alerts_;
};

TEST_F(DesignFrameTest, TheDescriptionSaysWhereTheDocumentIsStored) {
  struct Case {
    const char* areaName;
    bool isVariable;
    std::vector<HostField> fields;
    // The expected storage state: 1 for a usable field, 4 for a field of the wrong type, 7 when no
    // field is bound.
    SInt32 state;
    const char* description;
  };
  const std::vector<Case> cases = {
      {"Report", false, {{"Name", 0}, {"Report_", 30}}, 1, "Report: stored in the field Report_"},
      {"Report", false, {{"Report_", 2}}, 4, "Report: the field Report_ is not a BLOB field"},
      {"Report", false, {{"Name", 0}}, 7, "Report: add a BLOB field named Report_ to store it"},
      // The last field of the name wins.
      {"Report",
       false,
       {{"Report_", 2}, {"Report_", 30}},
       1,
       "Report: stored in the field Report_"},
      // "<>" is not shown; a variable is bound to no field and shows a lozenge.
      {"<>Report",
       true,
       {{"Report_", 30}},
       7,
       "\xD7Report: add a BLOB field named Report_ to store it"},
  };
  for (const Case& c : cases) {
    HostTable(c.fields);
    Call call(kPackageEventDesignDraw, 0, 0);
    call.state = {0, 0, 0, 10, 20, 60, 220};
    // Table 1 is the one the fake host has fields for; with another number no field could be
    // found.
    CQR_BuilderDP frame(call.Read(), Text(c.areaName), c.isVariable, 1);
    EXPECT_EQ(frame.GetLeft(), 20);
    // The state's rectangle runs from left 20 to right 220, so the width is 200.
    EXPECT_EQ(frame.GetWidth(), 200);
    EXPECT_EQ(frame.StorageState(), c.state) << c.description;
    VStr<255> text;
    frame.BuildDescription(text, Framework().resFile, frame.StorageState());
    VStr<255> expected;
    expected.FromCString(c.description, kCharSetMacRoman);
    // Both sides go through the same Mac Roman conversion, so the lozenge byte compares equal.
    EXPECT_EQ(Std(text), Std(expected));
  }
}

TEST_F(DesignFrameTest, ThePropertiesCommandShowsTheNoPropertiesAlertAndGivesNoData) {
  HostTable({});
  Call call(kPackageEventProperties, 0, 0);
  CQR_BuilderDP frame(call.Read(), Text("Report"), false, 1);
  // Set to 77 so that the 0 checked below must have been written by the frame. Read hands over the
  // address of this event, which is how the change comes back.
  call.event.modifiers = 77;
  frame.HandleDesignEvent(call.Read());
  EXPECT_EQ(alerts_, std::vector<std::string>{"This area has no properties to set."});
  EXPECT_EQ(call.event.modifiers, 0) << "no data for the host";

  Call draw(kPackageEventDesignDraw, 0, 0);
  // The draw event needs a drawing world to paint into; the properties event above did without
  // one.
  MakeWorld(240, 80);
  frame.HandleDesignEvent(draw.Read());
  // The reply for a drawn frame comes back in the event's message, which was 0 when the call was
  // made.
  EXPECT_EQ(draw.event.message, kPackageReplyDrawn);
}

}  // namespace
}  // namespace quickreport::package
