// Publications and subscriptions between the module's areas: the store
// keeps one item per name with a new stamp at each publish, a subscriber
// changes only when the stamp does, a name nobody publishes drops the
// subscription, and a deleted published object leaves its publication (and
// comes back to it with Undo) before it can be freed.
#include "chart/editor/ChartLinks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartPublishedItems.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartDeleteObjects.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartPictureObjects.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "platform/Memory.h"
#include "platform/draw/Pictures.h"
#include "platform/ui/Windows.h"

namespace chart_links_tests {
namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;

constexpr OSType kPict = 0x50494354;

// A length byte and then the characters, with zeros after them. The length is cut to one byte, so
// the text must stay within 255 characters. The cases pass the buffer of a temporary, which lives
// only until the full expression ends.
struct PStr {
  Str255 s = {0};
  explicit PStr(const char* text) {
    s[0] = UInt8(std::strlen(text));
    std::memcpy(s + 1, text, s[0]);
  }
};

// Area 1 publishes, area 2 subscribes; both in the module's chain of areas.
class ChartLinksTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    (void)GetCursor(4);  // the system's watch, made once on first use
    // Counted after the base set-up and the cursor but before the fixture makes its own blocks, so
    // TearDown can expect exactly this number again.
    liveHandles_ = platform::sim::LiveHandleCount();
    area()->reference = 1;
    area()->docBounds = DocBox(200, 0, 0, 200);
    second_ = std::make_unique<ChartArea>();
    ChartInitCoordinates(second_.get());
    ChartSetOrigin(second_.get(), 0, 0);
    ChartSetDocOrigin(second_.get(), 0, 64 * kDocPoint);
    second_->reference = 2;
    first_ = area();
    secondPtr_ = second_.get();
    // The chain links addresses of area pointers, not the pointers themselves. That is why first_
    // and secondPtr_ are members: locals would be gone once SetUp returned, while the chain is
    // walked during the cases.
    first_->next = &secondPtr_;
    globals_->areaList = &first_;
    for (ChartArea* a : {area(), second()}) ASSERT_EQ(NewObjectArray(a, 0, &a->objects), noErr);
    // Three filled boxes in a row, spanning 4 to 20, 24 to 40 and 44 to 60. Their identifiers run
    // from 1 to 3, while the cases name them by their places 0 to 2 in the array.
    for (SInt32 i = 0; i < 3; ++i) {
      Handle object = nullptr;
      ASSERT_EQ(NewRectObject(area(), DocBox(60, 4 + 20 * i, 40, 20 + 20 * i), 0, &object), noErr);
      ChartPaint fill;
      fill.kind = 1;
      fill.color = 0x0000FF;
      ObjSetPaint(object, chartobj::kFill, fill);
      SetObjectId(area(), i + 1, object);
      ASSERT_EQ(AppendObjectToArray(area(), object, area()->objects), noErr);
    }
  }
  // The undo record, the links and the selection go before the object arrays they refer to. The
  // handle count is compared only when both areas and the published items are released.
  void TearDown() override {
    for (ChartArea* a : {area(), second()}) {
      ForgetUndo(a);
      DisposeAllLinks(a);
      DisposeGroupShell(a, &a->selection);
      DisposeObjectArray(a, &a->objects);
    }
    ChartDisposePublishedItems();
    globals_->areaList = nullptr;
    EXPECT_EQ(platform::sim::LiveHandleCount(), liveHandles_) << "a case leaves blocks behind";
    ChartDocumentDrawingTest::TearDown();
  }
  ChartArea* second() { return second_.get(); }
  // Builds a record over the objects at the given places and adds it to area 1; the publication
  // holds the very handles of the document, not copies. Nothing reaches the store until a report,
  // so a case that needs the item calls ChangeAndReport next.
  Handle Publish(const char* name, std::vector<SInt16> places) {
    Handle record = nullptr;
    EXPECT_EQ(NewLinkRecord(area(), 31, &record), noErr);
    SetLinkName(area(), PStr(name).s, record);
    for (SInt16 i : places)
      EXPECT_EQ(AppendObjectToArray(area(), ObjectArrayAt(area()->objects, i),
                                    PublicationOf(record)->objects),
                noErr);
    AppendLink(area(), record);
    return record;
  }
  // A picture object of area 2 subscribed to the name, with a picture of
  // its own until the first refresh.
  Handle Subscriber(const char* name) {
    const Rect frame{0, 0, 4, 4};
    PicHandle own = OpenPicture(&frame);
    ClosePicture();
    Handle object = nullptr;
    EXPECT_EQ(NewPictureObject(second(), own, DocBox(50, 10, 10, 50), &object), noErr);
    // With this flag a refresh also gives the object the size of the picture it receives, which
    // the case on stamps measures.
    ObjSet8(object, chartobj::kFitToPicture, 1);
    EXPECT_EQ(SubscribeObject(second(), kPict, PStr(name).s, object), noErr);
    EXPECT_EQ(AppendObjectToArray(second(), object, second()->objects), noErr);
    return object;
  }
  // The end of an event of area 1 after its object i changed.
  void ChangeAndReport(SInt16 i) {
    // A report needs both parts: the flag makes ReportChangedLinks look, and the mark tells it
    // which publication has something new. With the flag alone nothing is published.
    MarkObjectChanged(area(), ObjectArrayAt(area()->objects, i));
    area()->linkFlags |= 1;
    ReportChangedLinks(area());
  }
  static SInt32 Stamp(Handle object) {
    ChartLinkRecord link;
    GetObjectLink(nullptr, &link, object);
    return link.stamp;
  }

  std::unique_ptr<ChartArea> second_;
  ChartArea* first_ = nullptr;
  ChartArea* secondPtr_ = nullptr;
  SInt32 liveHandles_ = 0;
};

// The data handle stays the case's own through each publish and is disposed of at the end. What a
// fetch hands out belongs to the caller, who disposes of it before fetching again.
TEST_F(ChartLinksTest, TheStoreKeepsOneItemPerNameWithANewStampAtEachPublish) {
  Handle data = NewHandle(8);
  SInt32 stamp = 0;
  Handle got = nullptr;
  EXPECT_EQ(ChartFetchPublishedItem(kPict, PStr("Logo").s, &stamp, &got), fnfErr);
  ASSERT_EQ(ChartPublishItem(kPict, PStr("Logo").s, 1, data), noErr);
  ASSERT_EQ(ChartFetchPublishedItem(kPict, PStr("LOGO").s, &stamp, &got), noErr)
      << "names compare as the host compares them";
  const SInt32 first = stamp;
  EXPECT_EQ(GetHandleSize(got), 8);
  ChartDisposeHandle(&got);
  // The same bytes are published again on purpose: the stamp must grow because of the publish,
  // whatever the data holds.
  ASSERT_EQ(ChartPublishItem(kPict, PStr("Logo").s, 1, data), noErr);
  ASSERT_EQ(ChartFetchPublishedItem(kPict, PStr("Logo").s, &stamp, &got), noErr);
  ChartDisposeHandle(&got);
  EXPECT_GT(stamp, first);
  EXPECT_EQ(ChartPublishedItemCount(), 1);
  // Refusals leave the store as it was.
  EXPECT_EQ(ChartPublishItem(kPict, PStr("Logo").s, 2, data), dupFNErr) << "another owner's name";
  // An empty name is refused, and so is the next one of 26 letters and 6 digits. The store refuses
  // a long name whole, where SetLinkName shortens it.
  EXPECT_EQ(ChartPublishItem(kPict, PStr("").s, 1, data), paramErr);
  EXPECT_EQ(ChartPublishItem(kPict, PStr("abcdefghijklmnopqrstuvwxyz123456").s, 1, data), paramErr)
      << "32 characters";
  // A new name needs memory, so this publish must fail and leave no half-made item behind: the
  // count stays at 1. The failure is switched back right after, so that it meets this call alone.
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(ChartPublishItem(kPict, PStr("Other").s, 1, data), noErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(ChartPublishedItemCount(), 1);
  ChartWithdrawItem(kPict, PStr("Logo").s, 2);
  EXPECT_EQ(ChartPublishedItemCount(), 1) << "only its owner withdraws it";
  // Withdraws by owner alone, without a name, which empties the store here because its single item
  // belongs to owner 1.
  ChartWithdrawOwnerItems(1);
  EXPECT_EQ(ChartPublishedItemCount(), 0);
  DisposeHandle(data);
}

// The path under test runs from a changed object in area 1 through the store to a picture in area
// 2, all within one report. The stamp kept in the subscriber decides whether a later refresh does
// anything.
TEST_F(ChartLinksTest, ASubscriberFollowsThePublicationOnlyWhenItsStampChanges) {
  Publish("Logo", {0, 2});
  Handle subscriber = Subscriber("Logo");
  ChangeAndReport(0);
  ASSERT_EQ(ChartPublishedItemCount(), 1);
  const SInt32 stamp = Stamp(subscriber);
  EXPECT_NE(stamp, 0) << "the subscriber read the item at the end of the event";
  // The handle is remembered to prove identity: a refresh that finds the same stamp must leave
  // this very picture in place, not an equal one.
  PicHandle picture = reinterpret_cast<PicHandle>(ObjectData(subscriber));
  ASSERT_NE(picture, nullptr);
  // Fit to picture: the object takes the publication's picture size.
  ChartDocRect bounds;
  ObjectBounds(second(), &bounds, subscriber);
  EXPECT_GT(bounds.right - bounds.left, 4 * kDocPoint);
  // The same stamp: nothing changes.
  EXPECT_FALSE(RefreshLinkedObjects(second(), second()->objects));
  EXPECT_EQ(ObjectData(subscriber), reinterpret_cast<Handle>(picture));
  // An event that changed nothing published reports nothing.
  area()->linkFlags = 1;
  ReportChangedLinks(area());
  EXPECT_EQ(Stamp(subscriber), stamp);
  // Object 2 is the publication's other member; a change to either one publishes the whole again
  // under a higher stamp.
  ChangeAndReport(2);
  EXPECT_GT(Stamp(subscriber), stamp);
  EXPECT_EQ(ObjectFlags(ObjectArrayAt(area()->objects, 2)) & kChartObjChanged, 0)
      << "the publication's changed marks are cleared once reported";
}

TEST_F(ChartLinksTest, ASubscriptionNobodyServesIsDropped) {
  Handle subscriber = Subscriber("Nobody");
  // True means that the object changed, here by losing its subscription. A second call finds no
  // subscription and answers false.
  EXPECT_TRUE(RefreshLinkedObject(second(), subscriber));
  EXPECT_EQ(ObjGet8(subscriber, chartobj::kLinkLength), 0);
  // Without its subscription the object is back to the plain size of its kind, so no trace of the
  // link stays in its block.
  EXPECT_EQ(ChartObjectImageSize(subscriber), ChartObjectSize(kChartPictureObject));
  EXPECT_FALSE(RefreshLinkedObject(second(), subscriber)) << "no subscription any more";
  EXPECT_NE(ObjectData(subscriber), nullptr) << "the picture it had stays";
}

TEST_F(ChartLinksTest, ADeletedPublishedObjectLeavesThePublicationAndComesBackWithUndo) {
  Handle record = Publish("Parts", {0, 1, 2});
  SetObjectSelected(area(), true, ObjectArrayAt(area()->objects, 1));
  RebuildSelection(area());
  // The handle is taken before the clear, because the case later checks that Undo brings back the
  // same object and not a copy.
  Handle middle = ObjectArrayAt(area()->objects, 1);
  ClearObjects(area());
  ASSERT_EQ(ObjectArrayCount(PublicationOf(record)->objects), 2);
  // Losing a member changes what the publication shows, so it is left waiting for a report.
  EXPECT_EQ(PublicationOf(record)->reportPending, 1);
  UndoLastEdit(area());
  ASSERT_EQ(ObjectArrayCount(PublicationOf(record)->objects), 3);
  // Place 1 again, between its old neighbours: Undo restores the order within the publication and
  // not just the membership.
  EXPECT_EQ(ObjectArrayAt(PublicationOf(record)->objects, 1), middle);
  // Without room for the undo copy the object is freed: the publication
  // must not keep it.
  ForgetUndo(area());
  // Everything is deselected first, so that whatever Undo left selected cannot join the middle
  // object in the second clear.
  SetObjectsSelected(area(), false, area()->objects);
  SetObjectSelected(area(), true, middle);
  RebuildSelection(area());
  // The clear runs out of memory on its way to an undo copy, yet still removes the object. The
  // undo kind of none shows that nothing holds the object any longer, so a handle left in the
  // publication would dangle.
  platform::sim::FailAllocationAfter(2);
  ClearObjects(area());
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(area()->undo.kind, kChartUndoNone);
  ASSERT_EQ(ObjectArrayCount(area()->objects), 2);
  ASSERT_EQ(ObjectArrayCount(PublicationOf(record)->objects), 2);
  for (SInt16 i = 0; i < 2; ++i)
    EXPECT_EQ(ObjectArrayAt(PublicationOf(record)->objects, i), ObjectArrayAt(area()->objects, i));
}

TEST_F(ChartLinksTest, RecordsAreFoundByTypeAndNameAndAnEmptyOneGoesWithTheRecord) {
  Handle a = Publish("Alpha", {0});
  Handle b = Publish("Beta", {});
  ChartLinkDescriptor d;
  LinkReferenceOf(area(), &d, b);
  EXPECT_EQ(FindLink(area(), &d), b);
  // Six bytes are the length and the five letters. The rest of the descriptor still comes from
  // Beta, so finding Alpha shows that the name decides between records of one type, whatever its
  // case.
  std::memcpy(d.name, PStr("alpha").s, 6);
  EXPECT_EQ(FindLink(area(), &d), a);
  d.reference = 0x54545220;  // 'TTR '
  EXPECT_EQ(FindLink(area(), &d), nullptr);
  SetLinkName(area(), PStr("a name of more than thirty-one characters").s, a);
  EXPECT_EQ(PublicationOf(a)->name[0], kChartMaxLinkName);
  // Discarding an undo record prunes the publications left empty.
  area()->undo.kind = kChartUndoMove;
  // A kind is set by hand so that there is an undo record to discard. Beta has no objects and goes
  // with it, so b must not be used after this call; Alpha still has one and stays as the only
  // record.
  ForgetUndo(area());
  EXPECT_EQ(area()->links, a);
  EXPECT_EQ(PublicationOf(a)->next, nullptr);
}

}  // namespace
}  // namespace chart_links_tests

namespace chart_links_tests {
namespace {

TEST_F(ChartLinksTest, ReferencesShowTheirNameBetweenTheMarksOrASpaceWhenTheHostFails) {
  struct Case {
    const char* what;
    const char* text;
    const char* format;
    const char* name;
  };
  const Case cases[] = {
      {"an expression as text", "Total*2", "", "[Total*2]"},
      {"with its format", "Total*2", "###0.00", "[Total*2;###0.00]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle reference = nullptr;
    ASSERT_EQ(MakeReferenceRun(area(), PStr(c.text).s, &reference), noErr);
    EXPECT_EQ(FieldRefTable(reference), -3);
    EXPECT_EQ(FieldRefField(reference), 0) << "below host 1104 the text is kept";
    if (c.format[0] != 0) {
      HUnlock(reference);  // a new reference is locked, and a locked block cannot grow
      SetFieldRefFormat(area(), SInt32(std::strlen(c.format)), c.format, reference);
    }
    ASSERT_TRUE(IsWholeFieldRef(reference));
    Str255 text = {0};
    ReferenceNameText(area(), reference, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.name);
    // No host answers the evaluation: a single space.
    ReferenceValueText(area(), reference, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), " ");
    DisposeHandle(reference);
  }
}

}  // namespace
}  // namespace chart_links_tests

namespace chart_links_tests {
namespace {

TEST_F(ChartLinksTest, ABlocksReferencesShowTheirNamesOrTheirValuesAfterARefresh) {
  ::Rect pixels{0, 0, 20, 200};
  TEHandle te = ChartTEStyleNew(area(), &pixels, &pixels);
  // Five characters, so the selection at 5 to 5 further down is the end of the text, where the
  // reference goes in.
  TESetText("Sum: ", 5, te);
  Handle block = nullptr;
  ASSERT_EQ(NewTextObject(area(), te, DocBox(100, 0, 80, 100), &block), noErr);
  ASSERT_EQ(AppendObjectToArray(area(), block, area()->objects), noErr);
  Handle reference = nullptr;
  ASSERT_EQ(MakeReferenceRun(area(), PStr("Total").s, &reference), noErr);
  ChartTextParts parts = TextObjectParts(block);
  ChartTESetSelect(area(), false, 5, 5, parts.textRecord);
  InsertFieldRef(area(), false, reference, 1, "x", &parts);
  // The parts are worked on outside the object, so the inserted reference counts for the block
  // only once they are stored back.
  StoreTextObjectParts(parts, block);
  // The text handle is fetched anew at each call, since a refresh may replace it, and the length
  // comes from the record because the characters have no terminator.
  auto text = [&] {
    Handle chars = TEGetText(reinterpret_cast<TEHandle>(ObjectData(block)));
    return std::string(*chars, size_t((*reinterpret_cast<TEHandle>(ObjectData(block)))->teLength));
  };
  // Cleared so that the exact comparison below proves the refresh raised this one flag and no
  // other.
  area()->linkFlags = 0;
  area()->liveData = 0;
  RefreshReferences(area(), false, area()->objects);
  EXPECT_EQ(text(), "Sum: [Total]");
  EXPECT_EQ(UInt32(area()->linkFlags), kChartReferencesChanged);
  // The run grew from the one placeholder character to the five letters and two brackets of the
  // name.
  EXPECT_EQ(FieldRefTextLength(FieldRefAt(TextObjectParts(block).fieldRefs, 1)), 7);
  area()->liveData = 1;
  RefreshReferences(area(), false, area()->objects);
  EXPECT_EQ(text(), "Sum:  ") << "no host: a single space";
  // Unlinking in names mode leaves the bare name as plain text, and a
  // subscribed picture of the selection loses its subscription.
  area()->liveData = 0;
  RefreshReferences(area(), false, area()->objects);
  Handle picture = Subscriber("Logo");
  ASSERT_EQ(AppendObjectToArray(area(), picture, area()->objects), noErr);
  // The picture is now in both lists; emptying area 2's keeps TearDown from disposing of it twice.
  ASSERT_EQ(SetObjectArrayCount(second(), 0, second()->objects), noErr);  // now area 1's
  SetObjectSelected(area(), true, block);
  SetObjectSelected(area(), true, picture);
  RebuildSelection(area());
  FreezeSelectedReferences(area());
  EXPECT_EQ(text(), "Sum: Total");
  EXPECT_EQ(FieldRefCount(TextObjectParts(block).fieldRefs), 0);
  EXPECT_EQ(ObjGet8(picture, chartobj::kLinkLength), 0);
  EXPECT_EQ(area()->modified, 1);
}

}  // namespace
}  // namespace chart_links_tests
