/*
 * Checks the shared part of the text editors through a test editor that records the bytes, style
 * scraps and selections it is given. Small builders write resources byte by byte, in the block
 * format and the stream format, and can put wrong counts and lengths in them. These go into an
 * in-memory resource file, and one table of cases states for each what must reach the editor.
 * Further tests cover the changed message, the stack of saved selections and the conversion of
 * text to and from Mac Roman.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VByteString.h"
#include "framework/core/VUniString.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/TextEditorForTests.h"
#include "framework/ui/views/VViewScroller.h"

namespace {

using views::test::BytesTextEditor;
using views::test::MemoryResourceFile;
using views::test::MessageRecorder;
using Bytes = std::vector<UInt8>;

VStr<255> Uni(const char16_t* text) {
  VStr<255> s;
  s.FromUniCString(reinterpret_cast<const UniChar*>(text));
  return s;
}

constexpr ResType kText = 0x54455854;     // 'TEXT'
constexpr ResType kStyl = 0x7374796C;     // 'styl'
constexpr ResType kOwnHigh = 0x48457478;  // 'HEtx': "HE" in the high half
constexpr ResType kOwnLow = 0x74784845;   // 'txHE': in the low half

// Writes the high byte first, the order in which the loader reads: 0x4845 becomes 0x48, 0x45. Bits
// above the lower 16 are dropped.
void Put16(Bytes& b, UInt32 v) {
  b.push_back(UInt8(v >> 8));
  b.push_back(UInt8(v));
}
void Put32(Bytes& b, UInt32 v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
void PutText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// An 18-byte style element: count, height, ascent, font, face, pad, size,
// colour.
Bytes StyleElement(UInt16 font, UInt8 face, UInt16 size, UInt16 red) {
  Bytes b;
  // The count stands first and does not appear in a scrap, so the tests can tell whether the
  // loader leaves it out.
  Put16(b, 1);
  Put16(b, 16);
  Put16(b, 12);
  Put16(b, font);
  b.push_back(face);
  b.push_back(0);
  Put16(b, size);
  Put16(b, red);
  Put16(b, 0);
  Put16(b, 0);
  return b;
}

// A 20-byte scrap element with the same fields after its start.
Bytes ScrapElement(UInt32 start, UInt16 font, UInt8 face, UInt16 size, UInt16 red, UInt8 pad = 0) {
  Bytes b;
  Put32(b, start);
  Bytes style = StyleElement(font, face, size, red);
  // Byte 9 is the pad: four 16-bit values and the face come before it. Once the count is dropped
  // and the start put in front, it is byte 11 of the scrap element.
  style[9] = pad;
  // Leaving out the two count bytes gives 4 + 16 = 20 bytes.
  b.insert(b.end(), style.begin() + 2, style.end());
  return b;
}

// The count is taken from the list, so a scrap with a wrong count has to be changed by hand
// afterwards.
Bytes Scrap(const std::vector<Bytes>& elements) {
  Bytes b;
  Put16(b, UInt16(elements.size()));
  for (const Bytes& e : elements) b.insert(b.end(), e.begin(), e.end());
  return b;
}

// The block format: version 1, text (padded), run block (padded), style
// table. The lengths can be given wrong to make damaged resources.
struct Block {
  std::string text = "Hello";
  // Each pair is a start and a style index: the first style from character 0, the second from
  // character 2.
  std::vector<std::pair<UInt16, UInt16>> runs = {{0, 0}, {2, 1}};
  std::vector<Bytes> styles = {StyleElement(0, 0, 12, 0), StyleElement(3, 1, 10, 0xFFFF)};
  // A value of -1 means that the true length or count is written; anything from 0 up replaces it
  // without changing the data that follows.
  SInt64 textLength = -1, runCount = -1, tableLength = -1;
  // A byte after the runs makes the run block's length odd: a pad byte
  // follows it.
  bool oddRunBlock = false;
  Bytes Make() const {
    Bytes b;
    Put32(b, 0x00010000);
    Put32(b, UInt32(textLength >= 0 ? textLength : SInt64(text.size())));
    PutText(b, text);
    if (text.size() & 1) b.push_back(0);
    Bytes runBlock;
    Put16(runBlock, UInt16(runCount >= 0 ? runCount : SInt64(runs.size())));
    // The run block is filled with zeros up to byte 20, where the runs begin, so even a block
    // without runs is 20 bytes long.
    runBlock.resize(20, 0);
    for (auto [start, index] : runs) {
      Put16(runBlock, start);
      Put16(runBlock, index);
    }
    // Two runs make 28 bytes and this one makes 29. A reader that does not skip the pad byte after
    // it would take the table length from the wrong place.
    if (oddRunBlock) runBlock.push_back(0xEE);
    Put32(b, UInt32(runBlock.size()));
    b.insert(b.end(), runBlock.begin(), runBlock.end());
    if (runBlock.size() & 1) b.push_back(0);
    // Counts 18 bytes for each style, so the two default styles give 36.
    Put32(b, UInt32(tableLength >= 0 ? tableLength : SInt64(styles.size() * 18)));
    for (const Bytes& s : styles) b.insert(b.end(), s.begin(), s.end());
    return b;
  }
};

// The stream format: marker, version, scrap, text, two unused values,
// selection.
Bytes Stream(UInt32 marker, UInt32 version, const Bytes& scrap, const std::string& text,
             SInt32 selStart, SInt32 selEnd) {
  // Nothing is checked or padded here, so a test can pass any marker, version or scrap, including
  // damaged ones.
  Bytes b;
  Put32(b, marker);
  Put32(b, version);
  Put32(b, UInt32(scrap.size()));
  b.insert(b.end(), scrap.begin(), scrap.end());
  Put32(b, UInt32(text.size()));
  PutText(b, text);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, UInt32(selStart));
  Put32(b, UInt32(selEnd));
  return b;
}

class TextEditorImpTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    parent_ = std::make_unique<MessageRecorder>();
    // The editor has the recorder as its parent and is never deleted by the fixture; the recorder
    // is reset before the base fixture is taken down.
    editor_ = new BytesTextEditor(parent_.get());
  }
  void TearDown() override {
    parent_.reset();
    FrameworkTest::TearDown();
  }
  std::unique_ptr<MessageRecorder> parent_;
  BytesTextEditor* editor_ = nullptr;
};

TEST_F(TextEditorImpTest, EveryChangeToChangedTellsTheParent) {
  EXPECT_FALSE(editor_->IsChanged());
  EXPECT_TRUE(editor_->GetOwnerFlag1());
  EXPECT_TRUE(editor_->GetOwnerFlag2());
  editor_->SetChanged(true);
  // The state did change, but with the message number still 0 the parent must hear nothing.
  EXPECT_TRUE(parent_->messages.empty());  // no change message yet
  editor_->SetChangeMessage(1234);
  editor_->SetChanged(true);
  editor_->SetChanged(true);  // already changed: sent again
  editor_->SetChanged(false);
  // Two messages for four calls: the first came before the number was set and the last passed
  // false.
  EXPECT_EQ(parent_->messages, (std::vector<std::pair<SInt32, SInt64>>{{1234, 0}, {1234, 0}}));
  EXPECT_FALSE(editor_->IsChanged());
}

TEST_F(TextEditorImpTest, SavedSelectionsComeBackLastFirst) {
  editor_->SetText(VMacText(Uni(u"abcdefgh")), true);
  editor_->SetSelection(1, 3);
  editor_->PushSelection();
  editor_->SetSelection(4, 6);
  editor_->PushSelection();
  editor_->SetSelection(0, 0);
  EXPECT_EQ(editor_->GetSavedSelectionCount(), 2);
  editor_->PopSelection();
  editor_->PopSelection();
  // The recorder holds each selection in the order it was set, so the last one is from the second
  // pop, which must bring back the first pair saved.
  EXPECT_EQ(editor_->selections.back(), std::make_pair(SInt32(1), SInt32(3)));
  EXPECT_EQ(editor_->selections[editor_->selections.size() - 2],
            std::make_pair(SInt32(4), SInt32(6)));
  // Selections still saved when the editor goes are dropped with it.
  editor_->PushSelection();
  editor_->PushSelection();
}

TEST_F(TextEditorImpTest, TextGoesInAndOutAsMacRoman) {
  // A UTF-16 string goes through a Mac Roman copy: e acute is 0x8E there.
  EXPECT_TRUE(editor_->SetText(Uni(u"caf\u00E9!"), true));
  // The exclamation mark also ends the hex escape; a letter such as "e" there would be read as
  // part of the number.
  EXPECT_EQ(editor_->Text(), "caf\x8E!");
  EXPECT_TRUE(editor_->SetTextFrom(VMacText(Uni(u"ab")), true));
  EXPECT_EQ(editor_->Text(), "ab");
  // One of the two characters is selected, so the whole text and the selected part have different
  // lengths.
  editor_->SetSelection(0, 1);
  VStr<255> whole, part;
  editor_->GetText(whole, true);
  editor_->GetText(part, false);
  EXPECT_EQ(whole.GetLength(), 2);
  EXPECT_EQ(part.GetLength(), 1);
  EXPECT_EQ(part.GetUniChar(1), u'a');
  // An empty text reads as an empty string that is not null.
  editor_->SetText(VMacText(), true);
  // The string starts with old text and marked null, so the checks below show that GetText resets
  // both.
  VStr<255> empty = Uni(u"was here");
  empty.SetNull(true);
  editor_->GetText(empty, true);
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_FALSE(empty.IsNull());
  // The base itself keeps no text.
  EXPECT_EQ(editor_->VTextEditorImp::GetTextHandle(true), nullptr);
  EXPECT_FALSE(editor_->VTextEditorImp::SetTextBytes("x", 1, true));
}

TEST_F(TextEditorImpTest, ResourcesLoadInTheirThreeFormatsOrNotAtAll) {
  // This is what the default block must turn into: the run at 0 with the first style, the run at 2
  // with the second.
  const Bytes blockScrap = Scrap({ScrapElement(0, 0, 0, 12, 0), ScrapElement(2, 3, 1, 10, 0xFFFF)});
  Block oddText;
  oddText.text = "Hey";
  Block shortText;
  // The resource holds far fewer than 400 bytes after this length.
  shortText.textLength = 400;
  Block manyRuns;
  // Nine runs would need 20 + 9 * 4 = 56 bytes, but the run block has 28.
  manyRuns.runCount = 9;
  Block badIndex;
  // The table has two styles, so 2 is the first index past its end.
  badIndex.runs = {{0, 0}, {2, 2}};
  Block longTable;
  // Claims 54 bytes of styles where 36 follow.
  longTable.tableLength = 18 * 3;
  Block noRuns;
  noRuns.runs = {};
  Block oddRuns;
  oddRuns.oddRunBlock = true;
  // The block format keeps a style's pad byte as it stands (only the stream
  // format reads it as the face).
  Block paddedStyle;
  paddedStyle.styles[1][9] = 4;
  const Bytes paddedStyleScrap =
      Scrap({ScrapElement(0, 0, 0, 12, 0), ScrapElement(2, 3, 1, 10, 0xFFFF, 4)});
  // A stream scrap whose pad byte stands for its face.
  const Bytes padded = Scrap({ScrapElement(0, 0, 0, 12, 0, 4)});
  // The face has become 4 and the pad byte is still 4: the loader copies it and does not clear it.
  const Bytes paddedRead = Scrap({ScrapElement(0, 0, 4, 12, 0, 4)});
  Bytes truncatedStream = Stream(0x74784845, 128, padded, "text", 1, 3);
  // Only the last selection value is damaged. The scrap and text before it are whole, yet none of
  // it may reach the editor.
  truncatedStream.erase(truncatedStream.end() - 2, truncatedStream.end());
  Bytes streamPastEnd = Stream(0x74784845, 128, padded, "text", 1, 3);
  // The length stands in bytes 8 to 11 behind the marker and the version, and this is its lowest
  // byte. It now claims 200 bytes where 46 are left.
  streamPastEnd[11] = 200;  // the scrap's length
  const Bytes overcounted = Scrap({ScrapElement(0, 0, 0, 12, 0), ScrapElement(2, 3, 1, 10, 0)});
  Bytes overcountedScrap = overcounted;
  // The low byte of the count: three elements are claimed and two are there.
  overcountedScrap[1] = 3;

  struct Case {
    const char* name;
    std::vector<std::pair<ResType, Bytes>> resources;  // all with id 128
    ResType asked;
    bool loaded;
    std::string text;
    std::vector<Bytes> scraps;
    std::vector<std::pair<SInt32, SInt32>> selections;
  };
  // Where a load fails, the expected text is empty and neither a scrap nor a selection may have
  // arrived. For a block without runs the expected scrap is {0, 0}, a count of 0 and no elements,
  // which differs from no scrap at all.
  const Case cases[] = {
      {"TEXT", {{kText, {'a', 'b'}}, {kStyl, blockScrap}}, kText, true, "ab", {}, {}},
      {"TEXT with styl",
       {{kText, {'a', 'b', 'c'}}, {kStyl, blockScrap}},
       kStyl,
       true,
       "abc",
       {blockScrap},
       {}},
      {"styl without its own styles", {{kText, {'a'}}}, kStyl, true, "a", {}, {}},
      {"styl without TEXT", {{kStyl, blockScrap}}, kStyl, false, "", {}, {}},
      {"styl counting more elements than it holds",
       {{kText, {'a'}}, {kStyl, overcountedScrap}},
       kStyl,
       false,
       "",
       {},
       {}},
      {"another type", {{0x50494354, {'a'}}}, 0x50494354, false, "", {}, {}},
      {"block", {{kOwnHigh, Block().Make()}}, kOwnHigh, true, "Hello", {blockScrap}, {}},
      {"block with an odd text",
       {{kOwnLow, oddText.Make()}},
       kOwnLow,
       true,
       "Hey",
       {blockScrap},
       {}},
      {"block without runs", {{kOwnHigh, noRuns.Make()}}, kOwnHigh, true, "Hello", {{0, 0}}, {}},
      {"block with an odd run block",
       {{kOwnHigh, oddRuns.Make()}},
       kOwnHigh,
       true,
       "Hello",
       {blockScrap},
       {}},
      {"block with a style's pad byte",
       {{kOwnHigh, paddedStyle.Make()}},
       kOwnHigh,
       true,
       "Hello",
       {paddedStyleScrap},
       {}},
      {"block of 4 bytes", {{kOwnHigh, {0, 1, 0, 0}}}, kOwnHigh, false, "", {}, {}},
      {"first word 0 in its high half",
       {{kOwnHigh, Stream(0x0000FFFF, 128, {}, "x", 0, 0)}},
       kOwnHigh,
       false,
       "",
       {},
       {}},
      {"block text past the end", {{kOwnHigh, shortText.Make()}}, kOwnHigh, false, "", {}, {}},
      {"block runs past their block", {{kOwnHigh, manyRuns.Make()}}, kOwnHigh, false, "", {}, {}},
      {"block style index past the table",
       {{kOwnHigh, badIndex.Make()}},
       kOwnHigh,
       false,
       "",
       {},
       {}},
      {"block style table past the end",
       {{kOwnHigh, longTable.Make()}},
       kOwnHigh,
       false,
       "",
       {},
       {}},
      {"stream",
       {{kOwnHigh, Stream(0x74784845, 128, padded, "text", 1, 3)}},
       kOwnHigh,
       true,
       "text",
       {paddedRead},
       {{1, 3}}},
      {"stream without styles",
       {{kOwnHigh, Stream(0x48450000, 128, {}, "t", 0, 1)}},
       kOwnHigh,
       true,
       "t",
       {},
       {{0, 1}}},
      {"stream of another marker",
       {{kOwnHigh, Stream(0x12340000, 128, {}, "t", 0, 1)}},
       kOwnHigh,
       false,
       "",
       {},
       {}},
      {"stream version 127",
       {{kOwnHigh, Stream(0x74784845, 127, {}, "t", 0, 1)}},
       kOwnHigh,
       false,
       "",
       {},
       {}},
      {"stream cut short", {{kOwnHigh, truncatedStream}}, kOwnHigh, false, "", {}, {}},
      {"stream scrap past the end", {{kOwnHigh, streamPastEnd}}, kOwnHigh, false, "", {}, {}},
      {"stream scrap counting more than it holds",
       {{kOwnHigh, Stream(0x74784845, 128, overcountedScrap, "text", 0, 0)}},
       kOwnHigh,
       false,
       "",
       {},
       {}},
  };
  for (const Case& c : cases) {
    MemoryResourceFile file;
    for (const auto& [type, bytes] : c.resources) file.Add(type, 128, bytes);
    // A new editor for each case, so that scraps and selections from one do not show up in the
    // next.
    BytesTextEditor editor(nullptr);
    // The old text shows that a failed load empties the editor and does not just leave it alone.
    editor.PutTextBytes("old", 3, true);
    // Only selections made by the load itself are to be compared.
    editor.selections.clear();
    EXPECT_EQ(editor.LoadFromResource(&file, c.asked, 128, true), c.loaded) << c.name;
    EXPECT_EQ(editor.Text(), c.text) << c.name;
    EXPECT_EQ(editor.scraps, c.scraps) << c.name;
    EXPECT_EQ(editor.selections, c.selections) << c.name;
    // Every resource taken must have been given back, on the failing paths too.
    EXPECT_EQ(file.Outstanding(), 0u) << c.name;
  }
  // A 'TEXT' load does not look for styles.
  MemoryResourceFile file;
  file.Add(kText, 1, {'a'});
  BytesTextEditor editor(nullptr);
  EXPECT_TRUE(editor.LoadFromResource(&file, kText, 1, true));
  // Exactly one request, for the text; asking for 'styl' as well would show up here.
  EXPECT_EQ(file.Asked(), (std::vector<ResType>{kText}));
  // No file loads nothing and empties the editor.
  EXPECT_FALSE(editor.LoadFromResource(nullptr, kText, 1, true));
  EXPECT_EQ(editor.Text(), "");
}

}  // namespace
