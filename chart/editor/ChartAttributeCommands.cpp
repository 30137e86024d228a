// Every command of the selection runs the same five steps: no selection
// changes the area's default; otherwise the selection's box is remembered,
// the undo record is made (the engine's own for a chart whose part is
// selected, else an attribute snapshot of the kinds the command touches),
// the walker of chart/editor/ChartApplyAttributes.h applies the value, and
// what changed is invalidated. The commands differ only in their snapshot,
// their walker and their default, which is what the tables below hold.
//
// A walker that fails part-way has changed some objects and not others.
// The snapshot taken before the change holds every object's old value, so
// restoring it gives back the selection as it was; the undo record then
// goes, since there is no change left to undo.
#include "chart/editor/ChartAttributeCommands.h"

#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Memory.h"

namespace {

// Object kind masks of the snapshots: bit k - 1 for kind k.
constexpr UInt32 KindBit(UInt8 kind) { return 1u << (kind - 1); }
// The masks keep a snapshot to the kinds that its walker can change. A kind missing here would
// have no old value to go back to on Undo or after a failure.
constexpr UInt32 kTextKinds = KindBit(kChartTextObject);
constexpr UInt32 kRectKinds = KindBit(kChartRectObject);
constexpr UInt32 kFilledKinds =
    KindBit(kChartRectObject) | KindBit(kChartPolygonObject) | KindBit(kChartArcObject);
// Rotated images take a fill colour and a shade but no fill pattern, which is why the pattern
// command uses the narrower kFilledKinds.
constexpr UInt32 kImageAndFilledKinds = kFilledKinds | KindBit(kChartRotatedImageObject);
constexpr UInt32 kLineKinds = KindBit(kChartLineObject);
constexpr UInt32 kPenKinds = kTextKinds | kFilledKinds | kLineKinds;

// Whether the selection's first object is a chart with one of its parts
// selected: the engine then keeps the undo state of that part itself.
bool FirstIsChartWithPart(Handle members) {
  // Only the first member decides. An empty list gives nil and so false, and a chart with a
  // selected part further back in the list goes through the snapshot like other objects.
  Handle first = ObjectArrayAt(members, 0);
  if (first == nullptr || ObjectKind(first) != kChartGraphObject) return false;
  auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(first));
  return chart != nullptr && ChartGet32(chart, chartrec::kSelection) != 0;
}

// What one selection command does.
using ApplyStep = UInt32 (*)(ChartArea* area, const void* value, Handle members, OSErr* error);
// The apply step isn't part of this record because it reads its value through an untyped pointer.
// Each caller passes both together, and the pointer must have the type which its step casts to.
struct SelectionCommand {
  SInt16 snapshotKind;
  UInt32 kindMask;
  bool chartPart;                // a chart's selected part takes it through the engine's undo
  ChartSnapshotCapture capture;  // nil: the snapshot kind's own
};

// The area must have a selection; the callers handle the case without one before they come here.
OSErr RunOnSelection(ChartArea* area, const SelectionCommand& command, ApplyStep apply,
                     const void* value) {
  Handle members = ObjectMembers(area->selection);
  Rect oldBox;
  // The box is taken before the change because objects can shrink. If a pen goes from 10 to 1, the
  // outer part of the old line lies outside the new box and would stay on the screen.
  ObjectUpdateBox(area, &oldBox, area->selection);
  if (command.chartPart && FirstIsChartWithPart(members)) {
    BeginUndo(area, kChartUndoChart);
  } else {
    // The snapshot must come before the apply step, since it is both the undo record and the only
    // source for taking back a half-done change.
    TakeAttributeSnapshot(
        area, command.snapshotKind, true, command.kindMask,
        command.capture != nullptr ? command.capture : SnapshotCaptureFor(command.snapshotKind),
        members);
  }
  const SInt32 maskBefore = area->linkFlags;
  OSErr err = noErr;
  // The step returns the link flags its changes call for, with 0 meaning that it changed nothing.
  // Failure is reported separately through err.
  const UInt32 bits = apply(area, value, members, &err);
  if (err != noErr) {
    // Only an attribute snapshot can be restored here. The record of a chart part is of another
    // kind and stays as it is, and if no snapshot could be made there is nothing to restore from.
    if (area->undo.kind == kChartUndoAttributes && area->undoData[0] != nullptr) {
      // Restoring reads the snapshot in undoData, so the record may be forgotten only afterwards.
      // The link flags are put back last, which also takes away whatever the restore set in them.
      RestoreSnapshot(area, true, area->undoData[0], area->objects);
      ForgetUndo(area);
      area->linkFlags = maskBefore;
    }
    // The bounds are worked out again on failure too, because objects may have changed and changed
    // back, and both boxes are redrawn.
    UpdateSelectionBounds(area);
    Rect newBox;
    ObjectUpdateBox(area, &newBox, area->selection);
    InvalidateContentRect(area, oldBox);
    InvalidateContentRect(area, newBox);
    return err;
  }
  area->linkFlags = SInt32(UInt32(area->linkFlags) | bits);
  // If nothing changed, the document stays unmarked and nothing is redrawn.
  if (bits == 0) return noErr;
  MarkAreaDirty(area);
  // The bounds must be brought up to date first, because the new box is computed from the
  // selection group.
  UpdateSelectionBounds(area);
  Rect newBox;
  ObjectUpdateBox(area, &newBox, area->selection);
  InvalidateContentRect(area, oldBox);
  InvalidateContentRect(area, newBox);
  return noErr;
}

// The pattern bytes of index (1-based) in the area's fill or pen patterns;
// false for an index outside them.
bool PatternAt(const ChartArea* area, bool pen, SInt16 index, UInt8 pattern[8]) {
  // An index outside the range leaves the caller's bytes untouched, so callers must initialise
  // them.
  if (index < 1 || index > kChartPatternCount) return false;
  if (pen) {
    std::memcpy(pattern, area->penPatterns[index - 1], 8);
  } else {
    // Fill patterns lie in the area's settings as 8 bytes each, one after another: index 3 is read
    // from bytes 16 to 23 of the block.
    for (int i = 0; i < 8; ++i)
      pattern[i] = AreaSetting8(area, chartset::kFillPatterns + Size(index - 1) * 8 + Size(i));
  }
  return true;
}

// Two values have to travel through the one pointer that an apply step gets.
struct PatternValue {
  UInt8 kind;
  UInt8 pattern[8];
};

// Corner radius and arrow heads don't apply to a chart's parts, so these two commands use the
// snapshot even if the first object is a chart with a part selected.
constexpr SelectionCommand kCornerCommand{kChartSnapCornerRadius, kRectKinds, false, nullptr};
constexpr SelectionCommand kFillColorCommand{kChartSnapFillColor, kImageAndFilledKinds, true,
                                             nullptr};
constexpr SelectionCommand kFillPatternCommand{kChartSnapFill, kFilledKinds, true, nullptr};
constexpr SelectionCommand kFillShadeCommand{kChartSnapFill, kImageAndFilledKinds, true, nullptr};
constexpr SelectionCommand kArrowCommand{kChartSnapArrows, kLineKinds, false, nullptr};
constexpr SelectionCommand kLineWidthCommand{kChartSnapLineWidth, kPenKinds, true, nullptr};
constexpr SelectionCommand kPenColorCommand{kChartSnapPenColor, kPenKinds, true, nullptr};
// Shade and pattern share this command because both replace the kind of the pen's paint and not
// just one value in it.
constexpr SelectionCommand kPenPatternCommand{kChartSnapPen, kPenKinds, true, nullptr};

}  // namespace

OSErr SetCornerRadius(ChartArea* area, SInt32 radius) {
  if (area == nullptr) return paramErr;
  // Without a selection the value becomes the default of the area, and no undo record is made. The
  // other setters follow the same rule.
  if (area->selection == nullptr) {
    MarkAreaDirty(area);
    SetAreaSetting32(area, chartset::kCornerRadius, radius);
    return noErr;
  }
  return RunOnSelection(
      area, kCornerCommand,
      [](ChartArea* a, const void* v, Handle members, OSErr*) {
        // This walker has no way to report an error, so the restoring branch of RunOnSelection is
        // never taken for it. The same holds for the arrow heads.
        return ApplyCornerRadius(a, *static_cast<const SInt32*>(v), members);
      },
      &radius);
}

OSErr SetFillColor(ChartArea* area, SInt32 color) {
  if (area == nullptr) return paramErr;
  if (area->selection == nullptr) {
    MarkAreaDirty(area);
    // The default is read, changed in one field and written back whole, so the kind and pattern of
    // the fill survive a new colour.
    ChartPaint fill = AreaDefaultFill(area);
    fill.color = color;
    SetAreaDefaultFill(area, fill);
    return noErr;
  }
  return RunOnSelection(
      area, kFillColorCommand,
      [](ChartArea* a, const void* v, Handle members, OSErr* error) {
        return ApplyFillColor(a, *static_cast<const SInt32*>(v), members, error);
      },
      &color);
}

OSErr SetFillPattern(ChartArea* area, UInt8 kind, SInt16 patternIndex) {
  if (area == nullptr) return paramErr;
  PatternValue value{kind, {}};
  // An index outside the patterns isn't an error, since the kind is still applied. The default
  // then keeps its old pattern, while a selection is given the kind with eight zero bytes.
  const bool hasPattern = PatternAt(area, false, patternIndex, value.pattern);
  if (area->selection == nullptr) {
    MarkAreaDirty(area);
    ChartPaint fill = AreaDefaultFill(area);
    fill.kind = kind;
    if (hasPattern) std::memcpy(fill.pattern, value.pattern, 8);
    SetAreaDefaultFill(area, fill);
    return noErr;
  }
  return RunOnSelection(
      area, kFillPatternCommand,
      [](ChartArea* a, const void* v, Handle members, OSErr* error) {
        const auto* p = static_cast<const PatternValue*>(v);
        return ApplyFillPattern(a, p->kind, p->pattern, members, error);
      },
      &value);
}

OSErr SetFillShade(ChartArea* area, SInt16 shade) {
  if (area == nullptr) return paramErr;
  if (area->selection == nullptr) {
    MarkAreaDirty(area);
    ChartPaint fill = AreaDefaultFill(area);
    // The kind is set along with the shade, so a default that was a pattern before becomes a
    // shade.
    fill.kind = kChartPaintShade;
    fill.SetShade(shade);
    SetAreaDefaultFill(area, fill);
    return noErr;
  }
  return RunOnSelection(
      area, kFillShadeCommand,
      [](ChartArea* a, const void* v, Handle members, OSErr* error) {
        return ApplyFillShade(a, *static_cast<const SInt16*>(v), members, error);
      },
      &shade);
}

// One byte holds the setting for both the default and the selected lines, and it is passed on
// without a range check.
OSErr SetArrowHeads(ChartArea* area, UInt8 arrows) {
  if (area == nullptr) return paramErr;
  if (area->selection == nullptr) {
    MarkAreaDirty(area);
    SetAreaSetting8(area, chartset::kArrowEnds, arrows);
    return noErr;
  }
  return RunOnSelection(
      area, kArrowCommand,
      [](ChartArea* a, const void* v, Handle members, OSErr*) {
        return ApplyLineArrows(a, *static_cast<const UInt8*>(v), members);
      },
      &arrows);
}

OSErr SetLineWidth(ChartArea* area, SInt16 width) {
  if (area == nullptr) return paramErr;
  if (area->selection == nullptr) {
    MarkAreaDirty(area);
    // Width belongs to the pen itself while colour, shade and pattern belong to its paint, so the
    // paint is written back as it was read.
    ChartPen pen = AreaDefaultPen(area);
    pen.width = width;
    SetAreaDefaultPen(area, pen);
    return noErr;
  }
  return RunOnSelection(
      area, kLineWidthCommand,
      [](ChartArea* a, const void* v, Handle members, OSErr* error) {
        return ApplyPenWidth(a, *static_cast<const SInt16*>(v), members, error);
      },
      &width);
}

OSErr SetPenColor(ChartArea* area, SInt32 color) {
  if (area == nullptr) return paramErr;
  if (area->selection == nullptr) {
    MarkAreaDirty(area);
    ChartPen pen = AreaDefaultPen(area);
    pen.paint.color = color;
    SetAreaDefaultPen(area, pen);
    return noErr;
  }
  return RunOnSelection(
      area, kPenColorCommand,
      [](ChartArea* a, const void* v, Handle members, OSErr* error) {
        return ApplyPenColor(a, *static_cast<const SInt32*>(v), members, error);
      },
      &color);
}

OSErr SetPenShade(ChartArea* area, SInt16 shade) {
  if (area == nullptr) return paramErr;
  if (area->selection == nullptr) {
    MarkAreaDirty(area);
    ChartPen pen = AreaDefaultPen(area);
    // As with the fill, a shade changes the paint's kind too. That is why the selection is saved
    // with the whole-pen snapshot and not the colour one.
    pen.paint.kind = kChartPaintShade;
    pen.paint.SetShade(shade);
    SetAreaDefaultPen(area, pen);
    return noErr;
  }
  return RunOnSelection(
      area, kPenPatternCommand,
      [](ChartArea* a, const void* v, Handle members, OSErr* error) {
        return ApplyPenShade(a, *static_cast<const SInt16*>(v), members, error);
      },
      &shade);
}

OSErr SetPenPattern(ChartArea* area, UInt8 kind, SInt16 patternIndex) {
  if (area == nullptr) return paramErr;
  PatternValue value{kind, {}};
  // Pen patterns come from the area's own penPatterns array and fill patterns from its settings,
  // so the same index can give different bytes in the two commands.
  const bool hasPattern = PatternAt(area, true, patternIndex, value.pattern);
  if (area->selection == nullptr) {
    MarkAreaDirty(area);
    ChartPen pen = AreaDefaultPen(area);
    pen.paint.kind = kind;
    if (hasPattern) std::memcpy(pen.paint.pattern, value.pattern, 8);
    SetAreaDefaultPen(area, pen);
    return noErr;
  }
  return RunOnSelection(
      area, kPenPatternCommand,
      [](ChartArea* a, const void* v, Handle members, OSErr* error) {
        const auto* p = static_cast<const PatternValue*>(v);
        return ApplyPenPattern(a, p->kind, p->pattern, members, error);
      },
      &value);
}

// ---------------------------------------------------------------------------
// Text commands.

namespace {

// All four fields are copied whatever the command. The mode passed beside the style says which of
// them count.
TextStyle StyleOf(const ChartTextAttribute& params) {
  TextStyle style;
  style.tsFont = params.font;
  style.tsFace = params.face;
  style.tsSize = params.size;
  style.tsColor = params.color;
  return style;
}

// The open text block: its selected text takes the style, or the block the
// alignment, undoable through a text-style record.
void OpenTextHandler(ChartArea* area, const ChartTextAttribute& params) {
  // ApplyTextAttribute has set the target to the open text block, so its data can be taken as a
  // text-edit handle.
  Handle block = params.target;
  auto te = reinterpret_cast<TEHandle>(ObjectData(block));
  // Exactly one of the two is saved, the styles or the alignment, and it must be saved before the
  // text changes.
  BeginTextStyleUndo(area, !params.alignmentCommand, params.alignmentCommand, block);
  if (params.alignmentCommand) {
    ChartTESetAlignment(area, false, params.alignment, te);
    MarkObjectChanged(area, block);
  } else {
    const TextStyle style = StyleOf(params);
    (void)ApplyTextStyleTo(area, false, false, params.mode, style, block);
  }
}

// Style and alignment share a snapshot kind but save different data, so each names its own
// capture. Only the style command can act on a chart's selected part.
constexpr SelectionCommand kTextStyleCommand{kChartSnapTextStyle, kTextKinds, true,
                                             CaptureTextStyleSnapshot};
constexpr SelectionCommand kTextAlignmentCommand{kChartSnapTextStyle, kTextKinds, false,
                                                 CaptureTextAlignmentSnapshot};

void ApplyTextDefaults(ChartArea* area, const ChartTextAttribute& params) {
  if (params.alignmentCommand) {
    SetAreaSetting8(area, chartset::kTextAlignment, UInt8(params.alignment));
    return;
  }
  // The mode is a set of bits and each one is handled on its own, so one call can set several
  // defaults and leaves the others alone.
  if (params.mode & doFont) SetAreaSetting16(area, chartset::kTextFont, params.font);
  if (params.mode & doSize) SetAreaSetting16(area, chartset::kTextSize, params.size);
  if (params.mode & doFace) {
    // With doToggle the face bits are flipped, otherwise replaced. Bold is 1 and italic 2, so
    // toggling bold on 3 leaves 2, and toggling it again gives 3.
    const SInt16 face = AreaSetting16(area, chartset::kTextFace);
    SetAreaSetting16(area, chartset::kTextFace,
                     (params.mode & doToggle) ? SInt16(face ^ params.face) : SInt16(params.face));
  }
  if (params.mode & doColor)
    SetAreaSetting32(area, chartset::kTextColor, SInt32(ChartPackRGB(params.color)));
}

}  // namespace

void BeginTextStyleUndo(ChartArea* area, bool saveStyles, bool saveAlignment, Handle textObject) {
  TEHandle te = (ObjectKind(textObject) == kChartTextObject
                     ? reinterpret_cast<TEHandle>(ObjectData(textObject))
                     : nullptr);
  // For an object that isn't text the function returns before BeginUndo, so an existing record is
  // kept.
  if (area == nullptr || te == nullptr) return;
  BeginUndo(area, kChartUndoTextStyle);
  Handle block = NewHandleClear(sizeof(ChartTextStyleUndo));
  // Running out of memory isn't reported. The record is dropped and the caller's change goes ahead
  // without undo.
  if (block == nullptr) {
    ForgetUndo(area);
    return;
  }
  ChartTextStyleUndo record;
  // The object is kept by its id and not by its handle, together with the selected range at this
  // moment.
  record.objectId = ObjectId(textObject);
  record.start = (*te)->selStart;
  record.end = (*te)->selEnd;
  if (saveStyles) {
    record.styles = ChartTEGetStyleScrap(area, false, te);
    if (record.styles == nullptr) {
      // The block isn't in undoData yet, so ForgetUndo wouldn't find it and it has to be disposed
      // of here.
      ChartDisposeHandle(&block);
      ForgetUndo(area);
      return;
    }
  }
  if (saveAlignment) record.alignment = (*te)->just;
  // The record is built on the stack and copied only now because allocating can move a relocatable
  // block. No allocation comes between the dereference and the copy.
  std::memcpy(*block, &record, sizeof record);
  area->undoData[0] = block;
}

OSErr ApplyTextAttribute(ChartArea* area, const ChartTextAttribute& params) {
  if (area == nullptr) return paramErr;
  // The order of the tests matters. An open text block comes first although it is part of a
  // selection, then the selected objects, and the defaults only if there is no selection.
  if (area->selection != nullptr && area->textEdit != nullptr) {
    // Changes inside the open block are reported when it closes.
    MarkAreaDirty(area);
    const SInt32 maskBefore = area->linkFlags;
    // The parameters are const and the handler needs a target, so a copy carries the open block to
    // it.
    ChartTextAttribute open = params;
    open.target = area->textEdit;
    ApplyToOpenText(area, open, OpenTextHandler);
    area->linkFlags = maskBefore;
    return noErr;
  }
  if (area->selection != nullptr) {
    if (params.alignmentCommand) {
      // Only the alignment is passed on, so the step casts to SInt16. The style command below
      // passes the whole parameter record.
      return RunOnSelection(
          area, kTextAlignmentCommand,
          [](ChartArea* a, const void* v, Handle members, OSErr* error) {
            return ApplyTextAlignment(a, *static_cast<const SInt16*>(v), members, error);
          },
          &params.alignment);
    }
    return RunOnSelection(
        area, kTextStyleCommand,
        [](ChartArea* a, const void* v, Handle members, OSErr* error) {
          const auto* p = static_cast<const ChartTextAttribute*>(v);
          return ApplyTextStyle(a, p->mode, StyleOf(*p), members, error);
        },
        &params);
  }
  MarkAreaDirty(area);
  ApplyTextDefaults(area, params);
  return noErr;
}

OSErr SetTextFont(ChartArea* area, SInt16 font) {
  ChartTextAttribute params;
  // Each of these setters fills one field and names it in the mode; the other fields keep their
  // initial values and are ignored.
  params.mode = doFont;
  params.font = font;
  return ApplyTextAttribute(area, params);
}

OSErr SetTextSize(ChartArea* area, SInt16 size) {
  ChartTextAttribute params;
  params.mode = doSize;
  params.size = size;
  return ApplyTextAttribute(area, params);
}

OSErr SetTextFace(ChartArea* area, UInt8 face) {
  ChartTextAttribute params;
  // Face 0 means plain and must replace the old face, since flipping no bits would change nothing:
  // 3 toggled with 0 stays 3. Any other face is toggled, so choosing bold twice turns it off
  // again.
  params.mode = face == 0 ? SInt16(doFace) : SInt16(doFace | doToggle);
  params.face = face;
  return ApplyTextAttribute(area, params);
}

OSErr SetTextColor(ChartArea* area, SInt32 color) {
  ChartTextAttribute params;
  params.mode = doColor;
  // The colour comes packed and the text style needs its separate components. The default is
  // packed again when it is stored.
  ChartUnpackRGB(UInt32(color), &params.color);
  return ApplyTextAttribute(area, params);
}

OSErr SetTextAlignment(ChartArea* area, SInt16 alignment) {
  ChartTextAttribute params;
  // The flag alone selects the alignment path, and the mode isn't looked at there.
  params.alignmentCommand = true;
  params.alignment = alignment;
  return ApplyTextAttribute(area, params);
}
