// Each walker is one loop over an array from its last entry to its first,
// with a per-object step by kind. A group is walked before the entry below
// it, to any depth; the group is marked changed when any member answered a
// bit. The steps of plain objects only copy bytes into the stored image and
// cannot fail; those that lay text out or talk to the chart engine can run
// short of memory, and the first failure ends the walk so that the caller's
// undo snapshot can put everything back.
#include "chart/editor/ChartApplyAttributes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/editor/ChartView.h"
#include "chart/engine/core/ChartMessages.h"
#include "platform/Memory.h"
#include "platform/draw/TextMetrics.h"

namespace {

// Zero bits leave both the object and the mask untouched, so a step may call this even when
// nothing applied. New bits are OR-ed into linkFlags, keeping those that earlier changes left
// there; the sum is done unsigned because the field is signed.
void ReportBits(ChartArea* area, UInt32 bits, Handle object) {
  if (bits == 0) return;
  MarkObjectChanged(area, object);
  if (area != nullptr) area->linkFlags = SInt32(UInt32(area->linkFlags) | bits);
}

// A text object's data handle is its TextEdit record; for other kinds the answer is null, which
// the text routines below take as "not a text block" and leave without changing anything.
TEHandle AppliedTextRecord(Handle object) {
  return ObjectKind(object) == kChartTextObject ? reinterpret_cast<TEHandle>(ObjectData(object))
                                                : nullptr;
}

bool TakesFill(UInt8 kind) {
  return kind == kChartRectObject || kind == kChartPolygonObject || kind == kChartArcObject;
}

// The walk shared by every routine. step(object) answers the object's bits
// (a group is never passed to it); after a group whose members answered
// bits, group(groupObject) runs.
struct AttributeWalker {
  // area may be null as far as the change mask goes; error may be null for walks whose steps are
  // not expected to fail.
  ChartArea* area;
  OSErr* error;
  // For an array A, G(B, C), D the order is D, C, B, then group(G), then A. The result is the OR
  // of the bits of the objects visited, so one object that took the attribute is enough to make it
  // nonzero.
  template <typename Step, typename Group>
  UInt32 Run(Handle array, const Step& step, const Group& group) {
    UInt32 all = 0;
    // The index is signed so that an empty array starts at -1 and the loop body never runs.
    for (SInt32 i = SInt32(ObjectArrayCount(array)) - 1; i >= 0; --i) {
      // Tested before each entry, so a failure inside a nested group also stops the loops around
      // it once they come back here. It also means that an *error already set on entry makes the
      // walk do nothing: the caller has to start from noErr.
      if (error != nullptr && *error != noErr) break;
      Handle object = ObjectArrayAt(array, i);
      if (object == nullptr) continue;
      if (ObjectKind(object) == kChartGroupObject) {
        // A nested walk cut short by an error still answers the bits gathered up to then, so the
        // group is marked for the members that did change.
        const UInt32 bits = Run(ObjectMembers(object), step, group);
        if (bits != 0) {
          MarkObjectChanged(area, object);
          group(object);
        }
        all |= bits;
        continue;
      }
      UInt32 bits = 0;
      // Laying out styled text keeps its runs in memory that may run out;
      // the walk then ends with the error rather than with half a style.
      try {
        bits = step(object);
      } catch (const std::bad_alloc&) {
        // The failing object's bits are not added to the result, since bits was never assigned;
        // what its step reported to the area before failing stays reported.
        if (error != nullptr) *error = memFullErr;
        break;
      }
      all |= bits;
    }
    return all;
  }
  // For attributes that cannot alter a member's extent as the group sees it: groups are still
  // marked changed, but get no further step.
  template <typename Step>
  UInt32 Run(Handle array, const Step& step) {
    return Run(array, step, [](Handle) {});
  }
};

// Fill and pen setters share the ChartPen parameter, so a bare paint is wrapped here. The width
// keeps its default and is not read unless the flags name it.
ChartPen PenWithPaint(const ChartPaint& paint) {
  ChartPen pen;
  pen.paint = paint;
  return pen;
}

}  // namespace

// Mode 5 (font 1 and size 4) gives 0x40000 | 0x80000 = 0xC0000. Other mode bits, such as the
// toggle bit 32, add nothing to the answer.
UInt32 TextStyleModeBits(SInt16 mode) {
  UInt32 bits = 0;
  if (mode & doFont) bits |= kChartChangeTextFont;
  if (mode & doFace) bits |= kChartChangeTextFace;
  if (mode & doSize) bits |= kChartChangeTextSize;
  if (mode & doColor) bits |= kChartChangeFillColor;
  return bits;
}

// Bits tell that the attribute was applied, not that the value differed: setting a rectangle to
// the colour it already has still marks it changed. Kinds with no fill answer 0 and stay unmarked.
UInt32 ApplyFillAttribute(ChartArea* area, UInt32 flags, const ChartPen& value, Handle objects,
                          OSErr* error) {
  AttributeWalker walker{area, error};
  return walker.Run(objects, [&](Handle object) -> UInt32 {
    const UInt8 kind = ObjectKind(object);
    UInt32 bits = 0;
    if (kind == kChartGraphObject) {
      // A chart keeps its fills in the engine, which decides what its selected part takes; its
      // answer is passed on as this object's bits.
      bits = ChartFillToEngine(area, flags, value.paint, ObjectData(object));
    } else if (kind == kChartRotatedImageObject) {
      // A rotated image keeps a paint kind, a shade and a colour; it takes
      // no pattern.
      if (flags & kChartChangeFillShade) {
        ObjSet8(object, chartobj::kImagePaintKind, 1);
        ObjSet16(object, chartobj::kImageShade, value.paint.Shade());
        bits |= kChartChangeFillShade | kChartChangeFillPattern;
      }
      if (flags & kChartChangeFillColor) {
        ObjSet32(object, chartobj::kImageColor, value.paint.color);
        bits |= kChartChangeFillColor;
      }
    } else if (TakesFill(kind)) {
      // The whole paint is read, edited and written back, so the parts that flags does not name
      // keep their old values.
      ChartPaint fill = ObjGetPaint(object, chartobj::kFill);
      // Pattern wins over shade when both flags are given, because each sets the paint kind.
      // Either one reports both bits: flags 0x800 answers 0x800 | 0x4000000 = 0x4000800.
      if (flags & kChartChangeFillPattern) {
        fill.kind = value.paint.kind;
        std::memcpy(fill.pattern, value.paint.pattern, sizeof fill.pattern);
        bits |= kChartChangeFillShade | kChartChangeFillPattern;
      } else if (flags & kChartChangeFillShade) {
        // A shade shows through paint kind 1, so the kind is set along with it; the stored pattern
        // bytes are not overwritten here.
        fill.kind = 1;
        fill.SetShade(value.paint.Shade());
        bits |= kChartChangeFillShade | kChartChangeFillPattern;
      }
      if (flags & kChartChangeFillColor) {
        fill.color = value.paint.color;
        bits |= kChartChangeFillColor;
      }
      ObjSetPaint(object, chartobj::kFill, fill);
    }
    ReportBits(area, bits, object);
    return bits;
  });
}

// Works like the fill walker, with the width as a fourth part. Flags may combine parts, for
// example 0x8000 | 0x4000 for width and colour, and each part is reported by its own bits.
UInt32 ApplyPenAttribute(ChartArea* area, UInt32 flags, const ChartPen& value, Handle objects,
                         OSErr* error) {
  AttributeWalker walker{area, error};
  return walker.Run(objects, [&](Handle object) -> UInt32 {
    const UInt8 kind = ObjectKind(object);
    UInt32 bits = 0;
    if (kind == kChartGraphObject) {
      bits = ChartPenToEngine(area, flags, value, ObjectData(object));
    } else if (kind == kChartTextObject || (kind >= kChartRectObject && kind <= kChartLineObject)) {
      // A text object stores the pen of its frame at a different offset from the pen of the drawn
      // shapes; using the wrong one would overwrite other fields of the stored object.
      const Size at = kind == kChartTextObject ? chartobj::kFramePen : chartobj::kPen;
      ChartPen pen = ObjGetPen(object, at);
      if (flags & kChartChangeLineWidth) {
        pen.width = value.width;
        bits |= kChartChangeLineWidth;
      }
      if (flags & kChartChangePenPattern) {
        pen.paint.kind = value.paint.kind;
        std::memcpy(pen.paint.pattern, value.paint.pattern, sizeof pen.paint.pattern);
        bits |= kChartChangePenShade | kChartChangePenPattern;
      } else if (flags & kChartChangePenShade) {
        pen.paint.kind = 1;
        pen.paint.SetShade(value.paint.Shade());
        bits |= kChartChangePenShade | kChartChangePenPattern;
      }
      if (flags & kChartChangePenColor) {
        pen.paint.color = value.paint.color;
        bits |= kChartChangePenColor;
      }
      ObjSetPen(object, at, pen);
    }
    ReportBits(area, bits, object);
    return bits;
  });
}

namespace chart_apply_paints {

// The paints the fill and pen routines set: a colour, a pattern of a kind,
// a shade of the solid kind.
ChartPaint ColourPaint(SInt32 color) {
  // Just the colour is meaningful; the other fields are defaults, which is why this paint must go
  // with a colour flag alone.
  ChartPaint paint;
  paint.color = color;
  return paint;
}

// A null pattern leaves the default pattern bytes, so a caller can set a kind that needs none.
ChartPaint PatternPaint(UInt8 kind, const UInt8 pattern[8]) {
  ChartPaint paint;
  paint.kind = kind;
  if (pattern != nullptr) std::memcpy(paint.pattern, pattern, sizeof paint.pattern);
  return paint;
}

// Kind 1 is set here as well as in the walkers, so that a chart, which is handed this paint
// directly, gets a kind and shade that agree.
ChartPaint ShadePaint(SInt16 level) {
  ChartPaint paint;
  paint.kind = 1;
  paint.SetShade(level);
  return paint;
}

}  // namespace chart_apply_paints

using chart_apply_paints::ColourPaint;
using chart_apply_paints::PatternPaint;
using chart_apply_paints::ShadePaint;

UInt32 ApplyFillColor(ChartArea* area, SInt32 color, Handle objects, OSErr* error) {
  return ApplyFillAttribute(area, kChartChangeFillColor, PenWithPaint(ColourPaint(color)), objects,
                            error);
}

UInt32 ApplyFillPattern(ChartArea* area, UInt8 kind, const UInt8 pattern[8], Handle objects,
                        OSErr* error) {
  return ApplyFillAttribute(area, kChartChangeFillPattern,
                            PenWithPaint(PatternPaint(kind, pattern)), objects, error);
}

UInt32 ApplyFillShade(ChartArea* area, SInt16 level, Handle objects, OSErr* error) {
  return ApplyFillAttribute(area, kChartChangeFillShade, PenWithPaint(ShadePaint(level)), objects,
                            error);
}

UInt32 ApplyPenColor(ChartArea* area, SInt32 color, Handle objects, OSErr* error) {
  return ApplyPenAttribute(area, kChartChangePenColor, PenWithPaint(ColourPaint(color)), objects,
                           error);
}

UInt32 ApplyPenPattern(ChartArea* area, UInt8 kind, const UInt8 pattern[8], Handle objects,
                       OSErr* error) {
  return ApplyPenAttribute(area, kChartChangePenPattern, PenWithPaint(PatternPaint(kind, pattern)),
                           objects, error);
}

UInt32 ApplyPenShade(ChartArea* area, SInt16 level, Handle objects, OSErr* error) {
  return ApplyPenAttribute(area, kChartChangePenShade, PenWithPaint(ShadePaint(level)), objects,
                           error);
}

UInt32 ApplyPenWidth(ChartArea* area, SInt16 width, Handle objects, OSErr* error) {
  // The paint in this pen is a default one, and the lone width flag keeps it from reaching the
  // objects.
  ChartPen pen;
  pen.width = width;
  return ApplyPenAttribute(area, kChartChangeLineWidth, pen, objects, error);
}

UInt32 ApplyLineArrows(ChartArea* area, UInt8 arrows, Handle objects) {
  AttributeWalker walker{area, nullptr};
  return walker.Run(objects, [&](Handle object) -> UInt32 {
    if (ObjectKind(object) != kChartLineObject) return 0;
    // SetLineArrows takes style and ends together. The line's current style is passed back in, and
    // the flag names the ends alone, so the style is kept.
    const UInt8 values[2] = {ObjGet8(object, chartobj::kArrowStyle), arrows};
    const UInt32 bits = SetLineArrows(area, kChartChangeArrowEnds, values, object);
    ReportBits(area, bits, object);
    return bits;
  });
}

UInt32 ApplyCornerRadius(ChartArea* area, SInt32 radius, Handle objects) {
  // No error pointer is needed, since the step stores one number and lays nothing out.
  AttributeWalker walker{area, nullptr};
  return walker.Run(objects, [&](Handle object) -> UInt32 {
    if (ObjectKind(object) != kChartRectObject) return 0;
    ObjSet32(object, chartobj::kCornerRadius, radius);
    ReportBits(area, kChartChangeCornerRadius, object);
    return kChartChangeCornerRadius;
  });
}

// The bits are reported before the layout calls, so if one of them runs out of memory the block is
// already marked. The cached image shows the old layout and is released, and the height is fitted
// last because it depends on the new line breaks.
UInt32 ApplyTextAlignmentTo(ChartArea* area, bool redraw, SInt16 alignment, Handle object) {
  TEHandle te = AppliedTextRecord(object);
  if (te == nullptr) return 0;
  ReportBits(area, kChartChangeTextAlignment, object);
  ReleaseObjectImageCache(area, object);
  ChartTESetAlignment(area, redraw, alignment, te);
  FitTextObjectHeight(area, object);
  return kChartChangeTextAlignment;
}

UInt32 ApplyTextAlignment(ChartArea* area, SInt16 alignment, Handle objects, OSErr* error) {
  AttributeWalker walker{area, error};
  return walker.Run(
      objects, [&](Handle object) { return ApplyTextAlignmentTo(area, false, alignment, object); },
      [&](Handle group) { RefitDerivedBounds(area, group); });
}

// Styling acts on the record's selection, so for the whole text the selection is widened to
// 0..teLength and then put back: with 3..7 selected in a 20-character text, 0..20 is styled and
// 3..7 is selected again afterwards.
UInt32 ApplyTextStyleTo(ChartArea* area, bool wholeText, bool redraw, SInt16 mode,
                        const TextStyle& style, Handle object) {
  TEHandle te = AppliedTextRecord(object);
  if (te == nullptr || mode == 0) return 0;
  const UInt32 bits = TextStyleModeBits(mode);
  ReportBits(area, bits, object);
  ReleaseObjectImageCache(area, object);
  const SInt16 selStart = (*te)->selStart;
  const SInt16 selEnd = (*te)->selEnd;
  if (wholeText) ChartTESetSelect(area, false, 0, (*te)->teLength, te);
  ChartTESetStyle(area, redraw, mode, &style, te);
  if (wholeText) ChartTESetSelect(area, false, selStart, selEnd, te);
  FitTextObjectHeight(area, object);
  return bits;
}

UInt32 ApplyTextStyle(ChartArea* area, SInt16 mode, const TextStyle& style, Handle objects,
                      OSErr* error) {
  if (mode == 0) return 0;
  AttributeWalker walker{area, error};
  return walker.Run(
      objects,
      [&](Handle object) -> UInt32 {
        const UInt8 kind = ObjectKind(object);
        if (kind == kChartTextObject)
          return ApplyTextStyleTo(area, true, false, mode, style, object);
        if (kind != kChartGraphObject) return 0;
        auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
        if (chart == nullptr) return 0;
        // The engine has its own style record, so the fields are carried over one by one; mode
        // tells it which of them count.
        ChartExternalStyle external;
        external.font = style.tsFont;
        external.face = style.tsFace;
        external.size = style.tsSize;
        external.color = style.tsColor;
        const SInt32 changed = SetSelectionTextStyle(area, mode, external, chart);
        // The engine answers in mode bits, naming what its selected part really took. They are
        // masked to the four style bits and turned into change bits, so a chart that took nothing
        // is neither marked nor resized.
        const UInt32 bits = TextStyleModeBits(SInt16(changed & doAll));
        if (bits != 0) {
          ReportBits(area, bits, object);
          SyncChartObjectSize(area, object);
        }
        return bits;
      },
      [&](Handle group) { RefitDerivedBounds(area, group); });
}

// ---------------------------------------------------------------------------
// The open text block and the records that undo its styles.

void ApplyToOpenText(ChartArea* area, const ChartTextAttribute& params,
                     ChartOpenTextHandler handler) {
  // The handler may change styles, alignment or characters, so the cache, height and selection
  // bounds are brought up to date after it whatever it did.
  Handle object = params.target;
  if (area == nullptr || AppliedTextRecord(object) == nullptr || handler == nullptr) return;
  Rect oldBox;
  // The old box has to be taken before the handler runs: if the block shrinks, the area it gives
  // up lies outside the new box and would otherwise not be redrawn.
  ObjectUpdateBox(area, &oldBox, object);
  handler(area, params);
  ReleaseObjectImageCache(area, object);
  FitTextObjectHeight(area, object);
  if (params.key == '\r' && !(ObjectFlags(object) & kChartObjFixedHeight)) {
    // A return at the end of the text opens a line that has no character
    // yet, which the text's own height does not count.
    FontInfo info;
    GetFontInfo(&info);
    ChartDocRect bounds;
    ObjectBounds(area, &bounds, object);
    // Bounds are in units of 1024 to the font's unit, and a block grows as bottom decreases.
    // Ascent 9, descent 2 and leading 1 give 12, so bottom drops by 12288. The sum is done in 64
    // bits and clamped so that it cannot wrap.
    const SInt64 line = SInt64(info.ascent) + info.descent + info.leading;
    bounds.bottom = SInt32(std::max<SInt64>(SInt64(bounds.bottom) - line * 1024, -0x7FFFFFFF));
    SetObjectBounds(object, bounds);
    SyncTextObjectRects(area, object);
  }
  UpdateSelectionBounds(area);
  Rect newBox;
  ObjectUpdateBox(area, &newBox, object);
  InvalidateContentRect(area, oldBox);
  InvalidateContentRect(area, newBox);
}

// An exchange, so a second call with the same arguments brings the first state back, which lets
// one routine serve undo and redo. The caller owns *styles before and after: the scrap passed in
// is disposed once used and replaced by a new one holding the former styles.
void SwapTextStyle(ChartArea* area, SInt32 start, SInt32 end, StScrpHandle* styles,
                   SInt16* alignment, TEHandle textRecord) {
  if (textRecord == nullptr) return;
  if (styles != nullptr && *styles != nullptr) {
    const SInt16 selStart = (*textRecord)->selStart;
    const SInt16 selEnd = (*textRecord)->selEnd;
    // Fetching the scrap names no range, so [start, end) is selected first; the user's selection
    // is put back below whether or not a scrap was had.
    ChartTESetSelect(area, false, start, end, textRecord);
    // The current styles are taken before the saved ones go in, so that a
    // scrap that cannot be had leaves both as they were.
    StScrpHandle current = ChartTEGetStyleScrap(area, false, textRecord);
    if (current != nullptr) {
      ChartTEUseStyleScrap(area, false, start, end, *styles, textRecord);
      ChartDisposeHandle(styles);
      *styles = current;
    }
    ChartTESetSelect(area, false, selStart, selEnd, textRecord);
  }
  if (alignment != nullptr && *alignment != kChartTextAlignmentNotSaved) {
    // The record's own justification, not the one menus show (0 and -2
    // both mean flush left), so that the bytes a document stores come back.
    const SInt16 current = (*textRecord)->just;
    (*textRecord)->just = *alignment;
    // just was written straight into the record, so the lines must be computed again before
    // anything measures or draws them.
    ChartTECalText(area, textRecord);
    *alignment = current;
  }
}

// Undo and redo both come here, since each run leaves the opposite state in the record.
void UndoTextStyleEdit(ChartArea* area) {
  Handle block = area != nullptr ? area->undoData[0] : nullptr;
  // A block too short for the record cannot be one, and is left alone rather than read past its
  // end.
  if (block == nullptr || *block == nullptr ||
      GetHandleSize(block) < Size(sizeof(ChartTextStyleUndo)))
    return;
  ChartTextStyleUndo record;
  std::memcpy(&record, *block, sizeof record);
  // The open text block is tried first; otherwise the object is looked up by id, because a handle
  // kept from the time of the edit might no longer be valid.
  Handle object = area->textEdit;
  if (object == nullptr || ObjectId(object) != record.objectId)
    object = FindObjectById(area, true, record.objectId, area->objects);
  TEHandle te = AppliedTextRecord(object);
  if (te == nullptr) return;  // the block is gone
  Rect oldBox;
  ObjectUpdateBox(area, &oldBox, object);
  SwapTextStyle(area, record.start, record.end, &record.styles, &record.alignment, te);
  // The swap disposed the old scrap, so the record must be stored again or it would keep a dead
  // handle for the next undo. *block is read afresh, as the calls between may have moved the
  // memory.
  std::memcpy(*block, &record, sizeof record);
  MarkObjectChanged(area, object);
  ReleaseObjectImageCache(area, object);
  FitTextObjectHeight(area, object);
  Rect newBox;
  ObjectUpdateBox(area, &newBox, object);
  InvalidateContentRect(area, oldBox);
  InvalidateContentRect(area, newBox);
}

// The scrap goes first, because its handle is stored inside the record and would be lost with it.
// A block too short to hold a record is simply freed.
void DisposeTextStyleUndo(Handle* record) {
  if (record == nullptr || *record == nullptr) return;
  if (**record != nullptr && GetHandleSize(*record) >= Size(sizeof(ChartTextStyleUndo))) {
    ChartTextStyleUndo saved;
    std::memcpy(&saved, **record, sizeof saved);
    ChartDisposeHandle(&saved.styles);
  }
  ChartDisposeHandle(record);
}

namespace {
// A kind-6 value: the style scrap handle, then the int16 alignment.
void PutTextSnapshotValue(UInt8* value, StScrpHandle styles, SInt16 alignment) {
  // Values are packed without padding: with 8-byte handles a record is 4 + 8 + 2 = 14 bytes, so
  // the handle may lie at an unaligned address and is copied bytewise instead of through a typed
  // pointer.
  std::memcpy(value, &styles, sizeof styles);
  std::memcpy(value + sizeof styles, &alignment, sizeof alignment);
}
void GetTextSnapshotValue(const UInt8* value, StScrpHandle* styles, SInt16* alignment) {
  std::memcpy(styles, value, sizeof *styles);
  std::memcpy(alignment, value + sizeof *styles, sizeof *alignment);
}
}  // namespace

// The value starts 4 bytes in, after the object's id. An object that is no text block gets a nil
// scrap and -128, which the swap treats as nothing to exchange.
void CaptureTextStyleSnapshot(ChartArea* area, Ptr record, Handle object) {
  TEHandle te = AppliedTextRecord(object);
  StScrpHandle styles = te != nullptr ? ChartTEGetStyleScrap(area, true, te) : nullptr;
  PutTextSnapshotValue(reinterpret_cast<UInt8*>(record) + 4, styles, kChartTextAlignmentNotSaved);
}

// Stores the record's raw justification, so that -2 and 0 stay distinct when it is swapped back.
void CaptureTextAlignmentSnapshot(ChartArea*, Ptr record, Handle object) {
  TEHandle te = AppliedTextRecord(object);
  PutTextSnapshotValue(reinterpret_cast<UInt8*>(record) + 4, nullptr,
                       te != nullptr ? (*te)->just : kChartTextAlignmentNotSaved);
}

void SwapTextStyleSnapshot(ChartArea* area, UInt8* value, Handle object) {
  TEHandle te = AppliedTextRecord(object);
  if (te == nullptr) return;
  StScrpHandle styles = nullptr;
  SInt16 alignment = kChartTextAlignmentNotSaved;
  GetTextSnapshotValue(value, &styles, &alignment);
  // The range is the text's present length, not one saved with the snapshot. Afterwards the value
  // holds the block's former state, and must be written back because the scrap it held is gone.
  SwapTextStyle(area, 0, (*te)->teLength, &styles, &alignment, te);
  PutTextSnapshotValue(value, styles, alignment);
  ReleaseObjectImageCache(area, object);
  FitTextObjectHeight(area, object);
}

void DisposeTextStyleSnapshotValue(UInt8* value) {
  StScrpHandle styles = nullptr;
  SInt16 alignment = 0;
  GetTextSnapshotValue(value, &styles, &alignment);
  ChartDisposeHandle(&styles);
  // Storing nil keeps a later swap or dispose from using the freed handle; the alignment is left
  // as it was.
  PutTextSnapshotValue(value, nullptr, alignment);
}

void RefitGroupBounds(ChartArea* area, Handle list) {
  const SInt16 n = ObjectArrayCount(list);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (object == nullptr || ObjectKind(object) != kChartGroupObject) continue;
    // Depth first: an outer group's bounds are taken from its members, so inner groups have to be
    // right before it is fitted.
    RefitGroupBounds(area, ObjectMembers(object));
    RefitDerivedBounds(area, object);
  }
}
