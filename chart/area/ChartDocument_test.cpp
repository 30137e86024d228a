#include "chart/area/ChartDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/area/ChartDocumentData.h"
#include "chart/area/ChartDocumentTestSupport.h"
#include "chart/area/ChartFileTestSupport.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/engine/core/ChartBlockSlots.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types2d/Chart2DTypes.h"
#include "chart/engine/types3d/Chart3DTypes.h"
#include "platform/DamagedInputs.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace {

using chart::doctest::BytesOf;
using chart::doctest::HandWrittenDocument;

Handle HandleOf(const std::vector<UInt8>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Where two documents first differ (-1: nowhere), so a failure names the
// field.
long FirstDifference(const std::vector<UInt8>& a, const std::vector<UInt8>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return long(k);
  return a.size() == b.size() ? -1 : long(n);
}

class ChartDocumentTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  void TearDown() override {
    DisposeChartDocument(area());
    // Every table a read made went with its record.
    EXPECT_EQ(ChartSlotBlockCount(), 0u);
    ChartDocumentDrawingTest::TearDown();
  }
  OSErr Read(const std::vector<UInt8>& bytes, ChartArea* into = nullptr) {
    Handle h = HandleOf(bytes);
    const OSErr err = ReadChartDocument(into ? into : area(), h, 0);
    DisposeHandle(h);
    return err;
  }
  std::vector<UInt8> Written(ChartArea* from = nullptr) {
    Handle h = NewHandle(0);
    EXPECT_EQ(WriteChartDocument(from ? from : area(), h, 0), noErr);
    std::vector<UInt8> bytes = BytesOf(h);
    DisposeHandle(h);
    return bytes;
  }
  Handle Object(SInt16 index) { return ObjectArrayAt(area()->objects, index); }
  ChartRecordHandle Chart() { return reinterpret_cast<ChartRecordHandle>(ObjectData(Object(3))); }
};

// The hand-written document and its byte-reversed copy read into the same
// area: written back, both give the file's own bytes.
TEST_F(ChartDocumentTest, ADocumentAndItsReversedCopyReadIntoTheSameDocument) {
  const std::vector<UInt8> straight = HandWrittenDocument(false);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "straight");
    ASSERT_EQ(Read(HandWrittenDocument(reversed)), noErr);
    EXPECT_FALSE(ChartDocumentSwapped);
    EXPECT_EQ(FirstDifference(Written(), straight), -1);
    // What the reader made of it.
    ASSERT_EQ(ObjectArrayCount(area()->objects), 4);
    EXPECT_EQ(ObjectId(Object(0)), 101);
    EXPECT_EQ(ObjGet32(Object(0), chartobj::kUserValue), -5);
    EXPECT_EQ(ObjGetPen(Object(0), chartobj::kPen).width, 1024);
    Handle points = ObjectData(Object(1));
    ASSERT_EQ(ChartPointCount(points), 3);
    EXPECT_EQ(ChartGetPoint(points, 1).y, 20480);
    EXPECT_EQ(ChartGetPoint(points, 1).x, 10240);
    Handle members = ObjectMembers(Object(2));
    ASSERT_EQ(ObjectArrayCount(members), 2);
    Handle picture = ObjectData(ObjectArrayAt(members, 1));
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(GetHandleSize(picture), 12);
    EXPECT_EQ((*picture)[7], 16);  // the frame's right, big-endian
    ASSERT_NE(area()->links, nullptr);
    EXPECT_EQ(ChartLinkObjectCount(area()->links), 2);
    EXPECT_EQ(ChartLinkObjectAt(area()->links, 1), ObjectArrayAt(members, 1));
    // The chart: reals as doubles in memory, 8-byte real entries.
    ChartRecordHandle chart = Chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(GetChartType(chart), kChartTypeColumn);
    EXPECT_EQ(ChartGetReal(chart, chartrec::kDataMax), 100.0);
    EXPECT_EQ(ChartGetReal(chart, chartrec::kCrossValue), 3.5);
    const ChartSeriesEntry series = GetSeriesEntry(GetChartSeries(chart), 1);
    ASSERT_NE(series.values, nullptr);
    EXPECT_EQ(ChartValueTableEntrySize(series.values), 8);
    ChartTableValue value;
    (void)GetChartValue(area(), 2, &value, series.values);
    EXPECT_EQ(value.real, -2.25);
    (void)GetChartValue(area(), 2, &value, GetChartCategories(chart));
    EXPECT_EQ(value.textLength, 2);
    EXPECT_EQ(ChartGet16(chart, chartrec::kLegend + 6), 5);
    EXPECT_EQ(area()->settings[119], 0);
    EXPECT_EQ(area()->settings[120], 2);  // the default chart type, big-endian
  }
}

// The same for a 3D chart: its view, walls, projection, axes and titles
// read alike from both orders.
TEST_F(ChartDocumentTest, A3DChartAndItsReversedCopyReadAlike) {
  // Written back, the print record read as the default one is stored.
  ASSERT_EQ(Read(chart::doctest::HandWritten3DDocument(false)), noErr);
  const std::vector<UInt8> straight = Written();
  ASSERT_EQ(Read(chart::doctest::HandWritten3DDocument(true)), noErr);
  EXPECT_EQ(FirstDifference(Written(), straight), -1);
  ChartRecordHandle chart = reinterpret_cast<ChartRecordHandle>(ObjectData(Object(0)));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(GetChartType(chart), kChartType3DColumn);
  EXPECT_EQ(ChartGet32(chart, chartrec::kViewAngleH), 45);
  EXPECT_EQ(ChartGet32(chart, chartrec::kViewAngleV), 30);
  EXPECT_EQ(ChartGet16(chart, chartrec::kFaceStyleSeries), 2);
  EXPECT_EQ(ChartGet32(chart, chartrec::kProjection + 4 * 3), 0x30000 - 7);
  EXPECT_EQ(ChartGetLineAt(chart, chartrec::kWalls + 30).width, 512);
  EXPECT_EQ(ChartGet16(chart, chartrec::kAxisTitles3D + 2 * 30 + 20), 7);
  Handle title = ChartGetHandleField(chart, chartrec::kAxisTitles3D + 2 * 30 + 26);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(std::string(*title, size_t(GetHandleSize(title))), "Series");
  // With the 3D types installed the chart, which came without its type's
  // saved options, is still written as it came.
  InstallChart3DTypes();
  struct Uninstall {
    ~Uninstall() {
      for (int type = 1; type <= 255; ++type) InstallChartType(UInt8(type), nullptr);
    }
  } uninstall;
  EXPECT_EQ(FirstDifference(Written(), straight), -1);
}

// Versions 7 to 9 are read (7 with the longer series styles); a version
// outside answers its code and the area keeps its document.
TEST_F(ChartDocumentTest, VersionsSevenToNineAreReadAndOthersRefused) {
  ASSERT_EQ(Read(HandWrittenDocument(false)), noErr);
  Handle before = area()->objects;
  const struct {
    SInt32 version;
    OSErr err;
  } cases[] = {{6, kChartDocTooOld}, {7, noErr}, {8, noErr}, {9, noErr}, {10, kChartDocTooNew}};
  for (const auto& c : cases)
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "version " << c.version << (reversed ? " reversed" : ""));
      EXPECT_EQ(Read(HandWrittenDocument(reversed, c.version)), c.err);
      if (c.err != noErr) {
        EXPECT_EQ(area()->objects, before);
        continue;
      }
      before = area()->objects;
      EXPECT_EQ(area()->documentVersion, c.version);
      // Version 7's extra bytes are skipped: the styles read as the others.
      ChartLegendEntry style = GetLegendEntry(GetChartLegendEntries(Chart()), 2);
      EXPECT_EQ(style.customText, 1);
      ASSERT_NE(style.text, nullptr);
      EXPECT_EQ(GetHandleSize(style.text), 5);
      EXPECT_EQ(FirstDifference(Written(), HandWrittenDocument(false)), -1);
    }
}

TEST_F(ChartDocumentTest, APrintRecordOfLengthZeroGivesTheDefaultOne) {
  for (bool reversed : {false, true}) {
    ASSERT_EQ(Read(HandWrittenDocument(reversed, 9, 0)), noErr);
    ASSERT_NE(area()->printRecord, nullptr);
    EXPECT_EQ(GetHandleSize(area()->printRecord), 120);
    EXPECT_EQ((*area()->printRecord)[1], 3);  // the version word
  }
  // A length other than 0 and 120 is refused.
  std::vector<UInt8> bad = HandWrittenDocument(false);
  bad[4 + 4 + 6 + 4 + 762 + 1] = 119;
  EXPECT_EQ(Read(bad), kChartDocBadTag);
}

// Damage at named places of the document: each is refused with its code
// and leaves the area's document as it was, nothing leaked.
TEST_F(ChartDocumentTest, BrokenPiecesAreRefusedAndTheDocumentKept) {
  ASSERT_EQ(Read(HandWrittenDocument(false)), noErr);
  const std::vector<UInt8> sound = Written();
  Handle before = area()->objects;
  const size_t objects = 4 + 4 + 6 + 4 + 762 + 2 + 120;  // the object count
  const size_t linkIds = sound.size() - 8;
  struct Case {
    const char* what;
    size_t at;
    std::vector<UInt8> bytes;
    OSErr err;
  };
  const Case cases[] = {
      {"tag", 0, {'C', 'T', 'D', 'X'}, kChartDocBadTag},
      {"settings longer than the block", 14, {0, 0, 3, 0}, kChartDocBadTag},
      {"settings length 0", 14, {0, 0, 0, 0}, kChartDocBadTag},
      {"object count past the end", objects, {0x7F, 0xFF}, kChartDocBadTag},
      {"object size past the end", objects + 2, {0x00, 0xFF, 0xFF, 0xFF}, kChartDocBadTag},
      {"object of no kind", objects + 6, {0x0C}, kChartDocBadTag},
      {"link to a missing object", linkIds + 4, {0, 0, 0, 99}, kChartDocMissingObject},
      {"link count past the end", linkIds - 40, {0x40, 0x00}, kChartDocBadTag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> bytes = sound;
    std::memcpy(bytes.data() + c.at, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(Read(bytes), c.err);
    EXPECT_EQ(area()->objects, before);
    EXPECT_EQ(FirstDifference(Written(), sound), -1);
  }
  // Cut anywhere: a read past the block's end.
  for (size_t cut : {size_t(3), objects + 10, sound.size() - 1}) {
    SCOPED_TRACE(cut);
    std::vector<UInt8> bytes(sound.begin(), sound.begin() + long(cut));
    EXPECT_NE(Read(bytes), noErr);
    EXPECT_EQ(area()->objects, before);
  }
}

// A blob of length -1 leaves no handle, 0 an empty one; a blob longer than
// what remains is refused before anything is allocated.
TEST_F(ChartDocumentTest, BlobLengthsMinusOneAndZero) {
  const std::vector<UInt8> sound = HandWrittenDocument(false);
  // The picture blob's length word lies 4 bytes after the picture record's
  // "PICT"-less 62 bytes: find the record by its id 105.
  const std::vector<UInt8> id = {0, 0, 0, 105};
  size_t at = 0;
  for (size_t k = 0; k + 4 <= sound.size(); ++k)
    if (std::memcmp(sound.data() + k, id.data(), 4) == 0 && sound[k - 4] == 2) at = k - 4 + 62;
  ASSERT_NE(at, 0u);
  struct Case {
    SInt32 length;
    Size expected;  // -1: no handle
  } cases[] = {{-1, -1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<UInt8> bytes(sound.begin(), sound.begin() + long(at));
    chart::doctest::Stream s(false);
    s.S32(c.length);
    bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
    bytes.insert(bytes.end(), sound.begin() + long(at + 16), sound.end());
    ASSERT_EQ(Read(bytes), noErr);
    Handle picture = ObjectData(ObjectArrayAt(ObjectMembers(Object(2)), 1));
    if (c.expected < 0) {
      EXPECT_EQ(picture, nullptr);
    } else {
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(GetHandleSize(picture), c.expected);
    }
    EXPECT_EQ(Written(), bytes);
  }
  std::vector<UInt8> bytes = sound;
  bytes[at] = 0x7F;
  EXPECT_EQ(Read(bytes), kChartDocBadTag);
}

// A memory write leaves exactly the document's bytes in a block that was
// larger before.
TEST_F(ChartDocumentTest, AMemoryWriteHoldsExactlyTheDocument) {
  ASSERT_EQ(Read(HandWrittenDocument(true)), noErr);
  Handle h = NewHandleClear(100000);
  ASSERT_EQ(WriteChartDocument(area(), h, 0), noErr);
  EXPECT_EQ(BytesOf(h), HandWrittenDocument(false));
  DisposeHandle(h);
}

// The chart data's own edge cases.
TEST_F(ChartDocumentTest, ChartDataHeaderForms) {
  // A first part of 126 bytes (the older form) sets both label intervals
  // to 1; its number formats (version below 2) are the defaults.
  chart::doctest::Stream s(false);
  chart::doctest::AppendChartData(s, 9, 126);
  std::vector<UInt8> bytes = HandWrittenDocument(false);
  std::vector<UInt8> old = HandWrittenDocument(false);
  // Build a document whose chart has the 126-byte first part.
  chart::doctest::Stream full(false);
  chart::doctest::AppendChartData(full, 9, 226);
  const std::vector<UInt8>& longer = full.bytes;
  auto found = std::search(bytes.begin(), bytes.end(), longer.begin(), longer.end());
  ASSERT_NE(found, bytes.end());
  const long offset = found - bytes.begin();
  old.erase(old.begin() + offset, old.begin() + offset + long(longer.size()));
  old.insert(old.begin() + offset, s.bytes.begin(), s.bytes.end());
  ASSERT_EQ(Read(old), noErr);
  ChartRecordHandle chart = Chart();
  EXPECT_EQ(ChartGetByte(chart, chartrec::kCategoryLabelInterval), 1);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSeriesLabelInterval), 1);
  // A first part longer than the record is clamped to it and its excess
  // read past: the rest of the document still reads.
  chart::doctest::Stream longest(false);
  chart::doctest::AppendChartData(longest, 9, 700);
  std::vector<UInt8> clamped = bytes;
  clamped.erase(clamped.begin() + offset, clamped.begin() + offset + long(longer.size()));
  clamped.insert(clamped.begin() + offset, longest.bytes.begin(), longest.bytes.end());
  ASSERT_EQ(Read(clamped), noErr);
  EXPECT_EQ(ChartGetReal(Chart(), chartrec::kCrossValue), 3.5);
  EXPECT_EQ(ChartLinkObjectCount(area()->links), 2);
  // Writing keeps the record's doubles, the crossing value included.
  ASSERT_EQ(Read(bytes), noErr);
  chart = Chart();
  EXPECT_EQ(ChartGetReal(chart, chartrec::kCrossValue), 3.5);
  (void)Written();
  EXPECT_EQ(ChartGetReal(chart, chartrec::kCrossValue), 3.5);
  EXPECT_EQ(ChartGetReal(chart, chartrec::kUnitsToPixels), 1.25);
}

// The number formats: from version 2 on they are rebuilt from the inline
// texts; below it they get their defaults whatever the texts hold.
TEST_F(ChartDocumentTest, NumberFormatsFollowTheFormatVersion) {
  const std::vector<UInt8> sound = HandWrittenDocument(false);
  const std::vector<UInt8> id = {0, 0, 0, 106};
  size_t record = 0;
  for (size_t k = 4; k + 4 <= sound.size(); ++k)
    if (std::memcmp(sound.data() + k, id.data(), 4) == 0 && sound[k - 4] == 3) record = k - 4;
  ASSERT_NE(record, 0u);
  const size_t first = record + 34 + 1 + 2;  // after the flag and the length
  const struct {
    UInt8 version;
    const char* expected;
  } cases[] = {{2, "0.00"}, {1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.version));
    std::vector<UInt8> bytes = sound;
    bytes[first + 125] = c.version;
    const UInt8 inline_[] = {4, '0', '.', '0', '0'};
    std::memcpy(bytes.data() + first + 140, inline_, sizeof inline_);
    ASSERT_EQ(Read(bytes), noErr);
    Str255 text = {0};
    ChartFormatHandleText(
        ChartGetHandleField(Chart(), chartrec::kLabelOptions + chartrec::kLabelFormat), text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), c.expected);
  }
}

// A type's saved options go back to it with the byte order visible, and
// what it answers when asked is what the document stores.
struct RecordingType {
  static inline bool swappedAtInit = false;
  static inline std::string options;
  static inline int inits = 0;
  static OSErr Handler(ChartArea*, SInt32 message, ChartMessageArg argument,
                       ChartMessageResult* result, ChartRecordHandle) {
    if (message == kChartMsgInit) {
      ++inits;
      swappedAtInit = ChartDocumentSwapped;
      Handle h = reinterpret_cast<Handle>(argument);
      options = h ? std::string(*h, size_t(GetHandleSize(h))) : "";
    }
    if (message == kChartMsgSaveOptions && result) {
      Handle h = NewHandle(Size(options.size()));
      std::memcpy(*h, options.data(), options.size());
      *result = reinterpret_cast<ChartMessageResult>(h);
    }
    return noErr;
  }
};

TEST_F(ChartDocumentTest, SavedOptionsReachTheTypeInTheDocumentsOrder) {
  InstallChartType(kChartTypeColumn, RecordingType::Handler);
  struct Uninstall {
    ~Uninstall() { InstallChartType(kChartTypeColumn, nullptr); }
  } uninstall;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    RecordingType::inits = 0;
    RecordingType::swappedAtInit = !reversed;
    ASSERT_EQ(Read(HandWrittenDocument(reversed, 9, 120, "opts")), noErr);
    EXPECT_EQ(RecordingType::inits, 1);
    EXPECT_EQ(RecordingType::swappedAtInit, reversed);
    EXPECT_EQ(RecordingType::options, "opts");
    EXPECT_FALSE(ChartDocumentSwapped);
    EXPECT_EQ(FirstDifference(Written(), HandWrittenDocument(false, 9, 120, "opts")), -1);
  }
  // No saved options: the type is not asked to take any.
  RecordingType::inits = 0;
  ASSERT_EQ(Read(HandWrittenDocument(false)), noErr);
  EXPECT_EQ(RecordingType::inits, 0);
}

// Embedded blocks: appended with a pad byte when odd, found and read in
// either order, stripped only above offset 0 and when they fit.
TEST_F(ChartDocumentTest, EmbeddedBlocks) {
  ASSERT_EQ(Read(HandWrittenDocument(false)), noErr);
  Handle holder = HandleOf({'p', 'i', 'c'});
  ASSERT_EQ(AppendEmbeddedChartDocument(area(), true, area()->objects, holder), noErr);
  const std::vector<UInt8> appended = BytesOf(holder);
  const std::vector<UInt8> block(appended.begin() + 3, appended.end());
  const Size length = GetHandleSize(holder) - 3;
  ASSERT_EQ(length % 2, 0);
  const UInt32 stated =
      (UInt32(block[8]) << 24) | (UInt32(block[9]) << 16) | (block[10] << 8) | block[11];
  EXPECT_EQ(Size(stated), length);
  // The sections are the document's pieces: the block reads back whole.
  auto target = std::make_unique<ChartArea>();
  ChartArea* into = target.get();
  Handle objects = nullptr;
  ASSERT_EQ(ReadEmbeddedChartDocument(area(), holder, &into, &objects), noErr);
  ASSERT_EQ(into, target.get());
  EXPECT_EQ(objects, target->objects);
  EXPECT_EQ(Written(target.get()), Written());
  DisposeChartDocument(target.get());
  // Objects only: no settings, no area.
  Handle part = HandleOf({1, 2});
  ASSERT_EQ(AppendEmbeddedChartDocument(area(), false, area()->objects, part), noErr);
  into = target.get();
  ASSERT_EQ(ReadEmbeddedChartDocument(area(), part, &into, &objects), noErr);
  EXPECT_EQ(into, nullptr);
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(ObjectArrayCount(objects), 4);
  DisposeObjectArray(area(), &objects);
  // Stripping.
  StripEmbeddedChartDocument(area(), holder);
  EXPECT_EQ(BytesOf(holder), (std::vector<UInt8>{'p', 'i', 'c'}));
  Handle atZero = HandleOf(block);
  StripEmbeddedChartDocument(area(), atZero);
  EXPECT_EQ(GetHandleSize(atZero), Size(block.size()));
  std::vector<UInt8> cut = {'x', 'y'};
  cut.insert(cut.end(), block.begin(), block.end() - 2);
  Handle shortHolder = HandleOf(cut);
  StripEmbeddedChartDocument(area(), shortHolder);
  EXPECT_EQ(GetHandleSize(shortHolder), Size(cut.size()));
  // No tag: nothing, both results nil.
  Handle none = HandleOf({1, 2, 3, 4, 5});
  into = target.get();
  EXPECT_EQ(ReadEmbeddedChartDocument(area(), none, &into, &objects), noErr);
  EXPECT_EQ(into, nullptr);
  EXPECT_EQ(objects, nullptr);
  for (Handle h : {holder, part, atZero, shortHolder, none}) DisposeHandle(h);
}

// An area made in memory: a styled text block with a field reference, a
// column chart and a 3D column chart with their types' saved options. It
// writes, reads into another area and writes the same bytes again.
TEST_F(ChartDocumentTest, TextBlocksAndChartsOfRealTypesWriteAndReadBack) {
  InstallChart2DTypes();
  InstallChart3DTypes();
  // The other cases read charts of types without saved options.
  struct Uninstall {
    ~Uninstall() {
      for (int type = 1; type <= 255; ++type) InstallChartType(UInt8(type), nullptr);
    }
  } uninstall;
  ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
  area()->printRecord = NewHandleClear(120);
  const Rect dest{0, 0, 40, 90};
  TEHandle te = ChartTEStyleNew(area(), &dest, &dest);
  ASSERT_NE(te, nullptr);
  const char text[] = "Sales 2026";
  ChartTEInsert(area(), false, text, SInt32(std::strlen(text)), te);
  Handle textObject = nullptr;
  ASSERT_EQ(NewTextObject(area(), te, chart::test::DocBox(60, 2, 50, 60), &textObject), noErr);
  Handle ref = nullptr;
  ASSERT_EQ(NewFieldReference(area(), 1, 2, 0, 0, &ref), noErr);
  SetFieldRefTextStart(ref, 7);
  SetFieldRefTextLength(ref, 4);
  Handle refs = NewHandleClear(Size(sizeof(SInt16) + sizeof(Handle)));
  const SInt16 one = 1;
  std::memcpy(*refs, &one, sizeof one);
  std::memcpy(*refs + sizeof(SInt16), &ref, sizeof ref);
  ChartObjectSidePart(textObject)->fieldRefs = refs;
  ASSERT_EQ(AppendObjectToArray(area(), textObject, area()->objects), noErr);
  for (UInt8 type : {kChartTypeColumn, kChartType3DColumn}) {
    ChartRecordHandle chart = nullptr;
    ASSERT_EQ(NewSampleChart(area(), type, Rect{0, 0, 120, 160}, &chart), noErr);
    Handle object = nullptr;
    ASSERT_EQ(NewChartObject(area(), kChartGraphObject, &object), noErr);
    SetObjectData(object, AsHandle(chart));
    SetObjectId(area(), type, object);
    ASSERT_EQ(AppendObjectToArray(area(), object, area()->objects), noErr);
  }
  const std::vector<UInt8> first = Written();
  auto other = std::make_unique<ChartArea>();
  ChartInitCoordinates(other.get());
  ASSERT_EQ(Read(first, other.get()), noErr);
  EXPECT_EQ(FirstDifference(Written(other.get()), first), -1);
  ASSERT_EQ(ObjectArrayCount(other->objects), 3);
  TEHandle readText = reinterpret_cast<TEHandle>(ObjectData(ObjectArrayAt(other->objects, 0)));
  ASSERT_NE(readText, nullptr);
  ASSERT_EQ((**readText).teLength, SInt16(std::strlen(text)));
  EXPECT_EQ(std::memcmp(*ChartTEGetText(area(), readText), text, std::strlen(text)), 0);
  Handle readRefs = ChartObjectSidePart(ObjectArrayAt(other->objects, 0))->fieldRefs;
  ASSERT_EQ(FieldRefCount(readRefs), 1);
  EXPECT_EQ(FieldRefTextStart(FieldRefAt(readRefs, 1)), 7);
  EXPECT_EQ(FieldRefField(FieldRefAt(readRefs, 1)), 2);
  for (SInt16 k : {1, 2}) {
    ChartRecordHandle original =
        reinterpret_cast<ChartRecordHandle>(ObjectData(ObjectArrayAt(area()->objects, k)));
    ChartRecordHandle read =
        reinterpret_cast<ChartRecordHandle>(ObjectData(ObjectArrayAt(other->objects, k)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GetChartType(read), GetChartType(original));
    // The type's own tail came back through its saved options.
    EXPECT_EQ(ChartRecordLength(read), ChartRecordLength(original));
    EXPECT_EQ(ChartLabelTableCount(GetChartSeries(read)),
              ChartLabelTableCount(GetChartSeries(original)));
  }
  DisposeChartDocument(other.get());
}

// Saving into a file from offset 0: a shorter document over a longer file
// leaves no trailing bytes, and the file reads back.
TEST_F(ChartDocumentTest, AShorterDocumentOverALongerFileLeavesNoTail) {
  std::string folder = testing::TempDir() + "chartdocXXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/Sales.QCT";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::vector<UInt8> junk(20000, 0x5A);
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }
  FSRef ref;
  ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(path), &ref), noErr);
  SInt16 file = 0;
  ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &file), noErr);
  ASSERT_EQ(Read(HandWrittenDocument(true)), noErr);
  ASSERT_EQ(WriteChartDocument(area(), nullptr, file), noErr);
  SInt32 end = 0;
  ASSERT_EQ(GetEOF(file, &end), noErr);
  EXPECT_EQ(size_t(end), HandWrittenDocument(false).size());
  ASSERT_EQ(SetFPos(file, fsFromStart, 0), noErr);
  auto other = std::make_unique<ChartArea>();
  ChartInitCoordinates(other.get());
  ASSERT_EQ(ReadChartDocument(other.get(), nullptr, file), noErr);
  EXPECT_EQ(FirstDifference(Written(other.get()), HandWrittenDocument(false)), -1);
  DisposeChartDocument(other.get());
  ASSERT_EQ(FSCloseFork(file), noErr);
  // The file holds the bytes a memory write gives.
  std::vector<UInt8> onDisk(HandWrittenDocument(false).size() + 1, 0);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  onDisk.resize(std::fread(onDisk.data(), 1, onDisk.size(), f));
  std::fclose(f);
  EXPECT_EQ(FirstDifference(onDisk, Written()), -1);
  std::filesystem::remove_all(folder);
}

// Seeded damaged copies of the document in both orders: every read
// answers without reading outside its bytes; a read that succeeds gives a
// document that writes and reads again, one that fails keeps the old one.
TEST_F(ChartDocumentTest, DamagedDocumentsNeverCrashOrLeak) {
  for (bool reversed : {false, true}) {
    std::vector<UInt8> sound = HandWrittenDocument(reversed);
    const std::vector<platform::damage::LengthWord> words = {
        {4, 4}, {14, 4}, {18 + 762, 2}, {18 + 762 + 2 + 120, 2}, {18 + 762 + 2 + 120 + 2, 4}};
    const platform::damage::InputDamager damager(sound, words, reversed ? 162 : 62, reversed);
    for (UInt32 n = 0; n < 2000; ++n) {
      std::string what;
      const std::vector<UInt8> bytes = damager.Make(n, &what);
      ASSERT_EQ(Read(HandWrittenDocument(false)), noErr);
      Handle before = area()->objects;
      // The same bytes behind a picture's, as an embedded block.
      {
        std::vector<UInt8> held = {'P', 'I', 'C', 'T', 0};
        held.insert(held.end(), bytes.begin(), bytes.end());
        Handle holder = HandleOf(held);
        auto target = std::make_unique<ChartArea>();
        ChartArea* into = target.get();
        Handle objects = nullptr;
        const OSErr embedded = ReadEmbeddedChartDocument(area(), holder, &into, &objects);
        if (embedded != noErr) {
          ASSERT_EQ(into, nullptr) << "copy " << n << ": " << what;
          ASSERT_EQ(objects, nullptr) << "copy " << n << ": " << what;
        }
        StripEmbeddedChartDocument(area(), holder);
        ASSERT_LE(GetHandleSize(holder), Size(held.size()));
        DisposeChartDocument(target.get());
        DisposeHandle(holder);
      }
      const OSErr err = Read(bytes);
      if (err != noErr) {
        ASSERT_EQ(area()->objects, before) << "copy " << n << ": " << what;
        continue;
      }
      const std::vector<UInt8> again = Written();
      ASSERT_EQ(Read(again), noErr) << "copy " << n << ": " << what;
      ASSERT_EQ(Written(), again) << "copy " << n << ": " << what;
    }
  }
}

// --- areacmds: the page and the document's extent travel with the document ---
// An area's printable page and document bounds are written into the
// settings block and read back into the reading area; a block that holds
// none leaves the reader's own.
TEST_F(ChartDocumentTest, ThePageAndTheDocumentBoundsTravelWithTheDocument) {
  ASSERT_EQ(Read(HandWrittenDocument(false)), noErr);
  area()->pageWidth = 552960;
  area()->pageHeight = 737280;
  area()->docBounds = ChartDocRect{92160, -122880, -92160, 122880};
  std::vector<UInt8> bytes = Written();
  auto target = std::make_unique<ChartArea>();
  target->docBounds = ChartDocRect{1024, 0, 0, 1024};
  ASSERT_EQ(Read(bytes, target.get()), noErr);
  EXPECT_EQ(target->pageWidth, 552960);
  EXPECT_EQ(target->pageHeight, 737280);
  EXPECT_EQ(std::vector<SInt32>({target->docBounds.top, target->docBounds.left,
                                 target->docBounds.bottom, target->docBounds.right}),
            std::vector<SInt32>({92160, -122880, -92160, 122880}));
  DisposeChartDocument(target.get());
  // The settings block starts after the tag, the version, three words and
  // its length; its page and bounds cleared.
  constexpr size_t kBlock = 4 + 4 + 6 + 4;
  std::fill(bytes.begin() + kBlock + 61, bytes.begin() + kBlock + 85, UInt8(0));
  auto other = std::make_unique<ChartArea>();
  other->pageWidth = 7;
  other->docBounds = ChartDocRect{1024, 0, 0, 1024};
  ASSERT_EQ(Read(bytes, other.get()), noErr);
  EXPECT_EQ(other->pageWidth, 7);
  EXPECT_EQ(other->docBounds.top, 1024);
  EXPECT_EQ(other->docBounds.right, 1024);
  DisposeChartDocument(other.get());
}
// --- end areacmds ---

}  // namespace
