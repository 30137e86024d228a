#include "framework/ui/controls/text/VTeTextEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/VLookHandler.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/VScrap.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/commands/ControlsStartup.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "framework/ui/controls/text/TextEditFields.h"
#include "framework/ui/controls/text/VTeTextZone.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VScrollBar.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/TextServices.h"
#include "platform/ui/Windows.h"

// The styled TextEdit editor in a shown framework window, as its owners use
// it: text in and out within the limit, keys through the zone, the edit
// commands, one level of undo and redo, styles of the selection, finding and
// replacing, the style commands of the contextual menu, and its drawing.
namespace te_text_editor_test {

using controls::test::Str;

class TeTextEditorTest : public controls::test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    platform::sim::ResetTEScrap();
    editor_ = new VTeTextEditor(host_, true, false);
    editor_->MoveTo(10, 10, false);
    editor_->ResizeTo(200, 120, false);
    editor_->SetChangeMessage(kChanged);
    // Its owner lets it take the target, as owners do with their frames.
    editor_->SetActive(true);
    zone()->RequestTarget();
    host_->sent.clear();
  }
  void TearDown() override {
    platform::sim::ResetTEScrap();
    ControlsTest::TearDown();
  }

  static constexpr SInt32 kChanged = 777;

  VTeTextEditor::VTeTextZone* zone() const { return editor_->GetZone(); }
  std::string Text() const {
    VStr<255> out;
    Handle h = editor_->CopyTextHandle(true);
    std::string text(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    return text;
  }
  void Put(const std::string& text) {
    ASSERT_TRUE(editor_->PutTextBytes(text.data(), SInt32(text.size()), true));
  }
  std::pair<SInt32, SInt32> Selection() const {
    SInt32 start = 0, end = 0;
    editor_->GetSelection(&start, &end);
    return {start, end};
  }
  // A key stroke: a framework key number, or a character.
  SInt32 Key(SInt16 keyNumber, bool shift = false, bool command = false) {
    return zone()->HandleKey(VKeySwitch(0, keyNumber, command, false, shift));
  }
  SInt32 Type(char c) {
    return zone()->HandleKey(VKeySwitch(UniChar(UInt8(c)), 0, false, false, false));
  }
  SInt32 ChangeMessages() const {
    return SInt32(std::count(host_->sent.begin(), host_->sent.end(), kChanged));
  }

  // The window's pixels around the editor against the golden.
  void ExpectEditorMatchesGolden(const std::string& name) {
    platform::RGBImage window;
    ASSERT_EQ(platform::draw::ReadPortImage(GetWindowPort(window_->GetWindowRef()), &window),
              noErr);
    platform::RGBImage part;
    part.width = 220;
    part.height = 140;
    for (SInt32 v = 0; v < part.height; ++v) {
      const auto row = window.rgb.begin() + size_t(v) * size_t(window.width) * 3;
      part.rgb.insert(part.rgb.end(), row, row + part.width * 3);
    }
    platform::draw::test::ExpectImageMatchesGolden(part, name,
                                                   "framework/ui/controls/text/testdata/golden");
  }

  VTeTextEditor* editor_ = nullptr;  // the host's child
};

// ---- limits ----

TEST_F(TeTextEditorTest, TextUpToTheLimitGoesInAndOneByteMoreBeepsAndChangesNothing) {
  const std::string full(kTeTextEditorMaxLength, 'x');
  const int beeps = platform::sim::BeepCount();
  Put("kept");
  EXPECT_TRUE(editor_->PutTextBytes(full.data(), SInt32(full.size()), true));
  EXPECT_EQ(editor_->GetTextLength(true), kTeTextEditorMaxLength);
  EXPECT_EQ(platform::sim::BeepCount(), beeps);

  Put("kept");
  const std::string over(kTeTextEditorMaxLength + 1, 'x');
  EXPECT_FALSE(editor_->PutTextBytes(over.data(), SInt32(over.size()), true));
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 1);
  EXPECT_EQ(Text(), "kept");

  // Inserted at the selection, the bytes outside the selection count.
  editor_->SetSelection(0, 4);
  EXPECT_TRUE(editor_->PutTextBytes(full.data(), SInt32(full.size()), false));
  editor_->SetSelection(0, 0);
  EXPECT_FALSE(editor_->PutTextBytes("y", 1, false));
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 2);
  EXPECT_EQ(editor_->GetTextLength(true), kTeTextEditorMaxLength);
}

TEST_F(TeTextEditorTest, APasteThatWouldPassTheLimitBeepsAndChangesNothing) {
  const std::string text(kTeTextEditorMaxLength - 5, 'x');
  Put(text);
  editor_->SetSelection(0, 0);
  ASSERT_TRUE(Framework().clipScrap);
  ASSERT_TRUE(Framework().clipScrap->PutFlavor('TEXT', "123456", 6));
  const int beeps = platform::sim::BeepCount();
  EXPECT_EQ(zone()->HandleMessage(nullptr, 5, 0), 1);
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 1);
  EXPECT_EQ(Text(), text);

  // Five bytes fit exactly.
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  ASSERT_TRUE(Framework().clipScrap->PutFlavor('TEXT', "12345", 5));
  EXPECT_EQ(zone()->HandleMessage(nullptr, 5, 0), 1);
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 1);
  EXPECT_EQ(Text(), "12345" + text);
}

TEST_F(TeTextEditorTest, KeysTheZoneRefusesClimbAndOnlyARefusedCharacterBeeps) {
  const std::string full(kTeTextEditorMaxLength, 'x');
  Put(full);
  editor_->CollapseSelection(true);
  const int beeps = platform::sim::BeepCount();
  EXPECT_EQ(Type('a'), 1) << "past the limit";
  EXPECT_EQ(platform::sim::BeepCount(), beeps);
  EXPECT_EQ(editor_->GetTextLength(true), kTeTextEditorMaxLength);

  Put("ab");
  editor_->SetChanged(false);
  EXPECT_EQ(Type('\x01'), 1) << "a control character";
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 1);
  EXPECT_EQ(Text(), "ab");
  EXPECT_FALSE(editor_->IsChanged());
  // Command+A is the shortcut table's.
  EXPECT_EQ(zone()->HandleKey(VKeySwitch(UniChar('a'), 0, true, false, false)), 1);
  EXPECT_EQ(Selection(), std::make_pair(SInt32(2), SInt32(2)));
  // Tab and return have no character: the key number stands for them.
  EXPECT_EQ(Key(9), 0);
  EXPECT_EQ(Key(13), 0);
  EXPECT_EQ(Text(), "ab\t\r");
}

// ---- editing ----

TEST_F(TeTextEditorTest, ShiftArrowsGrowAndShrinkTheSelectionFromTheMovingEnd) {
  Put("0123456789");
  struct Step {
    SInt16 key;
    bool shift;
    SInt32 start, end;
  };
  editor_->SetSelection(5, 5);
  const Step steps[] = {
      {kKeyCharLeftArrow, true, 4, 5},   // the start moves back
      {kKeyCharRightArrow, true, 5, 5},  // and forward again
      {kKeyCharRightArrow, true, 5, 6},  // from an insertion point the end moves
      {kKeyCharRightArrow, true, 5, 7},  {kKeyCharLeftArrow, true, 5, 6},  // the end comes back
      {kKeyCharLeftArrow, false, 4, 4},  // without Shift: before the start
      {kKeyCharRightArrow, false, 5, 5}, {kKeyCharHome, true, 0, 5},
      {kKeyCharEnd, false, 10, 10},      {kKeyCharHome, false, 0, 0},
      {kKeyCharEnd, true, 0, 10},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Key(s.key, s.shift), 0);
    EXPECT_EQ(Selection(), std::make_pair(s.start, s.end)) << s.key << (s.shift ? " shift" : "");
  }
}

TEST_F(TeTextEditorTest, BackspaceAtTheStartAndDeleteAtTheEndDoNothing) {
  Put("abc");
  editor_->SetChanged(false);
  host_->sent.clear();
  editor_->SetSelection(0, 0);
  EXPECT_EQ(Key(kKeyCharBackspace), 0);
  editor_->SetSelection(3, 3);
  EXPECT_EQ(Key(kKeyCharForwardDelete), 0);
  EXPECT_EQ(Text(), "abc");
  EXPECT_FALSE(editor_->IsChanged());
  EXPECT_EQ(ChangeMessages(), 0);

  // Elsewhere they delete one byte before and after the caret.
  editor_->SetSelection(1, 1);
  EXPECT_EQ(Key(kKeyCharForwardDelete), 0);
  EXPECT_EQ(Text(), "ac");
  EXPECT_EQ(Key(kKeyCharBackspace), 0);
  EXPECT_EQ(Text(), "c");
  EXPECT_TRUE(editor_->IsChanged());
  EXPECT_EQ(ChangeMessages(), 2);
}

TEST_F(TeTextEditorTest, EachTypedKeyIsOneUndoStepAndASecondUndoRedoes) {
  for (char c : std::string("abc")) EXPECT_EQ(Type(c), 0);
  EXPECT_EQ(Text(), "abc");
  editor_->Undo();
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(Selection(), std::make_pair(SInt32(2), SInt32(2)));
  editor_->Undo();
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Selection(), std::make_pair(SInt32(3), SInt32(3)));
  // Through the edit command too; a new change starts the toggle over.
  EXPECT_EQ(zone()->HandleMessage(nullptr, 1, 0), 1);
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(Type('z'), 0);
  editor_->Undo();
  EXPECT_EQ(Text(), "ab");
}

TEST_F(TeTextEditorTest, TheEditCommandBitsFollowTheTextTheSelectionAndTheUndo) {
  editor_->DisableUndo();
  EXPECT_EQ(zone()->GetEditCommandBits(), 0x10u) << "empty";
  Put("abc");
  struct Case {
    SInt32 start, end;
    UInt32 bits;
  };
  for (const Case& c : {Case{0, 3, 0x3C}, Case{0, 0, 0x70}, Case{1, 2, 0x7C}}) {
    editor_->SetSelection(c.start, c.end);
    EXPECT_EQ(zone()->GetEditCommandBits(), c.bits) << c.start << ".." << c.end;
  }
  EXPECT_FALSE(editor_->HandlesEditCommands());
  editor_->EnableUndo();
  editor_->SetSelection(3, 3);
  EXPECT_EQ(Type('d'), 0);
  EXPECT_TRUE(editor_->HandlesEditCommands());
  EXPECT_EQ(zone()->GetEditCommandBits(), 0x73u);
}

TEST_F(TeTextEditorTest, CutCopyPasteAndClearGoThroughTheClipboardAsOneUndoStepEach) {
  Put("hello world");
  editor_->SetSelection(0, 6);
  EXPECT_EQ(zone()->HandleMessage(nullptr, 3, 0), 1);
  EXPECT_EQ(Text(), "world");
  ASSERT_TRUE(Framework().clipScrap);
  EXPECT_EQ(Framework().clipScrap->GetFlavorSize('TEXT'), 6);
  editor_->CollapseSelection(true);
  EXPECT_EQ(zone()->HandleMessage(nullptr, 5, 0), 1);
  EXPECT_EQ(Text(), "worldhello ");
  editor_->Undo();
  EXPECT_EQ(Text(), "world");
  editor_->SelectAll();
  EXPECT_EQ(zone()->HandleMessage(nullptr, 4, 0), 1);
  EXPECT_EQ(zone()->HandleMessage(nullptr, 6, 0), 1);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(zone()->HandleMessage(nullptr, 5, 0), 1);
  EXPECT_EQ(Text(), "world");
  EXPECT_EQ(zone()->HandleMessage(nullptr, 7, 0), 1);
  EXPECT_EQ(Selection(), std::make_pair(SInt32(0), SInt32(5)));
  // Any other message goes to the editor's parent.
  EXPECT_EQ(zone()->HandleMessage(nullptr, 4242, 0), 1);
  EXPECT_EQ(host_->sent.back(), 4242);
}

// ---- styles ----

TEST_F(TeTextEditorTest, EmptyTextTakesTheThemeFontOfKindSixAgain) {
  VStr<255> themeName;
  SInt16 themeSize = 12;
  bool themeBold = false, themeItalic = false;
  VLookHandler* look = editor_->GetLookHandler();
  if (!look || !look->GetSystemFont(GetWindowPort(window_->GetWindowRef()), 6, themeName, themeSize,
                                    themeBold, themeItalic)) {
    themeName.FromCString("Geneva", 0);
    themeSize = 12;
  }
  Put("some text");
  editor_->SelectAll();
  const SInt16 other = VSystem::GetFontNumber(Str("Monaco"));
  ASSERT_NE(other, VSystem::GetFontNumber(themeName));
  editor_->SetFont(other);
  editor_->SetSize(24);
  editor_->SetBold(!themeBold);
  ASSERT_TRUE(editor_->PutTextBytes(nullptr, 0, true));
  EXPECT_EQ(editor_->GetTextLength(true), 0);
  SInt16 size = 0;
  EXPECT_TRUE(editor_->GetSize(&size));
  EXPECT_EQ(size, themeSize);
  UInt8 face = 0xFF;
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ((face & bold) != 0, themeBold);
  SInt32 font = 0;
  EXPECT_TRUE(editor_->GetFont(&font));
  EXPECT_EQ(font, VSystem::GetFontNumber(themeName));
}

TEST_F(TeTextEditorTest, SizesColoursAndFacesOfTheSelectionComeBackAsSet) {
  Put("abcdef");
  editor_->SelectAll();
  editor_->SetSize(0);
  SInt16 size = 0;
  EXPECT_TRUE(editor_->GetSize(&size));
  EXPECT_EQ(size, 9) << "a size of 0 is reported as 9";

  editor_->SetBackColorRGB(0x12, 0x34, 0x56);
  const RGBColor& back = zone()->GetBackColor();
  EXPECT_EQ(back.red, 0x1212);
  EXPECT_EQ(back.green, 0x3434);
  EXPECT_EQ(back.blue, 0x5656);
  editor_->SetTextColorRGB(0x12, 0x34, 0x56);
  UInt32 color = 0;
  EXPECT_TRUE(editor_->GetTextColor(&color));
  EXPECT_EQ(color, 0x563412u);

  // Bold on a partly bold selection makes all of it bold; off takes it off.
  editor_->SetSelection(0, 2);
  editor_->SetBold(true);
  editor_->SetSelection(0, 4);
  UInt8 face = 0;
  EXPECT_FALSE(editor_->GetFace(&face)) << "two faces";
  editor_->SetBold(true);
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face & bold, bold);
  editor_->SetBold(true);
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face & bold, bold) << "already bold stays bold";
  editor_->SetBold(false);
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face & bold, 0);
  struct FaceSetter {
    void (VTeTextEditor::*set)(bool);
    UInt8 bit;
  };
  for (const FaceSetter& f : {FaceSetter{&VTeTextEditor::SetItalic, italic},
                              FaceSetter{&VTeTextEditor::SetUnderline, underline},
                              FaceSetter{&VTeTextEditor::SetOutline, outline},
                              FaceSetter{&VTeTextEditor::SetShadow, shadow},
                              FaceSetter{&VTeTextEditor::SetCondensed, condense},
                              FaceSetter{&VTeTextEditor::SetExtended, extend}}) {
    (editor_->*f.set)(true);
    EXPECT_TRUE(editor_->GetFace(&face));
    EXPECT_EQ(face, f.bit) << int(f.bit);
    (editor_->*f.set)(false);
    EXPECT_TRUE(editor_->GetFace(&face));
    EXPECT_EQ(face, 0) << int(f.bit);
  }
}

TEST_F(TeTextEditorTest, AStyleChangeIsOneUndoStepOverTheStylesOnly) {
  Put("abcdef");
  editor_->SetSelection(1, 3);
  EXPECT_EQ(Text(), "abcdef");
  editor_->SetBold(true);
  UInt8 face = 0;
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face, bold);
  editor_->Undo();
  EXPECT_EQ(Text(), "abcdef");
  editor_->SetSelection(1, 3);
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face, 0) << "undone";
  editor_->Undo();
  editor_->SetSelection(1, 3);
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face, bold) << "redone";
}

TEST_F(TeTextEditorTest, ReplaceTextReplacesTheSelectionOrARangeAndKeepsTheOldOffsets) {
  Put("0123456789");
  editor_->SetSelection(2, 4);
  EXPECT_TRUE(editor_->ReplaceText(-1, -1, Str("ab")));
  EXPECT_EQ(Text(), "01ab456789");
  editor_->SetSelection(7, 9);
  EXPECT_TRUE(editor_->ReplaceText(3, 2, Str("")));
  EXPECT_EQ(Text(), "01a56789");
  EXPECT_EQ(Selection(), std::make_pair(SInt32(7), SInt32(8))) << "as they were, cut to the text";
  editor_->SetSelection(1, 2);
  EXPECT_TRUE(editor_->ReplaceText(0, 1, Str("XY")));
  EXPECT_EQ(Text(), "XY1a56789");
  EXPECT_EQ(Selection(), std::make_pair(SInt32(1), SInt32(2))) << "not shifted";

  // Past the limit: false, no beep, nothing changed.
  const std::string full(kTeTextEditorMaxLength - 1, 'x');
  Put(full);
  const int beeps = platform::sim::BeepCount();
  EXPECT_FALSE(editor_->ReplaceText(0, 0, Str("ab")));
  editor_->SetSelection(0, 1);
  EXPECT_TRUE(editor_->ReplaceText(-1, -1, Str("ab")));
  EXPECT_EQ(platform::sim::BeepCount(), beeps);
  EXPECT_EQ(editor_->GetTextLength(true), kTeTextEditorMaxLength);
}

TEST_F(TeTextEditorTest, FindTextSearchesForwardFromItsOffset) {
  Put("ab");
  EXPECT_EQ(editor_->FindText(0, Str("abc"), true), -1) << "longer than the text";
  Put("xxabxxab");
  struct Case {
    SInt32 from;
    SInt32 found;
  };
  for (const Case& c : {Case{0, 2}, Case{2, 2}, Case{3, 6}, Case{4, 6}, Case{7, -1}})
    EXPECT_EQ(editor_->FindText(c.from, Str("ab"), false), c.found) << c.from;
  EXPECT_EQ(editor_->FindText(4, Str("ab"), true), 6);
  EXPECT_EQ(Selection(), std::make_pair(SInt32(6), SInt32(8)));
  EXPECT_EQ(editor_->FindText(0, Str(std::string(256, 'a')), false), -1) << "over 255";
}

TEST_F(TeTextEditorTest, UpdateStyleCommandsShowsTheSelectionsStyle) {
  std::vector<VCommand*> commands;
  for (SInt32 n : {541, 542, 544, 545, 546, 547}) commands.push_back(host_->Add(n, "style"));
  Put("styled");
  editor_->SelectAll();
  editor_->SetSize(14);
  editor_->SetBold(true);
  editor_->SetUnderline(true);
  editor_->SetTextColor(0x00336699);
  editor_->UpdateStyleCommands();
  VStr<255> fontName, name;
  editor_->GetFontName(fontName);
  commands[0]->GetValueText(name);
  EXPECT_EQ(name.CompareStrings(fontName, true), 0);
  const SInt32 expected[] = {600 + 14, 0x00336699, 1, 0, 1};
  for (size_t i = 1; i < commands.size(); ++i)
    EXPECT_EQ(commands[i]->GetLongValue(), expected[i - 1]) << commands[i]->GetNumber();

  // A contextual click shows the style of the selection first.
  commands[3]->SetLongValue(nullptr, 0, 0);
  VClic clic;
  clic.Set(5, 5);
  clic.contextual = true;
  EXPECT_TRUE(zone()->ContextualClick(&clic));
  EXPECT_EQ(commands[3]->GetLongValue(), 1);

  // The menu's bold item toggles the command's value to 0 and sends it:
  // the selection loses bold; sent again with 1, it is bold again.
  commands[3]->SetLongValue(nullptr, 0, 0);
  EXPECT_EQ(zone()->HandleMessage(nullptr, 545, 0), 1);
  UInt8 face = 0;
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face, underline);
  commands[3]->SetLongValue(nullptr, 1, 0);
  EXPECT_EQ(zone()->HandleMessage(nullptr, 545, 0), 1);
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face, bold | underline);
  // The size submenu's items send 600 + the size.
  EXPECT_EQ(zone()->HandleMessage(nullptr, 542, 618), 1);
  SInt16 size = 0;
  EXPECT_TRUE(editor_->GetSize(&size));
  EXPECT_EQ(size, 18);
}

// The contextual menu of the framework's resources, over the style
// commands; a click on its bold item makes the selection bold.
class TeTextEditorMenuTest : public TeTextEditorTest {
 protected:
  void BeforeWindow() override {
    const char* shipped = std::getenv("Q7_FRAMEWORK_RESOURCE_FILE");
    ASSERT_NE(shipped, nullptr) << "CTest names the compiled framework resources";
    TermFramework();
    SetFrameworkResourceFilePath(shipped);
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
};

TEST_F(TeTextEditorMenuTest, TheContextualMenuHoldsTheStyleCommandsAndChoosingBoldSetsIt) {
  ASSERT_NE(Framework().ownResFile, nullptr);
  for (SInt32 n : {541, 542, 544, 545, 546, 547}) host_->Add(n, "style");
  Put("menu");
  editor_->SelectAll();
  editor_->UpdateStyleCommands();
  VTextMenu menu(editor_, nullptr, 0, Framework().ownResFile, kTeTextEditorMenuID);
  ASSERT_EQ(menu.GetItemCount(), 7);
  const SInt32 commands[] = {541, 542, 544, 0, 545, 546, 547};
  for (SInt16 i = 1; i <= 7; ++i)
    EXPECT_EQ(menu.GetItemAt(i)->GetCommandNumber(), commands[i - 1]) << i;
  EXPECT_TRUE(menu.GetItemAt(5)->IsCheckable());
  menu.ItemChosen(5);
  UInt8 face = 0;
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face, bold);
  menu.ItemChosen(5);
  EXPECT_TRUE(editor_->GetFace(&face));
  EXPECT_EQ(face, 0);
}

TEST_F(TeTextEditorTest, ASavedSelectionComesBackAfterTheEditorMovedIt) {
  Put("0123456789");
  editor_->SetSelection(2, 5);
  editor_->PushSelection();
  editor_->SetSelection(7, 7);
  editor_->PushSelection();
  editor_->SelectAll();
  editor_->PopSelection();
  EXPECT_EQ(Selection(), std::make_pair(SInt32(7), SInt32(7)));
  editor_->PopSelection();
  EXPECT_EQ(Selection(), std::make_pair(SInt32(2), SInt32(5)));
}

TEST_F(TeTextEditorTest, TheStyleScrapOfAStyledTextAppliedToPlainTextGivesTheSameRuns) {
  Put("abcdef");
  editor_->SetSelection(2, 4);
  editor_->SetBold(true);
  editor_->SetSelection(0, 6);
  Handle scrap = editor_->CopyStyleScrap();
  ASSERT_NE(scrap, nullptr);
  std::vector<ScrpSTElement> elements;
  ASSERT_TRUE(platform::ReadStyleScrap(*scrap, SInt32(GetHandleSize(scrap)), &elements));
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[1].scrpStartChar, 2);
  EXPECT_EQ(elements[1].scrpFace, bold);

  VTeTextEditor* plain = new VTeTextEditor(host_, true, false);
  ASSERT_TRUE(plain->PutTextBytes("uvwxyz", 6, true));
  EXPECT_TRUE(plain->PutStyleScrap(*scrap, SInt32(GetHandleSize(scrap)), false));
  for (const auto& [start, end, face] : {std::tuple{0, 2, 0}, {2, 4, bold}, {4, 6, 0}}) {
    plain->SetSelection(start, end);
    UInt8 got = 0xFF;
    EXPECT_TRUE(plain->GetFace(&got));
    EXPECT_EQ(got, face) << start;
  }
  // A count that runs past the bytes applies nothing.
  (*scrap)[1] = char(9);
  EXPECT_FALSE(plain->PutStyleScrap(*scrap, SInt32(GetHandleSize(scrap)), true));
  DisposeHandle(scrap);
  delete plain;
}

// The selection's style scrap is the stored 'styl' layout byte for byte: a
// count, then per run its offset from the selection's start, the run's line
// height and ascent, font, face and pad, size and colour, big-endian.
TEST_F(TeTextEditorTest, TheStyleScrapOfTheSelectionHasTheStoredLayout) {
  Put("abcdefgh");
  const SInt16 font = VSystem::GetFontNumber(Str("Monaco"));
  editor_->SelectAll();
  editor_->SetFont(font);
  editor_->SetSize(12);
  editor_->SetTextColorRGB(0x11, 0x22, 0x33);
  editor_->SetSelection(3, 5);
  editor_->SetBold(true);
  editor_->SetSelection(1, 7);
  Handle scrap = editor_->CopyStyleScrap();
  ASSERT_NE(scrap, nullptr);
  std::vector<UInt8> expected = {0, 3};
  auto word = [&](SInt32 n) {
    expected.push_back(UInt8(UInt32(n) >> 8));
    expected.push_back(UInt8(n));
  };
  for (const auto& [start, face] : {std::pair{0, 0}, {2, bold}, {4, 0}}) {
    FontInfo info{};
    platform::FontMetricsFor(font, 12, Style(face), &info);
    word(0);
    word(start);
    word(info.ascent + info.descent + info.leading);
    word(info.ascent);
    word(font);
    expected.push_back(UInt8(face));
    expected.push_back(0);
    word(12);
    for (UInt8 c : {0x11, 0x22, 0x33}) word(c * 257);
  }
  const std::vector<UInt8> got(reinterpret_cast<UInt8*>(*scrap),
                               reinterpret_cast<UInt8*>(*scrap) + GetHandleSize(scrap));
  EXPECT_EQ(got, expected);
  DisposeHandle(scrap);
}

TEST_F(TeTextEditorTest, AlignmentsMapOntoTextEditsAndDeletingAllScrollsBackToTheTop) {
  Put("aligned");
  struct Case {
    SInt32 alignment;
    SInt16 just;
  };
  for (const Case& c : {Case{1, teCenter}, Case{2, teFlushRight}, Case{3, teFlushLeft},
                        Case{0, teFlushDefault}, Case{7, teFlushDefault}}) {
    editor_->SetAlignment(c.alignment);
    EXPECT_EQ((**zone()->GetTE()).just, c.just) << c.alignment;
  }

  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\r";
  Put(lines);
  EXPECT_EQ(zone()->GetContentHeight(), zone()->GetTextHeight());
  EXPECT_EQ(Key(kKeyCharPageDown), 0);
  EXPECT_GT(zone()->GetScrollV(), 0);
  editor_->DeleteText(true);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(zone()->GetScrollV(), 0);
  EXPECT_EQ(zone()->GetContentHeight(), zone()->GetHeight()) << "at least the zone's height";
}

// The window going inactive keeps the selection, and coming back restores
// it whatever moved it meanwhile; the record is active only while shown so.
TEST_F(TeTextEditorTest, TheSelectionOutlivesTheWindowsDeactivation) {
  Put("0123456789");
  editor_->SetSelection(2, 4);
  zone()->ShowActivationTree(false);
  EXPECT_EQ((**zone()->GetTE()).active, 0);
  editor_->SetSelection(7, 7);
  zone()->ShowActivationTree(true);
  EXPECT_NE((**zone()->GetTE()).active, 0);
  EXPECT_EQ(Selection(), std::make_pair(SInt32(2), SInt32(4)));
  // A zone without the target is not touched.
  zone()->ResignTarget(nullptr);
  EXPECT_EQ((**zone()->GetTE()).active, 0);
  zone()->ShowActivationTree(true);
  EXPECT_EQ((**zone()->GetTE()).active, 0);
}

// ---- mouse ----

TEST_F(TeTextEditorTest, AClickPlacesTheCaretAndADragBelowTheViewScrollsByLines) {
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r";
  Put(lines);
  zone()->ResignTarget(nullptr);
  EXPECT_TRUE(Press(zone(), 3, 3, {}));
  EXPECT_TRUE(zone()->IsTarget()) << "a click takes the target";
  EXPECT_EQ(Selection(), std::make_pair(SInt32(0), SInt32(0)));
  EXPECT_EQ(zone()->GetScrollV(), 0);

  // Held below the view for three polls, the zone scrolls a line a poll and
  // the selection follows to the line under the mouse. (Later than a double
  // click.)
  clock_.AdvanceTicks(120);
  const SInt32 step = zone()->GetVerticalLineStep(false);
  ASSERT_TRUE(editor_->GetVerticalBar() && editor_->GetVerticalBar()->IsVisible());
  ASSERT_GT(zone()->GetContentHeight(), zone()->GetHeight() + 3 * step);
  const SInt32 below = zone()->GetHeight() + 20;
  EXPECT_TRUE(Press(zone(), 3, 3,
                    {At(zone(), 3, below), At(zone(), 3, below), At(zone(), 3, below),
                     At(zone(), 3, below, false)}));
  EXPECT_EQ(zone()->GetScrollV(), 3 * step);
  EXPECT_EQ(Selection().first, 0);
  EXPECT_GT(Selection().second, 0);

  // The wheel moves by lines too, towards the start for a positive turn.
  VClic wheel;
  wheel.wheelDelta = 2;
  zone()->MouseWheel(&wheel);
  EXPECT_EQ(zone()->GetScrollV(), step);
}

// ---- inline input ----

// With the framework started as the program starts it, the zone's inline
// input document takes the zones' hooks: an input method's text goes into
// the zone as one undoable change and marks the editor changed.
class TeTextEditorInlineTest : public TeTextEditorTest {
 protected:
  void BeforeWindow() override {
    TermFramework();
    ResetTextServiceAnswersForTests();
    platform::sim::ResetTextServices();
    InstallFrameworkControlsHooks();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  void TearDown() override {
    TeTextEditorTest::TearDown();
    platform::sim::ResetTextServices();
    ResetTextServiceAnswersForTests();
  }
};

TEST_F(TeTextEditorInlineTest, InlineInputIsOneUndoableChangeOfTheZoneThatHasTheTarget) {
  ASSERT_TRUE(editor_->UsesInlineInput());
  // Replacing the whole text makes the document again; the zone holds the
  // target, so the new document is the active one at once.
  Put("ab");
  ASSERT_NE(zone()->GetInlineDocument(), nullptr);
  EXPECT_EQ(TSMGetActiveDocument(), zone()->GetInlineDocument());
  editor_->CollapseSelection(true);
  editor_->SetChanged(false);
  host_->sent.clear();
  ASSERT_EQ(platform::sim::PostInlineInput("xy", 2, -1), noErr);
  EXPECT_EQ(Text(), "abxy");
  EXPECT_TRUE(editor_->IsChanged());
  EXPECT_EQ(ChangeMessages(), 1);
  editor_->Undo();
  EXPECT_EQ(Text(), "ab");

  // Resigning the target fixes pending input and leaves no active document.
  ASSERT_EQ(platform::sim::PostInlineInput("z", 1, 0), noErr);
  zone()->ResignTarget(nullptr);
  EXPECT_EQ(TSMGetActiveDocument(), nullptr);
  EXPECT_EQ(Text(), "abz");
}

// A document the text services cannot make leaves the zone without inline
// input; the text is set and typed all the same.
TEST_F(TeTextEditorInlineTest, WithoutItsDocumentTheZoneStillTakesTextAndKeys) {
  platform::sim::FailNextTSMDocuments(1);
  Put("ab");
  EXPECT_EQ(zone()->GetInlineDocument(), nullptr);
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(platform::sim::PostInlineInput("xy", 2, -1), paramErr) << "nothing takes input";
  editor_->CollapseSelection(true);
  EXPECT_EQ(Type('c'), 0);
  EXPECT_EQ(Text(), "abc");
  // The next whole text makes it.
  Put("de");
  EXPECT_NE(zone()->GetInlineDocument(), nullptr);
}

// ---- drawing ----

TEST_F(TeTextEditorTest, StyledTextDrawsWithItsRunsAndTheScrolledLines) {
  std::string lines;
  for (int i = 1; i <= 12; ++i) lines += "line " + std::to_string(i) + " of the text\r";
  Put(lines);
  editor_->SetSelection(0, 4);
  editor_->SetBold(true);
  editor_->SetSelection(8, 11);
  editor_->SetTextColorRGB(0xCC, 0, 0);
  editor_->SetSelection(0, 0);
  host_->Invalidate(kInvalNow);
  ExpectEditorMatchesGolden("te-text-editor-styled");
  // Scrolled by three lines through the scroller.
  const SInt32 lineHeight = zone()->GetVerticalLineStep(false);
  ASSERT_GT(lineHeight, 0);
  zone()->ScrollTo(0, 3 * lineHeight, true, kInvalNone);
  host_->Invalidate(kInvalNow);
  ExpectEditorMatchesGolden("te-text-editor-scrolled");
  EXPECT_EQ(zone()->GetContentHeight(), zone()->GetTextHeight());
}

// A parent draws its children one after the other through one painter that
// has no drawing session of its own (a screen painter of a component's
// update): what the editor drew must leave the port's clip as the parent
// gave it, or a sibling drawn after it is cut to the editor's rectangle.
TEST_F(TeTextEditorTest, ASiblingDrawnAfterTheEditorIsDrawnWhole) {
  Put("abc");
  SetPortWindowPort(window_->GetWindowRef());
  Rect all{};
  GetPortBounds(GetWindowPort(window_->GetWindowRef()), &all);
  ClipRect(&all);
  VScreenPainter painter(GetWindowPort(window_->GetWindowRef()));
  painter.SaveClip(false);
  editor_->DrawTree(&painter);
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect bounds{};
  GetRegionBounds(clip, &bounds);
  DisposeRgn(clip);
  EXPECT_EQ(std::make_tuple(bounds.top, bounds.left, bounds.bottom, bounds.right),
            std::make_tuple(all.top, all.left, all.bottom, all.right))
      << "the port's clip after the editor drew";
  // A sibling's fill beside the editor reaches the window.
  painter.SetFillColorBytes(0xFF, 0, 0);
  painter.FillRectCoords(230, 10, 40, 40);
  painter.RestoreClip();
  platform::RGBImage window;
  ASSERT_EQ(platform::draw::ReadPortImage(GetWindowPort(window_->GetWindowRef()), &window), noErr);
  const size_t at = (size_t(30) * size_t(window.width) + 250) * 3;
  EXPECT_EQ(std::vector<UInt8>(window.rgb.begin() + at, window.rgb.begin() + at + 3),
            (std::vector<UInt8>{0xFF, 0, 0}));
}

}  // namespace te_text_editor_test
