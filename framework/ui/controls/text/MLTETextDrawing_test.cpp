#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/system/VScrap.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/MLTETextTestFixture.h"
#include "framework/ui/views/VDragger.h"
#include "platform/Memory.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/TextWorldForTests.h"

namespace mlte::test {
namespace {

const UInt8* Bytes(const std::string& s) { return reinterpret_cast<const UInt8*>(s.data()); }

// The test font at 12: ascent 9, descent 3, leading 1 (lines of 13); "a" 6,
// "b" 7, "c" 5, "d" 6, "e" 7, "f" 5, the blank 6.
class MLTEMacTextTest : public MLTETextTest {
 protected:
  void SetUp() override {
    MLTETextTest::SetUp();
    world_ = platform::test::NewTestFontWorld();
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world_);
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
    MLTETextTest::TearDown();
  }
  GWorldPtr world_ = nullptr;
};

TEST_F(MLTEMacTextTest, FitCharsAndFindLineBreakByWidth) {
  // "ab cd ef" ends its characters at 6, 13, 19, 24, 30, 36, 43, 48.
  const std::string text = "ab cd ef";
  MLTEText t;
  struct Row {
    SInt32 width;
    SInt32 fit;        // the first count wider than the width, at most all
    SInt32 lineBreak;  // what the line takes
  };
  const Row rows[] = {
      {0, 1, 1},   // never less than one byte
      {13, 3, 1},  // a width it only reaches is not below it: back to "a"
      {14, 3, 2},  // no space to go back to: "ab"
      {30, 6, 3},  // back to after the last space: "ab "
      {48, 8, 8},  // the whole text fits
      {100, 8, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width);
    std::vector<SInt16> widths(text.size() + 1, -1);
    EXPECT_EQ(MLTEFitChars(&t, SInt32(text.size()), Bytes(text), widths.data(), r.width), r.fit);
    EXPECT_EQ(widths[0], 0);
    EXPECT_EQ(widths[size_t(r.fit)], TextWidth(text.data(), 0, SInt16(r.fit)));
    EXPECT_EQ(MLTEFindLineBreak(&t, Bytes(text), SInt32(text.size()), r.width), r.lineBreak);
  }
  EXPECT_EQ(MLTEFindLineBreak(&t, Bytes(text), 0, 30), 0);
}

TEST_F(MLTEMacTextTest, TheMacTextBoxDrawsLinesOrOneLineCutAtTheFirstReturn) {
  MLTEText t;
  struct Case {
    const char* what;
    std::string text;
    Rect box;
    std::vector<platform::test::DrawnLine> lines;
  };
  const Case cases[] = {
      {"lower than 1.5 lines: one line up to the return",
       "ab\rcd",
       Rect{10, 0, 29, 100},
       {{"ab", 1, 19}}},
      {"one line wider than the box keeps what fits",
       "abcdef",
       Rect{10, 0, 25, 20},
       {{"abc", 1, 19}}},
      {"lines broken at returns and after spaces",
       "ab\rcd ef",
       Rect{0, 0, 60, 25},
       {{"ab", 1, 9}, {"cd ", 1, 22}, {"ef", 1, 35}}},
      {"the lines end at the box's bottom",
       "ab\rcd\ref",
       Rect{0, 0, 26, 100},
       {{"ab", 1, 9}, {"cd", 1, 22}}},
      {"an empty text draws nothing", "", Rect{0, 0, 60, 100}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::sim::ClearPortDrawLog(world_);
    MLTEDrawMacTextBox(&t, world_, &c.box, nullptr, Bytes(c.text), SInt32(c.text.size()));
    EXPECT_EQ(platform::test::DrawnLines(world_), c.lines);
  }
  // The other box, when given, is the one drawn in.
  platform::sim::ClearPortDrawLog(world_);
  const Rect ignored{0, 0, 5, 5}, other{40, 20, 55, 120};
  MLTEDrawMacTextBox(&t, world_, &ignored, &other, Bytes("ab"), 2);
  EXPECT_EQ(platform::test::DrawnLines(world_),
            (std::vector<platform::test::DrawnLine>{{"ab", 21, 49}}));
}

// A scrap of flavours in memory; a declared size may lie about the bytes.
class MemoryScrap : public VScrap {
 public:
  std::map<OSType, std::vector<UInt8>> flavors;
  std::map<OSType, SInt32> declared;
  SInt32 CountAvailableFlavors() override { return SInt32(flavors.size()); }
  bool HasFlavor(OSType type) override { return flavors.count(type) != 0; }
  Handle GetFlavorData(OSType type) override {
    auto it = flavors.find(type);
    if (it == flavors.end()) return nullptr;
    Handle h = NewHandle(Size(it->second.size()));
    if (!it->second.empty()) std::memcpy(*h, it->second.data(), it->second.size());
    return h;
  }
  SInt32 GetFlavorSize(OSType type) override {
    if (declared.count(type)) return declared[type];
    auto it = flavors.find(type);
    return it == flavors.end() ? 0 : SInt32(it->second.size());
  }
  bool PutFlavor(OSType type, const void* data, SInt32 size) override {
    const auto* b = static_cast<const UInt8*>(data);
    flavors[type].assign(b, b + size);
    return true;
  }
};

struct Drop {
  std::vector<UInt8> bytes;  // with what follows them
  UInt64 count = 0;
  SInt32 kind = 0;
  bool fromSameSource = true;
  bool optionDown = false;
};
std::vector<Drop> gDrops;

SInt32 RecordDrop(MLTEText*, const void* data, UInt64 count, SInt32 kind, Point, bool same,
                  const DragDropInfo* info, void* refCon) {
  const auto* b = static_cast<const UInt8*>(data);
  gDrops.push_back(
      {std::vector<UInt8>(b, b + count + 2), count, kind, same, info && info->optionDown != 0});
  return refCon ? 7 : 0;
}

TEST_F(MLTETextTest, DropsHandTheUnicodeOrElseTheMacTextWithTwoZerosAfterIt) {
  MLTEText* t = Make(0);
  int refCon = 0;
  MLTESetDropCallback(t, RecordDrop, &refCon);
  DragDropInfo info;
  info.optionDown = 1;
  const std::vector<UInt8> utxt = {0, 'h', 0, 'i'};
  const std::vector<UInt8> mac = {'h', 'o'};
  struct Case {
    const char* what;
    std::map<OSType, std::vector<UInt8>> flavors;
    std::map<OSType, SInt32> declared;
    std::vector<Drop> drops;
  };
  const Case cases[] = {
      {"both: the Unicode text, kind 2",
       {{kTXNUnicodeTextData, utxt}, {kTXNTextData, mac}},
       {},
       {{{0, 'h', 0, 'i', 0, 0}, 4, 2, false, true}}},
      {"Mac text alone: kind 3",
       {{kTXNTextData, mac}},
       {},
       {{{'h', 'o', 0, 0}, 2, 3, false, true}}},
      {"neither: nothing is called", {{'PICT', mac}}, {}, {}},
      {"a declared size past the bytes handed over copies nothing",
       {{kTXNUnicodeTextData, utxt}},
       {{kTXNUnicodeTextData, 4096}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDrops.clear();
    MemoryScrap scrap;
    scrap.flavors = c.flavors;
    scrap.declared = c.declared;
    t->dropCaretShown = 3;
    t->dropCaretTarget = 4;
    const SInt32 result = MLTEReceiveDropFrom(t, &scrap, false, Point{15, 20}, &info);
    ASSERT_EQ(gDrops.size(), c.drops.size());
    for (size_t i = 0; i < gDrops.size(); ++i) {
      EXPECT_EQ(gDrops[i].bytes, c.drops[i].bytes);
      EXPECT_EQ(gDrops[i].count, c.drops[i].count);
      EXPECT_EQ(gDrops[i].kind, c.drops[i].kind);
      EXPECT_EQ(gDrops[i].fromSameSource, c.drops[i].fromSameSource);
      EXPECT_EQ(gDrops[i].optionDown, c.drops[i].optionDown);
    }
    EXPECT_EQ(result, c.drops.empty() ? 0 : 7);
    EXPECT_EQ(t->dropCaretShown, -1);
    EXPECT_EQ(t->dropCaretTarget, -1);
  }
}

}  // namespace
}  // namespace mlte::test
