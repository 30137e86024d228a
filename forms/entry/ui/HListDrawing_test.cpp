// A hierarchical list's pixels with the test font: both expand styles, the
// tree lines' phase while scrolling, pictures by reference, items that draw
// themselves, a disabled list, the pop-up box and the drag image.
#include "forms/entry/ui/HListDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/HListTestSupport.h"
#include "forms/entry/ui/HListLayout.h"
#include "framework/core/ResListeners.h"
#include "framework/system/PictBytesForTests.h"
#include "framework/system/PictureResources.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Drag.h"

namespace forms::testing {
namespace {

const UInt8 kNoName[1] = {0};
constexpr const char* kGoldens = "forms/entry/ui/testdata/golden";
constexpr RGBColor kIconGreen{0x2000, 0xC000, 0x2000};
constexpr RGBColor kTriangleGrey{0x6000, 0x6000, 0x6000};

// An 8-bit 'cicn' of one colour.
std::vector<UInt8> SolidIcon(SInt16 side, RGBColor color) {
  platform::test::ColorIconSpec s;
  s.width = side;
  s.height = side;
  s.pixelSize = 8;
  s.rowBytes = SInt16((side + 1) & ~1);
  s.bitsRowBytes = SInt16(((side + 15) / 16) * 2);
  s.mask.assign(size_t(s.bitsRowBytes) * size_t(side), 0xFF);
  s.image.assign(size_t(s.bitsRowBytes) * size_t(side), 0xFF);
  s.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, color};
  s.pixels.assign(size_t(s.rowBytes) * size_t(side), 1);
  return platform::test::BuildColorIconResource(s);
}

// A picture filling its 8 x 12 frame with one colour.
Handle SolidPicture(RGBColor color) {
  framework::test::PictBytes p = framework::test::PictBytes::Version2(0, 0, 8, 12);
  p.Word(platform::pict::kRGBFgCol).Word(color.red).Word(color.green).Word(color.blue);
  p.Word(0x0031).Rect(0, 0, 8, 12);
  return p.End().ToHandle();
}

Handle& StructurePicture() {
  static Handle picture = nullptr;
  return picture;
}

platform::RGBImage PortImage(CGrafPtr port) {
  platform::RGBImage image;
  EXPECT_EQ(platform::draw::ReadPortImage(port, &image), noErr);
  return image;
}

UInt32 PixelAt(CGrafPtr port, SInt16 h, SInt16 v) {
  const platform::RGBImage image = PortImage(port);
  const size_t at = (size_t(v) * size_t(image.width) + size_t(h)) * 3;
  return UInt32(image.rgb[at]) << 16 | UInt32(image.rgb[at + 1]) << 8 | image.rgb[at + 2];
}

class HListDrawTest : public HListTest {
 protected:
  void SetUp() override {
    HListTest::SetUp();
    platform::sim::RegisterTestFont();
    folder_ = platform::test::MakeTempFolder("hlist-draw-");
    const std::string path = folder_ + "/icons.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    resFile_ = platform::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(resFile_, 0);
    UseResFile(resFile_);
    MakeIconList();
    AddBytes('cicn', 5, SolidIcon(10, kIconGreen));
    for (SInt16 id : {SInt16(138), SInt16(139), SInt16(140), SInt16(141)})
      AddBytes('cicn', id, SolidIcon(id % 2 ? 7 : 9, kTriangleGrey));
    AddResource(SolidPicture({0xE000, 0x1000, 0x1000}), 'PICT', 5, kNoName);
    StructurePicture() = SolidPicture({0x1000, 0x1000, 0xE000});
    CurrentStructurePictureAccess().structurePicture = [](SInt16 id) {
      return id == 5 ? StructurePicture() : nullptr;
    };
    const Rect bounds{0, 0, 100, 140};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(world_, nullptr);
    EraseRect(&bounds);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    if (world_) DisposeGWorld(world_);
    CurrentStructurePictureAccess() = StructurePictureAccess();
    DisposeHandle(StructurePicture());
    StructurePicture() = nullptr;
    DisposeResListeners();
    framework::ResetResListenersForTests();
    if (resFile_ > 0) CloseResFile(resFile_);
    platform::sim::ResetFonts();
    HListTest::TearDown();
  }
  static void AddBytes(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<UInt8*>(*h));
    AddResource(h, type, id, kNoName);
  }
  // Fruit (Apple, Pear; expanded), Nuts (Almond; collapsed), Veg.
  HListRecord* Tree(bool triangles, SInt16 minRowHeight = 0) {
    HListRecord* list = MakeList();
    HListItemHandle fruit = AppendTop(list, "Fruit", 1);
    AppendChild(list, fruit, "Apple", 11);
    AppendChild(list, fruit, "Pear", 12);
    (**fruit).expanded = 1;
    HListItemHandle nuts = AppendTop(list, "Nuts", 2);
    AppendChild(list, nuts, "Almond", 21);
    AppendTop(list, "Veg", 3);
    list->triangleStyle = triangles ? 1 : 0;
    list->minRowHeight = minRowHeight;
    Install(list, Rect{4, 4, 96, 136});
    return list;
  }
  HListRecord* Flat(const std::vector<std::string>& texts) {
    HListRecord* list = MakeList();
    SInt32 reference = 1;
    for (const std::string& text : texts) AppendTop(list, text, reference++);
    Install(list, Rect{4, 4, 96, 136});
    return list;
  }
  static void Install(HListRecord* list, Rect area) {
    list->listFont = kTestFontFamily;
    list->listSize = 9;
    list->dialogMode = 0;
    list->foreColor = 0x000000;
    list->backColor = 0xFFFFFF;
    list->areaRect = area;
    InstallHListInArea(list, nullptr, nullptr, nullptr, kHListFilterOff, nullptr, false);
  }
  void ExpectGolden(const std::string& name) {
    platform::draw::test::ExpectPortMatchesGolden(world_, name, kGoldens);
  }

  std::string folder_;
  SInt16 resFile_ = 0;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// One golden per expand style, the second row selected: triangles from the
// list's left edge, tree lines joining siblings across the collapsed and
// expanded branches.
TEST_F(HListDrawTest, TrianglesAndTreeLinesAsDrawn) {
  struct Case {
    bool triangles;
    const char* golden;
  };
  for (const Case& c : {Case{true, "hlist-triangles"}, Case{false, "hlist-tree-lines"}}) {
    SCOPED_TRACE(c.golden);
    const Rect bounds{0, 0, 100, 140};
    EraseRect(&bounds);
    HListRecord* list = Tree(c.triangles);
    ASSERT_EQ(list->rowCount, 5);
    list->selectedRow = 2;
    DrawHList(list);
    ExpectGolden(c.golden);
    // The selected row's text sits on the selection's background.
    Rect textRect;
    Point pen;
    GetHListRowTextRect(list, 2, &textRect, &pen);
    EXPECT_EQ(PixelAt(world_, SInt16(textRect.right - 2), SInt16(textRect.top + 1)), 0xB5D5FFu);
    // A collapsed parent's expand icon (the collapsed id), and none for a
    // leaf.
    if (c.triangles) {
      EXPECT_EQ(PixelAt(world_, SInt16(list->listRect.left + 3),
                        SInt16(list->listRect.top + 3 * list->rowHeight +
                               (list->rowHeight - list->iconHeight) / 2 + 1)),
                0x606060u)
          << "Nuts' triangle";
    }
  }
}

// With an odd row height, drawing the list scrolled by one row gives the
// pixels that moving the unscrolled drawing up by a row and drawing the
// rows that came in (the rows' own scrolling) gives: the dotted lines
// stay in phase.
TEST_F(HListDrawTest, TreeLinesStayInPhaseWhenAnOddRowHeightScrolls) {
  HListRecord* list = Tree(false, 15);
  list->areaRect = Rect{4, 4, 64, 136};
  InstallHListInArea(list, nullptr, nullptr, nullptr, kHListFilterKeep, nullptr, false);
  ASSERT_EQ(list->rowHeight % 2, 1);
  ASSERT_LT(list->visibleRows, list->rowCount);
  list->selectedRow = 0;

  list->firstVisible = 1;
  DrawHList(list);
  const platform::RGBImage direct = PortImage(world_);

  const Rect bounds{0, 0, 100, 140};
  EraseRect(&bounds);
  list->firstVisible = 0;
  DrawHList(list);
  InstallHListDrawing(true);
  ScrollHListDownOneRow(list);
  ASSERT_EQ(list->firstVisible, 1);
  const platform::RGBImage scrolled = PortImage(world_);
  EXPECT_TRUE(direct.rgb == scrolled.rgb) << "the lines' dots moved out of phase";
}

// Pictures by reference in front of the texts: none, the resource files'
// 'PICT' 5, the structure's, and icon 5; a reference that finds nothing
// keeps no room.
TEST_F(HListDrawTest, PicturesByReference) {
  HListRecord* list = Flat({"none", "file", "structure", "icon", "missing"});
  struct Case {
    PictureRef ref;
    UInt32 colour;  // at the picture's place, 0 for none
    SInt16 width;
  };
  const Case cases[] = {
      {0x00030005, 0, 0}, {0x00010005, 0xE01010, 12}, {0x00020005, 0x1010E0, 12},
      {5, 0x20C020, 10},  {0x00010063, 0, 0},
  };
  for (SInt32 i = 0; i < 5; ++i) (**GetHListRowItem(list, i + 1)).iconRef = cases[i].ref;
  list->selectedRow = 0;
  DrawHList(list);
  ExpectGolden("hlist-pictures");
  for (SInt32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    SInt16 height = 0;
    SInt16 width = 0;
    (void)GetPictureByRef(cases[i].ref, &height, &width);
    EXPECT_EQ(width, cases[i].width);
    Rect textRect;
    Point pen;
    GetHListRowTextRect(list, i + 1, &textRect, &pen);
    const SInt16 left = SInt16(list->listRect.left + 2);
    EXPECT_EQ(pen.h, left + (cases[i].width ? cases[i].width + 4 : 0));
    const SInt16 v = SInt16(list->listRect.top + i * list->rowHeight + list->rowHeight / 2);
    if (cases[i].colour != 0) {
      EXPECT_EQ(PixelAt(world_, SInt16(left + 2), v), cases[i].colour);
    }
  }
}

struct OwnDrawing {
  std::vector<std::string> calls;
};
OwnDrawing& Drawn() {
  static OwnDrawing drawn;
  return drawn;
}

void DrawSwatch(const HListDrawBlock* block) {
  const HListDrawnItem& item = CurrentHListDrawnItem();
  Drawn().calls.push_back(std::string(reinterpret_cast<const char*>(item.text + 1), item.text[0]) +
                          (block->selected ? "*" : ""));
  Point pen;
  GetPen(&pen);
  const Rect swatch{SInt16(pen.v - 8), pen.h, pen.v, SInt16(pen.h + 20)};
  Pattern black;
  FillRect(&swatch, GetQDGlobalsBlack(&black));
}

// An item's own routine draws it, with the selection, except while it is
// the selected row of a list that edits: then it is drawn like any row and
// the editor over it.
TEST_F(HListDrawTest, ItemsThatDrawThemselvesAndTheEditedRow) {
  HListRecord* list = Flat({"own one", "own two", "plain"});
  for (SInt32 row : {1, 2}) (**GetHListRowItem(list, row)).drawProc = DrawSwatch;
  Drawn().calls.clear();
  list->selectedRow = 2;
  DrawHList(list);
  EXPECT_EQ(Drawn().calls, (std::vector<std::string>{"own one", "own two*"}));

  // Only the editor's presence is read: without its window it draws nothing
  // here, and the edited row's own text stays undrawn.
  list->editor = reinterpret_cast<VFrameTextEdit*>(list);
  Drawn().calls.clear();
  const Rect bounds{0, 0, 100, 140};
  EraseRect(&bounds);
  DrawHList(list);
  list->editor = nullptr;
  EXPECT_EQ(Drawn().calls, (std::vector<std::string>{"own one"}));
  ExpectGolden("hlist-own-drawing-edited");
}

// A disabled list shows its texts greyed and no selection.
TEST_F(HListDrawTest, ADisabledListIsGreyedWithoutSelection) {
  HListRecord* list = Flat({"alpha", "beta", "gamma"});
  list->selectedRow = 2;
  list->enabled = 0;
  DrawHList(list);
  ExpectGolden("hlist-disabled");
  Rect textRect;
  Point pen;
  GetHListRowTextRect(list, 2, &textRect, &pen);
  EXPECT_NE(PixelAt(world_, SInt16(textRect.right - 2), SInt16(textRect.top + 1)), 0xB5D5FFu);
}

// The pop-up box: shadow, frame and the selected item's text cut to 31
// characters; an empty box without a selection.
TEST_F(HListDrawTest, ThePopupBox) {
  HListRecord* list = Flat({"short", "a text longer than thirty-one characters"});
  list->areaRect = Rect{10, 10, 30, 130};
  list->selectedRow = 2;
  DrawHListPopupBox(list);
  ExpectGolden("hlist-popup-box");
  EXPECT_EQ(PixelAt(world_, 11, 28), 0x000000u) << "the shadow";
  EXPECT_EQ(PixelAt(world_, 10, 28), 0xFFFFFFu) << "the shadow is offset";
}

// The drag image holds the selected rows alone, unselected-looking, at
// their places in listRect; the offset is the dragged row's.
TEST_F(HListDrawTest, TheDragImageOfTheSelectedRows) {
  HListRecord* list = Flat({"one", "two", "three", "four"});
  list->multiSelectAllowed = 1;
  SetHListMultiSelectMode(list, true);
  (**GetHListRowItem(list, 2)).marked = 1;
  (**GetHListRowItem(list, 4)).marked = 1;
  SInt16 offset = -1;
  CGImageRef image = MakeHListDragImage(list, 4, &offset);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(offset, 3 * list->rowHeight);
  const std::vector<UInt32>* pixels = platform::sim::ImagePixels(image);
  platform::RGBImage rgb;
  rgb.width = SInt32(CGImageGetWidth(image));
  rgb.height = SInt32(CGImageGetHeight(image));
  EXPECT_EQ(rgb.width, list->listRect.right - list->listRect.left);
  for (UInt32 p : *pixels) {
    rgb.rgb.push_back(UInt8(p >> 16));
    rgb.rgb.push_back(UInt8(p >> 8));
    rgb.rgb.push_back(UInt8(p));
  }
  CGImageRelease(image);
  platform::draw::test::ExpectImageMatchesGolden(rgb, "hlist-drag-image", kGoldens);
}

}  // namespace
}  // namespace forms::testing
