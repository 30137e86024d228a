// The queries share one shape: a walk that takes each object's value of
// the attribute (or none), keeps the first and stops at the first that
// differs. Groups are walked through their members unless a query says the
// top level decides; a group member that differs ends the whole walk, as
// any other object does.
#include "chart/editor/ChartCommonAttributes.h"

#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObject.h"
#include "platform/Memory.h"

namespace {

// The walk's state: whether a value was found and whether two differed.
template <typename T>
struct Agreement {
  // The two flags encode the three statuses: neither set means no carrier was met, found alone
  // means agreement, and mixed is only ever set after found.
  bool found = false;
  bool mixed = false;
  T value{};
};

// Visits every object of the array (groups' members at every depth when
// deep); take(object, &value) answers whether the object carries the
// attribute, same(a, b) whether two values agree.
template <typename T, typename Take, typename Same>
void Walk(Handle array, bool deep, Agreement<T>* state, const Take& take, const Same& same) {
  const SInt16 n = ObjectArrayCount(array);
  // Recursive calls share the state, so a difference found deep inside a group also ends the loop
  // of each enclosing level through this test.
  for (SInt16 i = 0; i < n && !state->mixed; ++i) {
    Handle object = ObjectArrayAt(array, i);
    if (object == nullptr) continue;
    // With deep false a group is handed to take like any other object, so its own value counts and
    // its members are not looked at.
    if (deep && ObjectKind(object) == kChartGroupObject) {
      Walk(ObjectMembers(object), true, state, take, same);
      continue;
    }
    T value{};
    if (!take(object, &value)) continue;
    // The first carrier's value is the reference for the rest of the walk. Line widths 1024, 1024,
    // 2048 store 1024, pass the second object and set mixed at the third.
    if (!state->found) {
      state->found = true;
      state->value = value;
    } else if (!same(state->value, value)) {
      state->mixed = true;
    }
  }
}

// Turns a finished walk into the status and the out value. The out value is written in each case,
// so a caller's earlier content does not survive a status of 1 or 2.
template <typename T>
SInt16 Answer(const Agreement<T>& state, T mixedValue, T* out) {
  if (state.found && !state.mixed) {
    *out = state.value;
    return kChartCommonAgree;
  }
  *out = mixedValue;
  return state.mixed ? kChartCommonMixed : kChartCommonNone;
}

// A named template, so that an instance such as Equal<SInt32> can be passed as Walk's same
// argument.
template <typename T>
bool Equal(const T& a, const T& b) {
  return a == b;
}

bool IsFilledKind(UInt8 kind) {
  return kind == kChartRectObject || kind == kChartPolygonObject || kind == kChartArcObject;
}
// The range test relies on the kinds from rectangle to line being numbered consecutively; a new
// kind placed between them would be read as having a pen at kPen.
bool CarriesPen(UInt8 kind) {
  return kind == kChartTextObject || (kind >= kChartRectObject && kind <= kChartLineObject);
}
// Meaningful only for kinds that CarriesPen accepts: each kind other than text gets kPen, so the
// check has to come first.
Size PenOffsetOf(UInt8 kind) {
  return kind == kChartTextObject ? chartobj::kFramePen : chartobj::kPen;
}

// A rotated image keeps only a paint kind and a shade level of its own.
bool TakeFillPaint(Handle object, ChartPaint* paint) {
  const UInt8 kind = ObjectKind(object);
  if (kind == kChartRotatedImageObject) {
    *paint = ChartPaint{};
    // The paint was just reset, so its colour and the rest of its fields are defaults here. The
    // image's colour is read separately, by CommonFillColor.
    paint->kind = ObjGet8(object, chartobj::kImagePaintKind);
    paint->SetShade(ObjGet16(object, chartobj::kImageShade));
    return true;
  }
  if (!IsFilledKind(kind)) return false;
  *paint = ObjGetPaint(object, chartobj::kFill);
  return true;
}

// Fetches the whole pen wherever the kind stores it; the paint, colour and width queries each pick
// their field from the result.
bool TakePen(Handle object, ChartPen* pen) {
  const UInt8 kind = ObjectKind(object);
  if (!CarriesPen(kind)) return false;
  *pen = ObjGetPen(object, PenOffsetOf(kind));
  return true;
}

// A text block's data handle is its text record. The null for other kinds is the callers' signal
// to skip the object.
TEHandle TextBlockRecord(Handle object) {
  return ObjectKind(object) == kChartTextObject ? reinterpret_cast<TEHandle>(ObjectData(object))
                                                : nullptr;
}

// The style combination of CommonTextStyle: the first answer whole, then
// attribute by attribute.
void CombineStyle(const ChartCommonStyle& next, ChartCommonStyle* into) {
  // A mixed value is sticky: once font is -1, a later block with a real font differs from it and
  // writes -1 again. A block that is mixed in itself brings -1 along in the same way.
  if (next.font != into->font) into->font = kChartMixedFont;
  if (next.size != into->size) into->size = kChartMixedSize;
  // Faces are bit sets and shrink to what is shared: bold (1) with bold italic (3) leaves 1, while
  // bold (1) with italic (2) leaves 0 and becomes 0x8000. Two plain blocks are equal, skip this
  // step and stay 0. The first test keeps 0x8000 from being intersected as if it were a face.
  if (into->face != kChartMixedFace && next.face != into->face) {
    const UInt16 both = UInt16(into->face & next.face);
    into->face = (both == 0 || next.face == kChartMixedFace) ? kChartMixedFace : both;
  }
  if (next.color != into->color) into->color = kChartMixedColor;
}

// Unlike Walk, this visits each block to the end: after the size has become mixed, a later block
// can still change the font, face or colour.
void WalkTextStyles(ChartArea* area, Handle array, bool* found, ChartCommonStyle* style) {
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(array, i);
    if (object == nullptr) continue;
    if (ObjectKind(object) == kChartGroupObject) {
      WalkTextStyles(area, ObjectMembers(object), found, style);
      continue;
    }
    TEHandle te = TextBlockRecord(object);
    if (te == nullptr) continue;
    ChartCommonStyle one;
    TextStyleSummary(area, true, &one, te);
    if (!*found) {
      *found = true;
      *style = one;
    } else {
      CombineStyle(one, style);
    }
  }
}

// The format text shared by every reference of one block; false when the
// block has none or its references differ (*mixed then set).
bool BlockReferenceFormat(ChartArea* area, Handle object, Str255 format, bool* mixed) {
  Handle refs =
      ObjectKind(object) == kChartTextObject ? ChartObjectSidePart(object)->fieldRefs : nullptr;
  const SInt16 n = FieldRefCount(refs);
  bool found = false;
  // References are numbered from 1 to n inclusive, unlike the objects of an array, which start at
  // 0.
  for (SInt16 i = 1; i <= n; ++i) {
    Handle ref = FieldRefAt(refs, i);
    if (ref == nullptr) continue;
    Str255 one;
    GetFieldRefFormat(area, one, ref);
    if (!found) {
      // The format is a Pascal string with its length in byte 0, hence the + 1: "0.00" copies 5
      // bytes. Comparing from byte 0 makes strings of different length differ at once.
      std::memcpy(format, one, size_t(one[0]) + 1);
      found = true;
    } else if (std::memcmp(format, one, size_t(one[0]) + 1) != 0) {
      *mixed = true;
      // The first reference's format has already been written to format here, so callers may use
      // it only when the answer is true.
      return false;
    }
  }
  return found;
}

}  // namespace

bool ChartPaintsAgree(const ChartPaint& a, const ChartPaint& b) {
  if (a.kind != b.kind) return false;
  // Kinds other than 0, 1 and 2 never agree, even with themselves: two objects of such a kind
  // answer mixed, while a single one still answers agree because nothing is compared with it.
  switch (a.kind) {
    case 0: return true;
    case 1: return a.Shade() == b.Shade();
    case 2: return std::memcmp(a.pattern, b.pattern, sizeof a.pattern) == 0;
    default: return false;
  }
}

SInt16 CommonFillPaint(ChartArea*, ChartPaint* out, Handle array) {
  Agreement<ChartPaint> state;
  Walk(array, true, &state, TakeFillPaint, ChartPaintsAgree);
  // Only the kind marks this paint as mixed; its other fields are defaults and carry no
  // information.
  ChartPaint mixed;
  mixed.kind = kChartMixedPaintKind;
  return Answer(state, mixed, out);
}

// Colour needs its own query because ChartPaintsAgree ignores it: two equal patterns in red and
// blue agree in CommonFillPaint and give -3 here.
SInt16 CommonFillColor(ChartArea*, SInt32* out, Handle array) {
  Agreement<SInt32> state;
  Walk(
      array, true, &state,
      [](Handle object, SInt32* color) {
        const UInt8 kind = ObjectKind(object);
        if (kind == kChartRotatedImageObject) {
          *color = ObjGet32(object, chartobj::kImageColor);
          return true;
        }
        if (!IsFilledKind(kind)) return false;
        *color = ObjGetPaint(object, chartobj::kFill).color;
        return true;
      },
      Equal<SInt32>);
  return Answer(state, kChartMixedColor, out);
}

// The answer is the first pen's whole paint, colour included, even when later pens that agree by
// kind and shade have another colour.
SInt16 CommonPenPaint(ChartArea*, ChartPaint* out, Handle array) {
  Agreement<ChartPaint> state;
  Walk(
      array, true, &state,
      [](Handle object, ChartPaint* paint) {
        ChartPen pen;
        if (!TakePen(object, &pen)) return false;
        *paint = pen.paint;
        return true;
      },
      ChartPaintsAgree);
  ChartPaint mixed;
  mixed.kind = kChartMixedPaintKind;
  return Answer(state, mixed, out);
}

SInt16 CommonPenColor(ChartArea*, SInt32* out, Handle array) {
  Agreement<SInt32> state;
  Walk(
      array, true, &state,
      [](Handle object, SInt32* color) {
        ChartPen pen;
        if (!TakePen(object, &pen)) return false;
        *color = pen.paint.color;
        return true;
      },
      Equal<SInt32>);
  return Answer(state, kChartMixedColor, out);
}

SInt16 CommonLineWidth(ChartArea*, SInt16* out, Handle array) {
  Agreement<SInt16> state;
  Walk(
      array, true, &state,
      [](Handle object, SInt16* width) {
        ChartPen pen;
        if (!TakePen(object, &pen)) return false;
        *width = pen.width;
        return true;
      },
      Equal<SInt16>);
  return Answer(state, kChartMixedLineWidth, out);
}

SInt16 CommonArrowEnds(ChartArea*, SInt16* out, Handle array) {
  Agreement<SInt16> state;
  Walk(
      array, true, &state,
      [](Handle object, SInt16* ends) {
        if (ObjectKind(object) != kChartLineObject) return false;
        *ends = ObjGet8(object, chartobj::kArrowEnds);
        return true;
      },
      Equal<SInt16>);
  return Answer(state, kChartMixedArrowEnds, out);
}

SInt16 CommonCornerRadius(ChartArea*, SInt32* out, Handle array) {
  Agreement<SInt32> state;
  Walk(
      array, true, &state,
      [](Handle object, SInt32* radius) {
        if (ObjectKind(object) != kChartRectObject) return false;
        *radius = ObjGet32(object, chartobj::kCornerRadius);
        return true;
      },
      Equal<SInt32>);
  return Answer(state, kChartMixedCornerRadius, out);
}

SInt16 CommonTextStyle(ChartArea* area, ChartCommonStyle* out, Handle array) {
  // Catches a null handle and one whose block is gone before the Memory Manager calls below, which
  // need a real block.
  if (array == nullptr || *array == nullptr) return kChartCommonNone;
  // The state is saved and put back rather than simply unlocked, so an array the caller had locked
  // stays locked.
  const SInt8 state = HGetState(array);
  HLock(array);
  bool found = false;
  ChartCommonStyle style;
  WalkTextStyles(area, array, &found, &style);
  HSetState(array, state);
  // Agree here means only that a text block was found. Each field of the style may still hold its
  // mixed value, so callers have to test the fields one by one.
  if (!found) return kChartCommonNone;
  *out = style;
  return kChartCommonAgree;
}

SInt16 CommonTextAlignment(ChartArea* area, SInt16* out, Handle array) {
  Agreement<SInt16> state;
  Walk(
      array, true, &state,
      [area](Handle object, SInt16* alignment) {
        TEHandle te = TextBlockRecord(object);
        if (te == nullptr) return false;
        *alignment = ChartTEGetAlignment(area, te);
        return true;
      },
      Equal<SInt16>);
  return Answer(state, kChartMixedAlignment, out);
}

SInt16 CommonRotation(ChartArea*, SInt16* out, Handle array) {
  Agreement<SInt16> state;
  Walk(
      array, true, &state,
      [](Handle object, SInt16* angle) {
        // Brings equal directions to one number before they are compared: -270 becomes 90 and
        // agrees with 90.
        const SInt16 a = ObjectAngle(object);
        *angle = a < 0 ? SInt16(a + 360) : a;
        return true;
      },
      Equal<SInt16>);
  // The mixed value 0 is also the answer for unrotated objects, so only the status tells the two
  // apart.
  return Answer(state, SInt16(0), out);
}

SInt16 CommonTypeCode(ChartArea* area, SInt16* out, Handle array) {
  Agreement<SInt16> state;
  Walk(
      array, false, &state,
      [area](Handle object, SInt16* code) {
        *code = ObjectTypeCode(area, object);
        return true;
      },
      Equal<SInt16>);
  return Answer(state, SInt16(0), out);
}

SInt16 CommonUserValue(ChartArea*, SInt32* out, Handle array, SInt16 previous) {
  Agreement<SInt32> state;
  // A difference in an earlier array is final, so this array is not walked at all.
  if (previous == kChartCommonMixed) {
    *out = 0;
    return kChartCommonMixed;
  }
  // Seeding the state makes the earlier value the reference: with *out 5, a first object holding 6
  // is already a difference. An array without objects then hands 5 back unchanged.
  if (previous == kChartCommonAgree) {
    state.found = true;
    state.value = *out;
  }
  Walk(
      array, false, &state,
      [](Handle object, SInt32* value) {
        *value = ObjectUserValue(object);
        return true;
      },
      Equal<SInt32>);
  return Answer(state, SInt32(0), out);
}

// Walk does not fit here: its take can only say whether an object has a value, whereas one block
// can already be mixed through its own references.
SInt16 CommonReferenceFormat(ChartArea* area, Str255 out, Handle array) {
  bool found = false;
  bool mixed = false;
  Str255 common = {0};
  // A lambda cannot name itself, so it receives itself as self in order to descend into groups.
  auto walk = [&](auto& self, Handle list) -> void {
    const SInt16 n = ObjectArrayCount(list);
    for (SInt16 i = 0; i < n && !mixed; ++i) {
      Handle object = ObjectArrayAt(list, i);
      if (object == nullptr) continue;
      if (ObjectKind(object) == kChartGroupObject) {
        self(self, ObjectMembers(object));
        continue;
      }
      Str255 one = {0};
      // False covers both a block without references and one whose references differ; in the
      // second case mixed is set and the loop condition ends the walk.
      if (!BlockReferenceFormat(area, object, one, &mixed)) continue;
      if (!found) {
        std::memcpy(common, one, size_t(one[0]) + 1);
        found = true;
      } else if (std::memcmp(common, one, size_t(one[0]) + 1) != 0) {
        mixed = true;
      }
    }
  };
  walk(walk, array);
  if (found && !mixed) {
    std::memcpy(out, common, size_t(common[0]) + 1);
    return kChartCommonAgree;
  }
  out[0] = 0;
  return mixed ? kChartCommonMixed : kChartCommonNone;
}

void TextStyleSummary(ChartArea* area, bool whole, ChartCommonStyle* out, TEHandle textRecord) {
  // Goes in as the attributes asked for and comes back with only the bits of those that are
  // continuous. For text in one font with sizes 12 and 24, doFont stays, doSize is cleared and
  // size becomes -1.
  SInt16 mode = doAll;
  TextStyle style;
  ChartTEContinuousStyle(area, whole, &mode, &style, textRecord);
  out->font = (mode & doFont) ? style.tsFont : kChartMixedFont;
  out->size = (mode & doSize) ? style.tsSize : kChartMixedSize;
  out->face = (mode & doFace) ? UInt16(style.tsFace) : kChartMixedFace;
  out->color = (mode & doColor) ? SInt32(ChartPackRGB(style.tsColor)) : kChartMixedColor;
}
