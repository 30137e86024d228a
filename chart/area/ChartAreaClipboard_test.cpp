// Cut, Copy and Paste through the program's one scrap: the picture with
// its appended document read back as the same objects, pastes stepping one
// point from the selection, a copy without data pasting as one picture,
// text with its styles, the scrap changed from outside taking precedence,
// damaged appendices and styles from outside, Cut with its undo, and the
// clipboard's copies freed at shut-down.
#include "chart/area/ChartAreaClipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/area/ChartDocument.h"
#include "chart/area/ChartMenus.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartScrap.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartClipboard.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/TextEdit.h"

namespace chart::area_test {
namespace {

constexpr Rect kClipRect{0, 0, 160, 220};
constexpr SInt32 kClipPt = 1024;

std::vector<UInt8> Bytes(Handle h) {
  if (h == nullptr || *h == nullptr) return {};
  const auto* b = reinterpret_cast<const UInt8*>(*h);
  return std::vector<UInt8>(b, b + GetHandleSize(h));
}

std::vector<UInt8> ScrapBytes(OSType flavor) {
  Handle h = nullptr;
  if (ChartGetScrap(flavor, &h) != noErr) return {};
  std::vector<UInt8> out = Bytes(h);
  ChartDisposeHandle(&h);
  return out;
}

// The offset of the appended document's tag in a picture, -1 when none.
SInt64 TagAt(const std::vector<UInt8>& bytes) {
  for (size_t at = 0; at + 4 <= bytes.size(); ++at)
    if (std::memcmp(bytes.data() + at, "CTDC", 4) == 0) return SInt64(at);
  return -1;
}

// An object's stored image without the flags and marks bytes (selection
// and undo's working marks differ; a document reader clears them).
std::vector<UInt8> Image(Handle object) {
  const auto* b = reinterpret_cast<const UInt8*>(ChartObjectImage(object));
  std::vector<UInt8> out(b, b + ChartObjectImageSize(object));
  out[chartobj::kFlags] = 0;
  out[chartobj::kMarks] = 0;
  return out;
}

class ClipboardTest : public ChartAreaTest {
 protected:
  void SetUp() override {
    ChartAreaTest::SetUp();
    platform::sim::ResetScrap();
    ChartSelectors().discardClipboard = &DiscardPrivateClipboard;
    gChartGlobals = Globals();
    InitPrivateClipboard();
    reference_ = Open(kClipRect);
    area_ = Area(reference_);
    ASSERT_NE(area_, nullptr);
  }
  void TearDown() override {
    ChartAreaTest::TearDown();
    platform::sim::ResetScrap();
  }
  // A filled rectangle of the box in points (top the larger y), selected.
  Handle AddRect(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
    Handle h = nullptr;
    EXPECT_EQ(NewRectObject(
                  area_, {top * kClipPt, left * kClipPt, bottom * kClipPt, right * kClipPt}, 0, &h),
              noErr);
    ChartPaint fill;
    fill.kind = 1;
    fill.color = 0xFF;
    fill.SetShade(10000);
    ObjSetPaint(h, chartobj::kFill, fill);
    EXPECT_EQ(AppendObjectWithId(area_, h), noErr);
    SetObjectSelected(area_, true, h);
    RebuildSelection(area_);
    return h;
  }
  SInt16 Count() { return ObjectArrayCount(area_->objects); }
  Handle Last() { return ObjectArrayAt(area_->objects, Count() - 1); }
  std::string TextOf(Handle object) {
    auto record = reinterpret_cast<TEHandle>(ObjectData(object));
    Handle text = TEGetText(record);
    const std::vector<UInt8> bytes = Bytes(text);
    return std::string(bytes.begin(), bytes.end());
  }
  // A small picture of a filled rectangle, as another program would put it.
  std::vector<UInt8> PlainPicture() {
    const Rect frame{0, 0, 20, 30};
    PicHandle picture = OpenPicture(&frame);
    PaintRect(&frame);
    ClosePicture();
    Handle h = reinterpret_cast<Handle>(picture);
    std::vector<UInt8> out = Bytes(h);
    KillPicture(picture);
    return out;
  }

  SInt32 reference_ = 0;
  ChartArea* area_ = nullptr;
};

TEST_F(ClipboardTest, ACopyReadBackAsPictureGivesTheSameObjects) {
  Handle first = AddRect(40, 10, 20, 50);
  Handle second = AddRect(60, 30, 50, 80);
  SelectAll(area_);
  ASSERT_EQ(CopyObjects(area_, true), noErr);
  EXPECT_TRUE(ScrapIsRemembered()) << "the module's own writing is not a new clipboard";
  EXPECT_EQ(ObjectArrayCount(Globals()->clip[kChartClipObjects]), 2);

  Handle picture = nullptr;
  ASSERT_EQ(ChartGetScrap('PICT', &picture), noErr);
  ASSERT_GE(TagAt(Bytes(picture)), 10) << "the document follows the picture";
  Handle objects = nullptr;
  ASSERT_EQ(ReadEmbeddedChartDocument(area_, picture, nullptr, &objects), noErr);
  ASSERT_EQ(ObjectArrayCount(objects), 2);
  EXPECT_EQ(Image(ObjectArrayAt(objects, 0)), Image(first));
  EXPECT_EQ(Image(ObjectArrayAt(objects, 1)), Image(second));
  DisposeObjectArray(area_, &objects);
  ChartDisposeHandle(&picture);
}

TEST_F(ClipboardTest, EachPasteStepsOnePointRightAndDownFromTheLast) {
  Handle original = AddRect(40, 10, 20, 50);
  ASSERT_EQ(CopyObjects(area_, true), noErr);
  const ChartDocRect from = ObjGetDocRect(original, chartobj::kBounds);
  for (SInt32 step = 1; step <= 2; ++step) {
    ASSERT_EQ(PasteObjects(area_), noErr);
    ASSERT_EQ(Count(), 1 + step);
    const ChartDocRect at = ObjGetDocRect(Last(), chartobj::kBounds);
    EXPECT_EQ(at.left, from.left + step * kClipPt);
    EXPECT_EQ(at.top, from.top - step * kClipPt);
    EXPECT_EQ(at.right - at.left, from.right - from.left);
    EXPECT_NE(ObjectId(Last()), ObjectId(original)) << "a pasted object has an id of its own";
    EXPECT_EQ(
        ChartSelectionList(area_) != nullptr ? ObjectArrayCount(ChartSelectionList(area_)) : 0, 1)
        << "the pasted copy is the selection";
    EXPECT_EQ(area_->eventCode, 5);
    EXPECT_EQ(area_->undo.kind, kChartUndoAdd);
  }
}

TEST_F(ClipboardTest, WithoutDataACopyPastesBackAsOnePicture) {
  AddRect(40, 10, 20, 50);
  AddRect(60, 30, 50, 80);
  SelectAll(area_);
  ASSERT_EQ(CopyObjects(area_, false), noErr);
  const std::vector<UInt8> picture = ScrapBytes('PICT');
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(TagAt(picture), -1);
  // The same picture put there from outside: the private copies go.
  platform::sim::ReplaceScrapFromOutside({{'PICT', picture}});
  ASSERT_EQ(PasteObjects(area_), noErr);
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(ObjectKind(Last()), kChartPictureObject);
  EXPECT_EQ(Globals()->clip[kChartClipObjects], nullptr);
}

TEST_F(ClipboardTest, APlainPictureFromOutsidePastesAsAPictureObjectOfItsFrame) {
  platform::sim::ReplaceScrapFromOutside({{'PICT', PlainPicture()}});
  ASSERT_EQ(PasteObjects(area_), noErr);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(ObjectKind(Last()), kChartPictureObject);
  const ChartDocRect b = ObjGetDocRect(Last(), chartobj::kBounds);
  EXPECT_EQ(b.right - b.left, 30 * kClipPt);
  EXPECT_EQ(b.top - b.bottom, 20 * kClipPt);
}

TEST_F(ClipboardTest, TheScrapChangedFromOutsideTakesPrecedence) {
  AddRect(40, 10, 20, 50);
  ASSERT_EQ(CopyObjects(area_, true), noErr);
  ASSERT_NE(Globals()->clip[kChartClipObjects], nullptr);
  const std::string text = "From elsewhere";
  platform::sim::ReplaceScrapFromOutside({{'TEXT', std::vector<UInt8>(text.begin(), text.end())}});
  // The next area event notices and drops the private copies.
  (void)Send(kChartAreaIdle, &reference_, kClipRect);
  gChartGlobals = Globals();
  EXPECT_EQ(Globals()->clip[kChartClipObjects], nullptr);
  EXPECT_TRUE(ScrapIsRemembered());
  ASSERT_EQ(PasteObjects(area_), noErr);
  ASSERT_EQ(Count(), 2);
  ASSERT_EQ(ObjectKind(Last()), kChartTextObject);
  EXPECT_EQ(TextOf(Last()), text);
}

TEST_F(ClipboardTest, OneTextBlockCopiesItsTextAndStylesAndPastesBackWithThem) {
  const std::string text = "Styled words";
  Handle chars = ChartNewLockedHandle(Size(text.size()));
  std::memcpy(*chars, text.data(), text.size());
  Handle block = nullptr;
  ASSERT_EQ(NewStyledTextObject(area_, chars, nullptr, &block), noErr);
  ASSERT_EQ(AppendObjectWithId(area_, block), noErr);
  SetObjectSelected(area_, true, block);
  RebuildSelection(area_);
  ASSERT_EQ(CopyObjects(area_, true), noErr);
  const std::vector<UInt8> scrapText = ScrapBytes('TEXT');
  EXPECT_EQ(std::string(scrapText.begin(), scrapText.end()), text);
  const std::vector<UInt8> styles = ScrapBytes('styl');
  ASSERT_GE(styles.size(), size_t(22));
  EXPECT_EQ(platform::ReadBE16(styles.data()), 1);
  EXPECT_FALSE(ScrapBytes('PICT').empty());

  // From outside, the text and its styles make a block of their own.
  platform::sim::ReplaceScrapFromOutside(
      {{'TEXT', scrapText}, {'styl', styles}, {'PICT', ScrapBytes('PICT')}});
  ASSERT_EQ(PasteObjects(area_), noErr);
  ASSERT_EQ(Count(), 2);
  ASSERT_EQ(ObjectKind(Last()), kChartTextObject);
  EXPECT_EQ(TextOf(Last()), text);
}

// The scrap is outside input: what does not hold what it states pastes as
// the picture alone, or as text in the area's default style.
TEST_F(ClipboardTest, DamagedFlavoursFromOutsideLoseNothingAndReadNothingPastTheData) {
  AddRect(40, 10, 20, 50);
  ASSERT_EQ(CopyObjects(area_, true), noErr);
  const std::vector<UInt8> good = ScrapBytes('PICT');
  const SInt64 at = TagAt(good);
  ASSERT_GT(at, 0);
  struct Damage {
    const char* what;
    void (*apply)(std::vector<UInt8>* bytes, size_t at);
  } damages[] = {
      {"objects longer than the block",
       [](std::vector<UInt8>* b, size_t a) {
         platform::WriteBE32(b->data() + a + 24, 0x7FFFFFF0);
       }},
      {"objects before the header",
       [](std::vector<UInt8>* b, size_t a) { platform::WriteBE32(b->data() + a + 20, 8); }},
      {"the tail cut off", [](std::vector<UInt8>* b, size_t a) { b->resize(a + 70); }},
      {"a version from the future",
       [](std::vector<UInt8>* b, size_t a) { platform::WriteBE32(b->data() + a + 4, 10); }},
      {"a header cut short", [](std::vector<UInt8>* b, size_t a) { b->resize(a + 30); }},
  };
  SInt16 expected = Count();
  for (const Damage& d : damages) {
    std::vector<UInt8> bytes = good;
    d.apply(&bytes, size_t(at));
    platform::sim::ReplaceScrapFromOutside({{'PICT', bytes}});
    ASSERT_EQ(PasteObjects(area_), noErr) << d.what;
    ++expected;
    ASSERT_EQ(Count(), expected) << d.what;
    EXPECT_EQ(ObjectKind(Last()), kChartPictureObject) << d.what;
  }

  // Styles that do not describe their text: the text pastes in the
  // default style.
  const std::string text = "abc";
  std::vector<UInt8> styl(2 + 20, 0);
  platform::WriteBE16(styl.data(), 3);  // three elements, bytes for one
  platform::sim::ReplaceScrapFromOutside(
      {{'TEXT', std::vector<UInt8>(text.begin(), text.end())}, {'styl', styl}});
  ASSERT_EQ(PasteObjects(area_), noErr);
  ASSERT_EQ(ObjectKind(Last()), kChartTextObject);
  EXPECT_EQ(TextOf(Last()), text);
  platform::WriteBE16(styl.data(), 1);
  platform::WriteBE32(styl.data() + 2, 9);  // starts past the text
  platform::sim::ReplaceScrapFromOutside(
      {{'TEXT', std::vector<UInt8>(text.begin(), text.end())}, {'styl', styl}});
  ASSERT_EQ(PasteObjects(area_), noErr);
  EXPECT_EQ(TextOf(Last()), text);

  // More text than a block holds is refused, nothing placed.
  const SInt16 count = Count();
  platform::sim::ReplaceScrapFromOutside({{'TEXT', std::vector<UInt8>(32761, 'x')}});
  EXPECT_EQ(PasteObjects(area_), paramErr);
  EXPECT_EQ(Count(), count);
}

TEST_F(ClipboardTest, CutDeletesTheSelectionAndUndoGivesItBack) {
  Handle rect = AddRect(40, 10, 20, 50);
  const std::vector<UInt8> before = Image(rect);
  ASSERT_EQ(CutObjects(area_, true), noErr);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(area_->undo.kind, kChartUndoCut);
  EXPECT_EQ(area_->eventCode, 6);
  EXPECT_NE(TagAt(ScrapBytes('PICT')), -1);
  UndoLastEdit(area_);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Image(Last()), before);
  // The cut objects paste back from the private clipboard.
  ASSERT_EQ(PasteObjects(area_), noErr);
  EXPECT_EQ(Count(), 2);
}

// The function keys of Cut, Copy and Paste reach the objects.
TEST_F(ClipboardTest, TheEditFunctionKeysCutCopyAndPasteTheSelection) {
  AddRect(40, 10, 20, 50);
  ChartAreaHandle handle = ChartAreaFromReference(reference_);
  constexpr UInt32 kF2 = 0x7810, kF3 = 0x6310, kF4 = 0x7610;
  EXPECT_TRUE(ChartAreaKeyDown(handle, kF3, 0));
  EXPECT_NE(TagAt(ScrapBytes('PICT')), -1);
  EXPECT_TRUE(ChartAreaKeyDown(handle, kF4, 0));
  EXPECT_EQ(Count(), 2);
  EXPECT_TRUE(ChartAreaKeyDown(handle, kF2, 0));
  EXPECT_EQ(Count(), 1) << "the pasted copy was the selection";
  SelectAll(area_);
  EXPECT_TRUE(ChartAreaKeyDown(handle, kF3, 0x0800));  // option: no data
  EXPECT_EQ(TagAt(ScrapBytes('PICT')), -1);
  platform::sim::ReplaceScrapFromOutside({{'PICT', ScrapBytes('PICT')}});
  EXPECT_TRUE(ChartAreaKeyDown(handle, kF4, 0));
  EXPECT_EQ(ObjectKind(Last()), kChartPictureObject);
}

// The Edit menu's Cut, Copy, Paste and Clear act on the selected objects
// as the keys do, Undo giving a cut back.
TEST_F(ClipboardTest, TheEditMenuCutsCopiesPastesAndClearsTheSelection) {
  AddRect(40, 10, 20, 50);
  EXPECT_EQ(ChartEditMenuCommand(area_, 4), noErr);
  EXPECT_NE(TagAt(ScrapBytes('PICT')), -1);
  EXPECT_EQ(ChartEditMenuCommand(area_, 5), noErr);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(ChartEditMenuCommand(area_, 3), noErr);
  EXPECT_EQ(Count(), 1) << "the pasted copy was the selection";
  EXPECT_EQ(ChartEditMenuCommand(area_, 1), noErr);
  EXPECT_EQ(Count(), 2);
  SelectAll(area_);
  EXPECT_EQ(ChartEditMenuCommand(area_, 6), noErr);
  EXPECT_EQ(Count(), 0);
}

// A paste that runs out of memory at any allocation answers the error and
// leaves the document and the memory as they were; from the private
// clipboard, from a picture carrying objects and from text.
TEST_F(ClipboardTest, APasteFailingAtAnyAllocationLeavesTheDocumentAsItWas) {
  AddRect(40, 10, 20, 50);
  AddRect(60, 30, 50, 80);
  SelectAll(area_);
  ASSERT_EQ(CopyObjects(area_, true), noErr);
  const std::vector<UInt8> picture = ScrapBytes('PICT');
  const std::string text = "Short text";
  struct Source {
    const char* what;
    bool fromOutside;
    std::vector<std::pair<OSType, std::vector<UInt8>>> flavours;
  } sources[] = {
      {"the private clipboard", false, {}},
      {"a picture carrying objects", true, {{'PICT', picture}}},
      {"text", true, {{'TEXT', std::vector<UInt8>(text.begin(), text.end())}}},
  };
  for (const Source& source : sources) {
    if (source.fromOutside) platform::sim::ReplaceScrapFromOutside(source.flavours);
    FollowScrapChanges();
    // The objects one whole paste adds.
    ForgetUndo(area_);
    const SInt16 before = Count();
    ASSERT_EQ(PasteObjects(area_), noErr) << source.what;
    const SInt16 added = SInt16(Count() - before);
    ASSERT_GT(added, 0) << source.what;
    bool reachedTheEnd = false;
    SInt32 failures = 0;
    for (SInt32 n = 1; n < 400 && !reachedTheEnd; ++n) {
      ForgetUndo(area_);
      const SInt16 count = Count();
      const SInt32 handles = platform::sim::LiveHandleCount();
      platform::sim::ResetMemoryHooks();
      platform::sim::SetMoveOnResize(true);
      platform::sim::FailAllocationAfter(n);
      const OSErr err = PasteObjects(area_);
      reachedTheEnd = platform::sim::AllocationRequests() < n;
      platform::sim::ResetMemoryHooks();
      if (err == noErr) {
        // Only a failure the paste can do without (the busy cursor) is
        // absorbed: the paste is then whole.
        EXPECT_EQ(Count(), count + added) << source.what << " failing at " << n;
        continue;
      }
      ++failures;
      EXPECT_EQ(Count(), count) << source.what << " failing at " << n;
      EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << source.what << " failing at " << n;
    }
    EXPECT_TRUE(reachedTheEnd) << source.what;
    EXPECT_GT(failures, 0) << source.what;
  }
}

// A copy failing at any allocation answers the error; one that answers 0
// left the whole copy: the objects in the private clipboard and the
// picture with its document on the scrap.
TEST_F(ClipboardTest, ACopyFailingAtAnyAllocationIsReportedOrWhole) {
  AddRect(40, 10, 20, 50);
  AddRect(60, 30, 50, 80);
  SelectAll(area_);
  bool reachedTheEnd = false;
  SInt32 failures = 0;
  for (SInt32 n = 1; n < 400 && !reachedTheEnd; ++n) {
    const SInt32 handles = platform::sim::LiveHandleCount();
    platform::sim::ResetMemoryHooks();
    platform::sim::SetMoveOnResize(true);
    platform::sim::FailAllocationAfter(n);
    const OSErr err = CopyObjects(area_, true);
    reachedTheEnd = platform::sim::AllocationRequests() < n;
    platform::sim::ResetMemoryHooks();
    if (err != noErr) {
      ++failures;
      continue;
    }
    EXPECT_EQ(ObjectArrayCount(Globals()->clip[kChartClipObjects]), 2) << "failing at " << n;
    EXPECT_NE(TagAt(ScrapBytes('PICT')), -1) << "failing at " << n;
    (void)handles;
  }
  EXPECT_TRUE(reachedTheEnd);
  EXPECT_GT(failures, 0);
}

TEST_F(ClipboardTest, NothingSelectedCopiesNothingAndNothingOnTheScrapPastesNothing) {
  AddRect(40, 10, 20, 50);
  DeselectAll(area_);
  ASSERT_EQ(CopyObjects(area_, true), noErr);
  EXPECT_TRUE(ScrapBytes('PICT').empty());
  ASSERT_EQ(PasteObjects(area_), noErr);
  EXPECT_EQ(Count(), 1);
}

// The copies are objects with blocks of their own (a text block's record):
// shut-down frees them by their kinds.
TEST_F(ClipboardTest, ShutDownFreesTheClipboardsCopies) {
  SInt32 result = 0;
  (void)Send(kChartAreaClose, &reference_, kClipRect);
  ChartEntryPoint(kChartSelShutDown, nullptr, &cell_, &result);
  cell_ = nullptr;
  const SInt32 before = platform::sim::LiveHandleCount();
  HostStartRecord start{};
  ChartEntryPoint(kChartSelStartUp, &start, &cell_, &result);
  gChartGlobals = Globals();
  reference_ = Open(kClipRect);
  area_ = Area(reference_);
  const std::string text = "kept";
  Handle chars = ChartNewLockedHandle(Size(text.size()));
  std::memcpy(*chars, text.data(), text.size());
  Handle block = nullptr;
  ASSERT_EQ(NewStyledTextObject(area_, chars, nullptr, &block), noErr);
  ASSERT_EQ(AppendObjectWithId(area_, block), noErr);
  SetObjectSelected(area_, true, block);
  RebuildSelection(area_);
  AddRect(40, 10, 20, 50);
  SelectAll(area_);
  ASSERT_EQ(CopyObjects(area_, true), noErr);
  ASSERT_EQ(ObjectArrayCount(Globals()->clip[kChartClipObjects]), 2);
  (void)Send(kChartAreaClose, &reference_, kClipRect);
  ChartEntryPoint(kChartSelShutDown, nullptr, &cell_, &result);
  cell_ = nullptr;
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
}

}  // namespace
}  // namespace chart::area_test
