// The undo record of an area: Undo and Redo alternate on one record and
// give back the very document bytes (move, resize of one object and of
// several, a polygon point, an attribute snapshot, a deletion), the
// selection and ids come back with them, snapshots without objects leave
// no record and skip objects deleted since, and discarding a record frees
// exactly what only it owned.
#include "chart/editor/ChartUndoEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartApplyAttributes.h"
#include "chart/editor/ChartDeleteObjects.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"

namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;

// Three rectangles (ids 1 to 3, the first two selected) and a closed
// triangle (id 4).
class ChartUndoTest : public chart::test::ChartDocumentDrawingTest {
 public:  // the cases' tables call in
  using ChartDocumentDrawingTest::area;
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    // The system's watch, made once on first use, is not a case's.
    (void)GetCursor(4);
    liveHandles_ = platform::sim::LiveHandleCount();
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    AddRect(DocBox(60, 4, 40, 30), 0x000000FF);
    AddRect(DocBox(30, 40, 10, 70), 0x0000FF00);
    AddRect(DocBox(60, 70, 50, 90), 0x00FF0000);
    Handle points = nullptr;
    ASSERT_EQ(ChartNewPointList(0, &points), noErr);
    for (const ChartDocPoint& p : {ChartDocPoint{20 * kDocPoint, 5 * kDocPoint},
                                   ChartDocPoint{5 * kDocPoint, 25 * kDocPoint},
                                   ChartDocPoint{5 * kDocPoint, 5 * kDocPoint}})
      ASSERT_EQ(ChartAppendPoint(area(), p, points), noErr);
    Handle polygon = nullptr;
    ASSERT_EQ(NewPolygonObject(area(), points, true, &polygon), noErr);
    Append(polygon);
    Select(std::vector<SInt16>{0, 1});
  }
  void TearDown() override {
    ForgetUndo(area());
    DisposeGroupShell(area(), &area()->selection);
    DisposeObjectArray(area(), &area()->objects);
    EXPECT_EQ(platform::sim::LiveHandleCount(), liveHandles_) << "a case leaves blocks behind";
    ChartDocumentDrawingTest::TearDown();
  }
  void Append(Handle object) {
    SetObjectId(area(), ObjectArrayCount(area()->objects) + 1, object);
    ASSERT_EQ(AppendObjectToArray(area(), object, area()->objects), noErr);
  }
  void AddRect(const ChartDocRect& rect, SInt32 color) {
    Handle object = nullptr;
    ASSERT_EQ(NewRectObject(area(), rect, 0, &object), noErr);
    ChartPaint fill;
    fill.kind = 1;
    fill.color = color;
    ObjSetPaint(object, chartobj::kFill, fill);
    Append(object);
  }
  Handle At(SInt16 i) { return ObjectArrayAt(area()->objects, i); }
  // Selects the objects at the indexes and makes the selection group.
  void Select(const std::vector<SInt16>& indexes) { chart::test::SelectObjectsAt(area(), indexes); }
  Handle Selected() { return ObjectMembers(area()->selection); }
  // A copy of the selection's list handle (the objects shared).
  Handle SelectionCopy() {
    Handle list = Selected();
    EXPECT_EQ(ChartHandToHand(&list), noErr);
    return list;
  }
  // The document as a writer would store it: every object's image in order,
  // without the changed flag and the marks, which are the editor's own
  // bookkeeping; polygons with their points.
  std::string DocumentBytes() {
    std::string out;
    for (SInt16 i = 0; i < ObjectArrayCount(area()->objects); ++i) {
      Handle object = At(i);
      std::string image(reinterpret_cast<const char*>(ChartObjectImage(object)),
                        size_t(ChartObjectImageSize(object)));
      image[chartobj::kFlags] = char(UInt8(image[chartobj::kFlags]) & ~kChartObjChanged);
      image[chartobj::kMarks] = 0;
      out += image;
      if (ObjectKind(object) == kChartPolygonObject) {
        Handle points = ObjectData(object);
        out.append(*points, size_t(GetHandleSize(points)));
      }
    }
    return out;
  }
  std::vector<SInt32> SelectedIds() {
    std::vector<SInt32> ids;
    for (SInt16 i = 0; i < ObjectArrayCount(Selected()); ++i)
      ids.push_back(ObjectId(ObjectArrayAt(Selected(), i)));
    return ids;
  }

  SInt32 liveHandles_ = 0;
};

TEST_F(ChartUndoTest, UndoAndRedoAlternateAndGiveTheSameDocumentBytesBack) {
  struct Case {
    const char* name;
    std::vector<SInt16> selection;
    std::function<void(ChartUndoTest*)> change;
  } cases[] = {
      {"a move",
       {0, 1},
       [](ChartUndoTest* t) {
         Handle list = t->SelectionCopy();
         BeginUndo(t->area(), kChartUndoMove);
         t->area()->undo.record = list;
         t->area()->undoParams.dh = 7 * kDocPoint;
         t->area()->undoParams.dv = -3 * kDocPoint;
         OffsetObjects(t->area(), 7 * kDocPoint, -3 * kDocPoint, list);
       }},
      {"a resize",
       {2},
       [](ChartUndoTest* t) {
         Handle list = t->SelectionCopy();
         BeginUndo(t->area(), kChartUndoResize);
         t->area()->undo.record = list;
         RestoreBounds(t->area(), DocBox(62, 66, 40, 94), &t->area()->undoParams.bounds, list);
       }},
      {"a resize of two objects",
       {0, 1},
       [](ChartUndoTest* t) {
         Handle list = t->SelectionCopy();
         BeginUndo(t->area(), kChartUndoResize);
         t->area()->undo.record = list;
         EXPECT_EQ(RememberObjectBounds(t->area(), list), noErr);
         RestoreBounds(t->area(), DocBox(50, 10, 20, 50), &t->area()->undoParams.bounds, list);
       }},
      {"a polygon point moved",
       {3},
       [](ChartUndoTest* t) {
         Handle polygon = t->At(3);
         Handle list = t->SelectionCopy();
         BeginUndo(t->area(), kChartUndoReshape);
         t->area()->undo.record = list;
         auto& p = t->area()->undoParams;
         ChartDocPoint centre;
         ObjectCenter(t->area(), &centre, polygon);
         p.centerV = centre.y;
         p.centerH = centre.x;
         p.pointIndex = 1;
         p.point = ChartGetPoint(ObjectData(polygon), 1);
         ChartSetPoint(ObjectData(polygon), 1, ChartDocPoint{9 * kDocPoint, 40 * kDocPoint});
         RefitDerivedBounds(t->area(), polygon);
       }},
      {"an attribute change",
       {0, 1},
       [](ChartUndoTest* t) {
         TakeAttributeSnapshot(t->area(), kChartSnapFillColor, true, 0x78,
                               SnapshotCaptureFor(kChartSnapFillColor), t->Selected());
         for (SInt16 i = 0; i < ObjectArrayCount(t->Selected()); ++i) {
           SInt32 old = 0;
           SwapFillColor(0x00123456, &old, ObjectArrayAt(t->Selected(), i));
         }
       }},
      {"a deletion", {0, 2}, [](ChartUndoTest* t) { ClearObjects(t->area()); }},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    Select(c.selection);
    const std::string before = DocumentBytes();
    const std::vector<SInt32> selectedBefore = SelectedIds();
    c.change(this);
    const std::string after = DocumentBytes();
    const std::vector<SInt32> selectedAfter = SelectedIds();
    ASSERT_NE(after, before);
    ASSERT_EQ(UndoMenuState(area()), 1);

    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), before);
    EXPECT_EQ(SelectedIds(), selectedBefore);
    EXPECT_EQ(UndoMenuState(area()), 0);
    EXPECT_TRUE(area()->modified && area()->dirty);

    UndoLastEdit(area());  // Redo
    EXPECT_EQ(DocumentBytes(), after);
    EXPECT_EQ(UndoMenuState(area()), 1);

    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), before);
    EXPECT_EQ(SelectedIds(), selectedBefore);
    UndoLastEdit(area());
    EXPECT_EQ(SelectedIds(), selectedAfter);
  }
}

TEST_F(ChartUndoTest, AResizeOfSeveralObjectsGoesThroughATemporaryGroup) {
  Handle list = SelectionCopy();
  BeginUndo(area(), kChartUndoResize);
  area()->undo.record = list;
  RestoreBounds(area(), DocBox(50, 10, 20, 50), &area()->undoParams.bounds, list);
  const ChartDocRect before = area()->undoParams.bounds;
  EXPECT_EQ(before.top, 60 * kDocPoint);
  EXPECT_EQ(before.right, 70 * kDocPoint);
  ChartDocRect box;
  ObjectsDocBox(area(), &box, list);
  EXPECT_EQ(box.top, 50 * kDocPoint);
  EXPECT_EQ(box.right, 50 * kDocPoint);
  UndoLastEdit(area());
  ObjectsDocBox(area(), &box, list);
  // Scaled twice, each object may be a unit off its old place.
  EXPECT_NEAR(box.top, before.top, 2);
  EXPECT_NEAR(box.left, before.left, 2);
  EXPECT_NEAR(box.bottom, before.bottom, 2);
  EXPECT_NEAR(box.right, before.right, 2);
  EXPECT_EQ(area()->eventCode, 9);
}

TEST_F(ChartUndoTest, UndoOfAClearGivesBackTheSameObjectsWithTheirIds) {
  Handle first = At(0);
  Handle second = At(1);
  ClearObjects(area());
  EXPECT_EQ(ObjectArrayCount(area()->objects), 2);
  EXPECT_EQ(area()->selection, nullptr);
  EXPECT_EQ(area()->eventCode, 6);
  UndoLastEdit(area());
  ASSERT_EQ(ObjectArrayCount(area()->objects), 4);
  EXPECT_EQ(At(0), first);  // the very handles, in their places
  EXPECT_EQ(At(1), second);
  EXPECT_EQ(ObjectMarks(first) & kChartMarkDeleted, 0);
  EXPECT_EQ(SelectedIds(), (std::vector<SInt32>{1, 2}));
}

TEST_F(ChartUndoTest, ASnapshotOfNoMatchingObjectLeavesNoUndo) {
  // Arrow heads over a selection of rectangles: no line among them.
  TakeAttributeSnapshot(area(), kChartSnapArrows, true, 1u << (kChartLineObject - 1),
                        SnapshotCaptureFor(kChartSnapArrows), Selected());
  EXPECT_EQ(UndoMenuState(area()), -1);
  EXPECT_EQ(area()->undoData[0], nullptr);
}

TEST_F(ChartUndoTest, ARestoreSkipsObjectsDeletedSinceAndSetsTheKindsBits) {
  TakeAttributeSnapshot(area(), kChartSnapFillColor, true, 0x78,
                        SnapshotCaptureFor(kChartSnapFillColor), Selected());
  ASSERT_EQ(SnapshotCount(area()->undoData[0]), 2);
  for (SInt16 i = 0; i < 2; ++i) {
    SInt32 old = 0;
    SwapFillColor(0x00ABCDEF, &old, At(i));
  }
  // The second object goes away (not through undo).
  Handle gone = At(1);
  DisposeGroupShell(area(), &area()->selection);
  SetObjectArrayAt(area()->objects, 1, nullptr);
  CompactObjectArray(area(), area()->objects);
  DisposeChartObject(area(), &gone);
  area()->linkFlags = 0;
  UndoLastEdit(area());
  EXPECT_EQ(ObjGetPaint(At(0), chartobj::kFill).color, 0x000000FF);
  EXPECT_EQ(UInt32(area()->linkFlags) & 0x1000, 0x1000u);
  // The record now holds the new value: a second swap brings it back.
  SInt32 record[2] = {};
  ASSERT_TRUE(GetSnapshotRecord(1, record, area()->undoData[0]));
  EXPECT_EQ(record[0], 1);
  EXPECT_EQ(record[1], 0x00ABCDEF);
}

TEST_F(ChartUndoTest, SnapshotRecordsAreReadAndWrittenWithinTheirCount) {
  TakeAttributeSnapshot(area(), kChartSnapPosition, false, 0xFFFFFFFF,
                        SnapshotCaptureFor(kChartSnapPosition), area()->objects);
  Handle snapshot = area()->undoData[0];
  ASSERT_EQ(SnapshotCount(snapshot), 4);
  SInt32 record[3] = {};
  ASSERT_TRUE(GetSnapshotRecord(3, record, snapshot));
  EXPECT_EQ(record[0], 3);
  EXPECT_EQ(record[1], 60 * kDocPoint);  // top
  EXPECT_EQ(record[2], 70 * kDocPoint);  // left
  EXPECT_FALSE(GetSnapshotRecord(0, record, snapshot));
  EXPECT_FALSE(GetSnapshotRecord(5, record, snapshot));
  EXPECT_FALSE(PutSnapshotRecord(5, record, snapshot));
  struct SizeCase {
    SInt16 kind;
    SInt16 size;
  } sizes[] = {{1, 18},
               {2, 8},
               {3, 18},
               {4, 8},
               {5, 6},
               // --- attrs: a text style's record holds a style scrap handle of the host's width
               {6, kChartTextSnapshotRecordSize},
               // --- end attrs ---
               {7, 8},
               {8, 6},
               {9, 12},
               {0, 4}};
  for (const SizeCase& s : sizes) EXPECT_EQ(SnapshotRecordSize(s.kind), s.size) << s.kind;
}

TEST_F(ChartUndoTest, DiscardingARecordFreesWhatOnlyItOwns) {
  const SInt32 withDocument = platform::sim::LiveHandleCount();
  // Added objects, undone, then discarded: they lived only in the record.
  Handle added = nullptr;
  ASSERT_EQ(NewRectObject(area(), DocBox(10, 10, 0, 20), 0, &added), noErr);
  Append(added);
  Handle list = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 0, &list), noErr);
  ASSERT_EQ(AppendObjectToArray(area(), added, list), noErr);
  BeginUndo(area(), kChartUndoAdd);
  area()->undo.record = list;
  UndoLastEdit(area());
  EXPECT_EQ(ObjectArrayCount(area()->objects), 4);
  ForgetUndo(area());
  EXPECT_EQ(platform::sim::LiveHandleCount(), withDocument);
  EXPECT_EQ(UndoMenuState(area()), -1);

  // A done Clear, discarded: the deleted objects go with it.
  ClearObjects(area());
  ForgetUndo(area());
  EXPECT_EQ(ObjectArrayCount(area()->objects), 2);
  EXPECT_LT(platform::sim::LiveHandleCount(), withDocument);
}

TEST_F(ChartUndoTest, ANewChangeDiscardsTheRecordOfTheLastOne) {
  TakeAttributeSnapshot(area(), kChartSnapFillColor, true, 0x78,
                        SnapshotCaptureFor(kChartSnapFillColor), Selected());
  ASSERT_NE(area()->undoData[0], nullptr);
  BeginUndo(area(), kChartUndoMove);
  EXPECT_EQ(area()->undoData[0], nullptr);
  EXPECT_EQ(area()->undo.kind, kChartUndoMove);
  // wasSelected follows the selection at the start of the record.
  EXPECT_NE(ObjectMarks(At(0)) & kChartMarkWasSelected, 0);
  EXPECT_EQ(ObjectMarks(At(2)) & kChartMarkWasSelected, 0);
}

// A chart type that keeps its own undo state: it counts the undo messages
// and answers that it undid something.
int gChartUndos = 0;
OSErr CountingChartType(ChartArea*, SInt32 message, ChartMessageArg, ChartMessageResult* result,
                        ChartRecordHandle) {
  if (message == kChartMsgUndo) {
    ++gChartUndos;
    if (result) *result = 1;
  }
  return noErr;
}

TEST_F(ChartUndoTest, AChangeInsideAChartIsUndoneAndRedoneByTheEngine) {
  constexpr UInt8 kType = 250;
  InstallChartType(kType, CountingChartType);
  gChartUndos = 0;
  ChartRecordHandle chart = nullptr;
  ASSERT_EQ(NewChartRecord(area(), kType, 0, Rect{0, 0, 40, 60}, 0, 0, 0, 0, nullptr, nullptr,
                           nullptr, &chart),
            noErr);
  Handle object = nullptr;
  ASSERT_EQ(
      NewChartGraphObject(area(), DocBox(40, 0, 0, 60), reinterpret_cast<Handle>(chart), &object),
      noErr);
  Append(object);
  // Without a selected chart there is nobody to ask.
  Select(std::vector<SInt16>{0});
  BeginUndo(area(), kChartUndoChart);
  UndoLastEdit(area());
  EXPECT_EQ(gChartUndos, 0);

  Select(std::vector<SInt16>{4});
  SetObjectChanged(area(), false, object);
  BeginUndo(area(), kChartUndoChart);
  UndoLastEdit(area());
  EXPECT_EQ(gChartUndos, 1);
  EXPECT_NE(ObjectFlags(object) & kChartObjChanged, 0);
  EXPECT_EQ(UndoMenuState(area()), 0);
  UndoLastEdit(area());
  EXPECT_EQ(gChartUndos, 2);
  EXPECT_EQ(UndoMenuState(area()), 1);
  InstallChartType(kType, nullptr);
}

}  // namespace
