// The report editor window made without a setup record, as the report
// command and offscreen report areas make it: the package's open editors,
// the announced document loaded once, the command table switching commands
// off whoever sends them, the tool bar commands refused, and the callback
// hook (a method called with the area and the command, "_" handing the
// command to the form, a name that names no method ignored with a line in
// the log).
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/HostCallback.h"
#include "framework/system/VHandleStream.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "framework/ui/controls/commands/ComponentHostForTests.h"
#include "framework/ui/controls/text/VTeTextEditor.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/looks/FrameworkLooks.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "reports/quickreport/ui/CQR_BuilderListView.h"
#include "reports/quickreport/ui/CQR_BuilderXView.h"
#include "reports/quickreport/ui/QRBuilderTestSupport.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quickreport {
namespace {

// The fixture for both kinds of window. It watches the callback hook from two sides: the call
// texts the host is asked to evaluate land in evaluated_, the log lines in logged_. A test can so
// tell a method that was called from a name that was refused, or from a command no hook saw. The
// window itself sits in window_, which comes from the base fixture.
class EditorWindowTest : public test::QRBuilderTest {
 protected:
  void SetUp() override {
    QRBuilderTest::SetUp();
    // The host evaluates the callback's call text: it is recorded.
    FakeHost::Instance().handlers[kHostSelEvaluateText] = [this](HostParamBlock* block) {
      // The call text is a handle without a terminator, so its length is taken from the handle's
      // size.
      Handle text = static_cast<Handle>(block->handleOrPtr);
      evaluated_.emplace_back(*text, size_t(GetHandleSize(text)));
      // The answer goes into the value record whose address the caller passed. methodAnswers_ is
      // read at each call, so a test can change the method's answer between two commands.
      auto* result = static_cast<HostValueImage*>(block->longAddresses[0]);
      result->type = 6;  // a boolean: the method's answer
      result->boolean = methodAnswers_ ? 1 : 0;
    };
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { logged_.emplace_back(line); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it is taken out before the fixture goes; a later log line
    // would otherwise write into a dead vector.
    platform::SetLogSink(nullptr);
    language::ProjectMethodListState& methods = language::ProjectMethodList();
    // The method list outlives the fixture, and its table is null unless the test called
    // DefineMethod. The index is dealt with while the table still exists; then pointer and count
    // are cleared so that the next test does not look names up in a disposed handle.
    if (methods.table != nullptr) {
      language::BuildMethodIndex(false);
      DisposeHandle(methods.table);
      methods.table = nullptr;
      methods.count = 0;
    }
    QRBuilderTest::TearDown();
  }

  // The structure's method list holds one method of that name.
  static void DefineMethod(const char* name) {
    // A second call puts a new table of one entry in place of the first instead of adding to it:
    // once "QR_Own" is defined, "QR_All" is no longer a method.
    language::ProjectMethodListState& methods = language::ProjectMethodList();
    methods.table = NewHandleClear(language::kMethodEntrySize);
    methods.count = 1;
    UInt8* entry = reinterpret_cast<UInt8*>(*methods.table);
    // An entry starts with a length byte followed by the characters, without a terminator:
    // "QR_Hook" is stored as 7 and seven bytes. The rest of the entry stays zero from
    // NewHandleClear, apart from the code id, which is big-endian whatever the machine's own byte
    // order.
    entry[0] = UInt8(std::strlen(name));
    std::memcpy(entry + 1, name, std::strlen(name));
    platform::WriteBE16(entry + language::kMethodEntryCodeId, 9001);
    // Last, since the index has to be built over a finished entry.
    language::BuildMethodIndex(true);
  }

  // A list report of [T]City with its title cell selected, the bold
  // command's value set.
  CQR_BuilderPlugin& MakeListWindowWithTitleSelected() {
    CQR_BuilderPlugin& window = MakeWindow();
    // The column goes in before SyncGrid, which brings the grid up to the document; a selection
    // made earlier would point at a cell the grid does not have yet. The grid counts source
    // columns from 1 and the document from 0, so cell (1, 1) is the title of document column 0.
    window.GetDocument()->InsertColumn(0, Text("[T]City"));
    CQR_BuilderListView& list = *window.GetListView();
    list.SyncGrid();
    list.GetSelection().SetCell(1, 1);
    list.GetSelection().ApplyToCells(list.GetGrid());
    // This gives the command the value it will apply, 1 for on. Nothing is sent yet, so the title
    // is still plain when the window is returned.
    CommandWithValue(kQRCmdBold, 1);
    return window;
  }
  // Reads the document rather than the grid, so it sees what a command really stored. Bold is bit
  // 0 of the style. The check is an EXPECT because gtest's ASSERT macros return without a value
  // and cannot stand in a function returning bool.
  bool TitleIsBold() {
    CQR_FontInfo style;
    EXPECT_TRUE(window_->GetDocument()->GetFontInfo(0, kQRStyleTitle, style));
    return (style.style & 1) != 0;
  }

  std::vector<std::string> evaluated_;
  // Every line logged since SetUp, not just the hook's, so a test that expects an empty list or
  // exactly one line also rules out other messages.
  std::vector<std::string> logged_;
  // True: the method took the command and the editor leaves it alone. False: the editor goes on
  // and carries it out.
  bool methodAnswers_ = true;
};

TEST_F(EditorWindowTest, AWindowIsAnOpenEditorOfThePackageUntilItGoes) {
  CQR_BuilderPlugin& window = MakeWindow();
  CQuickReportPackage& package = GetQuickReportPackage();
  ASSERT_EQ(package.openEditors.size(), 1u);
  // The package lists areas, and an area is one of several bases of the window; FromArea is the
  // way back from the listed pointer to the window.
  EXPECT_EQ(CQR_BuilderPlugin::FromArea(package.openEditors[0]), &window);
  EXPECT_EQ(FindQuickReportArea(package, package.openEditors[0]), package.openEditors[0]);
  package.currentEditor = package.openEditors[0];
  // The area was made the current editor first, so the destructor has two references to remove.
  // Either one left behind would be a dangling pointer in a package that outlives the window.
  window_.reset();
  EXPECT_TRUE(package.openEditors.empty());
  EXPECT_EQ(package.currentEditor, nullptr);
  EXPECT_EQ(CQR_BuilderPlugin::FromArea(nullptr), nullptr);
}

TEST_F(EditorWindowTest, AWindowWithoutSetupRecordHasNoDockAndRefusesTheToolBars) {
  CQR_BuilderPlugin& window = MakeWindow();
  EXPECT_TRUE(window.HasNoDock());
  EXPECT_EQ(window.GetListScroller(), nullptr);
  EXPECT_EQ(window.GetCrossScroller(), nullptr);
  ASSERT_NE(window.GetListView(), nullptr);
  ASSERT_NE(window.GetCrossView(), nullptr);
  EXPECT_EQ(window.GetListView()->GetCellEditor(), nullptr);
  EXPECT_EQ(window.GetCrossView()->GetCellEditor(), nullptr);
  for (SInt32 index = 0; index < 5; ++index) EXPECT_EQ(window.GetToolBar(index), nullptr);
  // The refusal is checked on three paths: the flag, the message a button or menu would send, and
  // the direct call, which does not pass through the message handling.
  for (SInt32 command = kQRCmdToolBarFirst; command <= kQRCmdToolBarLast; ++command) {
    EXPECT_FALSE(window.IsCommandEnabled(command)) << command;
    EXPECT_EQ(window.HandleMessage(&window, command, 0), 0) << command;
    EXPECT_FALSE(window.DoCommand(command)) << command;
  }
  // The elements stay as they were: there is nothing to show.
  window.SetQuickReportElementShown(kQRElementFirstToolBar, false);
  // The flag keeps its initial 1 although GetToolBar(0) is null: a set flag does not prove that a
  // bar exists.
  EXPECT_TRUE(window.IsToolBarFlagSet(0));
  window.SetQuickReportElementShown(kQRElementContextualMenus, false);
  EXPECT_TRUE(window.GetContextualMenusShown());
  // -1 means no such element, which keeps it apart from 0 for an element that is hidden.
  EXPECT_EQ(window.GetQuickReportElementShown(99), -1);
  // Numbers outside the commands are not the window's.
  EXPECT_FALSE(window.DoCommand(0));
  // 0 and 10000 lie just outside the range DoCommand handles, 1 to 9999. The flag table has other
  // limits, 0 to 3006, so -1 and 3007 are its nearest misses and must answer false without an
  // array access.
  EXPECT_FALSE(window.DoCommand(10000));
  EXPECT_FALSE(window.IsCommandEnabled(-1));
  EXPECT_FALSE(window.IsCommandEnabled(kQRCommandTableSize));
}

TEST_F(EditorWindowTest, TheViewFollowsTheDocumentsKind) {
  CQR_BuilderPlugin& window = MakeWindow();
  EXPECT_EQ(window.GetCurrentView(), window.GetListView());
  // The window is not told of the change here: GetCurrentView has to follow the document's kind,
  // and without scrollers both views exist from the start, so nothing is created on the switch.
  window.GetDocument()->SetReportKind(kQRCrossTable);
  EXPECT_EQ(window.GetCurrentView(), window.GetCrossView());
  window.GetDocument()->SetReportKind(kQRListReport);
  EXPECT_EQ(window.GetCurrentView(), window.GetListView());
}

TEST_F(EditorWindowTest, ACommandSwitchedOffIsDroppedWhoeverSendsIt) {
  CQR_BuilderPlugin& window = MakeListWindowWithTitleSelected();
  window.SetCommandEnabled(kQRCmdBold, false, false);
  EXPECT_FALSE(window.IsCommandEnabled(kQRCmdBold));
  // A tool bar button sends the command up to the window as a message.
  EXPECT_EQ(window.HandleMessage(nullptr, kQRCmdBold, 0), 0);
  EXPECT_FALSE(TitleIsBold());

  window.SetCommandEnabled(kQRCmdBold, true, false);
  CommandWithValue(kQRCmdBold, 1);
  // The same message now succeeds, which shows that the flag stopped it above and not a missing
  // selection or value.
  EXPECT_NE(window.HandleMessage(nullptr, kQRCmdBold, 0), 0);
  EXPECT_TRUE(TitleIsBold());
}

TEST_F(EditorWindowTest, TheCallbackMethodTakesTheCommandWithTheAreaAndItsNumber) {
  DefineMethod("QR_Hook");
  CQR_BuilderPlugin& window = MakeListWindowWithTitleSelected();
  // No report command has registered this window, so its reference would still be 0; 7 makes the
  // first argument of the call recognisable.
  window.SetAreaReference(7);
  window.SetCallbackMethodName(Text("QR_Hook"));
  // A command taken by the method counts as handled, so the answer is nonzero although the view
  // did nothing. 0 is left for a command that was dropped.
  EXPECT_NE(window.HandleMessage(nullptr, kQRCmdBold, 0), 0);
  EXPECT_EQ(evaluated_, std::vector<std::string>{"QR_Hook(7;500)"});
  // The method handled it: the editor did nothing more.
  EXPECT_FALSE(TitleIsBold());
  EXPECT_TRUE(logged_.empty());
  // A method answering false lets the editor carry the command out.
  methodAnswers_ = false;
  CommandWithValue(kQRCmdBold, 1);
  EXPECT_NE(window.HandleMessage(nullptr, kQRCmdBold, 0), 0);
  // The hook is asked again for the second command, and before the editor acts: a false answer
  // cannot be remembered from an earlier command.
  EXPECT_EQ(evaluated_.size(), 2u);
  EXPECT_TRUE(TitleIsBold());
}

TEST_F(EditorWindowTest, ThePackagesCallbackServesAWindowWithoutOne) {
  DefineMethod("QR_All");
  CQR_BuilderPlugin& window = MakeListWindowWithTitleSelected();
  window.SetAreaReference(3);
  SetReportCallbackMethodName(GetQuickReportPackage(), Text("QR_All"));
  // The hook is called directly instead of sending the command, so the test sees its answer
  // without a report being run should the hook decline.
  EXPECT_TRUE(window.RunCallbackHook(kQRCmdRun));
  EXPECT_EQ(evaluated_, std::vector<std::string>{"QR_All(3;2008)"});
  // The window's own name comes first.
  DefineMethod("QR_Own");
  window.SetCallbackMethodName(Text("QR_Own"));
  // The package still names "QR_All" at this point, so the last call text shows that the window's
  // name is preferred, not merely used when the package has none.
  EXPECT_TRUE(window.RunCallbackHook(kQRCmdRun));
  EXPECT_EQ(evaluated_.back(), "QR_Own(3;2008)");
}

TEST_F(EditorWindowTest, ACallbackNameOfNoMethodIsLoggedAndTheCommandRuns) {
  CQR_BuilderPlugin& window = MakeListWindowWithTitleSelected();
  // A name that is an expression rather than a method is never evaluated.
  window.SetCallbackMethodName(Text("QR_Gone;DELETE RECORD"));
  // Nonzero here comes from the view, not from the hook: an unknown name must not swallow the
  // command, or a mistyped name would leave the editor without working commands.
  EXPECT_NE(window.HandleMessage(nullptr, kQRCmdBold, 0), 0);
  EXPECT_TRUE(evaluated_.empty());
  EXPECT_TRUE(TitleIsBold());
  // An ASSERT, because the next lines read logged_[0]. The line has to carry both the name and the
  // command number, so that the log tells which command met which bad name.
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_NE(logged_[0].find("QR_Gone;DELETE RECORD"), std::string::npos) << logged_[0];
  EXPECT_NE(logged_[0].find("500"), std::string::npos) << logged_[0];
}

TEST_F(EditorWindowTest, TheUnderscoreHandsTheCommandToTheFormsAreaEvent) {
  CQR_BuilderPlugin& window = MakeListWindowWithTitleSelected();
  window.SetCallbackMethodName(Text("_"));
  // The command is parked in the package for the form and reported as handled at once. The title
  // stays plain because the editor must not act before the form has had its say.
  EXPECT_NE(window.HandleMessage(nullptr, kQRCmdBold, 0), 0);
  CQuickReportPackage& package = GetQuickReportPackage();
  EXPECT_EQ(package.pendingAreaAction, kQRPendingAreaActionCommand);
  EXPECT_EQ(package.pendingAreaCommand, kQRCmdBold);
  EXPECT_TRUE(evaluated_.empty());
  EXPECT_FALSE(TitleIsBold());
}

TEST_F(EditorWindowTest, TheSortCommandAddsABreakLevelOnAColumn) {
  CQR_BuilderPlugin& window = MakeWindow();
  CQR_Document& doc = *window.GetDocument();
  doc.InsertColumn(0, Text("[T]City"));
  doc.InsertColumn(1, Text("[T]Name"));
  doc.InsertColumn(2, Text("[T]Amount"));
  CQR_BuilderListView& list = *window.GetListView();
  list.SyncGrid();
  // Taken before the command so that the test checks one added level and does not depend on how
  // many an unsorted report has.
  const SInt32 levels = doc.breakLevelCount;
  // The selected column, ascending.
  list.GetSelection().SetCell(2, 1);
  EXPECT_NE(window.HandleMessage(nullptr, kQRCmdSortOrder, 0), 0);
  ASSERT_EQ(doc.GetSortCount(), 1);
  // A sort entry is a column counted from 1 whose sign is the direction: 2 is the second column
  // ascending, -1 the first descending. Counting from 0 would leave the first column without a
  // sign.
  EXPECT_EQ(doc.GetSortEntry(0), 2);
  EXPECT_EQ(doc.breakLevelCount, levels + 1);
  // Sorted on already: nothing more.
  EXPECT_FALSE(window.DoSortCommand());
  EXPECT_EQ(doc.GetSortCount(), 1);
  // The command's value names a column of its own, here descending.
  CommandWithValue(kQRCmdSortOrder, -1);
  // The value wins over the selection: column 2 is still selected, yet -1 appends column 1,
  // descending, behind the existing entry.
  EXPECT_TRUE(window.DoSortCommand());
  ASSERT_EQ(doc.GetSortCount(), 2);
  EXPECT_EQ(doc.GetSortEntry(1), -1);
  // A column the report does not have is refused.
  CommandWithValue(kQRCmdSortOrder, 9);
  // The report has three columns, so 9 is out of range. The refusal must leave the two entries
  // already there as they are.
  EXPECT_FALSE(window.DoSortCommand());
  EXPECT_EQ(doc.GetSortCount(), 2);
}

TEST_F(EditorWindowTest, TheCallbackNameKeeps63Characters) {
  CQR_BuilderPlugin& window = MakeWindow();
  // Seven characters too many: the name is cut without an error, 70 becoming 63. The temporary
  // string lives until the end of the whole expression, so its c_str() is valid while Text reads
  // it.
  window.SetCallbackMethodName(Text(std::string(70, 'm').c_str()));
  EXPECT_EQ(window.GetCallbackMethodName().GetLength(), kQRWindowCallbackNameLength);
}

TEST_F(EditorWindowTest, AnAnnouncedDocumentIsLoadedIntoTheNextWindowOnly) {
  // A stored cross table of three sources, in a handle.
  Handle stored = nullptr;
  {
    CQR_Document model(nullptr, 1);
    // The kind is set first and the three sources are then filled in by index, where the list
    // reports of the other tests add columns with InsertColumn.
    model.SetReportKind(kQRCrossTable);
    model.SetColumnSource(0, Text("[T]City"));
    model.SetColumnSource(1, Text("[T]Name"));
    model.SetColumnSource(2, Text("[T]Amount"));
    // The stream is given the address of the handle because stored is still null: writing has to
    // create the handle and put it there. The block ends model and stream before the handle is
    // used.
    VHandleStream stream(&stored);
    ASSERT_EQ(model.Save(stream), 0);
  }
  ASSERT_NE(stored, nullptr);
  CQuickReportPackage& package = GetQuickReportPackage();
  package.nextTable = 1;
  package.nextDocument = stored;

  CQR_BuilderPlugin& first = MakeWindow();
  EXPECT_EQ(first.GetDocument()->reportKind, kQRCrossTable);
  EXPECT_EQ(first.GetDocument()->Count(), 3);
  VStr<255> source;
  first.GetDocument()->GetColumnSourceText(1, source, false);
  EXPECT_EQ(Std(source), "[T]Name");
  EXPECT_EQ(first.GetCurrentView(), first.GetCrossView());
  // Taking the announcement also resets it. -1 and null are the resting values; a table or handle
  // left in place would be picked up by whichever window is made next.
  EXPECT_EQ(package.nextTable, -1);
  EXPECT_EQ(package.nextDocument, nullptr);
  EXPECT_EQ(package.nextOwnerDialog, nullptr);

  // Made while the first window is still open, so it shows that the announcement is used up and
  // not just tied to the first window's life. As a local it goes before TearDown.
  CQR_BuilderPlugin second(Text("QR2"), nullptr);
  EXPECT_EQ(second.GetDocument()->reportKind, kQRListReport);
  EXPECT_EQ(second.GetDocument()->Count(), 0);
  // The window read the handle and dropped the package's reference to it, but did not take it
  // over: whoever announced it still has to dispose of it.
  DisposeHandle(stored);
}

TEST_F(EditorWindowTest, AReplacedDocumentTakesNothingFromAnOpenEdit) {
  CQR_BuilderPlugin& window = MakeWindow();
  window.GetDocument()->InsertColumn(0, Text("[T]City"));
  auto replacement = std::make_unique<CQR_Document>(nullptr, 1);
  replacement->InsertColumn(0, Text("[T]Name"));
  // Kept before the move, which empties the unique_ptr. The pointer stays valid as long as the
  // window keeps this document.
  CQR_Document* fresh = replacement.get();
  window.ReplaceDocument(std::move(replacement));
  EXPECT_EQ(window.GetDocument(), fresh);
  // The replacement was built without this window as owner. The window has to enter itself, or
  // changes to the new document would not reach it.
  EXPECT_EQ(fresh->owner, &window);
  EXPECT_EQ(window.GetListView()->GetEditedDocument(), nullptr);
  EXPECT_EQ(window.GetCrossView()->GetEditedDocument(), nullptr);
  // The views work on the new document.
  window.GetListView()->SyncGrid();
  VStr<255> source;
  fresh->GetColumnSourceText(0, source, false);
  EXPECT_EQ(Std(source), "[T]Name");
  // One source column gives two grid columns. The old document would give two as well, so the
  // source text above is the real proof that the views changed over.
  EXPECT_EQ(window.GetListView()->GetGrid().GetColumnCount(), 2);
}

// The window as a form's area makes it: in a shown framework window, with
// the dock built from the application's resources.
class DockedEditorWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    // The framework again, now that the application's resources are
    // open: the host's environment names them, so the window's command
    // table, shortcuts and dock are read from them.
    const SInt16 app = appResFile_;
    // Installed before InitFramework runs below, which has to get this answer. The lambda holds a
    // copy of the file number and so does not reach back into the fixture.
    FakeHost::Instance().handlers[kHostSelEnvironment] = [app](HostParamBlock* block) {
      block->answer = app;
    };
    // The fixture's own international manager is put back over the
    // framework's new one.
    Framework().intlMgr = savedIntl_;
    // The framework must end with its own international manager in place, not with the fixture's.
    TermFramework();
    InstallFrameworkViewsHooks();
    InstallFrameworkLookHooks();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    // The pointer saved earlier belonged to the framework just ended, so the new manager is saved
    // in its place before the fixture's own is set over it again.
    savedIntl_ = Framework().intlMgr;
    Framework().intlMgr = intl_;
    frame_ = std::make_unique<VWindow>(nullptr, VWindow::kDocument, false, false, false);
    frame_->MoveTo(40, 60, false);
    frame_->ResizeTo(480, 320, false);
    frame_->SetVisible(true);
    // The rectangle is top, left, bottom, right: the component is 460 wide and 290 high, and fits
    // inside the 480 by 320 frame.
    host_ = std::make_unique<controls::test::ComponentHost>(frame_->GetWindowRef(),
                                                            Rect{10, 10, 300, 470}, "vReport");
  }
  void TearDown() override {
    // The order matters: the editor lives in the component host, and the host in the frame window,
    // so they go from the inside out, and before the base ends its part. Left to the destructors,
    // window_ would go last, because a base's members outlive those of the derived class.
    window_.reset();
    host_.reset();
    frame_.reset();
    EditorWindowTest::TearDown();
  }
  CQR_BuilderPlugin& MakeDockedWindow() {
    // The init event supplies the setup record, and that record is what gives the window its dock.
    // The result goes into window_, so helpers such as TitleIsBold work on docked windows too.
    window_ = host_->Make<CQR_BuilderPlugin>(controls::test::ComponentHost::InitEvent(1, 0, 0),
                                             Text("vReport"));
    return *window_;
  }
  // -1 for a command the window does not have, so a missing command fails a check for 0 as well as
  // one for 1.
  SInt32 MarkOf(SInt32 command) {
    VCommand* c = window_->FindWindowCommand(command);
    return c != nullptr ? c->GetLongValue() : -1;
  }

  std::unique_ptr<VWindow> frame_;
  std::unique_ptr<controls::test::ComponentHost> host_;
};

TEST_F(DockedEditorWindowTest, TheDockHoldsFiveToolBarsMarkedShown) {
  CQR_BuilderPlugin& window = MakeDockedWindow();
  EXPECT_FALSE(window.HasNoDock());
  ASSERT_NE(window.GetListScroller(), nullptr);
  ASSERT_NE(window.GetCrossScroller(), nullptr);
  EXPECT_NE(window.GetListView()->GetCellEditor(), nullptr);
  EXPECT_EQ(window.GetMainView(), window.GetListScroller());
  EXPECT_FALSE(window.GetCrossScroller()->GetOwnVisible());
  for (SInt32 i = 0; i < 5; ++i) {
    // One index serves bar, command and element alike: index 2 is tool bar 14902, command 2052 and
    // element 4.
    ASSERT_NE(window.GetToolBar(i), nullptr) << i;
    EXPECT_EQ(MarkOf(kQRCmdToolBarFirst + i), 1) << i;
    EXPECT_EQ(window.GetQuickReportElementShown(kQRElementFirstToolBar + i), 1) << i;
  }
  EXPECT_TRUE(window.HasStatusBar());
  // The second background colour's command targets its value list.
  VCommand* altColor = window.FindWindowCommand(kQRCmdAltBackColor);
  ASSERT_NE(altColor, nullptr);
  EXPECT_NE(altColor->GetTarget(), nullptr);
}

TEST_F(DockedEditorWindowTest, AToolBarClosedByItsBoxIsUnmarkedAndItsCommandShowsItAgain) {
  CQR_BuilderPlugin& window = MakeDockedWindow();
  const SInt32 formats = 2;  // tool bar 14902, command 2052
  // A bar closed by its box is already gone when the window hears of it, so the test hides it
  // first. The message just names the bar, and the window has to bring its flag and the command's
  // mark into line.
  window.GetToolBar(formats)->SetVisible(false);
  EXPECT_NE(window.HandleMessage(nullptr, kPlugInMsgDoCommand, kQRToolBarFormats), 0);
  EXPECT_FALSE(window.IsToolBarFlagSet(formats));
  EXPECT_EQ(MarkOf(kQRCmdToolBarFirst + formats), 0);
  // The other bars keep theirs.
  EXPECT_EQ(MarkOf(kQRCmdToolBarFirst + 1), 1);

  // The command toggles the flag, so this works only if the close above cleared it; with a stale 1
  // the command would hide the bar a second time.
  EXPECT_NE(window.HandleMessage(nullptr, kQRCmdToolBarFirst + formats, 0), 0);
  EXPECT_TRUE(window.IsToolBarFlagSet(formats));
  EXPECT_TRUE(window.GetToolBar(formats)->IsVisible());
  EXPECT_EQ(MarkOf(kQRCmdToolBarFirst + formats), 1);

  // The close of the first bar is reported as 14900.
  EXPECT_NE(window.HandleMessage(nullptr, kPlugInMsgDoCommand, kQRToolBarMainCloseId), 0);
  EXPECT_EQ(MarkOf(kQRCmdToolBarFirst), 0);
}

TEST_F(DockedEditorWindowTest, ABoldButtonOfACommandSwitchedOffChangesNothing) {
  CQR_BuilderPlugin& window = MakeDockedWindow();
  window.GetDocument()->InsertColumn(0, Text("[T]City"));
  CQR_BuilderListView& list = *window.GetListView();
  list.SyncGrid();
  list.GetSelection().SetCell(1, 1);
  list.GetSelection().ApplyToCells(list.GetGrid());
  CommandWithValue(kQRCmdBold, 1);
  window.SetCommandEnabled(kQRCmdBold, false, false);
  // The styles bar's button sends its command up through the bar.
  VToolBar* styles = window.GetToolBar(1);
  ASSERT_NE(styles, nullptr);
  // The message enters at the bar, not at the window. The 0 must come back through the bar, which
  // shows that a button has no way around the flag table.
  EXPECT_EQ(styles->HandleMessage(styles, kQRCmdBold, 0), 0);
  EXPECT_FALSE(TitleIsBold());
  window.SetCommandEnabled(kQRCmdBold, true, false);
  CommandWithValue(kQRCmdBold, 1);
  EXPECT_NE(styles->HandleMessage(styles, kQRCmdBold, 0), 0);
  EXPECT_TRUE(TitleIsBold());
}

TEST_F(DockedEditorWindowTest, ToolBarCommandsObeyTheTableAndTheHook) {
  CQR_BuilderPlugin& window = MakeDockedWindow();
  window.SetCommandEnabled(kQRCmdToolBarFirst + 3, false, false);
  // Command 2053 is dropped before it can toggle anything, so flag 3 stays set.
  EXPECT_EQ(window.HandleMessage(nullptr, kQRCmdToolBarFirst + 3, 0), 0);
  EXPECT_TRUE(window.IsToolBarFlagSet(3));

  window.SetCallbackMethodName(Text("_"));
  // Nonzero with the flag unchanged: the hook comes before the toggle for the window's own
  // commands too, not just for those passed to a view.
  EXPECT_NE(window.HandleMessage(nullptr, kQRCmdToolBarFirst + 1, 0), 0);
  EXPECT_TRUE(window.IsToolBarFlagSet(1));
  EXPECT_EQ(GetQuickReportPackage().pendingAreaCommand, kQRCmdToolBarFirst + 1);

  // The report commands' elements show and hide the same bars.
  window.SetCallbackMethodName(Text(""));
  // Element 6, the columns bar, whose command is 2054. The mark has to follow here as well, though
  // no command was sent.
  window.SetQuickReportElementShown(kQRElementFirstToolBar + 4, false);
  EXPECT_FALSE(window.GetToolBar(4)->IsVisible());
  EXPECT_EQ(MarkOf(kQRCmdToolBarLast), 0);
  window.SetQuickReportElementShown(kQRElementStatusBar, false);
  EXPECT_EQ(window.GetQuickReportElementShown(kQRElementStatusBar), 0);
}

TEST_F(DockedEditorWindowTest, TheScrollerOfTheKindsViewIsTheMainView) {
  CQR_BuilderPlugin& window = MakeDockedWindow();
  // The test speaks to the document alone. The document tells its owner, the window, which then
  // swaps the scrollers.
  window.GetDocument()->SetReportKind(kQRCrossTable);
  EXPECT_EQ(window.GetMainView(), window.GetCrossScroller());
  EXPECT_TRUE(window.GetCrossScroller()->GetOwnVisible());
  EXPECT_FALSE(window.GetListScroller()->GetOwnVisible());
  window.GetDocument()->SetReportKind(kQRListReport);
  EXPECT_EQ(window.GetMainView(), window.GetListScroller());
  EXPECT_FALSE(window.GetCrossScroller()->GetOwnVisible());
}

TEST_F(DockedEditorWindowTest, AnEditStoresIntoItsDocumentAndNeverIntoOneReplaced) {
  CQR_BuilderPlugin& window = MakeDockedWindow();
  CQR_Document& doc = *window.GetDocument();
  doc.SetReportKind(kQRCrossTable);
  doc.SetColumnSource(0, Text("[T]City"));
  doc.SetColumnSource(1, Text("[T]Name"));
  doc.SetColumnSource(2, Text("[T]Amount"));
  CQR_BuilderXView& view = *window.GetCrossView();
  // Layout comes before GetCellRect, which needs the cells placed. The click goes 4 pixels inside
  // the corner, clear of the cell's edge.
  view.Layout();
  VRect rect;
  view.GetCellRect(kXCellColumnTotalTitle, &rect);
  const VPoint title(rect.GetLeft() + 4, rect.GetTop() + 4);
  // The first click selects, the second edits.
  view.HandleClickAt(title, true, true, false);
  EXPECT_FALSE(view.GetCellEditor()->GetOwnVisible());
  view.HandleClickAt(title, true, true, false);
  ASSERT_TRUE(view.GetCellEditor()->GetOwnVisible());
  EXPECT_EQ(view.GetEditedDocument(), &doc);
  view.GetCellEditor()->SetText(Text("All cities"), true);
  // The test sends the change message itself and then an idle pass, after which the text must be
  // in the document.
  view.HandleMessage(view.GetCellEditor(), kQRCmdEditorChanged, 0);
  view.Idle(false);
  VStr<255> text;
  doc.GetBreakText(2, 0, text);
  EXPECT_EQ(Std(text), "All cities");

  // The callback method replaces the document while the edit is open.
  DefineMethod("QR_Load");
  window.SetCallbackMethodName(Text("QR_Load"));
  CQR_Document* fresh = nullptr;
  // This handler takes the place of the one from SetUp, so evaluated_ stays empty here; fresh
  // being set is the proof that the method ran.
  FakeHost::Instance().handlers[kHostSelEvaluateText] = [&](HostParamBlock* block) {
    auto* result = static_cast<HostValueImage*>(block->longAddresses[0]);
    result->type = 6;
    result->boolean = 1;
    auto replacement = std::make_unique<CQR_Document>(nullptr, 1);
    replacement->SetReportKind(kQRCrossTable);
    fresh = replacement.get();
    // This runs inside the window's own HandleMessage, while the command is being offered to the
    // hook. The window gives up the old document here, so doc must not be used from this point on.
    window.ReplaceDocument(std::move(replacement));
  };
  // The new text is announced but gets no idle pass before the command, so it is still waiting
  // when the document is replaced.
  view.GetCellEditor()->SetText(Text("Typed late"), true);
  view.HandleMessage(view.GetCellEditor(), kQRCmdEditorChanged, 0);
  EXPECT_NE(window.HandleMessage(nullptr, kQRCmdRun, 0), 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(window.GetDocument(), fresh);
  EXPECT_FALSE(view.GetCellEditor()->GetOwnVisible());
  // The late text goes nowhere: not into the new document's cells.
  view.Idle(false);
  // Both ways of storing are tried, the idle pass and the explicit store command. Cell (2, 0) is
  // the one that was being edited, so "Typed late" would show up there if the view still held on
  // to the edit.
  view.HandleMessage(&view, kQRCmdStoreEditedText, 0);
  fresh->GetBreakText(2, 0, text);
  EXPECT_EQ(Std(text), "");
}

TEST_F(DockedEditorWindowTest, ShowingKeepsWhatTheFlagsHidAndTheLoadingFlag) {
  CQR_BuilderPlugin& window = MakeDockedWindow();
  window.SetQuickReportElementShown(kQRElementFirstToolBar + 2, false);
  window.SetQuickReportElementShown(kQRElementStatusBar, false);
  window.SetVisible(false);
  // Showing the dock must not bring back bars whose flags are cleared, nor the scroller of the
  // other kind; the flags decide again after each hide and show.
  window.SetVisible(true);
  EXPECT_FALSE(window.GetToolBar(2)->IsVisible());
  EXPECT_TRUE(window.GetToolBar(1)->IsVisible());
  EXPECT_EQ(window.GetQuickReportElementShown(kQRElementStatusBar), 0);
  EXPECT_FALSE(window.GetCrossScroller()->GetOwnVisible());
  EXPECT_EQ(window.GetDocument()->loading, 0);
  // A document loading stays so.
  window.GetDocument()->loading = 1;
  // SetVisible raises the loading flag for its own duration. It has to put back the value it
  // found: clearing it to 0 would let the grid draw a document that is still being loaded.
  window.SetVisible(true);
  EXPECT_EQ(window.GetDocument()->loading, 1);
  window.GetDocument()->loading = 0;
}

TEST_F(DockedEditorWindowTest, ADragOverTheWindowReachesTheViewUnderIt) {
  CQR_BuilderPlugin& window = MakeDockedWindow();
  window.GetDocument()->InsertColumn(0, Text("[T]City"));
  window.GetDocument()->InsertColumn(1, Text("[T]Name"));
  CQR_BuilderListView& list = *window.GetListView();
  list.SyncGrid();
  VRect cell;
  list.GetGrid().GetCellRect(2, 1, &cell);
  // The grid's rectangles do not include the ruler, so its height is added to get a point of the
  // view: the middle of the second source column, 2 pixels below the cell's top.
  const VPoint inView(cell.GetLeft() + cell.GetWidth() / 2,
                      cell.GetTop() + list.GetRulerHeight() + 2);
  SInt32 wh = 0, wv = 0, vh = 0, vv = 0;
  window.GetOrigin(&wh, &wv);
  list.GetOrigin(&vh, &vv);
  // From view to window coordinates by way of the two origins: with the view at 30 and the window
  // at 10, x = 5 in the view is 25 in the window. DrawDragFeedback has to undo exactly this.
  const VPoint inWindow(inView.GetX() + vh - wh, inView.GetY() + vv - wv);
  window.DrawDragFeedback(nullptr, inWindow, 3, nullptr, nullptr);
  EXPECT_EQ(list.GetShownDragPosition(), list.DropPositionAt(inView));
  EXPECT_EQ(list.GetShownDragPosition(), -2);
  // Over the tool bars no view hears of it.
  window.DrawDragFeedback(nullptr, VPoint(2, 2), 1, nullptr, nullptr);
  // The point lies in no view, so nothing is passed on and the list keeps the -2 of the drag
  // before.
  EXPECT_EQ(list.GetShownDragPosition(), -2);
  // FindFlavor gives a position and 0 is a valid one, hence the comparison with >= 0.
  EXPECT_EQ(window.GetDragDropProperties()->FindFlavor(Text(kQRDragFlavor)) >= 0, true);
}

}  // namespace
}  // namespace quickreport
