// The object record and object arrays: sizes and the stored image, the
// 32,700-entry limit, deep copies and frees (counted in live handles),
// copies under failing allocations, search by id, links, type codes and
// images read from a document.
#include "chart/editor/ChartObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Memory.h"

namespace {

// The fixture takes a count of live handles at the end of SetUp and compares it in TearDown, so a
// test must free whatever it made, or it fails there even when its own checks passed. Tests that
// expect a refusal rely on this too: a block left behind by a failed call shows up in the same
// count.
class ChartObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    globals_ = std::make_unique<ChartGlobals>();
    globals_->displayDepth = 1;
    gChartGlobals = globals_.get();
    area_ = std::make_unique<ChartArea>();
    ChartInitCoordinates(area_.get());
    // A value other than 0 lets a test tell an object that took the area's default from one whose
    // field was merely cleared.
    area_->defaultUserValue = 77;
    // Counted last, so that handles made while setting up the area are not charged to the test.
    handles_ = platform::sim::LiveHandleCount();
  }
  // The global pointer is cleared while the record it refers to still exists; the fixture's
  // members are destroyed after this.
  void TearDown() override {
    gChartGlobals = nullptr;
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles_) << "a handle leaked";
  }
  ChartArea* area() { return area_.get(); }

  // The caller owns the object until it goes into an array or group that is disposed of with its
  // entries. EXPECT is used because gtest's ASSERT macros need a function that returns void. The
  // default bounds end at 4096 on the right, which the copy test reads back from a group.
  Handle Rect5(SInt32 id, const ChartDocRect& r = {2048, 0, 0, 4096}) {
    Handle h = nullptr;
    EXPECT_EQ(NewChartObject(area(), kChartRectObject, &h), noErr);
    SetObjectId(area(), id, h);
    SetObjectBounds(h, r);
    return h;
  }
  // The array refers to the handles it is given, without copying them, and nil entries are
  // allowed. DisposeObjectArray later frees the objects too, so an object may stand in one such
  // array only.
  Handle ArrayOf(std::initializer_list<Handle> objects) {
    Handle a = nullptr;
    EXPECT_EQ(NewObjectArray(area(), SInt32(objects.size()), &a), noErr);
    SInt32 i = 0;
    for (Handle h : objects) SetObjectArrayAt(a, i++, h);
    return a;
  }
  // The group takes over the array made here: disposing of the group frees the array and the
  // members, and the caller must not free either again.
  Handle Group(SInt32 id, std::initializer_list<Handle> members) {
    Handle g = nullptr;
    EXPECT_EQ(NewGroupObject(area(), ArrayOf(members), &g), noErr);
    SetObjectId(area(), id, g);
    return g;
  }
  // An array of count entries that all refer to one object (the array is
  // freed with DisposeHandleArray's block only).
  Handle FilledArray(SInt32 count, Handle object) {
    Handle a = nullptr;
    EXPECT_EQ(NewObjectArray(area(), count, &a), noErr);
    for (SInt32 i = 0; i < count; ++i) SetObjectArrayAt(a, i, object);
    return a;
  }

  std::unique_ptr<ChartGlobals> globals_;
  std::unique_ptr<ChartArea> area_;
  SInt32 handles_ = 0;
};

TEST_F(ChartObjectTest, EveryKindHasItsFixedSizeAndANewObjectItsKindAndTheAreasUserValue) {
  // Indexed by kind. The zeros at both ends mark the values just outside the valid range 1 to 9,
  // which must be refused.
  const SInt16 sizes[] = {0, 76, 62, 34, 98, 64, 64, 80, 64, 34, 0};
  for (UInt8 kind = 0; kind <= 10; ++kind) {
    SCOPED_TRACE(int(kind));
    EXPECT_EQ(ChartObjectSize(kind), sizes[kind]);
    Handle h = nullptr;
    const OSErr err = NewChartObject(area(), kind, &h);
    if (sizes[kind] == 0) {
      // A refused kind must leave the handle nil, so there is nothing to free before going on.
      EXPECT_EQ(err, paramErr);
      EXPECT_EQ(h, nullptr);
      continue;
    }
    ASSERT_EQ(err, noErr);
    EXPECT_EQ(ChartObjectImageSize(h), sizes[kind]);
    EXPECT_EQ(ObjectKind(h), kind);
    EXPECT_EQ(ObjectUserValue(h), 77);
    EXPECT_EQ(ObjectId(h), 0);
    // The stored image is big-endian at its offsets.
    ObjSet32(h, chartobj::kObjectId, 0x01020304);
    // The id occupies bytes 4 to 7. Looking at raw bytes shows the order in the image itself,
    // which a read through ObjGet32 would hide.
    const auto* image = reinterpret_cast<const UInt8*>(ChartObjectImage(h));
    EXPECT_EQ(image[4], 1);
    EXPECT_EQ(image[7], 4);
    // Reads past the kind's size answer 0 and writes there are dropped.
    ObjSet32(h, sizes[kind] - 2, -1);
    // The access begins 2 bytes before the end, so for kind 1 it spans bytes 74 to 77 of a 76-byte
    // image and is out of range as a whole.
    EXPECT_EQ(ObjGet32(h, sizes[kind] - 2), 0);
    DisposeChartObject(area(), &h);
    EXPECT_EQ(h, nullptr);
  }
}

TEST_F(ChartObjectTest, ArraysStopAt32700Entries) {
  Handle object = Rect5(1);
  // 32000 + 700 is exactly 32700 and is accepted; one more is refused. The last case fills an
  // empty array to the limit in one call.
  struct Case {
    SInt32 had, add;
    OSErr error;
  } cases[] = {{32000, 700, noErr}, {32000, 701, kChartTooManyObjects}, {0, 32700, noErr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.add);
    Handle to = FilledArray(c.had, object);
    Handle from = FilledArray(c.add, object);
    EXPECT_EQ(AppendObjectArray(area(), from, to), c.error);
    // A refused append adds nothing: the target keeps its 32000 entries instead of being filled up
    // to the limit.
    EXPECT_EQ(ObjectArrayCount(to), c.error == noErr ? c.had + c.add : c.had);
    EXPECT_EQ(ObjectArrayCount(from), c.add);
    // Only the block is freed. The entries all refer to one object, which DisposeObjectArray would
    // free again and again.
    ChartDisposeHandle(&to);
    ChartDisposeHandle(&from);
  }
  Handle full = FilledArray(kChartMaxObjects, object);
  EXPECT_EQ(AppendObjectToArray(area(), object, full), kChartTooManyObjects);
  EXPECT_EQ(ObjectArrayCount(full), kChartMaxObjects);
  EXPECT_EQ(SetObjectArrayCount(area(), kChartMaxObjects + 1, full), kChartTooManyObjects);
  // Cutting the count must not free the entries that drop out, because they are the same object
  // that is freed at the end of the test.
  EXPECT_EQ(SetObjectArrayCount(area(), 3, full), noErr);
  EXPECT_EQ(ObjectArrayCount(full), 3);
  // Nil arrays: nothing to do, no error.
  EXPECT_EQ(AppendObjectArray(area(), nullptr, full), noErr);
  EXPECT_EQ(AppendObjectToArray(area(), object, nullptr), noErr);
  ChartDisposeHandle(&full);
  DisposeChartObject(area(), &object);
}

TEST_F(ChartObjectTest, CompactKeepsTheOrderAndACountTheBlockCannotHoldReadsWhatItHolds) {
  Handle a = Rect5(1), b = Rect5(2), c = Rect5(3);
  // Nil entries stand at the front, in the middle and at the end, so each place where closing a
  // gap could lose or swap an entry is covered.
  Handle array = ArrayOf({nullptr, a, nullptr, b, c, nullptr});
  CompactObjectArray(area(), array);
  ASSERT_EQ(ObjectArrayCount(array), 3);
  EXPECT_EQ(ObjectArrayAt(array, 0), a);
  EXPECT_EQ(ObjectArrayAt(array, 1), b);
  EXPECT_EQ(ObjectArrayAt(array, 2), c);
  // An index equal to the count answers nil.
  EXPECT_EQ(ObjectArrayAt(array, 3), nullptr);
  // A count larger than the block (a damaged list) is cut to the entries.
  const SInt16 lie = 1000;
  // The count is the 16-bit value at the start of the block, so this changes the claim without
  // changing the size. The dispose below depends on the cut count as well, or it would walk past
  // the three entries.
  std::memcpy(*array, &lie, sizeof lie);
  EXPECT_EQ(ObjectArrayCount(array), 3);
  DisposeObjectArray(area(), &array);
  EXPECT_EQ(array, nullptr);
}

TEST_F(ChartObjectTest, ACopyHasIdZeroTheSameUserValueAndOwnMembers) {
  Handle inner = Rect5(3);
  Handle group = Group(2, {Rect5(1), inner});
  // 5 differs from the area's default of 77, so a copy that was made as a new object and never
  // given the source's value would be noticed.
  ObjSet32(group, chartobj::kUserValue, 5);
  ObjSet8(group, chartobj::kFlags, kChartObjSelected);
  Handle copy = nullptr;
  ASSERT_EQ(DuplicateChartObject(area(), group, &copy), noErr);
  EXPECT_EQ(ObjectId(copy), 0);
  EXPECT_EQ(ObjectUserValue(copy), 5);
  EXPECT_EQ(ObjectFlags(copy), kChartObjSelected);
  Handle members = ObjectMembers(copy);
  ASSERT_NE(members, nullptr);
  // Both the member array and the members in it must be new. If either were shared, the two
  // disposals at the end would free the same block twice.
  EXPECT_NE(members, ObjectMembers(group));
  ASSERT_EQ(ObjectArrayCount(members), 2);
  EXPECT_NE(ObjectArrayAt(members, 1), inner);
  // Every copy, members included, waits for the editing code's numbers.
  EXPECT_EQ(ObjectId(ObjectArrayAt(members, 1)), 0);
  EXPECT_EQ(ObjectId(inner), 3);
  // The group's bounds came from its members.
  ChartDocRect b;
  ObjectBounds(area(), &b, group);
  EXPECT_EQ(b.right, 4096);
  DisposeChartObject(area(), &copy);
  DisposeChartObject(area(), &group);
}

TEST_F(ChartObjectTest, CopiesUnderFailingAllocationsLeakNothingAndLeaveTheSourceAsItWas) {
  // One object of each kind whose data this library makes, a group around
  // them and a chart.
  Handle arc = nullptr, line = nullptr, chart = nullptr, image = nullptr;
  ASSERT_EQ(NewArcObject(area(), {10240, 0, 0, 20480}, 30, 90, &arc), noErr);
  ASSERT_EQ(NewLineObject(area(), {0, 0}, {1024, 2048}, &line), noErr);
  ChartRecordHandle record = nullptr;
  ASSERT_EQ(NewSampleChart(area(), 1, Rect{0, 0, 100, 200}, &record), noErr);
  // The chart object takes over the record, so disposing of the object frees the record with it.
  ASSERT_EQ(NewChartGraphObject(area(), {0, 0, -102400, 204800}, AsHandle(record), &chart), noErr);
  ASSERT_EQ(NewChartObject(area(), kChartRotatedImageObject, &image), noErr);
  // Gives the image object pixels of its own, 40 wide and 10 high, so that copying it needs a
  // further block that can fail.
  ASSERT_EQ(NewOffscreenImage(area(), false, 1, Rect{0, 0, 10, 40},
                              &ChartObjectSidePart(image)->sourceImage),
            noErr);
  Handle group = Group(9, {arc, line, chart, image});
  const Size before = GetHandleSize(group);
  // The handle holds the stored image and a side part; only the image's bytes are kept for
  // comparison, hence the subtraction.
  std::vector<UInt8> bytes(ChartObjectImage(group),
                           ChartObjectImage(group) + before - kChartObjectSideSize);
  bool succeeded = false;
  // Each round moves the failure one allocation further into the copy, until the copy needs fewer
  // than that and succeeds. The bound of 200 ends the loop if it never does, and the check after
  // the loop then fails.
  for (SInt32 n = 1; n < 200 && !succeeded; ++n) {
    SCOPED_TRACE(n);
    // Counted anew in each round, so a leak is reported for the round, and so the allocation, that
    // caused it.
    const SInt32 live = platform::sim::LiveHandleCount();
    platform::sim::FailAllocationAfter(n);
    Handle copy = nullptr;
    const OSErr err = DuplicateChartObject(area(), group, &copy);
    // Failures are switched off before the checks, so that they and the disposal run under normal
    // conditions.
    platform::sim::FailAllocationAfter(0);
    if (err == noErr) {
      succeeded = true;
      ASSERT_NE(copy, nullptr);
      // Entry 2 is the chart. Its copy must have its own record, or disposing of the copy would
      // free the source's.
      EXPECT_NE(ObjectData(ObjectArrayAt(ObjectMembers(copy), 2)), AsHandle(record));
      DisposeChartObject(area(), &copy);
    } else {
      EXPECT_EQ(copy, nullptr);
    }
    EXPECT_EQ(platform::sim::LiveHandleCount(), live);
    // The saved bytes cover just the group's own image, so a member and the record behind it are
    // checked separately.
    EXPECT_EQ(std::memcmp(ChartObjectImage(group), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(ObjectArrayAt(ObjectMembers(group), 2), chart);
    EXPECT_EQ(ObjectData(chart), AsHandle(record));
  }
  EXPECT_TRUE(succeeded);
  DisposeChartObject(area(), &group);
}

TEST_F(ChartObjectTest, FindByIdSearchesTheTopLevelFirstThenGroupsDepthFirst) {
  Handle deep = Rect5(40);
  Handle shadow = Rect5(7);  // inside a group: the top-level 7 wins
  // Object 40 sits three groups deep. The inner 7 comes before the top-level 7 in a plain
  // depth-first walk, so such a walk would return the wrong one.
  Handle array =
      ArrayOf({Rect5(1), Group(2, {Group(3, {Group(4, {deep})}), shadow}), Rect5(7), Rect5(8)});
  // Id 2 is itself a group and is found without searching inside groups. Id 99 exists nowhere and
  // answers nil.
  struct Case {
    bool searchGroups;
    SInt32 id;
    Handle expected;
  } cases[] = {{false, 40, nullptr},
               {true, 40, deep},
               {true, 7, ObjectArrayAt(array, 2)},
               {false, 2, ObjectArrayAt(array, 1)},
               {true, 99, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(FindObjectById(area(), c.searchGroups, c.id, array), c.expected);
  }
  DisposeObjectArray(area(), &array);
}

TEST_F(ChartObjectTest, TypeCodesFollowTheKindAndALinkedObjectAnswers2) {
  // The extent matters for kind 7 alone: a full turn in either direction, 360 or -360, gives code
  // 8, while 359 gives 9.
  struct Case {
    UInt8 kind;
    SInt16 extent;
    SInt16 code;
  } cases[] = {{1, 0, 1},    {2, 0, 3},   {3, 0, 5},   {4, 0, 4},  {5, 0, 6}, {6, 0, 7},
               {7, -360, 8}, {7, 360, 8}, {7, 359, 9}, {8, 0, 10}, {9, 0, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    Handle h = nullptr;
    ASSERT_EQ(NewChartObject(area(), c.kind, &h), noErr);
    if (c.kind == kChartArcObject) ObjSet16(h, chartobj::kArcExtent, c.extent);
    EXPECT_EQ(ObjectTypeCode(area(), h), c.code);
    ChartLinkRecord link;
    link.stamp = 3;
    link.dataKind = 'PICT';
    // The name begins with its length, so four characters take five bytes.
    std::memcpy(link.name, "\x04Sale", 5);
    ASSERT_EQ(AttachObjectLink(area(), link, h), noErr);
    EXPECT_EQ(ObjectTypeCode(area(), h), 2);
    // Freeing the block is enough here, since these new objects have no data of their own; the
    // count in TearDown would show otherwise.
    ChartDisposeHandle(&h);
  }
}

TEST_F(ChartObjectTest, ALinkIsStoredAfterTheFixedPartAndAnEmptyNameRemovesIt) {
  Handle h = nullptr;
  ASSERT_EQ(NewChartObject(area(), kChartPictureObject, &h), noErr);
  ChartLinkRecord link;
  link.stamp = 0x11223344;
  link.dataKind = 'PICT';
  std::memcpy(link.name, "\x05Sales", 6);
  ASSERT_EQ(AttachObjectLink(area(), link, h), noErr);
  // The link takes 14 bytes: 4 for the stamp, 4 for the data kind, 1 for the name's length and 5
  // for the name. The length byte therefore lies at 62 + 8 = 70.
  EXPECT_EQ(ChartObjectImageSize(h), 62 + 14);
  EXPECT_EQ(ObjGet8(h, chartobj::kLinkLength), 14);
  EXPECT_EQ(ObjGet32(h, 62), 0x11223344);
  EXPECT_EQ(ObjGet8(h, 70), 5);
  ChartLinkRecord back;
  GetObjectLink(area(), &back, h);
  EXPECT_EQ(back.stamp, link.stamp);
  EXPECT_EQ(back.dataKind, link.dataKind);
  EXPECT_EQ(std::memcmp(back.name, link.name, 6), 0);
  // A name the length byte cannot carry is cut to 246 characters.
  std::memset(link.name + 1, 'x', 255);
  // The 9 bytes before the characters and 246 characters make 255, the most the link's own length
  // byte can hold; 255 characters would need 264.
  link.name[0] = 255;
  ASSERT_EQ(AttachObjectLink(area(), link, h), noErr);
  EXPECT_EQ(ObjGet8(h, chartobj::kLinkLength), 255);
  // With an empty name the image shrinks back to its fixed 62 bytes, and reading the link gives an
  // empty name instead of the old one.
  link.name[0] = 0;
  ASSERT_EQ(AttachObjectLink(area(), link, h), noErr);
  EXPECT_EQ(ChartObjectImageSize(h), 62);
  EXPECT_EQ(ObjGet8(h, chartobj::kLinkLength), 0);
  GetObjectLink(area(), &back, h);
  EXPECT_EQ(back.name[0], 0);
  ChartDisposeHandle(&h);
}

TEST_F(ChartObjectTest, SelectionFlagsOfChartsAndGroups) {
  ChartRecordHandle record = nullptr;
  ASSERT_EQ(NewSampleChart(area(), 1, Rect{0, 0, 100, 200}, &record), noErr);
  Handle chart = nullptr;
  ASSERT_EQ(NewChartGraphObject(area(), {0, 0, -102400, 204800}, AsHandle(record), &chart), noErr);
  // Gives the chart a selection inside itself, which must be gone once the object is deselected.
  ChartSet32(record, chartrec::kSelection, 0x20001);
  SetObjectSelected(area(), true, chart);
  // A nil array counts as empty.
  EXPECT_EQ(CountSelected(area(), nullptr), 0);
  SetObjectSelected(area(), false, chart);
  EXPECT_EQ(GetChartSelectionId(record), 0);
  Handle member = Rect5(1);
  // The member is selected before it is grouped. Selecting and deselecting the group must leave
  // the member's own flag alone.
  SetObjectSelected(area(), true, member);
  Handle group = Group(2, {member});
  SetObjectSelected(area(), true, group);
  SetObjectSelected(area(), false, group);
  EXPECT_TRUE(ObjectFlags(member) & kChartObjSelected);
  // Deep flags reach members of members; the marks count top-level entries.
  Handle array = ArrayOf({group, chart});
  SetObjectsMarked(area(), true, array);
  // The member is marked as well, but lies inside the group, so the count stays at the two entries
  // of the array.
  EXPECT_EQ(CountMarked(area(), array), 2);
  EXPECT_TRUE(ObjectMarks(member) & kChartMarkUngroup);
  // After false the group's member is expected to be invisible, so do not read false here as
  // showing the object.
  SetObjectHidden(area(), false, group);
  EXPECT_FALSE(IsObjectVisible(area(), member));
  SetObjectsSelected(area(), true, array);
  EXPECT_EQ(CountSelected(area(), array), 2);
  MarkObjectChanged(area(), chart);
  EXPECT_EQ(area()->redrawFlags & 1, 1u);
  DisposeObjectArray(area(), &array);
}

TEST_F(ChartObjectTest, ASelectionShellFreesOnlyItsOwnBlocks) {
  Handle a = Rect5(1), b = Rect5(2);
  Handle document = ArrayOf({a, b});
  // The shell refers to objects the document array still owns. Freeing it with DisposeChartObject
  // would take them along and leave the document with dead handles.
  Handle shell = Group(0, {a, b});
  DisposeGroupShell(area(), &shell);
  EXPECT_EQ(shell, nullptr);
  EXPECT_EQ(ObjectId(a), 1);
  EXPECT_EQ(ObjectId(b), 2);
  DisposeGroupShell(area(), &shell);  // nil: ignored
  DisposeObjectArray(area(), &document);
}

TEST_F(ChartObjectTest, ImagesFromADocumentAreCheckedBeforeUse) {
  // Kind 5 has 64 fixed bytes. The 12 after them are a link: 8 bytes of stamp and kind, the name's
  // length at offset 64 + 8, and 3 characters.
  std::vector<UInt8> good(64 + 12, 0);
  good[0] = kChartRectObject;
  good[2] = kChartObjSelected | kChartObjClosed;
  good[3] = kChartMarkDeleted;
  good[1] = 12;  // a link of a 3-character name
  good[64 + 8] = 3;
  // Each refused case breaks one rule. A 12-byte link needs 76 bytes, so 70 is too few; a
  // 9-character name needs 9 + 9 = 18 bytes of link; and a 5-byte link ends before the name's
  // length byte at offset 8.
  struct Case {
    const char* what;
    size_t length;
    UInt8 kind, linkLength, nameLength;
    OSErr error;
  } cases[] = {{"whole", 76, 5, 12, 3, noErr},
               {"no link", 64, 5, 0, 0, noErr},
               {"unknown kind", 76, 12, 12, 3, paramErr},
               {"shorter than its kind", 60, 5, 0, 0, paramErr},
               {"link beyond the image", 70, 5, 12, 3, paramErr},
               {"name longer than the link", 76, 5, 12, 9, paramErr},
               {"link too short for its header", 76, 5, 5, 0, paramErr},
               {"header only", 10, 5, 0, 0, paramErr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> image = good;
    image[0] = c.kind;
    image[1] = c.linkLength;
    image[64 + 8] = c.nameLength;
    Handle h = nullptr;
    // The buffer is 76 bytes in each case. The length passed in is what says where the image ends,
    // so the short cases test that the bytes beyond it are not used.
    EXPECT_EQ(NewChartObjectFromImage(area(), image.data(), Size(c.length), &h), c.error);
    if (c.error != noErr) {
      EXPECT_EQ(h, nullptr);
      continue;
    }
    EXPECT_EQ(ObjectFlags(h), kChartObjClosed);  // selected and editing cleared
    EXPECT_EQ(ObjectMarks(h), 0);
    EXPECT_EQ(ChartObjectImageSize(h), 64 + c.linkLength);
    EXPECT_EQ(ObjectData(h), nullptr);
    ChartDisposeHandle(&h);
  }
}

TEST_F(ChartObjectTest, FieldReferenceRangesAreCopiedWithTheirOffsetsMoved) {
  Handle refs = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 3, &refs), noErr);
  for (SInt16 i = 0; i < 3; ++i) {
    Handle ref = nullptr;
    ASSERT_EQ(NewFieldReference(area(), 1, SInt16(i + 1), 2, 1, &ref), noErr);
    EXPECT_EQ(GetHandleSize(ref), 14 + 3);
    // The references start at 10, 20 and 30, so a moved offset shows which reference it came from.
    SetFieldRefTextStart(ref, SInt16(10 * (i + 1)));
    SetObjectArrayAt(refs, i, ref);
  }
  Handle copy = nullptr;
  // Positions count from 1 and the range includes both ends, so 2 to 3 gives two references. The 5
  // is subtracted from each start: 20 becomes 15, while the source keeps 20.
  ASSERT_EQ(CopyFieldReferenceRange(area(), 2, 3, 5, refs, &copy), noErr);
  ASSERT_EQ(ObjectArrayCount(copy), 2);
  EXPECT_EQ(FieldRefTextStart(ObjectArrayAt(copy, 0)), 15);
  EXPECT_EQ(FieldRefField(ObjectArrayAt(copy, 1)), 3);
  EXPECT_EQ(FieldRefTextStart(ObjectArrayAt(refs, 1)), 20);
  DisposeHandleArray(area(), &copy);
  // A range that starts at 0 is no error but gives no array.
  ASSERT_EQ(CopyFieldReferenceRange(area(), 0, 3, 0, refs, &copy), noErr);
  EXPECT_EQ(copy, nullptr);
  // Failing part way: nothing made is kept.
  const SInt32 live = platform::sim::LiveHandleCount();
  // The failure comes after some blocks have been made, so the call has to free a partly filled
  // array along with its references.
  platform::sim::FailAllocationAfter(3);
  EXPECT_NE(CopyFieldReferenceRange(area(), 1, 3, 0, refs, &copy), noErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(platform::sim::LiveHandleCount(), live);
  DisposeHandleArray(area(), &refs);
}

}  // namespace

namespace {

TEST_F(ChartObjectTest, TheShapeToolsGetARectangleARoundedRectangleAndAnOval) {
  ASSERT_EQ(MakeChartToolPrototypes(area()), noErr);
  struct Case {
    int tool;
    UInt8 kind;
    Size at;
    SInt32 value;
  } cases[] = {{3, kChartRectObject, chartobj::kCornerRadius, 0},
               {4, kChartRectObject, chartobj::kCornerRadius, 20480},
               {5, kChartArcObject, chartobj::kArcExtent, 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    Handle p = globals_->tools[c.tool].prototype;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ObjectKind(p), c.kind);
    // The corner radius is a 32-bit field and the arc's extent a 16-bit one, so each needs its own
    // accessor.
    EXPECT_EQ(c.kind == kChartArcObject ? ObjGet16(p, c.at) : ObjGet32(p, c.at), c.value);
    // Made in a scratch area: the area's default user value is not theirs.
    EXPECT_EQ(ObjectUserValue(p), 0);
  }
  // Made again (a second start-up), the old ones are freed.
  ASSERT_EQ(MakeChartToolPrototypes(area()), noErr);
  // The prototypes belong to the globals record, whose destruction comes after the handle count,
  // so the test frees them itself.
  for (int tool = 3; tool <= 5; ++tool)
    DisposeChartObject(area(), &globals_->tools[tool].prototype);
}

}  // namespace
