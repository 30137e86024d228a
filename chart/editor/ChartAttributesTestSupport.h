// For the tests of the common attributes, the attribute walkers and the
// attribute commands: an area with a document the case builds object by
// object (shapes, lines, text blocks in the test font, pictures, rotated
// images, charts of a recording chart type, groups), a selection group
// made from indexes, the document's bytes as a writer stores them (text
// blocks with their style runs) and a check that no case leaves blocks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Memory.h"
#include "platform/draw/TextEdit.h"
#include "platform/ui/Windows.h"

namespace chart::test {

// What the recording chart type was sent and answers.
struct ChartTypeLog {
  SInt32 fills = 0;       // kChartMsgSetFill on the selection
  SInt32 lines = 0;       // kChartMsgSetLine on the selection
  SInt32 textStyles = 0;  // kChartMsgSetTextStyle on the selection
  SInt16 lastFlags = 0;
  ChartFill lastFill;
  bool failNext = false;  // the next set message runs out of memory
};
inline ChartTypeLog gChartTypeLog;

// A chart type that takes every attribute it is sent on its selected part
// and answers the flags as applied; with failNext the set message runs out
// of memory the way the engine's growing tables do.
inline OSErr RecordingAttributeType(ChartArea*, SInt32 message, ChartMessageArg arg,
                                    ChartMessageResult* result, ChartRecordHandle) {
  auto answer = [&](SInt16 flags) {
    if (gChartTypeLog.failNext) {
      gChartTypeLog.failNext = false;
      throw std::bad_alloc();
    }
    gChartTypeLog.lastFlags = flags;
    if (result) *result = ChartMessageResult(flags);
  };
  switch (message) {
    case kChartMsgSetFill: {
      const auto* set = reinterpret_cast<const ChartSetFillArg*>(arg);
      ++gChartTypeLog.fills;
      gChartTypeLog.lastFill = set->fill;
      answer(set->flags);
      break;
    }
    case kChartMsgSetLine:
      ++gChartTypeLog.lines;
      answer(reinterpret_cast<const ChartSetLineArg*>(arg)->flags);
      break;
    case kChartMsgSetTextStyle:
      ++gChartTypeLog.textStyles;
      answer(reinterpret_cast<const ChartSetTextStyleArg*>(arg)->flags);
      break;
    default: break;
  }
  return noErr;
}

class ChartAttributesTest : public ChartDocumentDrawingTest {
 public:
  static constexpr UInt8 kRecordingType = 249;

  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    (void)GetCursor(4);  // the system's watch, made once on first use
    World(32, 128, 96);
    liveHandles_ = platform::sim::LiveHandleCount();
    gChartTypeLog = ChartTypeLog{};
    InstallChartType(kRecordingType, RecordingAttributeType);
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
  }
  void TearDown() override {
    ForgetUndo(area());
    DisposeGroupShell(area(), &area()->selection);
    DisposeObjectArray(area(), &area()->objects);
    InstallChartType(kRecordingType, nullptr);
    EXPECT_EQ(platform::sim::LiveHandleCount(), liveHandles_) << "a case leaves blocks behind";
    ChartDocumentDrawingTest::TearDown();
  }

  // Objects, not yet in the document.
  Handle Rect(const ChartDocRect& r, SInt32 radius = 0) {
    Handle h = nullptr;
    EXPECT_EQ(NewRectObject(area(), r, radius, &h), noErr);
    return h;
  }
  Handle Line(const ChartDocPoint& a, const ChartDocPoint& b) {
    Handle h = nullptr;
    EXPECT_EQ(NewLineObject(area(), a, b, &h), noErr);
    return h;
  }
  Handle Text(const std::string& text, const ChartDocRect& r) {
    ::Rect pixels;
    ChartDocRectToPixel100(area(), r, &pixels);
    TEHandle te = ChartTEStyleNew(area(), &pixels, &pixels);
    TESetText(text.data(), SInt32(text.size()), te);
    Handle h = nullptr;
    EXPECT_EQ(NewTextObject(area(), te, r, &h), noErr);
    FitTextObjectHeight(area(), h);  // as a block is once its text is typed
    return h;
  }
  Handle Bare(UInt8 kind, const ChartDocRect& r) {
    Handle h = nullptr;
    EXPECT_EQ(NewChartObject(area(), kind, &h), noErr);
    SetObjectBounds(h, r);
    return h;
  }
  Handle Chart(const ChartDocRect& r) {
    ChartRecordHandle chart = nullptr;
    EXPECT_EQ(NewChartRecord(area(), kRecordingType, 0, ::Rect{0, 0, 40, 60}, 0, 0, 0, 0, nullptr,
                             nullptr, nullptr, &chart),
              noErr);
    Handle h = nullptr;
    EXPECT_EQ(NewChartGraphObject(area(), r, reinterpret_cast<Handle>(chart), &h), noErr);
    return h;
  }
  // A group owning the objects.
  Handle Group(const std::vector<Handle>& members) {
    Handle list = nullptr;
    EXPECT_EQ(NewObjectArray(area(), 0, &list), noErr);
    for (Handle m : members) EXPECT_EQ(AppendObjectToArray(area(), m, list), noErr);
    Handle h = nullptr;
    EXPECT_EQ(NewGroupObject(area(), list, &h), noErr);
    return h;
  }
  // Appended to the document with the next id (members' ids too).
  Handle Add(Handle object) {
    GiveIds(object);
    EXPECT_EQ(AppendObjectToArray(area(), object, area()->objects), noErr);
    return object;
  }
  void GiveIds(Handle object) {
    SetObjectId(area(), ++nextId_, object);
    Handle members = ObjectMembers(object);
    for (SInt16 i = 0; i < ObjectArrayCount(members); ++i) GiveIds(ObjectArrayAt(members, i));
  }
  Handle At(SInt16 i) { return ObjectArrayAt(area()->objects, i); }
  Handle Document() { return area()->objects; }
  // Selects the objects at the indexes and makes the selection group.
  void Select(const std::vector<SInt16>& indexes) { chart::test::SelectObjectsAt(area(), indexes); }
  Handle Selected() { return ObjectMembers(area()->selection); }

  // The document as a writer stores it: each object's image (without the
  // editor's changed flag and marks), text blocks with their text, style
  // scrap and justification, groups with their members.
  std::string Bytes(Handle array) {
    std::string out;
    for (SInt16 i = 0; i < ObjectArrayCount(array); ++i) {
      Handle object = ObjectArrayAt(array, i);
      std::string image(reinterpret_cast<const char*>(ChartObjectImage(object)),
                        size_t(ChartObjectImageSize(object)));
      image[chartobj::kFlags] = char(UInt8(image[chartobj::kFlags]) & ~kChartObjChanged);
      image[chartobj::kMarks] = 0;
      out += image;
      if (ObjectKind(object) == kChartTextObject) {
        auto te = reinterpret_cast<TEHandle>(ObjectData(object));
        out.append(*(*te)->hText, size_t((*te)->teLength));
        out += char((*te)->just);
        Handle styles = ChartTEGetStyleScrap(area(), true, te);
        if (styles) out.append(*styles, size_t(GetHandleSize(styles)));
        ChartDisposeHandle(&styles);
      }
      if (ObjectKind(object) == kChartGroupObject) out += "{" + Bytes(ObjectMembers(object)) + "}";
    }
    return out;
  }
  std::string DocumentBytes() { return Bytes(area()->objects); }
  bool Changed(Handle object) { return (ObjectFlags(object) & kChartObjChanged) != 0; }
  void ClearChanged() {
    SetObjectsChanged(area(), false, area()->objects);
    area()->linkFlags = 0;
  }
  TEHandle TextOf(Handle object) { return reinterpret_cast<TEHandle>(ObjectData(object)); }
  // The style of the text's character at offset.
  TextStyle StyleAt(Handle object, SInt32 offset) {
    TextStyle style;
    SInt16 height = 0;
    SInt16 ascent = 0;
    ChartTEGetStyle(area(), offset, &style, &height, &ascent, TextOf(object));
    return style;
  }
  ChartPaint Fill(Handle object) { return ObjGetPaint(object, chartobj::kFill); }
  ChartPen Pen(Handle object) {
    return ObjGetPen(object,
                     ObjectKind(object) == kChartTextObject ? chartobj::kFramePen : chartobj::kPen);
  }

  SInt32 liveHandles_ = 0;
  SInt32 nextId_ = 0;
};

// Where two documents' bytes part, for failure messages.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "first difference at byte " + std::to_string(i) + " of " + std::to_string(a.size()) +
         " and " + std::to_string(b.size());
}

inline ChartDocPoint Pt(SInt32 y, SInt32 x) { return ChartDocPoint{y * kDocPoint, x * kDocPoint}; }

}  // namespace chart::test
