// The attribute commands: on the selection each change is undone and
// redone to the very document bytes and collects its bits in the change
// mask; without a selection it changes the area's defaults; a change that
// changes nothing leaves no record and a clean area; a chart whose part is
// selected keeps its own undo; the open text block takes a text command on
// its selected text alone; and a change that fails part-way puts every
// object back.
#include "chart/editor/ChartAttributeCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chart/editor/ChartAttributesTestSupport.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"

namespace {

using chart::test::DocBox;
using chart::test::FirstDifference;
using chart::test::gChartTypeLog;
using chart::test::Pt;

// The shared fixture's SetUp gives each case an empty document and its TearDown checks that no
// memory blocks are left, so a case here just adds objects and selects them by index, counted from
// 0 in the order they were added.
class AttributeCommandsTest : public chart::test::ChartAttributesTest {
 public:
  // A text block, a rectangle, a line, a rotated image and a group of an
  // oval and a text block; all selected.
  void MakeDocument() {
    Add(Text("Q7 text", DocBox(90, 0, 80, 60)));
    Add(Rect(DocBox(70, 0, 50, 30)));
    Add(Line(Pt(40, 0), Pt(30, 40)));
    Add(Bare(kChartRotatedImageObject, DocBox(70, 40, 50, 60)));
    // A radius of 0x7FFFFFFF turns the rectangle object into the oval. The group lets the commands
    // be checked on members as well as on top-level objects.
    Add(Group({Rect(DocBox(20, 0, 0, 30), 0x7FFFFFFF), Text("inner", DocBox(20, 40, 10, 90))}));
    Select({0, 1, 2, 3, 4});
  }
  // Clears what a command reports through, so that the checks after it see that command's marks
  // alone. The undo record is not touched and stays from whatever ran before.
  void Clean() {
    area()->modified = 0;
    area()->dirty = 0;
    area()->linkFlags = 0;
  }
};

using Command = std::function<OSErr(ChartArea*)>;
// The mask is tested for an overlap with maskBit, not for equality, because a command may reach
// objects that report further bits.
struct CommandCase {
  const char* name;
  Command command;
  UInt32 maskBit;  // a bit the change mask must hold afterwards
};

// The table is a local static, built on the first call and then returned by reference.
// SetFillColor and SetTextColor share bit 0x1000, while the pen colour has 0x4000 to itself.
const std::vector<CommandCase>& SelectionCommands() {
  static const std::vector<CommandCase> cases = {
      {"SetFillColor", [](ChartArea* a) { return SetFillColor(a, 0x00FF00); }, 0x1000},
      {"SetFillPattern", [](ChartArea* a) { return SetFillPattern(a, 2, 5); }, 0x800},
      {"SetFillShade", [](ChartArea* a) { return SetFillShade(a, 2500); }, 0x4000000},
      {"SetPenColor", [](ChartArea* a) { return SetPenColor(a, 0x0000FF); }, 0x4000},
      {"SetPenPattern", [](ChartArea* a) { return SetPenPattern(a, 2, 7); }, 0x2000},
      {"SetPenShade", [](ChartArea* a) { return SetPenShade(a, 5000); }, 0x8000000},
      {"SetLineWidth", [](ChartArea* a) { return SetLineWidth(a, 4096); }, 0x8000},
      {"SetArrowHeads", [](ChartArea* a) { return SetArrowHeads(a, 3); }, 0x20000},
      {"SetCornerRadius", [](ChartArea* a) { return SetCornerRadius(a, 6144); }, 0x800000},
      {"SetTextFont", [](ChartArea* a) { return SetTextFont(a, 4); }, 0x40000},
      {"SetTextSize", [](ChartArea* a) { return SetTextSize(a, 18); }, 0x80000},
      {"SetTextFace", [](ChartArea* a) { return SetTextFace(a, bold); }, 0x100000},
      {"SetTextColor", [](ChartArea* a) { return SetTextColor(a, 0x0000FF); }, 0x1000},
      {"SetTextAlignment", [](ChartArea* a) { return SetTextAlignment(a, teCenter); }, 0x200000},
  };
  return cases;
}

// The commands run one after another on the same document. Each round ends on an undo, so the next
// command starts again from the original bytes and no case depends on the value an earlier one
// set.
TEST_F(AttributeCommandsTest, EachCommandOnTheSelectionIsUndoneAndRedoneToTheSameBytes) {
  MakeDocument();
  for (const CommandCase& c : SelectionCommands()) {
    SCOPED_TRACE(c.name);
    Clean();
    const std::string before = DocumentBytes();
    ASSERT_EQ(c.command(area()), noErr);
    const std::string after = DocumentBytes();
    // Without this check a command that did nothing would pass the undo and redo comparisons
    // below, as before and after would be the same bytes.
    EXPECT_NE(after, before);
    EXPECT_NE(UInt32(area()->linkFlags) & c.maskBit, 0u);
    EXPECT_EQ(area()->dirty, 1);
    ASSERT_EQ(area()->undo.kind, kChartUndoAttributes);
    // UndoLastEdit swaps the document with the record, so repeated calls alternate: the first
    // gives before, the second gives after, and the third gives before again. The third shows that
    // the redo left a usable record behind.
    UndoLastEdit(area());
    EXPECT_TRUE(DocumentBytes() == before) << FirstDifference(DocumentBytes(), before);
    UndoLastEdit(area());
    EXPECT_TRUE(DocumentBytes() == after) << FirstDifference(DocumentBytes(), after);
    UndoLastEdit(area());
    EXPECT_TRUE(DocumentBytes() == before) << FirstDifference(DocumentBytes(), before);
  }
}

// The cases share one area and their order matters: the case for fill none expects the byte 0x5A
// that the pattern 5 case just before it put into the default fill.
TEST_F(AttributeCommandsTest, WithoutASelectionTheDefaultsOfNewObjectsChange) {
  struct Case {
    const char* name;
    Command command;
    std::function<bool(ChartArea*)> check;
  } cases[] = {
      {"corner radius", [](ChartArea* a) { return SetCornerRadius(a, 6144); },
       [](ChartArea* a) { return AreaSetting32(a, chartset::kCornerRadius) == 6144; }},
      {"fill colour", [](ChartArea* a) { return SetFillColor(a, 0x00FF00); },
       [](ChartArea* a) { return AreaDefaultFill(a).color == 0x00FF00; }},
      {"fill shade", [](ChartArea* a) { return SetFillShade(a, 2500); },
       [](ChartArea* a) {
         return AreaDefaultFill(a).kind == 1 && AreaDefaultFill(a).Shade() == 2500;
       }},
      {"fill pattern 5",
       [](ChartArea* a) {
         // Pattern indexes count from 1 and a pattern takes 8 bytes, so pattern 5 starts at offset
         // (5 - 1) * 8 = 32 of the fill patterns.
         SetAreaSetting8(a, chartset::kFillPatterns + 4 * 8, 0x5A);
         return SetFillPattern(a, 2, 5);
       },
       [](ChartArea* a) {
         return AreaDefaultFill(a).kind == 2 && AreaDefaultFill(a).pattern[0] == 0x5A;
       }},
      {"fill none keeps the pattern bytes", [](ChartArea* a) { return SetFillPattern(a, 0, -1); },
       [](ChartArea* a) {
         return AreaDefaultFill(a).kind == 0 && AreaDefaultFill(a).pattern[0] == 0x5A;
       }},
      {"pen pattern 2",
       [](ChartArea* a) {
         // The pen patterns are an array counted from 0, so index 2 of the command reads row 1.
         a->penPatterns[1][0] = 0xC3;
         return SetPenPattern(a, 2, 2);
       },
       [](ChartArea* a) {
         return AreaDefaultPen(a).paint.kind == 2 && AreaDefaultPen(a).paint.pattern[0] == 0xC3;
       }},
      {"pen colour", [](ChartArea* a) { return SetPenColor(a, 0x0000FF); },
       [](ChartArea* a) { return AreaDefaultPen(a).paint.color == 0x0000FF; }},
      {"pen shade", [](ChartArea* a) { return SetPenShade(a, 5000); },
       [](ChartArea* a) {
         return AreaDefaultPen(a).paint.kind == 1 && AreaDefaultPen(a).paint.Shade() == 5000;
       }},
      {"line width", [](ChartArea* a) { return SetLineWidth(a, 4096); },
       [](ChartArea* a) { return AreaDefaultPen(a).width == 4096; }},
      {"arrow heads, the first byte kept",
       [](ChartArea* a) {
         // The style byte gets a value of its own before the command runs, so that a command
         // writing both arrow bytes would show up as a lost 1.
         SetAreaSetting8(a, chartset::kArrowStyle, 1);
         return SetArrowHeads(a, 2);
       },
       [](ChartArea* a) {
         return AreaSetting8(a, chartset::kArrowEnds) == 2 &&
                AreaSetting8(a, chartset::kArrowStyle) == 1;
       }},
      {"text font", [](ChartArea* a) { return SetTextFont(a, 4); },
       [](ChartArea* a) { return AreaSetting16(a, chartset::kTextFont) == 4; }},
      {"text size", [](ChartArea* a) { return SetTextSize(a, 18); },
       [](ChartArea* a) { return AreaSetting16(a, chartset::kTextSize) == 18; }},
      {"text colour", [](ChartArea* a) { return SetTextColor(a, 0x0000FF); },
       [](ChartArea* a) { return AreaSetting32(a, chartset::kTextColor) == 0x0000FF; }},
      {"text alignment", [](ChartArea* a) { return SetTextAlignment(a, teCenter); },
       [](ChartArea* a) { return SInt8(AreaSetting8(a, chartset::kTextAlignment)) == teCenter; }},
  };
  // The object is in the document but not selected. It is there to show, by the byte comparison at
  // the end of each case, that a change of the defaults leaves existing objects alone.
  Add(Rect(DocBox(70, 0, 50, 30)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    const std::string before = DocumentBytes();
    ASSERT_EQ(c.command(area()), noErr);
    EXPECT_TRUE(c.check(area()));
    EXPECT_EQ(area()->dirty, 1);
    // A change of the defaults marks the area dirty but cannot be undone, so no record may appear.
    EXPECT_EQ(area()->undo.kind, kChartUndoNone);
    EXPECT_EQ(DocumentBytes(), before);
  }
}

// With bold as 1 and italic as 2 the default face goes 2, 3, 2, 3, 0: bold is toggled on, off and
// on again while italic stays, and then face 0 clears both at once instead of toggling.
TEST_F(AttributeCommandsTest, TheFaceCommandTogglesADefaultFaceAndPlainClearsThemAll) {
  SetAreaSetting16(area(), chartset::kTextFace, italic);
  ASSERT_EQ(SetTextFace(area(), bold), noErr);
  EXPECT_EQ(AreaSetting16(area(), chartset::kTextFace), bold | italic);
  ASSERT_EQ(SetTextFace(area(), bold), noErr);
  EXPECT_EQ(AreaSetting16(area(), chartset::kTextFace), italic);
  ASSERT_EQ(SetTextFace(area(), bold), noErr);
  ASSERT_EQ(SetTextFace(area(), 0), noErr);
  EXPECT_EQ(AreaSetting16(area(), chartset::kTextFace), 0);
}

// Neither a rectangle nor a text block has arrow heads, so the command finds nothing to change on
// a selection that is not empty. It must still answer noErr.
TEST_F(AttributeCommandsTest, AChangeThatChangesNothingLeavesNoRecordAndACleanArea) {
  Add(Rect(DocBox(70, 0, 50, 30)));
  Add(Text("no lines", DocBox(90, 0, 80, 60)));
  Select({0, 1});
  Clean();
  area()->collectInvals = 1;
  ASSERT_EQ(SetArrowHeads(area(), 3), noErr);
  EXPECT_EQ(area()->undo.kind, kChartUndoNone);
  EXPECT_EQ(area()->dirty, 0);
  EXPECT_EQ(area()->linkFlags, 0);
  // A region that was never made and one that is empty both mean that nothing was asked to be
  // redrawn.
  EXPECT_TRUE(area()->pendingInval == nullptr || EmptyRgn(area()->pendingInval));
  area()->collectInvals = 0;
}

TEST_F(AttributeCommandsTest, AChartWithASelectedPartKeepsItsOwnUndo) {
  Handle chart = Add(Chart(DocBox(60, 0, 20, 60)));
  Add(Rect(DocBox(90, 0, 70, 30)));
  Select({0, 1});
  // A nonzero selection in the chart's record stands for a selected part. The chart is also
  // selected as an object, so this field is what moves the fill command over to the engine's undo.
  ChartSet32(reinterpret_cast<ChartRecordHandle>(ObjectData(chart)), chartrec::kSelection, 3);
  ASSERT_EQ(SetFillColor(area(), 0x0000FF), noErr);
  EXPECT_EQ(area()->undo.kind, kChartUndoChart);
  // SetUp resets the log, so the 1 is the set-fill message of this one command.
  EXPECT_EQ(gChartTypeLog.fills, 1);
  EXPECT_NE(area()->linkFlags & 0x1000, 0);
  // Arrow heads are not a chart's: a snapshot as ever (of nothing here).
  ASSERT_EQ(SetCornerRadius(area(), 2048), noErr);
  EXPECT_EQ(area()->undo.kind, kChartUndoAttributes);
  // Without a selected part the chart is in the snapshot's list alone.
  ChartSet32(reinterpret_cast<ChartRecordHandle>(ObjectData(chart)), chartrec::kSelection, 0);
  ASSERT_EQ(SetFillColor(area(), 0x00FF00), noErr);
  // If the chart's part still counted as selected, this command would have changed the kind back
  // to kChartUndoChart, as the first one did.
  EXPECT_EQ(area()->undo.kind, kChartUndoAttributes);
}

TEST_F(AttributeCommandsTest, TheChangeMaskCollectsTheBitsOfEveryChangeUntilItIsRead) {
  MakeDocument();
  Clean();
  ASSERT_EQ(SetLineWidth(area(), 2048), noErr);
  ASSERT_EQ(SetCornerRadius(area(), 2048), noErr);
  // 0x808000 is the line width's 0x8000 together with the corner radius's 0x800000. Both must be
  // there, so the second command has to add to the mask rather than replace it.
  EXPECT_EQ(UInt32(area()->linkFlags) & 0x808000u, 0x808000u);
  area()->linkFlags = 0;  // read and cleared after the event
  ASSERT_EQ(SetFillColor(area(), 0x00FF00), noErr);
  // With the fill colour's own bit masked out nothing may remain: the bits cleared above must not
  // come back with a later command.
  EXPECT_EQ(UInt32(area()->linkFlags) & ~0x1000u, 0u);
}

TEST_F(AttributeCommandsTest, ATextCommandInTheOpenBlockChangesItsSelectedTextAlone) {
  Handle open = Add(Text("open block", DocBox(90, 0, 80, 80)));
  Handle other = Add(Text("other", DocBox(60, 0, 50, 60)));
  Select({0, 1});
  // Both blocks are selected, but once one is open it is the target of the text commands and the
  // selection is passed over.
  area()->textEdit = open;
  // Offsets 0 to 4 cover the word "open". The checks below therefore look at characters 0 and 3
  // inside the range and at character 6 outside it.
  ChartTESetSelect(area(), false, 0, 4, TextOf(open));
  Clean();
  const std::string before = DocumentBytes();
  ASSERT_EQ(SetTextFace(area(), bold), noErr);
  EXPECT_EQ(StyleAt(open, 0).tsFace, bold);
  EXPECT_EQ(StyleAt(open, 3).tsFace, bold);
  EXPECT_EQ(StyleAt(open, 6).tsFace, 0);
  EXPECT_EQ(StyleAt(other, 0).tsFace, 0);
  EXPECT_EQ(area()->linkFlags, 0);  // reported when the block closes
  EXPECT_EQ(area()->dirty, 1);
  ASSERT_EQ(area()->undo.kind, kChartUndoTextStyle);
  const std::string after = DocumentBytes();
  UndoLastEdit(area());
  EXPECT_EQ(DocumentBytes(), before);
  UndoLastEdit(area());
  EXPECT_EQ(DocumentBytes(), after);
  // The alignment command aligns the block.
  const SInt16 otherJust = (*TextOf(other))->just;
  ASSERT_EQ(SetTextAlignment(area(), teFlushRight), noErr);
  EXPECT_EQ((*TextOf(open))->just, teFlushRight);
  EXPECT_EQ((*TextOf(other))->just, otherJust);
  UndoLastEdit(area());
  // The alignment has a record of its own, so undoing it returns to the bytes in after, where the
  // bold face is still applied.
  EXPECT_EQ(DocumentBytes(), after);
  // The block is closed here because TearDown disposes of the document's objects, and the area
  // must not be left pointing at one of them.
  area()->textEdit = nullptr;
}

// The change passed to ApplyToOpenText does nothing, so any difference in height comes from the
// fitting that follows it. The typed key and the fixed-height flag decide how that fitting turns
// out.
TEST_F(AttributeCommandsTest, TheOpenBlockGrowsByALineForATypedReturnUnlessItsHeightIsFixed) {
  Handle open = Add(Text("typed", DocBox(90, 0, 80, 80)));
  Select({0});
  auto height = [&] {
    ChartDocRect bounds;
    ObjectBounds(area(), &bounds, open);
    // Document y grows upwards, so the height is top minus bottom. It is taken in 64 bits so that
    // the difference cannot overflow.
    return SInt64(bounds.top) - bounds.bottom;
  };
  ChartTextAttribute params;
  params.target = open;
  params.key = '\r';
  auto nothing = [](ChartArea*, const ChartTextAttribute&) {};
  const SInt64 fitted = height();
  ApplyToOpenText(area(), params, nothing);
  EXPECT_GT(height(), fitted);
  ObjSet8(open, chartobj::kFlags, UInt8(ObjectFlags(open) | kChartObjFixedHeight));
  // This is measured after the block has grown for the return, so the check below shows that the
  // larger height is kept, neither grown further nor fitted back to the text.
  const SInt64 fixed = height();
  ApplyToOpenText(area(), params, nothing);
  EXPECT_EQ(height(), fixed);
  // Any other key leaves the height to the text.
  ObjSet8(open, chartobj::kFlags, UInt8(ObjectFlags(open) & ~kChartObjFixedHeight));
  params.key = 'a';
  ApplyToOpenText(area(), params, nothing);
  EXPECT_EQ(height(), fitted);
}

TEST_F(AttributeCommandsTest, AChangeThatFailsPartWayPutsEveryObjectBack) {
  struct Case {
    const char* name;
    Command command;
  } cases[] = {
      {"fill colour", [](ChartArea* a) { return SetFillColor(a, 0x00FF00); }},
      {"line width", [](ChartArea* a) { return SetLineWidth(a, 4096); }},
      {"text size", [](ChartArea* a) { return SetTextSize(a, 24); }},
  };
  // The chart sits between objects the walk changes before and after it.
  Add(Rect(DocBox(90, 0, 70, 30)));
  Add(Text("first", DocBox(60, 0, 50, 60)));
  Add(Chart(DocBox(40, 0, 10, 60)));
  Add(Rect(DocBox(90, 40, 70, 70)));
  Add(Text("last", DocBox(60, 70, 50, 120)));
  Select({0, 1, 2, 3, 4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    const std::string before = DocumentBytes();
    // The chart type throws std::bad_alloc at its next set message and clears the flag as it does
    // so, which is why each case has to set it again. The command must turn the exception into
    // memFullErr.
    gChartTypeLog.failNext = true;
    EXPECT_EQ(c.command(area()), memFullErr);
    // The rectangle and the text block ahead of the chart may already have been changed when it
    // fails, so equal bytes mean that the snapshot was put back.
    EXPECT_EQ(DocumentBytes(), before);
    EXPECT_EQ(area()->undo.kind, kChartUndoNone);
    EXPECT_EQ(area()->linkFlags, 0);
  }
}

TEST_F(AttributeCommandsTest, ASnapshotThatCannotBeHadStillMakesTheChange) {
  MakeDocument();
  platform::sim::FailAllocationAfter(1);
  ASSERT_EQ(SetFillColor(area(), 0x00FF00), noErr);
  // The simulated failure is switched off before the checks, so that it covers the command alone.
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(area()->undo.kind, kChartUndoNone);
  EXPECT_EQ(Fill(At(1)).color, 0x00FF00);
}

TEST_F(AttributeCommandsTest, TheSelectionDrawsWithItsNewAttributesAsItsGolden) {
  // The origin puts the document's y of 96 points at the top of the 96-pixel-high port, so the box
  // 96, 0, 0, 128 drawn below fills the image.
  ChartSetDocOrigin(area(), 0, 96 * chart::test::kDocPoint);
  Add(Rect(DocBox(90, 4, 60, 40)));
  // An oval with a shade fill, not selected: it stays as it is.
  ChartPaint grey;
  grey.kind = 1;
  grey.SetShade(5000);
  ObjSetPaint(Add(Rect(DocBox(90, 50, 60, 90), 0x7FFFFFFF)), chartobj::kFill, grey);
  Add(Line(Pt(54, 4), Pt(38, 60)));
  Add(Text("Q7 attrs", DocBox(30, 4, 20, 110)));
  Select({0, 2, 3});
  const UInt8 stripes[8] = {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};
  // These are the 8 rows of fill pattern 5, counted from 1. They must be in place before
  // SetFillPattern, which reads them from the area's settings.
  for (int i = 0; i < 8; ++i)
    SetAreaSetting8(area(), chartset::kFillPatterns + 4 * 8 + i, stripes[i]);
  ASSERT_EQ(SetFillPattern(area(), 2, 5), noErr);
  ASSERT_EQ(SetFillColor(area(), 0x0000FF), noErr);  // red
  ASSERT_EQ(SetPenShade(area(), 10000), noErr);      // new shapes have no pen
  ASSERT_EQ(SetPenColor(area(), 0xFF0000), noErr);   // blue
  ASSERT_EQ(SetLineWidth(area(), 2048), noErr);
  ASSERT_EQ(SetArrowHeads(area(), 3), noErr);
  ASSERT_EQ(SetCornerRadius(area(), 8192), noErr);
  ASSERT_EQ(SetTextFace(area(), bold), noErr);
  // A new world is made for each drawing, so no pixels of an earlier image can remain and the
  // images can be compared whole.
  auto draw = [&] {
    World(32, 128, 96);
    DrawObjectsInRect(area(), DocBox(96, 0, 0, 128), Document());
    platform::RGBImage image;
    EXPECT_EQ(platform::draw::ReadPortImage(world_, &image), noErr);
    return image;
  };
  const platform::RGBImage beforeSize = draw();
  ASSERT_EQ(SetTextSize(area(), 14), noErr);
  draw();
  platform::draw::test::ExpectPortMatchesGolden(world_, "chart-attributes-applied",
                                                "chart/editor/testdata/golden");
  // Undo gives the text its size back, pixel for pixel.
  UndoLastEdit(area());
  // The size change was the last command, so one undo takes back the size and leaves the fill, pen
  // and bold face applied, as they were in beforeSize.
  EXPECT_TRUE(draw().rgb == beforeSize.rgb);
}

}  // namespace
