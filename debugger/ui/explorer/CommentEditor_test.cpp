// The comment template pane in a shown window, hosted as a dialog area
// hosts it, over a resource file that stands for the structure: the stored
// form byte for byte, what is not stored, the stamps on the virtual clock,
// the read-only state and its key filter, the source following the focus,
// and the change notice.
#include "debugger/ui/explorer/CommentEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/ResListeners.h"
#include "framework/core/VUniString.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/system/VMacResFile.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "framework/ui/controls/commands/ComponentHostForTests.h"
#include "framework/ui/controls/controls/VControl.h"
#include "framework/ui/controls/text/VTeTextEditor.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "framework/ui/views/looks/FrameworkLooks.h"
#include "framework/ui/views/looks/LooksTestFixture.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace explorer {
namespace {

using controls::test::ComponentHost;
using Bytes = std::vector<UInt8>;

constexpr ResType kType = 'IHHE';
constexpr SInt16 kId = 7;

VStr<255> Str(const std::string& text) {
  VStr<255> out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

// The resource changes the listener heard: type, id and change.
struct Heard {
  ResType type;
  SInt16 id;
  SInt16 change;
  bool operator==(const Heard&) const = default;
};
std::vector<Heard>& HeardChanges() {
  static std::vector<Heard> heard;
  return heard;
}
void Listen(ResType type, SInt16 id, SInt16 change) {
  HeardChanges().push_back({type, id, change});
}

class CommentEditorTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    appResFile_ = looks::test::OpenApplicationResourcesForHost();
    ASSERT_GT(appResFile_, 0);
    InstallFrameworkViewsHooks();
    InstallFrameworkLookHooks();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    platform::SetClock(&clock_);
    // Sunday 20 December 2026, 21:57:45.
    clock_.SetUnixSeconds(1797803865);
    window_ = MakeShownWindow(40, 60, 320, 200);
    folder_ = platform::test::MakeTempFolder("q7comment-");
    structure_ = std::make_unique<VMacResFile>(FSRef{folder_ + "/structure.rsrc"}, 1);
    ASSERT_TRUE(structure_->IsOpen());
    // One process runs, so the listener registry can queue its messages.
    ResListenerHooks& hooks = CurrentResListenerHooks();
    savedHooks_ = hooks;
    hooks.currentProcess = [] { return SInt16(1); };
    hooks.processCount = [] { return SInt16(1); };
    hooks.processEnded = [](SInt16) { return false; };
    HeardChanges().clear();
  }
  void TearDown() override {
    panes_.clear();
    hosts_.clear();
    structure_.reset();
    framework::ResetResListenersForTests();
    CurrentResListenerHooks() = savedHooks_;
    window_.reset();
    platform::SetClock(nullptr);
    looks::ResetForTests();
    ViewsTest::TearDown();
    if (appResFile_ > 0) CloseResFile(appResFile_);
    platform::test::RemoveTempFolder(folder_);
  }

  // A pane in the area (10, 10)-(190, 290) of the window.
  CommentEditor* MakePane() {
    hosts_.push_back(std::make_unique<ComponentHost>(window_->GetWindowRef(),
                                                     Rect{10, 10, 190, 290}, "vAutoComment"));
    panes_.push_back(
        hosts_.back()->Make<CommentEditor>(ComponentHost::InitEvent(1, 0, 0), Str("vAutoComment")));
    return panes_.back().get();
  }
  ComponentHost& HostOf(size_t i) { return *hosts_[i]; }

  static std::string Text(CommentEditor* pane) {
    Handle h = pane->GetTextEditor()->CopyTextHandle(true);
    std::string text(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    return text;
  }
  static void Put(CommentEditor* pane, const std::string& text) {
    VTeTextEditor* editor = pane->GetTextEditor();
    ASSERT_TRUE(editor->PutTextBytes(text.data(), SInt32(text.size()), true));
    editor->SetChanged(true);
  }
  // The stored bytes of (type, id), empty when there are none.
  Bytes Stored(ResType type = kType, SInt16 id = kId) {
    Handle h = structure_->GetResource(type, id, nullptr);
    if (!h) return {};
    const UInt8* bytes = static_cast<const UInt8*>(structure_->LockResource(h));
    Bytes out(bytes, bytes + structure_->GetResourceSize(h));
    structure_->UnlockResource(h);
    return out;
  }
  void Store(const Bytes& bytes, ResType type = kType, SInt16 id = kId) {
    ASSERT_EQ(structure_->AddResource(type, id, nullptr, bytes.data(), SInt32(bytes.size())), id);
  }

  platform::ManualClock clock_;
  SInt16 appResFile_ = -1;
  std::unique_ptr<VWindow> window_;
  std::string folder_;
  std::unique_ptr<VResourceFile> structure_;
  std::vector<std::unique_ptr<ComponentHost>> hosts_;
  std::vector<std::unique_ptr<CommentEditor>> panes_;
  ResListenerHooks savedHooks_;
};

// Big-endian 32-bit words of a byte list.
void Long(Bytes* out, UInt32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(UInt8(v >> shift));
}

TEST_F(CommentEditorTest, TheStoredFormIsTheTaggedStreamAndReadsBackAsItWasSaved) {
  CommentEditor* pane = MakePane();
  EXPECT_FALSE(pane->LoadText(structure_.get(), kType, kId, false)) << "nothing there yet";
  EXPECT_TRUE(pane->IsSourceOpen());
  Put(pane, "Made #D");
  pane->GetTextEditor()->SetSelection(5, 7);
  ASSERT_TRUE(pane->SaveText(structure_.get(), kType, kId));
  EXPECT_FALSE(pane->IsModified());

  // Written by hand: tag, version, the style scrap of one run (its start,
  // line height 13 and ascent 9 of the test font, font 3, plain, size 12,
  // black), the text, two zeros, the selection.
  Bytes golden;
  Long(&golden, 'HECO');
  Long(&golden, 128);
  Long(&golden, 22);
  golden.insert(golden.end(), {0, 1, 0, 0, 0, 0, 0, 13, 0, 9, 0, 3, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0});
  Long(&golden, 7);
  for (char c : std::string("Made #D")) golden.push_back(UInt8(c));
  Long(&golden, 0);
  Long(&golden, 0);
  Long(&golden, 5);
  Long(&golden, 7);
  EXPECT_EQ(Stored(), golden);

  // A second pane loads it: the text and the selection come back.
  CommentEditor* other = MakePane();
  ASSERT_TRUE(other->LoadText(structure_.get(), kType, kId, false));
  EXPECT_EQ(Text(other), "Made #D");
  EXPECT_TRUE(other->IsSameSource(structure_.get(), kType, kId));
  EXPECT_TRUE(pane->IsSameSource(structure_.get(), kType, kId));
  EXPECT_TRUE(pane->IsSameSource(nullptr, kType, kId)) << "a null holder matches any";
  EXPECT_FALSE(pane->IsSameSource(structure_.get(), kType, kId + 1));
}

TEST_F(CommentEditorTest, WhatIsNotWrittenLeavesTheResourceAsItWas) {
  const Bytes before = {'o', 'l', 'd'};
  // A text of n bytes in two style runs makes a stored form of n + 74.
  struct Case {
    const char* what;
    SInt32 textLength;
    bool modified;
    bool stored;
  } cases[] = {
      {"one byte below the limit", kCommentRecordLimit - 75, true, true},
      {"at the limit", kCommentRecordLimit - 74, true, false},
      {"unmodified", 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    structure_->RemoveResource(kType, kId);
    Store(before);
    HeardChanges().clear();
    CommentEditor* pane = MakePane();
    pane->LoadText(structure_.get(), kType, kId, false);
    Put(pane, std::string(size_t(c.textLength), 'x'));
    pane->GetTextEditor()->SetSelection(0, 1);
    pane->GetTextEditor()->SetBold(true);
    pane->SetModified(c.modified);
    EXPECT_EQ(pane->SaveText(structure_.get(), kType, kId), c.modified);
    DispatchResMessages();
    if (c.stored) {
      EXPECT_EQ(Stored().size(), size_t(c.textLength + 74));
      EXPECT_EQ(HeardChanges().size(), 0u) << "nobody listens yet";
    } else {
      EXPECT_EQ(Stored(), before);
    }
    pane->CloseSource();
  }
}

TEST_F(CommentEditorTest, StampsInsertTheirValuesOrTheirPlaceholders) {
  struct Case {
    SInt32 command;
    bool expand;
    const char* text;
  } cases[] = {
      {kCommentCommandUserStamp, false, "#N"},
      {kCommentCommandDateStamp, false, "#D"},
      {kCommentCommandTimeStamp, false, "#H"},
      {kCommentCommandDateStamp, true, "Sun, Dec 20, 2026"},
      {kCommentCommandTimeStamp, true, "21:57"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CommentEditor* pane = MakePane();
    EXPECT_TRUE(pane->GetExpandStamps()) << "values by default";
    pane->SetExpandStamps(c.expand);
    Put(pane, "<>");
    pane->GetTextEditor()->SetSelection(1, 1);
    pane->SetModified(false);
    EXPECT_EQ(pane->DoCommand(nullptr, c.command, 0), 1);
    EXPECT_EQ(Text(pane), std::string("<") + c.text + ">");
    EXPECT_TRUE(pane->IsModified());
  }
}

TEST_F(CommentEditorTest, ReadOnlyRefusesTypingAndEditsButLetsThePageAndArrowKeysThrough) {
  CommentEditor* pane = MakePane();
  VCommand* state = pane->FindCommand(kCommentCommandReadOnly);
  ASSERT_NE(state, nullptr) << "the pane's commands come from the application";
  EXPECT_EQ(state->GetLongValue(), 0) << "after construction";
  Put(pane, "abc");
  ASSERT_EQ(HostOf(0).Send(pane, kAreaKindFocusGiven).reply, 0u);
  pane->GetTextEditor()->SetSelection(3, 3);

  pane->SetReadOnly(true);
  EXPECT_TRUE(pane->IsReadOnly());
  EXPECT_EQ(state->GetLongValue(), 1);
  // Each key from the caret at `from`: a key that passes moves the caret
  // or types.
  struct Key {
    const char* what;
    UInt32 message;  // key code << 8 | character
    UInt16 modifiers;
    SInt32 from;
    bool passes;
  } keys[] = {
      {"a letter", (0x07 << 8) | 'x', 0, 3, false},
      {"a letter with Shift", (0x07 << 8) | 'X', shiftKey, 3, true},
      {"the left arrow", (0x7B << 8) | 0x1C, 0, 3, true},
      {"the right arrow", (0x7C << 8) | 0x1D, 0, 1, true},
      {"forward delete", (0x75 << 8) | 0x7F, 0, 1, false},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.what);
    pane->GetTextEditor()->SetSelection(k.from, k.from);
    HostOf(0).Send(pane, kAreaKindKeyDown, k.message, 0, {0, 0}, k.modifiers);
    SInt32 start = 0, end = 0;
    pane->GetTextEditor()->GetSelection(&start, &end);
    EXPECT_EQ(Text(pane) != "abc" || start != k.from, k.passes);
    pane->GetTextEditor()->PutTextBytes("abc", 3, true);
  }
  pane->GetTextEditor()->SetSelection(0, 3);
  pane->HandleMessage(nullptr, kCommandClear, 0);
  EXPECT_EQ(Text(pane), "abc") << "clear refused";

  pane->SetReadOnly(false);
  EXPECT_EQ(state->GetLongValue(), 0);
  pane->GetTextEditor()->SetSelection(0, 3);
  pane->HandleMessage(nullptr, kCommandClear, 0);
  EXPECT_EQ(Text(pane), "");
}

TEST_F(CommentEditorTest, LosingTheFocusSavesAndClosesTheSourceAndRegainingItReloads) {
  CommentEditor* first = MakePane();
  CommentEditor* second = MakePane();
  ASSERT_EQ(HostOf(0).Send(first, kAreaKindFocusGiven).reply, 0u);
  first->LoadText(structure_.get(), kType, kId, false);
  second->LoadText(structure_.get(), kType, kId, false);
  EXPECT_TRUE(first->IsSourceOpen());
  EXPECT_FALSE(first->IsReadOnly()) << "held by nobody else";
  EXPECT_EQ(first->FindCommand(kCommentCommandReadOnly)->GetLongValue(), 0);

  Put(first, "from the first");
  HostOf(0).Send(first, kAreaKindFocusTaken);
  EXPECT_FALSE(first->IsSourceOpen());
  EXPECT_FALSE(first->IsModified());
  ASSERT_FALSE(Stored().empty());

  // The second pane had the old (empty) text; the focus brings the new.
  EXPECT_EQ(Text(second), "");
  HostOf(1).Send(second, kAreaKindFocusGiven);
  HostOf(1).Send(second, kAreaKindFocusTaken);
  HostOf(1).Send(second, kAreaKindFocusGiven);
  EXPECT_EQ(Text(second), "from the first");
  EXPECT_TRUE(second->IsSourceOpen());
  EXPECT_EQ(Stored().size(), size_t(14 + 54)) << "an unmodified text was not written again";
}

TEST_F(CommentEditorTest, LoadDefaultCopiesTheTemplateAndTheSaveIsHeard) {
  // The template, stored as the pane stores it.
  {
    CommentEditor* maker = MakePane();
    maker->LoadText(structure_.get(), kCommentTemplateType, kCommentTemplateId, false);
    Put(maker, "By #N on #D");
    ASSERT_TRUE(maker->SaveText(structure_.get(), kCommentTemplateType, kCommentTemplateId));
    maker->CloseSource();
  }
  RegisterResListener(kType, &Listen);
  CommentEditor* pane = MakePane();
  EXPECT_TRUE(pane->LoadDefault(structure_.get(), kType, kId));
  EXPECT_EQ(Text(pane), "By #N on #D");
  DispatchResMessages();
  EXPECT_EQ(HeardChanges(), (std::vector<Heard>{{kType, kId, kResChanged}}));
  CommentEditor* reader = MakePane();
  reader->LoadText(structure_.get(), kType, kId, false);
  EXPECT_EQ(Text(reader), "By #N on #D");

  structure_->RemoveResource(kCommentTemplateType, kCommentTemplateId);
  CommentEditor* none = MakePane();
  EXPECT_FALSE(none->LoadDefault(structure_.get(), kType, kId + 1)) << "no template";
  EXPECT_TRUE(Stored(kType, kId + 1).empty());
}

// The area's close destroys the pane's children, its text editor among
// them, before the dialog deletes the pane: the source is released then,
// what would reach the editor afterwards does nothing, and deleting the
// pane does not delete the editor a second time.
TEST_F(CommentEditorTest, AClosedAreasPaneReleasesItsSourceAndGoesWithoutItsEditor) {
  CommentEditor* pane = MakePane();
  pane->LoadText(structure_.get(), kType, kId, false);
  Put(pane, "kept");
  ASSERT_TRUE(pane->SaveText(structure_.get(), kType, kId));
  ASSERT_TRUE(pane->IsSourceOpen());
  HostOf(0).Send(pane, kAreaKindClose);
  EXPECT_EQ(pane->GetTextEditor(), nullptr);
  EXPECT_FALSE(pane->IsSourceOpen());
  EXPECT_FALSE(pane->IsModified());
  pane->SetModified(true);
  EXPECT_EQ(pane->DoCommand(nullptr, kCommentCommandDateStamp, 0), 0);
  EXPECT_FALSE(pane->LoadText(structure_.get(), kType, kId, true));
  EXPECT_FALSE(pane->SaveText(structure_.get(), kType, kId));
  pane->SetReadOnly(true);
  const Bytes stored = Stored();
  // Another pane takes the source as nobody else's, and reads what was saved.
  CommentEditor* next = MakePane();
  next->LoadText(structure_.get(), kType, kId, false);
  EXPECT_FALSE(next->IsReadOnly());
  EXPECT_EQ(Text(next), "kept");
  panes_.front().reset();
  EXPECT_EQ(Stored(), stored);
}

// The pane builds its tool bar from 'XDOK' 540: one bar along the top, its
// style buttons and stamps bound to the pane's commands, which a click
// sends.
TEST_F(CommentEditorTest, TheToolBarAlongTheTopHoldsTheStyleButtonsAndTheStamps) {
  CommentEditor* pane = MakePane();
  ASSERT_NE(pane, nullptr);
  VToolBar* bar = pane->FindToolBar(kCommentToolBarId);
  ASSERT_NE(bar, nullptr) << "the bar of 'XDOK' 540";
  EXPECT_EQ(pane->GetBars(2).GetCount(), 1) << "along the top";
  std::vector<SInt32> commands;
  SInt32 spacers = 0;
  for (SInt32 i = 1; i <= bar->CountChildren(); ++i) {
    VFrame* item = bar->GetChild(i);
    // The grip is a control of no command.
    if (auto* control = dynamic_cast<VControl*>(item)) {
      if (control->GetCommand()) commands.push_back(control->GetCommand()->GetNumber());
    } else {
      ++spacers;
    }
  }
  EXPECT_EQ(commands, (std::vector<SInt32>{545, 546, 547, 551, 552, 553}));
  EXPECT_EQ(spacers, 1) << "a separator between the styles and the stamps";
}

TEST_F(CommentEditorTest, EveryLivePaneIsListed) {
  const SInt32 before = CommentEditors().GetCount();
  CommentEditor* a = MakePane();
  CommentEditor* b = MakePane();
  EXPECT_EQ(CommentEditors().GetCount(), before + 2);
  EXPECT_EQ(CommentEditors().Find(a), before + 1);
  panes_.erase(panes_.begin());
  EXPECT_EQ(CommentEditors().Find(a), 0);
  EXPECT_EQ(CommentEditors().Find(b), before + 1);
}

}  // namespace
}  // namespace explorer

namespace explorer {
namespace {

// The Database Properties dialog's use of the pane, in small: a form dialog
// whose area "vAutoComment" holds the pane, which loads the template with
// placeholders for stamps and saves it when the dialog is accepted.
class PropertiesDialog : public VDialQ7 {
 public:
  PropertiesDialog(VResourceFile* structure, std::unique_ptr<ComponentHost>* host,
                   std::unique_ptr<CommentEditor>* pane)
      : VDialQ7(nullptr, "Properties", true), structure_(structure), host_(host), pane_(pane) {}
  bool OnLoad() override {
    *host_ = std::make_unique<ComponentHost>(GetWindow(), Rect{10, 10, 110, 290}, "vAutoComment");
    *pane_ = (*host_)->Make<CommentEditor>(ComponentHost::InitEvent(1, 0, 0), Str("vAutoComment"));
    (*pane_)->SetExpandStamps(false);
    (*pane_)->LoadText(structure_, kCommentTemplateType, kCommentTemplateId, true);
    return true;
  }
  void OnAccepted() override { (*pane_)->Save(false); }

 private:
  VResourceFile* structure_;
  std::unique_ptr<ComponentHost>* host_;
  std::unique_ptr<CommentEditor>* pane_;
};

TEST_F(CommentEditorTest, InTheDatabasePropertiesDialogATypedTemplateIsSavedOnAcceptAndHeard) {
  hosttest::ScriptedHost host;
  hosttest::ScriptedFormToolkit toolkit(host);
  // The pane's tool bar asks which process it belongs to.
  host.On(kHostSelCurrentProcess, [](HostParamBlock* block) { block->longs[0] = 1; });
  toolkit.AddForm("Properties");
  std::unique_ptr<ComponentHost> area;
  std::unique_ptr<CommentEditor> pane;
  // The person types "Made " and the date stamp, then accepts.
  hosttest::ScriptedFormToolkit::Step typing;
  typing.during = [&](hosttest::ScriptedFormToolkit::Record&) {
    ASSERT_NE(pane, nullptr);
    pane->GetTextEditor()->ReplaceText(-1, -1, Str("Made "));
    pane->DoCommand(nullptr, kCommentCommandDateStamp, 0);
  };
  typing.object = "bOK";
  typing.closing = true;
  toolkit.AddStep(typing);
  RegisterResListener(kCommentTemplateType, &Listen);
  {
    PropertiesDialog dialog(structure_.get(), &area, &pane);
    EXPECT_TRUE(dialog.Run());
  }
  pane.reset();
  DispatchResMessages();
  EXPECT_EQ(HeardChanges(),
            (std::vector<Heard>{{kCommentTemplateType, kCommentTemplateId, kResChanged}}));
  // Read back: the tag, one style run, the text with its placeholder and
  // the caret after it.
  const Bytes stored = Stored(kCommentTemplateType, kCommentTemplateId);
  ASSERT_EQ(stored.size(), size_t(54 + 7));
  EXPECT_EQ(platform::ReadBE32(stored.data()), UInt32('HECO'));
  EXPECT_EQ(std::string(stored.begin() + 38, stored.begin() + 45), "Made #D");
  EXPECT_EQ(platform::ReadBE32(stored.data() + 53), 7u);
  EXPECT_EQ(platform::ReadBE32(stored.data() + 57), 7u);
}

}  // namespace
}  // namespace explorer
