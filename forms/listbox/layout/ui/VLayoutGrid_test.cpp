/*
 * Checks the list box as an object of a form layout: its columns live in a grid view, and each
 * column has a column part and a header part among the object's children. A typical test builds a
 * grid with MakeGrid, writes it with WriteForm or turns it into a record or compact item, reads it
 * back and compares the child list with PartsOf and the view's settings byte by byte. The same
 * stream goes through the design-time and the run-time reader, so the two are held to the same
 * input. Default fonts and formats are program-wide state, which is why the tests about them reset
 * it first. Handles, page tables and records are freed by the test that got them.
 */
#include "forms/listbox/layout/ui/VLayoutGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/layout/IFFFile.h"
#include "forms/layout/LayoutChunkBody.h"
#include "forms/layout/LayoutEditor.h"
#include "forms/layout/LayoutStream.h"
#include "forms/layout/LayoutTestSupport.h"
#include "forms/listbox/VGridColor.h"
#include "forms/listbox/layout/ui/LayoutGridViewTestFixture.h"
#include "forms/listbox/layout/ui/VGridSubObject.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "platform/Memory.h"

namespace forms {
namespace {

using layout_test::P;
using ::listbox::layout::test::FirstDifference;

// Goes through a Pascal string in Mac Roman: p[0] is the length and the characters start at p + 1,
// so no terminating zero is relied on.
std::string Text(const VString& s) {
  Str255 p;
  s.ToPString(p, 255, kCharSetMacRoman);
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string Text(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The defaulted comparison lets whole part lists be compared with one EXPECT_EQ. Kind 0 stands for
// a child that is no list box part.
struct Part {
  SInt16 kind;  // 1 column, 2 header
  SInt32 column;
  bool operator==(const Part&) const = default;
};

// Walks the children in their list order, which the comparisons depend on. A child of another
// class is recorded as {0, 0} instead of being skipped, so that a stray object makes the
// comparison fail.
std::vector<Part> PartsOf(const VLayoutGrid& grid) {
  std::vector<Part> parts;
  for (LayoutObject* o = grid.GetFirstChild(); o != nullptr; o = o->GetNext()) {
    auto* part = dynamic_cast<VGridSubObject*>(o);
    if (part == nullptr) {
      parts.push_back({0, 0});
      continue;
    }
    parts.push_back({part->GetListBoxPartKind(), part->GetColumnIndex()});
  }
  return parts;
}

// Expands column numbers to the usual order, column part before header part: {1, 3} gives {1,1},
// {2,1}, {1,3}, {2,3}.
std::vector<Part> PairsFor(std::initializer_list<SInt32> columns) {
  std::vector<Part> parts;
  for (SInt32 c : columns) {
    parts.push_back({kListBoxColumnPart, c});
    parts.push_back({kListBoxHeaderPart, c});
  }
  return parts;
}

// The grids are built on the fixture's layout, because a list box without a layout inserts no
// columns.
class LayoutGridTest : public ::listbox::layout::test::ListBoxMakersTest {
 protected:
  // A list box of the layout with named columns bound to arrays.
  std::unique_ptr<VLayoutGrid> MakeGrid(SInt32 columns) {
    auto grid = std::make_unique<VLayoutGrid>(&layout_);
    grid->SetRect(Rect{10, 20, 110, 220});
    grid->SetName(P("lbPick").bytes);
    // The object's name and its variable name differ on purpose ("lbPick" and "abPick"), so a
    // reader that mixes them up is caught.
    grid->frameName.FromPString(P("abPick").bytes);
    grid->frameMode = 2;
    // The columns must exist before the loop below, which sets their properties by number,
    // counting from 1.
    grid->InsertColumns(1, columns);
    for (SInt32 c = 1; c <= columns; ++c) {
      const std::string n = std::to_string(c);
      // Each value carries its column's number, so a property that lands in the wrong column
      // shows. Column 2 gets col2, arr2, hdr2, vh2 and, further down, font size 11.
      grid->gridView->SetColumnName(c, VStr<31>(("col" + n).c_str()));
      grid->gridView->SetColumnArray(c, VStr<31>(("arr" + n).c_str()), 1);
      grid->gridView->SetHeaderName(c, VStr<31>(("hdr" + n).c_str()));
      // Stored headers bind process or interprocess variables only.
      grid->gridView->SetHeaderVariable(c, VStr<31>(("vh" + n).c_str()), 1);
      // The chunks carry every column's font and format: read back, each
      // column has its own.
      VGridFont font;
      font.SetFontSize(SInt16(9 + c));
      grid->gridView->SetColumnFont(c, font, kGridFontAll);
      grid->gridView->SetHeaderFont(c, font, kGridFontAll);
      grid->gridView->SetColumnFormat(c, DefaultCellFormat(), kGridFormatAll);
    }
    return grid;
  }

  // A layout stream of one page holding `grid`, in either byte order.
  static Handle WriteForm(VLayoutGrid& grid, bool swapped) {
    // Starts empty and grows as chunks are written. The caller owns the returned handle and frees
    // it with DisposeHandle.
    Handle data = NewHandle(0);
    IFFFile* file = IFFOpenFile(data, 0);
    IFFGroupContext top, layo;
    IFFOpenWriter(file, &top);
    // The group's swap flag and the order of the chunk bodies come from the same argument. They
    // have to agree: the body writers lay out their own bytes, and the reader expects a single
    // order throughout.
    top.swap = swapped ? 1 : 0;
    const platform::ByteOrder order =
        swapped ? platform::kLittleEndianOrder : platform::kBigEndianOrder;
    // The group is opened with a pending size, since its length is not known until the chunks are
    // in; IFFEndWriteGroup has to follow the last of them.
    EXPECT_EQ(
        IFFStartWriteGroup(&top, kIFFFormId, kIFFPendingSize, SInt32(kLayoutStreamType), &layo), 0);
    ChunkBodyWriter version(order), pages(order);
    version.Word(3);
    pages.Word(1);
    EXPECT_EQ(IFFWriteChunk(&layo, SInt32(MakeOSType("Vers")), 2, version.Data().data()), 0);
    EXPECT_EQ(IFFWriteChunk(&layo, SInt32(MakeOSType("PAG#")), 2, pages.Data().data()), 0);
    // The list box's run stands between two empty PAGE chunks. On reading, that places it in the
    // page table's entry 1, where the tests look for it.
    EXPECT_EQ(IFFWriteChunk(&layo, SInt32(MakeOSType("PAGE")), 0, nullptr), 0);
    LayoutWriteState state;
    EXPECT_EQ(grid.WriteToIFF(state, &layo), 0);
    EXPECT_EQ(IFFWriteChunk(&layo, SInt32(MakeOSType("PAGE")), 0, nullptr), 0);
    EXPECT_EQ(IFFEndWriteGroup(&layo), 0);
    IFFCloseFile(file);
    return data;
  }

  // The design-time reader's page 1 object; null with *err when the
  // stream does not load.
  static SInt32 ReadForm(Handle data, std::vector<LayoutPage>* pages) {
    // Answers the reader's error code, 0 when the form loaded. The objects go to *pages, which the
    // caller frees with DisposePageTable after a failure as well.
    LayoutFormProperties properties = DefaultFormProperties(false);
    return ReadLayoutObjectsFromStream(data, pages, &properties, 1);
  }

  // The settings stream of a grid view, as the record carries it.
  static std::vector<UInt8> Settings(const VGridView& view) {
    // Comparing these bytes covers all the settings the view streams at once, without a getter for
    // each.
    return listbox::test::StreamBytes(view);
  }
  // Being a fixture member, it outlives the grids that the test bodies hold in local pointers.
  Layout layout_;
};

// ---- Reading and writing the list box's run.

TEST_F(LayoutGridTest, AStreamListBoxReadsBackWithAColumnAndAHeaderPartPerColumnInBothOrders) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "big-endian");
    std::unique_ptr<VLayoutGrid> grid = MakeGrid(3);
    // The two flags get different values, so reading them in the wrong order fails the test.
    grid->draggable = 1;
    grid->droppable = 0;
    grid->recordOptionB = 0x21;
    // The two mask words differ and have bits set at both ends, so exchanged words or unswapped
    // bytes show.
    grid->eventMask = {0x80000011u, 0x40000002u};
    grid->methodId = 812;
    grid->hidden = 1;
    grid->textEncoding = 0x0600;
    grid->SetLookOption(4);
    // Set through the list box and not through its view: the value has to travel with the column
    // part and reach the view again on reading, which is checked from both sides below.
    grid->SetColumnMethodId(2, 77);
    Handle data = WriteForm(*grid, swapped);

    std::vector<LayoutPage> pages;
    ASSERT_EQ(ReadForm(data, &pages), 0);
    // The form's only page is entry 1, so the table needs at least two entries before pages[1] may
    // be touched.
    ASSERT_GE(pages.size(), 2u);
    auto* read = dynamic_cast<VLayoutGrid*>(pages[1].head);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetNext(), nullptr) << "the run is one object";
    EXPECT_EQ(PartsOf(*read), PairsFor({1, 2, 3}));
    EXPECT_EQ(read->GetSubObjectColumns(), 3);
    EXPECT_EQ(read->gridView->GetColumnCount(), 3);
    EXPECT_EQ(layout_test::Name(*read), "lbPick");
    EXPECT_EQ(Text(read->frameName), "abPick");
    EXPECT_EQ(read->frameMode, 2);
    EXPECT_EQ(read->draggable, 1);
    EXPECT_EQ(read->droppable, 0);
    EXPECT_EQ(read->recordOptionB, 0x21);
    EXPECT_EQ(read->eventMask, (LayoutEventMask{0x80000011u, 0x40000002u}));
    EXPECT_EQ(read->methodId, 812);
    EXPECT_EQ(read->hidden, 1);
    EXPECT_EQ(read->textEncoding, 0x0600);
    EXPECT_EQ(read->GetLookOption(), 4);
    // The column sub-object's method id went into the column.
    auto* second = dynamic_cast<VGridSubObjectColumn*>(read->GetFirstChild()->GetNext()->GetNext());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->methodId, 77);
    EXPECT_EQ(read->gridView->GetColumnMethodId(2), 77);
    // Settings gives the same bytes for both views whichever order the stream was in, so one
    // comparison serves both rounds.
    EXPECT_EQ(FirstDifference(Settings(*read->gridView), Settings(*grid->gridView)), "same");
    DisposePageTable(&pages);
    DisposeHandle(data);
  }
}

TEST_F(LayoutGridTest, IteratorsThatEnterListContentsWalkTheParts) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(2);
  SInt32 entered = 0, plain = 0;
  for (LayoutObjectIterator it(grid.get(), false, true); it.Current() != nullptr; it.Next())
    ++entered;
  for (LayoutObjectIterator it(grid.get(), false, false); it.Current() != nullptr; it.Next())
    ++plain;
  // The list box itself plus two parts for each of its two columns: 1 + 2 * 2 = 5. Without
  // entering, the iterator answers the list box alone.
  EXPECT_EQ(entered, 5);
  EXPECT_EQ(plain, 1);
}

TEST_F(LayoutGridTest, ARenamedColumnPartIsWrittenAsTheColumnsName) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(2);
  // The children run column 1, header 1, column 2, so two steps from the first child reach the
  // second column's part.
  LayoutObject* column2 = grid->GetFirstChild()->GetNext()->GetNext();
  column2->SetName(P("Renamed").bytes);
  Str255 name;
  column2->GetName(name);
  EXPECT_EQ(Text(name), "Renamed");
  Handle data = WriteForm(*grid, false);
  std::vector<LayoutPage> pages;
  ASSERT_EQ(ReadForm(data, &pages), 0);
  auto* read = dynamic_cast<VLayoutGrid*>(pages[1].head);
  ASSERT_NE(read, nullptr);
  VStr<31> written;
  // Looks in the view, then at the part, because the name must have been stored in the column and
  // not just in the part that was renamed.
  read->gridView->GetColumnName(2, written);
  EXPECT_EQ(Text(written), "Renamed");
  read->GetFirstChild()->GetNext()->GetNext()->GetName(name);
  EXPECT_EQ(Text(name), "Renamed");
  DisposePageTable(&pages);
  DisposeHandle(data);
}

// A list box's run cut or damaged ends the read with -9, never reading
// past the stream: the design-time and the run-time reader alike.
TEST_F(LayoutGridTest, DamagedListBoxRunsEndWithAnErrorAndLeaveNothingBehind) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(3);
  Handle data = WriteForm(*grid, false);
  const std::vector<UInt8> good(reinterpret_cast<UInt8*>(*data),
                                reinterpret_cast<UInt8*>(*data) + GetHandleSize(data));
  DisposeHandle(data);
  // Where the GDTL chunk's data starts: its id's offset plus 8.
  size_t gdtl = 0;
  // Searches byte by byte, as the chunk's offset depends on what precedes it. The bound i + 4 <=
  // size keeps the four-byte comparison inside the stream.
  for (size_t i = 0; i + 4 <= good.size(); ++i)
    if (std::string(reinterpret_cast<const char*>(&good[i]), 4) == "GDTL") gdtl = i;
  ASSERT_GT(gdtl, 0u);

  // Gives both readers the same bytes in a handle of exactly their size, so a read past the end
  // leaves the block and the sanitizers can see it. Everything a reader may have produced is
  // disposed of even after an error. The ASSERT here leaves only the lambda, not the test.
  auto read = [&](const std::vector<UInt8>& bytes, SInt32* designErr, OSErr* runErr) {
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    std::vector<LayoutPage> pages;
    *designErr = ReadForm(h, &pages);
    DisposePageTable(&pages);
    Handle form = ReadLayoutStream(h, runErr, 1);
    if (form != nullptr) DisposeObjectList(form);
    DisposeHandle(h);
  };

  struct Cut {
    const char* what;
    // The first entry starts as 0 and is filled in below, once the chunk's length has been read.
    size_t keep;  // bytes of the stream kept (the group's size patched)
  } cuts[] = {
      {"the stream ends after GDTL", 0},
      {"GDTL cut inside the frame part", gdtl + 8 + 6},
  };
  // The GDTL chunk's own length: the GRID chunk follows it.
  const size_t gdtlSize = platform::ReadBE32(&good[gdtl + 4]);
  // Keeps the 8-byte chunk header, the data and the pad byte that follows data of odd length. A
  // chunk of 51 bytes, for example, ends 8 + 51 + 1 = 60 bytes after its id.
  cuts[0].keep = gdtl + 8 + gdtlSize + (gdtlSize & 1);
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> bytes(good.begin(), good.begin() + long(c.keep));
    // The group's size field at offset 4 counts what follows the first 8 bytes: a stream cut to
    // 100 bytes gets 92. With the size corrected, the error has to come from the list box's run
    // and not from a group longer than its data.
    platform::WriteBE32(&bytes[4], UInt32(bytes.size() - 8));
    // Only 6 data bytes are kept in this case, so the chunk's length is set to 6 too. The reader
    // then meets a chunk that ends within its own fields, not one that overruns the group.
    if (std::string(c.what).find("inside") != std::string::npos)
      platform::WriteBE32(&bytes[gdtl + 4], 6);
    SInt32 designErr = 0;
    OSErr runErr = 0;
    read(bytes, &designErr, &runErr);
    EXPECT_EQ(designErr, kIFFDamaged);
    EXPECT_EQ(runErr, kIFFDamaged);
  }

  // Seeded mutations of the list box's bytes: each read either loads or
  // answers an error, and (under the sanitizers) reads nothing outside the
  // stream and leaks nothing.
  std::mt19937 random(143);
  // The seed is fixed, so a round number in a failure message identifies the same mutated bytes on
  // the next run.
  for (int round = 0; round < 200; ++round) {
    std::vector<UInt8> bytes = good;
    const int flips = 1 + int(random() % 4);
    for (int f = 0; f < flips; ++f) {
      // Picks an offset from the GDTL id to the last byte, leaving the chunks before it intact.
      // One to four bytes are overwritten each round, and lengths and ids may be among them.
      const size_t at = gdtl + random() % (bytes.size() - gdtl);
      bytes[at] = UInt8(random());
    }
    SInt32 designErr = 0;
    OSErr runErr = 0;
    read(bytes, &designErr, &runErr);
    // Either 0 for a form that loaded or a negative error code; a positive value would be neither.
    EXPECT_LE(designErr, 0) << "round " << round;
    EXPECT_LE(runErr, 0) << "round " << round;
  }
}

// ---- Columns and their parts.

TEST_F(LayoutGridTest, InsertingAndDeletingColumnsKeepsThePartsInStepWithTheView) {
  // The child order need not be the column order. After two columns go in at 2, the children name
  // columns 1, 4, 5, 2, 3: the former columns 2 and 3 are now 4 and 5, and their parts stand
  // before those of the new columns. Code must therefore ask a part for its column and not count
  // children. Positions and counts beyond the columns are limited: deleting 9 from column 2 of 3
  // leaves column 1.
  struct Case {
    const char* what;
    bool insert;
    SInt32 position, count;
    std::vector<Part> parts;
    SInt32 columns;
  } cases[] = {
      {"two inserted at 2 of 3",
       true,
       2,
       2,
       {{1, 1}, {2, 1}, {1, 4}, {2, 4}, {1, 5}, {2, 5}, {1, 2}, {2, 2}, {1, 3}, {2, 3}},
       5},
      {"inserted past the end go last", true, 9, 1, PairsFor({1, 2, 3, 4}), 4},
      {"columns 2 to 10 deleted of 3", false, 2, 9, PairsFor({1}), 1},
      {"the first deleted", false, 1, 1, PairsFor({1, 2}), 2},
      {"a deletion past the columns does nothing", false, 4, 1, PairsFor({1, 2, 3}), 3},
      {"a count of 0 does nothing", true, 1, 0, PairsFor({1, 2, 3}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<VLayoutGrid> grid = MakeGrid(3);
    if (c.insert)
      grid->InsertColumns(c.position, c.count);
    else
      grid->DeleteColumns(c.position, c.count);
    // Three records of the columns have to agree after each change: the child list, the list box's
    // own count and the view's count.
    EXPECT_EQ(PartsOf(*grid), c.parts);
    EXPECT_EQ(grid->GetSubObjectColumns(), c.columns);
    EXPECT_EQ(grid->gridView->GetColumnCount(), c.columns);
  }
}

TEST_F(LayoutGridTest, ADeletedColumnTakesItsPartsAndTheLaterPartsNameTheirColumnsAgain) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(3);
  grid->DeleteColumns(1, 1);
  Str255 name;
  // The first child now belongs to the former column 2, renumbered 1. It answers "col2" only if
  // its number was lowered along with the view's; a stale 2 would name the former third column.
  grid->GetFirstChild()->GetName(name);
  EXPECT_EQ(Text(name), "col2");
  grid->GetFirstChild()->GetNext()->GetName(name);
  EXPECT_EQ(Text(name), "hdr2");
}

TEST_F(LayoutGridTest, RevealingHiddenColumnsShowsTheColumnsDesignedHiddenAsAChange) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(2);
  VLayoutGridView* view = grid->gridView;
  const UInt8 off = 0;
  // Must come before the column is hidden: while hidden columns are shown, SetColumnVisible
  // changes the design but leaves the column on display, and there would be nothing to reveal.
  view->SetShowHiddenColumns(&off);
  view->SetColumnVisible(2, false);
  ASSERT_FALSE(view->IsColumnVisible(2));
  // Taken here because the setup may have counted changes already; only the difference made by the
  // reveal matters.
  const SInt32 before = grid->changeCount;
  grid->RevealHiddenColumns();
  EXPECT_TRUE(view->IsColumnVisible(2));
  EXPECT_FALSE(view->GetColumnVisible(2)) << "the running form still hides it";
  EXPECT_TRUE(view->GetShowHiddenColumns());
  EXPECT_EQ(grid->changeCount, before + 1);
}

TEST_F(LayoutGridTest, WithoutALayoutNoColumnIsInserted) {
  VLayoutGrid grid(nullptr);
  // The view exists even without a layout, but neither it nor the child list may gain anything, or
  // the two would be out of step.
  grid.InsertColumns(1, 2);
  EXPECT_EQ(grid.GetFirstChild(), nullptr);
  EXPECT_EQ(grid.gridView->GetColumnCount(), 0);
}

TEST_F(LayoutGridTest, ACopyHasAViewOfItsOwnWithCopiedColumnsWithoutMethods) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(2);
  // The method is set in the view and through the list box, so the copy is shown to drop it from
  // the column as well as from the part.
  grid->gridView->SetColumnMethodId(1, 55);
  grid->SetColumnMethodId(1, 55);
  // The caller owns the clone. It has a view of its own, so destroying either list box leaves the
  // other's columns alone.
  std::unique_ptr<LayoutObject> copy(grid->Clone());
  auto* grid2 = dynamic_cast<VLayoutGrid*>(copy.get());
  ASSERT_NE(grid2, nullptr);
  ASSERT_NE(grid2->gridView, nullptr);
  EXPECT_NE(grid2->gridView, grid->gridView);
  EXPECT_EQ(PartsOf(*grid2), PairsFor({1, 2}));
  EXPECT_EQ(grid2->gridView->GetColumnCount(), 2);
  VStr<31> name;
  grid2->gridView->GetColumnArrayName(2, name);
  EXPECT_EQ(Text(name), "arr2");
  EXPECT_EQ(grid2->gridView->GetColumnMethodId(1), 0) << "a copied column has no method";
  EXPECT_EQ(static_cast<VGridSubObject*>(grid2->GetFirstChild())->methodId, 0);
}

// ---- The parts' properties.

TEST_F(LayoutGridTest, ColumnPartsReachTheirColumnsProperties) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(2);
  auto* column = dynamic_cast<VGridSubObjectColumn*>(grid->GetFirstChild()->GetNext()->GetNext());
  ASSERT_NE(column, nullptr);
  EXPECT_TRUE(column->IsListBoxPart());
  VLayoutGridView* view = grid->gridView;

  // Changes are counted from here. Colours, style sheet and variable name each add one; the lists,
  // event mask and entry filter in between add none, so the count stays at before + 2 until the
  // name is set.
  const SInt32 before = grid->changeCount;
  column->SetColors3(0x112233, 0x445566, 0x778899);
  SInt32 fore = 0, back = 0, alternate = 0;
  column->GetColors3(&fore, &back, &alternate);
  EXPECT_EQ(fore, 0x112233);
  EXPECT_EQ(back, 0x445566);
  EXPECT_EQ(alternate, 0x778899);
  column->SetStyleSheet(4);
  EXPECT_EQ(column->GetStyleSheet(), 4);
  EXPECT_EQ(grid->changeCount, before + 2) << "colours and style sheet count as changes";

  column->SetChoiceList(10);
  column->SetRequiredList(11);
  column->SetExcludedList(12);
  EXPECT_EQ(view->GetColumnChoiceList(2), 10);
  EXPECT_EQ(column->GetRequiredList(), 11);
  EXPECT_EQ(column->GetExcludedList(), 12);
  column->SetEventMask(0x5, 0x80000000u);
  UInt32 low = 0, high = 0;
  column->GetEventMask(&low, &high);
  EXPECT_EQ(low, 0x5u);
  EXPECT_EQ(high, 0x80000000u);
  VStr<80> filter;
  // The filter getter answers whether the column has a filter at all, hence false before the
  // setter and true after it.
  EXPECT_FALSE(column->GetEntryFilter(filter));
  column->SetEntryFilter(VStr<31>("&9"));
  EXPECT_TRUE(column->GetEntryFilter(filter));
  EXPECT_EQ(grid->changeCount, before + 2) << "the other setters are no change of the object";

  // An interprocess array named with its marker: scope 2, shown with it.
  Str255 marked = {2, 0xD7, 'x'};
  // A Pascal string of length 2: the marker byte 0xD7 and "x". The setter takes the marker off,
  // storing the name "x" with scope 2, and GetVariableName puts it back in front.
  column->SetVariableName(marked);
  EXPECT_EQ(view->GetColumnArrayScope(2), 2);
  VStr<31> arrayName;
  view->GetColumnArrayName(2, arrayName);
  EXPECT_EQ(Text(arrayName), "x");
  Str255 shown;
  column->GetVariableName(shown);
  EXPECT_EQ(Text(shown), "\xD7x");
  EXPECT_EQ(grid->changeCount, before + 3);
}

TEST_F(LayoutGridTest, HeaderPartsReachTheirHeadersProperties) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(1);
  auto* header = dynamic_cast<VGridSubObjectHeader*>(grid->GetFirstChild()->GetNext());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetListBoxPartKind(), kListBoxHeaderPart);
  header->SetColors3(0x010203, 0x0A0B0C, 0x0D0E0F);
  // The odd starting values show that GetColors3 leaves the last two outputs untouched for a
  // header. Callers have to initialise them, since nothing is written there.
  SInt32 fore = 0, back = -7, alternate = -8;
  header->GetColors3(&fore, &back, &alternate);
  EXPECT_EQ(fore, 0x010203);
  EXPECT_EQ(back, -7) << "a header has no background of its own";
  EXPECT_EQ(alternate, -8);
  header->SetDisplaySettings(3, 9001, 4);
  SInt16 tip = 0, list = 0, item = 0;
  header->GetDisplaySettings(&tip, &list, &item);
  EXPECT_EQ(tip, 3);
  EXPECT_EQ(list, 9001);
  EXPECT_EQ(item, 4);
  header->SetVariableName(P("vTitle").bytes);
  VStr<31> name;
  grid->gridView->GetHeaderVariableName(1, name);
  EXPECT_EQ(Text(name), "vTitle");
  // The name came without a marker, so the header variable gets scope 1.
  EXPECT_EQ(grid->gridView->GetHeaderVariableScope(1), 1);
}

// ---- Defaults.

TEST_F(LayoutGridTest, ANewListBoxSetsTheProgramDefaultsFromTheEditors) {
  // Pairs the editor's justification codes with the grid's alignments: 8 is left, 9 right and 11
  // centre, while other codes such as 0 or 5 give the default alignment.
  struct Case {
    const char* what;
    SInt16 size, face, justification;
    SInt32 alignment;
  } cases[] = {
      {"12 points", 12, 0, 0, kGridAlignDefault},    {"left", 10, 1, 8, kGridAlignLeft},
      {"right", 10, 6, 9, kGridAlignRight},          {"centre", 10, 0, 11, kGridAlignCentre},
      {"another code", 10, 0, 5, kGridAlignDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The defaults outlive each list box, so without the reset a case could pass on the values
    // left by the one before.
    ResetGridDefaults();
    Layout layout;
    // This flag makes the layout count as edited, and constructing a list box on it then sets the
    // defaults. It has to be set, like the values after it, before the constructor below runs.
    layout.editorDefaults.editing = true;
    layout.editorDefaults.font = 3;
    layout.editorDefaults.size = c.size;
    layout.editorDefaults.face = c.face;
    layout.editorDefaults.justification = c.justification;
    VLayoutGrid grid(&layout);
    const VGridFont& cell = DefaultCellFont();
    EXPECT_EQ(cell.GetFontNumber(), 3);
    EXPECT_EQ(cell.GetFontSize(), c.size);
    // Only the low three bits of the face are kept; a face of 6 stays 6.
    EXPECT_EQ(cell.GetFace(), UInt8(c.face & 7));
    EXPECT_EQ(cell.GetAlignment(), c.alignment);
    EXPECT_EQ(cell.GetTextColor(), 0);
    // The header's defaults do not follow the editor: the size is 11 whether the editor's is 10 or
    // 12.
    EXPECT_EQ(DefaultHeaderFont().GetFontSize(), 11);
    EXPECT_EQ(DefaultHeaderFont().GetStyleSheetId(), -1);
    EXPECT_EQ(DefaultCellFormat().GetBooleanDisplay(), 2);
    EXPECT_EQ(DefaultCellFormat().GetDateFormat(), 1);
  }
}

// The run-time reader makes its list boxes outside any layout, and the
// import and export engine reads forms into a layout nobody edits: loading
// a form must not change how the running list boxes draw.
TEST_F(LayoutGridTest, AListBoxOutsideAnEditedLayoutLeavesTheProgramDefaults) {
  ResetGridDefaults();
  // Values that differ from those a new list box would set, so any overwriting is noticed.
  DefaultHeaderFont().SetFontSize(15);
  DefaultCellFont().SetTextColor(0x123456);
  // Its editing flag is left alone, so the size of 12 set next must not reach the defaults.
  Layout looked;
  looked.editorDefaults.size = 12;
  // Covers having no layout and having one that is not edited. The cast gives both list entries
  // the type Layout*, which a bare nullptr would not. The clone is included because copying
  // constructs a list box too.
  for (Layout* layout : {static_cast<Layout*>(nullptr), &looked}) {
    VLayoutGrid grid(layout);
    std::unique_ptr<LayoutObject> copy(grid.Clone());
  }
  EXPECT_EQ(DefaultHeaderFont().GetFontSize(), 15);
  EXPECT_EQ(DefaultCellFont().GetTextColor(), 0x123456);
  VGridFont font;
  // Without a layout there are no editor values to take, and the font falls back to number 1, size
  // 9.
  VLayoutGrid::GetEditorDefaultFont(nullptr, &font);
  EXPECT_EQ(font.GetFontNumber(), 1);
  EXPECT_EQ(font.GetFontSize(), 9);
}

// ---- The run-time record.

TEST_F(LayoutGridTest, TheRecordCarriesTheSettingsAndTheDragPropertiesItsOptionsAskFor) {
  // One drag property object serves both options: it is made when either is on and left null when
  // both are off.
  struct Case {
    UInt8 draggable, droppable;
    bool properties;
  } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.draggable) + "/" + std::to_string(c.droppable));
    std::unique_ptr<VLayoutGrid> grid = MakeGrid(2);
    grid->draggable = c.draggable;
    grid->droppable = c.droppable;
    grid->methodId = 9;
    grid->eventMask = {3, 4};
    grid->SetLookOption(5);
    grid->textEncoding = 7;
    // The settings block and the drag properties belong to the record, so the test disposes of the
    // record alone.
    Handle record = grid->MakeObjectRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(FormObjectRecord::kind::Get(record), kListBoxObject);
    Str255 text;
    ListBoxObjectRecord::variableName::Get(record, text);
    // The record's variable name and scope come from frameName and frameMode, not from the
    // object's own name "lbPick".
    EXPECT_EQ(Text(text), "abPick");
    EXPECT_EQ(ListBoxObjectRecord::scope::Get(record), 2);
    EXPECT_EQ(ListBoxObjectRecord::methodId::Get(record), 9);
    EXPECT_EQ(ListBoxObjectRecord::eventMask1::Get(record), 3u);
    EXPECT_EQ(ListBoxObjectRecord::eventMask2::Get(record), 4u);
    EXPECT_EQ(ListBoxObjectRecord::lookNumber::Get(record), 5);
    EXPECT_EQ(ListBoxObjectRecord::dialect::Get(record), 7);
    auto* drag =
        static_cast<VDragDropProperties*>(ListBoxObjectRecord::dragProperties::Get(record));
    EXPECT_EQ(drag != nullptr, c.properties);
    if (drag != nullptr) {
      const VStr<31> flavor(kLayoutObjectDragFlavor);
      // Dragging and dropping are entered separately: with 1/0 the flavor is there for dragging
      // and missing for dropping.
      EXPECT_EQ(drag->IsDragFlavor(flavor) != 0, c.draggable != 0);
      EXPECT_EQ(drag->IsDropFlavor(flavor) != 0, c.droppable != 0);
    }
    // The settings block reads back into a view equal to the list box's.
    Handle settings = ListBoxObjectRecord::settings::GetHandle(record);
    ASSERT_NE(settings, nullptr);
    VGridView runTime(nullptr, nullptr);
    {
      // The stream reads straight from the handle's block, which must not be resized or disposed
      // of meanwhile; the inner scope closes the stream before the record goes.
      VPtrStream stream(*settings, SInt32(GetHandleSize(settings)));
      ASSERT_EQ(stream.DoOpenReading(), 0);
      EXPECT_EQ(runTime.ReadFromStream(&stream, 0), 0);
    }
    EXPECT_EQ(runTime.GetColumnCount(), 2);
    EXPECT_EQ(FirstDifference(Settings(runTime), Settings(*grid->gridView)), "same");
    DisposeObjectRecord(record);
  }
}

TEST_F(LayoutGridTest, ARecordThatCannotBeAllocatedIsNoneAndLeavesNothingBehind) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(1);
  Handle record = nullptr;
  SInt32 n = 1;
  // Fails a later allocation each round until the record comes through, so each step of building
  // it gets its turn to fail. The bound of 200 ends the loop should it never succeed.
  for (; record == nullptr && n < 200; ++n) {
    // Counted anew each round: a failed attempt must give back the handles it had already made.
    const SInt32 handles = platform::sim::LiveHandleCount();
    platform::sim::FailAllocationAfter(n);
    record = grid->MakeObjectRecord();
    // Switched off before anything is checked, so the failure hits only the call under test.
    platform::sim::FailAllocationAfter(0);
    if (record == nullptr) {
      EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << n;
    }
  }
  ASSERT_NE(record, nullptr);
  EXPECT_GT(n, 2) << "the settings block and the record both can fail";
  DisposeObjectRecord(record);
}

// ---- Both readers over the makers.

TEST_F(LayoutGridTest, AStreamFormsListBoxLoadsAtRunTimeAsAKind22RecordWithItsSettings) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "big-endian");
    std::unique_ptr<VLayoutGrid> grid = MakeGrid(3);
    Handle data = WriteForm(*grid, swapped);
    OSErr err = 0;
    Handle form = ReadLayoutStream(data, &err, 1);
    ASSERT_EQ(err, 0);
    ASSERT_NE(form, nullptr);
    Handle record = FormRecord::PageFirst(form, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(FormObjectRecord::kind::Get(record), kListBoxObject);
    Handle settings = ListBoxObjectRecord::settings::GetHandle(record);
    ASSERT_NE(settings, nullptr);
    // The bytes match the view's settings for both stream orders, so the block in the record does
    // not depend on the order of the form it came from.
    const std::vector<UInt8> carried(reinterpret_cast<UInt8*>(*settings),
                                     reinterpret_cast<UInt8*>(*settings) + GetHandleSize(settings));
    EXPECT_EQ(FirstDifference(carried, Settings(*grid->gridView)), "same");
    DisposeObjectList(form);
    DisposeHandle(data);
  }
}

TEST_F(LayoutGridTest, TheLayoutEditorLoadsAStreamFormsListBoxWithItsParts) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(2);
  Handle data = WriteForm(*grid, true);
  LayoutEditor editor(1);
  editor.LoadFormData(data);
  // The object stays the editor's; the test only looks at it.
  auto* read = dynamic_cast<VLayoutGrid*>(editor.GetPageObjects(1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(PartsOf(*read), PairsFor({1, 2}));
  DisposeHandle(data);
}

// The compact item of this program's own forms (a form text's list box)
// read whole: its fields and its settings, so the objects after it read in
// step and the list box has its columns and their parts.
TEST_F(LayoutGridTest, ACompactListBoxItemIsReadWholeWithItsSettings) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(2);
  const std::vector<UInt8> settings = Settings(*grid->gridView);
  // The length is passed apart from the settings so that a damaged item can announce more bytes
  // than it holds. After the rectangle and the two names come scope, a zero byte, method id, two
  // event mask words and look option, then the length, the settings and a pad byte if the size is
  // odd.
  auto item = [&](const std::string& name, UInt8 scope, SInt32 length) {
    test::Bytes b;
    b.Rect4(10, 20, 110, 220).PStr(name).PStr("abPick").U8(scope).U8(0).W(31).L(5).L(6).W(3);
    b.L(length);
    b.b.insert(b.b.end(), settings.begin(), settings.end());
    if (b.b.size() & 1) b.b.push_back(0);
    return b;
  };

  // The shape after the list box is there to catch a wrong length: its top of 40 comes out right
  // only if the reader used up exactly the list box's bytes, padding included.
  const test::Bytes form = test::FormHead(1)
                               .Step(22)
                               .Append(item("lbPick", 2, SInt32(settings.size())))
                               .Append(test::ShapeItem(2, 40, 0, 45, 5))
                               .Step(0);
  Handle data = nullptr;
  ASSERT_EQ(PtrToHand(form.b.data(), &data, Size(form.b.size())), noErr);
  LayoutEditor editor(1);
  editor.LoadFormData(data);
  // Freed before the objects are examined, so what was loaded must not point into the form data.
  DisposeHandle(data);
  auto* read = dynamic_cast<VLayoutGrid*>(editor.GetPageObjects(1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(PartsOf(*read), PairsFor({1, 2}));
  EXPECT_EQ(layout_test::Name(*read), "lbPick");
  EXPECT_EQ(Text(read->frameName), "abPick");
  EXPECT_EQ(read->frameMode, 2);
  EXPECT_EQ(read->methodId, 31);
  EXPECT_EQ(read->eventMask, (LayoutEventMask{5, 6}));
  EXPECT_EQ(read->GetLookOption(), 3);
  EXPECT_EQ(FirstDifference(Settings(*read->gridView), settings), "same");
  ASSERT_NE(read->GetNext(), nullptr) << "the object after the item reads in step";
  EXPECT_EQ(read->GetNext()->Bounds().top, 40);

  // Each item has a single fault and is otherwise valid, so a refusal can be put down to that
  // fault. The second announces 40 bytes more than the settings it carries.
  struct Damaged {
    const char* what;
    test::Bytes bytes;
  } damaged[] = {
      {"a scope other than 1 and 2", item("lbPick", 3, SInt32(settings.size()))},
      {"settings passing the item", item("lbPick", 1, SInt32(settings.size()) + 40)},
      {"a name of 32 characters", item(std::string(32, 'n'), 1, SInt32(settings.size()))},
  };
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(d.what);
    VLayoutGrid box(&layout_);
    EXPECT_EQ(box.ReadFromBlock(d.bytes.b.data(), SInt32(d.bytes.b.size())), -1);
    // A refused item must leave no parts behind, or the list box would have children without
    // matching columns.
    EXPECT_EQ(box.GetFirstChild(), nullptr);
  }
}

TEST_F(LayoutGridTest, WithoutTheMakersAStreamHoldingAListBoxDoesNotLoad) {
  std::unique_ptr<VLayoutGrid> grid = MakeGrid(1);
  Handle data = WriteForm(*grid, false);
  // Taken out only once the stream is written, so it is the reading that fails. The run is then
  // refused as damaged, not skipped.
  InstallListBoxLayoutObjects(false);
  std::vector<LayoutPage> pages;
  EXPECT_EQ(ReadForm(data, &pages), kIFFDamaged);
  DisposePageTable(&pages);
  DisposeHandle(data);
}

}  // namespace
}  // namespace forms
