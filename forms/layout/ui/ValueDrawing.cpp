// The value drawers route by display kind. What they read of the object
// comes from two places: the record (font, colours, format, rectangle, the
// transparent flag, the text's scroll offset) and the run-time object the
// record names (the value, the focus, the window's activity, whether the
// object takes entry). A record drawn without a run-time object has neither
// value nor focus, so it shows its background and frame only.
//
// The run-time controls of the data-entry windows draw their looks and
// their frames themselves (VFormObject_Control::Draw) and reach these
// drawers only for what no look draws: through the run time's table the
// frame step is theirs, not ours, so it is not drawn twice.
#include "forms/layout/ui/ValueDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/structure/TableStructure.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/ui/ChoiceItems.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/entry/ui/VFormObject_Plugin.h"
#include "forms/layout/ui/StaticObjectDrawing.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormValueText.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/ColorIconDrawing.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/PictureResources.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/system/TextBoxes.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/Theme.h"

namespace forms {
namespace {

constexpr RGBColor kValueWhite = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kValueBlack = {0, 0, 0};
// A picture handle this short holds no drawing (the size word and frame
// alone take 10 bytes).
constexpr Size kSmallestPicture = 10;
// The trailer of a picture shown on background: vertical and horizontal
// offset and the transfer mode, 16 bits each.
constexpr Size kPictureTrailerBytes = 6;
// How far a button's clip reaches beyond it, so that its focus ring shows.
constexpr SInt16 kFocusRingRoom = 5;
// The looks by number (VI_Manager's).
constexpr SInt32 kLookMacOS = 1;
constexpr SInt32 kLookPlatinum = 4;
constexpr SInt32 kLookMacTheme = 5;

// What the drawers read of a field or variable record, by its kind.
struct ValueStyle {
  UInt8 kind = 0;
  UInt8 displayKind = 0;  // variables only; a field counts as 0
  SInt16 font = 0, size = 0;
  Style face = 0;
  SInt16 justification = 0;
  bool transparent = false;
  SInt16 textOffset = 0;
  Str255 format = {0};
};

ValueStyle StyleOf(Handle record) {
  ValueStyle s;
  s.kind = FormObjectRecord::kind::Get(record);
  if (s.kind == kFieldObject) {
    s.font = FieldObjectRecord::fontNumber::Get(record);
    s.size = FieldObjectRecord::fontSize::Get(record);
    s.face = FieldObjectRecord::fontStyle::Get(record);
    s.justification = FieldObjectRecord::justification::Get(record);
    s.transparent = FieldObjectRecord::transparentPlain::Get(record) != 0;
    s.textOffset = FieldObjectRecord::scrollPosition::Get(record);
    FieldObjectRecord::format::Get(record, s.format);
  } else if (s.kind == kVariableObject) {
    s.displayKind = VariableObjectRecord::displayKind::Get(record);
    s.font = VariableObjectRecord::fontNumber::Get(record);
    s.size = VariableObjectRecord::fontSize::Get(record);
    s.face = VariableObjectRecord::fontStyle::Get(record);
    s.justification = VariableObjectRecord::justification::Get(record);
    s.transparent = VariableObjectRecord::transparentPlain::Get(record) != 0;
    s.textOffset = VariableObjectRecord::scrollPosition::Get(record);
    VariableObjectRecord::format::Get(record, s.format);
  }
  return s;
}

bool IsValueRecord(Handle record) {
  if (record == nullptr || *record == nullptr) return false;
  const UInt8 kind = FormObjectRecord::kind::Get(record);
  return kind == kFieldObject || kind == kVariableObject;
}

bool IsHiddenRecord(Handle record) {
  return (FormObjectRecord::flags::Get(record) & FormObjectRecord::kHiddenFlag) != 0;
}

bool FormatIsBang(ConstStr255Param format) { return format[0] == 1 && format[1] == '!'; }

// The object's rectangle in the current port: through its form context when
// it has a run-time object, else the record's own.
Rect ValueRect(Handle record, VFormObject* object) {
  return object != nullptr ? object->GetRectInWindow(-1) : FormObjectRecord::GetRect(record);
}

// The object holds the focus while its window is active.
bool HasActiveFocus(VFormObject* object) {
  if (object == nullptr || !object->IsFocusedObject()) return false;
  VFormContext* context = object->GetContext();
  return context == nullptr || context->IsOwnerWindowActive();
}

// A disabled object: its entry properties say it takes no entry. The
// drawers show it embossed.
bool IsDisabledObject(VFormObject* object) {
  if (object == nullptr) return false;
  Handle entry = object->GetEntryInfo(false);
  return entry != nullptr && ObjectExtraRecord::enterable::Get(entry) == 0;
}

// The record's own appearance handler, else the current one; null without
// an appearance manager.
VI_Handler* RecordHandler(Handle record) {
  VIObj d;
  d.SetFromRecordRef(record);
  return d.GetHandler(nullptr);
}
// That handler's look, 1 to 7; 0 without an appearance manager.
SInt32 LookOfRecord(Handle record) {
  VI_Handler* handler = RecordHandler(record);
  return handler != nullptr ? VI_GetLookIndex(handler) : 0;
}

void FillWhite(const Rect& r) {
  RGBColor fore;
  GetForeColor(&fore);
  RGBForeColor(&kValueWhite);
  PaintRect(&r);
  RGBForeColor(&fore);
}

// The port's clip, intersected with a rectangle for the life of the guard.
class ClipToRect {
 public:
  explicit ClipToRect(const Rect& r) : saved_(NewRgn()) {
    if (saved_ == nullptr) return;
    GetClip(saved_);
    RgnHandle box = NewRgn();
    if (box == nullptr) return;
    RectRgn(box, &r);
    SectRgn(saved_, box, box);
    SetClip(box);
    DisposeRgn(box);
  }
  ~ClipToRect() {
    if (saved_ == nullptr) return;
    SetClip(saved_);
    DisposeRgn(saved_);
  }
  ClipToRect(const ClipToRect&) = delete;
  ClipToRect& operator=(const ClipToRect&) = delete;

 private:
  RgnHandle saved_;
};

void ApplyObjectColors(VFormObject* object) {
  if (object != nullptr) object->ApplyColors(false);
}

// Mac Roman bytes of a text, at most 255.
void ToMacRoman(const VString& text, Str255 out) { text.ToPString(out, 255, kCharSetMacRoman); }

// The value's display text (Mac Roman) and the justification the format
// proposes (9 for numbers).
bool DisplayText(const LangValue& value, ConstStr255Param format, Str255 out, SInt32* alignment) {
  out[0] = 0;
  *alignment = 0;
  VText text;
  const bool has = FormatValueToPString(value, format, text, alignment, nullptr);
  if (has) ToMacRoman(text, out);
  return has;
}

// The box justification of a value: the record's code less 10 when set,
// else the format's, flush right on a right-to-left system.
SInt16 ValueJustification(SInt16 recordCode, SInt32 formatCode) {
  if (recordCode != 0) return SInt16(recordCode - 10);
  if (TextJustFromObjectJust(0) == -1) return -1;
  if (formatCode == 0) return -2;
  return SInt16(formatCode - 10);
}

// The current element of a classic pop-up box's source, as text.
bool PopupElementText(Handle record, VFormObject* object, const LangValue& value, Str255 out) {
  out[0] = 0;
  if (IsArrayType(value.type)) {
    const SInt32 n = value.array.current;
    if (n < 1 || n > value.array.count) return false;
    return GetChoiceElementText(record, value, n, out);
  }
  SInt32 number = 0;
  switch (value.type) {
    case kRealType:
      if (!(std::fabs(value.real) < 2147483647.0)) return false;
      number = SInt32(std::lround(value.real));
      break;
    case kLongintType: number = value.longint; break;
    case kIntegerType: number = value.integer; break;
    default: return false;
  }
  // The variable named like the object's, followed by the number.
  Str255 name;
  VariableObjectRecord::variableName::Get(record, name);
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", int(number));
  if (n <= 0 || name[0] + n > 31) return false;
  std::memcpy(name + 1 + name[0], digits, size_t(n));
  name[0] = UInt8(name[0] + n);
  const UInt8 scope = VariableObjectRecord::scope::Get(record) != 0 ? 2 : 1;
  VFormContext* context = object != nullptr ? object->GetContext() : nullptr;
  LangValue element;
  if (!GetTypedVariable(context != nullptr ? context->AsVariableProvider() : nullptr, scope, name,
                        &element, nullptr, nullptr, nullptr))
    return false;
  switch (element.type) {
    case kAlphaType:
    case kRealType:
    case kTextType:
    case kDateType:
    case kBooleanType:
    case kIntegerType:
    case kLongintType:
    case kTimeType:
    case kInt64Type: break;
    default: return false;
  }
  SInt32 alignment = 0;
  Str255 format;
  VariableObjectRecord::format::Get(record, format);
  return DisplayText(element, format, out, &alignment);
}

// The picture's frame from its big-endian header.
Rect PictureFrame(Handle picture) {
  const UInt8* p = reinterpret_cast<const UInt8*>(*picture);
  return Rect{SInt16(platform::ReadBE16(p + 2)), SInt16(platform::ReadBE16(p + 4)),
              SInt16(platform::ReadBE16(p + 6)), SInt16(platform::ReadBE16(p + 8))};
}

struct PictureTrailer {
  SInt16 v = 0, h = 0, mode = 0;
};

// The trailer's three words at the handle's end, swapped when the mode's
// high byte shows the other byte order.
PictureTrailer TrailerOf(Handle picture) {
  PictureTrailer t;
  const Size size = GetHandleSize(picture);
  if (size < kSmallestPicture + kPictureTrailerBytes) return t;
  const UInt8* p = reinterpret_cast<const UInt8*>(*picture) + size - kPictureTrailerBytes;
  UInt16 v = platform::ReadBE16(p), h = platform::ReadBE16(p + 2), mode = platform::ReadBE16(p + 4);
  if ((mode & 0xFF00) != 0) {
    v = UInt16(v << 8 | v >> 8);
    h = UInt16(h << 8 | h >> 8);
    mode = UInt16(mode << 8 | mode >> 8);
  }
  t.v = SInt16(v);
  t.h = SInt16(h);
  t.mode = SInt16(mode);
  return t;
}

SInt16 Clamp16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

Rect OffsetBy(const Rect& r, SInt32 dh, SInt32 dv) {
  return Rect{Clamp16(r.top + dv), Clamp16(r.left + dh), Clamp16(r.bottom + dv),
              Clamp16(r.right + dh)};
}

// Format 3: the picture on the background at the trailer's offset.
void DrawPictureOnBackground(Handle picture, const Rect& r, const Rect& frame) {
  const PictureTrailer t = TrailerOf(picture);
  const SInt32 width = SInt32(frame.right) - frame.left, height = SInt32(frame.bottom) - frame.top;
  const Rect placed{Clamp16(r.top + t.v), Clamp16(r.left + t.h), Clamp16(r.top + t.v + height),
                    Clamp16(r.left + t.h + width)};
  if (t.mode == 0 || t.mode == 4) {
    EraseRect(&placed);
    DrawPicture(PicHandle(picture), &placed);
    if (t.mode == 4) HiliteInvertRect(r);
    return;
  }
  // Any other mode: through a world of the rectangle's size, copied with
  // the trailer's transfer mode.
  const Rect bounds{0, 0, SInt16(SInt32(r.bottom) - r.top), SInt16(SInt32(r.right) - r.left)};
  if (bounds.bottom <= 0 || bounds.right <= 0) return;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || world == nullptr) return;
  SetGWorld(world, nullptr);
  EraseRect(&bounds);
  const Rect inWorld = OffsetBy(placed, -r.left, -r.top);
  DrawPicture(PicHandle(picture), &inWorld);
  SetGWorld(port, device);
  RGBForeColor(&kValueBlack);
  RGBBackColor(&kValueWhite);
  CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(port), &bounds, &r, t.mode,
           nullptr);
  DisposeGWorld(world);
}

// The drawing description's frame (category area) around a value.
void DrawValueFrame(Handle record, VFormObject* object, const Rect& r, UInt8 displayKind) {
  VIObj frame(kLookArea, r);
  frame.SetKind(SInt8(displayKind), false);
  frame.formObject = object;
  frame.owner = object != nullptr ? object->GetContext() : nullptr;
  frame.borderStyle = SInt16(object != nullptr ? object->GetFrameKind() : 0);
  const bool enterable =
      displayKind != kDisplayEnterableText || (object != nullptr && object->IsEnterable());
  if (HasActiveFocus(object) && enterable) frame.flags |= kVIHasFocus;
  frame.flags |= kVIAvailable;
  frame.ownHandler = RecordHandler(record);
  frame.Draw(0, nullptr);
}

// Step 4 of DrawFormObjectValue: the frame when the object has a frame look
// or holds the focus.
void DrawFrameIfAny(Handle record, VFormObject* object, const Rect& r, UInt8 displayKind) {
  if (displayKind == kDisplayComboBox25 || displayKind == kDisplayDefaultButton ||
      displayKind == kDisplayKind29)
    return;
  const SInt32 frameLook = object != nullptr ? object->GetFrameKind() : 0;
  if (frameLook == 0 && !(object != nullptr && object->IsFocusedObject())) return;
  DrawValueFrame(record, object, r, displayKind);
}

// Buttons and boxes (display kinds 2, 3, 4, 28): the description of the
// object, its focus bit while the object holds the focus in an active
// window. Bit 2 of the state marks the end of a run; the looks draw it as
// the default ring. So it is given to the default button alone (28): set
// under the platinum look, and where the run ends (no second record, one
// that is no button of kind 2 or 28, or the object itself). A push button
// (2) that ended its run would otherwise look like the default button.
void DrawButtonValue(Handle first, Handle last, VFormObject* object, const Rect& r,
                     UInt8 displayKind) {
  VIObj d(object);
  if (object == nullptr) d.SetFromRecordRef(first);
  d.flags = UInt8(HasActiveFocus(object) ? d.flags | kVIHasFocus : d.flags & ~kVIHasFocus);
  if (displayKind == kDisplayPushButton || displayKind == kDisplayDefaultButton) {
    bool runEnds = false;
    if (displayKind == kDisplayDefaultButton) {
      const UInt8 lastKind = last != nullptr && FormObjectRecord::kind::Get(last) == kVariableObject
                                 ? VariableObjectRecord::displayKind::Get(last)
                                 : UInt8(0);
      const bool lastIsOther =
          last == nullptr || FormObjectRecord::kind::Get(last) != kVariableObject ||
          (lastKind != kDisplayPushButton && lastKind != kDisplayDefaultButton);
      runEnds = LookOfRecord(first) == kLookPlatinum || lastIsOther || last == first;
    }
    d.flags = UInt8(runEnds ? d.flags | kVIDefaultButton : d.flags & ~kVIDefaultButton);
  }
  // The clip reaches 5 pixels beyond the object (within the port's clip), so
  // that its focus ring shows.
  const Rect room{Clamp16(r.top - kFocusRingRoom), Clamp16(r.left - kFocusRingRoom),
                  Clamp16(r.bottom + kFocusRingRoom), Clamp16(r.right + kFocusRingRoom)};
  ClipToRect clip(room);
  d.Draw(0, nullptr);
}

// The run-time control's own drawer of a kind the data-entry windows own
// (picture menus and buttons, bevels, combo boxes): what its look draws.
void DrawThroughControl(VFormObject* object) {
  if (auto* control = dynamic_cast<VFormObject_Control*>(object)) (void)control->DrawThroughLook();
}

// A field object: its value by the field's type, then its frame when
// `withFrame` (the run-time controls frame themselves).
void DrawFieldObject(Handle record, bool drawValue, bool withFrame) {
  if (record == nullptr || *record == nullptr ||
      FormObjectRecord::kind::Get(record) != kFieldObject || IsHiddenRecord(record))
    return;
  VFormObject* object = VFormObject::OfRecord(record);
  const ValueStyle style = StyleOf(record);
  TableStructure* table = nullptr;
  SInt16 field = 0;
  RecordBuffer* current = nullptr;
  UInt8 type = kFieldAlpha;
  if (object != nullptr && object->GetFieldRef(&table, &field, &current) && table != nullptr &&
      field >= 1 && field <= table->FieldCount())
    type = UInt8(table->Field(field).Type());
  Rect r = ValueRect(record, object);
  LangValue value;
  UInt8 flag = 0;
  const bool hasValue = drawValue && object != nullptr && object->GetValue(&value, &flag, true);
  if (type == kFieldPicture) {
    if (drawValue) DrawPictureValue(record, r, hasValue ? value.handle : nullptr);
  } else {
    ApplyObjectColors(object);
    FitRectToLineHeight(&r, style.font, style.size, style.face);
    if (!style.transparent) FillWhite(r);
    if (drawValue && type == kFieldBoolean) {
      VIObj d(object);
      d.flags = UInt8(HasActiveFocus(object) ? d.flags | kVIHasFocus : d.flags & ~kVIHasFocus);
      d.font = style.font;
      d.size = style.size;
      d.face = style.face;
      d.useFont = 1;
      d.SetRect(r);
      // The looks lay a boolean's two labels out from its left edge, as wide
      // as they need: what passes the field is not the field's to draw.
      ClipToRect clip(r);
      d.Draw(0, nullptr);
    } else if (hasValue) {
      DrawValueAsText(record, r, value);
    }
  }
  // The frame look, given kind 4 for a boolean field.
  const SInt32 frameLook = object != nullptr ? object->GetFrameKind() : 0;
  if (withFrame && frameLook != 0)
    DrawValueFrame(record, object, r, type == kFieldBoolean ? UInt8(4) : UInt8(kDisplayText));
  ResetPenAndColors();
}

void DrawFormObjectValueWith(Handle first, Handle last, bool withFrame) {
  if (!IsValueRecord(first)) return;
  VFormObject* object = VFormObject::OfRecord(first);
  const ValueStyle style = StyleOf(first);
  // A plug-in area draws itself; a hidden object draws nothing.
  if (IsHiddenRecord(first)) return;
  if (IsExternalAreaObject(first)) {
    // Only the area's own class draws it; the base class would come back
    // here through the run time's table.
    if (auto* area = dynamic_cast<VFormObject_Plugin*>(object)) area->Redraw(nullptr);
    return;
  }
  if (style.kind == kFieldObject) {
    DrawFieldObject(first, true, withFrame);
    return;
  }
  Rect r = ValueRect(first, object);
  FitRectToLineHeight(&r, style.font, style.size, style.face);
  PenNormal();
  const bool printing = IsPrintingToPort();
  LangValue value;
  UInt8 flag = 0;
  const bool hasValue = object != nullptr && object->GetValue(&value, &flag, true);
  const UInt8 kind = style.displayKind;
  switch (kind) {
    case kDisplayEnterableText:
    case kDisplayText: {
      VObject* editor = object != nullptr ? object->GetTextEditor() : nullptr;
      if (kind == kDisplayEnterableText && editor != nullptr &&
          dynamic_cast<VFrameTextEdit*>(editor) != nullptr) {
        if (!style.transparent) FillWhite(r);
        DrawStyledValue(static_cast<VFrameTextEdit*>(editor), first, r);
        break;
      }
      if (hasValue && value.type == kPictureType) {
        ApplyObjectColors(object);
        DrawPictureValue(first, r, value.handle);
        break;
      }
      ApplyObjectColors(object);
      auto* control = dynamic_cast<VFormObject_Control*>(object);
      if (kind == kDisplayEnterableText && control != nullptr &&
          control->GetTextEditRecord() != nullptr) {
        // A form without a window edits in a TextEdit record: its view
        // erased and the record drawn into it.
        TEHandle edit = reinterpret_cast<TEHandle>(control->GetTextEditRecord());
        const Rect view = (**edit).viewRect;
        EraseRect(&view);
        TEUpdate(&view, edit);
      } else if (hasValue) {
        DrawValueAsText(first, r, value);
      } else if (!style.transparent) {
        FillWhite(r);
      }
      break;
    }
    case kDisplayDefaultButton: {
      // The theme's native default button draws itself with the window's
      // controls (over the form's background: DefaultButtonDrawing.h).
      auto* control = dynamic_cast<VFormObject_Control*>(object);
      if (!printing && control != nullptr && control->GetNativeControl() != nullptr &&
          LookOfRecord(first) == kLookMacTheme)
        break;
      DrawButtonValue(first, last, object, r, kind);
      break;
    }
    case kDisplayPushButton:
    case kDisplayRadioButton:
    case kDisplayCheckBox: DrawButtonValue(first, last, object, r, kind); break;
    case kDisplayClassicPopup: DrawClassicPopupBox(first, r); break;
    case kDisplayInvisibleButton:
      if (IsDisabledObject(object)) EmbossRectContents(&r);
      break;
    case kDisplayHighlightButton: {
      if (IsDisabledObject(object)) {
        EmbossRectContents(&r);
        break;
      }
      UInt8 decision = object != nullptr ? object->GetHiliteDecision() : UInt8(0);
      if (decision == 0) {
        decision = RectShowsBackOrHiliteColor(r) ? 2 : 1;
        if (object != nullptr) object->SetHiliteDecision(decision);
      }
      if (printing) break;
      if (object != nullptr && object->GetBoolValue()) {
        if (decision == 2)
          HiliteInvertRect(r);
        else
          InvertRect(&r);
      }
      break;
    }
    case kDisplayThermometer:
    case kDisplayRuler:
    case kDisplayDial: {
      VIObj d(object);
      d.flags |= kVIEnterable;
      d.Draw(0, nullptr);
      break;
    }
    case kDisplayKind22: ApplyObjectColors(object); [[fallthrough]];
    case kDisplayKind16:
    case kDisplayPictureMenu:
    case kDisplayBevelFirst:
    case kDisplayBevelFirst + 1:
    case kDisplayBevelLast:
    case kDisplayComboBox:
    case kDisplayComboBox25:
    case kDisplayPictureButton: DrawThroughControl(object); break;
    case kDisplayHierarchicalList:
      if (hasValue)
        if (HListRecord* list = ChoiceSourceList(value)) DrawHList(list);
      break;
    case kDisplayHierarchicalPopup: {
      const SInt32 look = LookOfRecord(first);
      if (look < 1) break;
      if (look <= 2) {
        if (hasValue)
          if (HListRecord* list = ChoiceSourceList(value)) DrawHListPopupBox(list);
        if (IsDisabledObject(object)) EmbossRectContents(&r);
      } else if (look <= kLookMacTheme) {
        DrawChoiceValue(first, r);
      }
      break;
    }
    case kDisplayDropDownList: {
      const SInt32 look = LookOfRecord(first);
      if (look == kLookMacOS)
        DrawClassicPopupBox(first, r);
      else if (look == kLookPlatinum || look == kLookMacTheme)
        DrawChoiceValue(first, r);
      else
        DrawThroughControl(object);
      break;
    }
    case kDisplayKind29: {
      VIObj d(object);
      d.Draw(0, nullptr);
      break;
    }
    default: break;
  }
  if (withFrame) DrawFrameIfAny(first, object, r, kind);
  NormalizeThemeDrawingState();
  ResetPenAndColors();
}

}  // namespace

void DrawFormObjectValue(Handle first, Handle last) { DrawFormObjectValueWith(first, last, true); }

void DrawRunTimeObjectValue(Handle record) {
  if (!IsValueRecord(record)) return;
  Handle next = static_cast<Handle>(FormObjectRecord::next::Get(record));
  // A run: records of one display kind in a row, the push and default
  // buttons (2 and 28) being one kind here.
  const auto runKind = [](Handle r) {
    const UInt8 kind = VariableObjectRecord::displayKind::Get(r);
    return kind == kDisplayDefaultButton ? UInt8(kDisplayPushButton) : kind;
  };
  const bool runGoesOn = next != nullptr && FormObjectRecord::kind::Get(next) == kVariableObject &&
                         FormObjectRecord::kind::Get(record) == kVariableObject &&
                         runKind(next) == runKind(record);
  // The run-time controls frame themselves.
  const bool frames = dynamic_cast<VFormObject_Control*>(VFormObject::OfRecord(record)) != nullptr;
  DrawFormObjectValueWith(record, runGoesOn ? next : record, !frames);
}

void DrawValueAsText(Handle record, const Rect& r, const LangValue& value) {
  if (!IsValueRecord(record)) return;
  const ValueStyle style = StyleOf(record);
  if (!style.transparent) FillWhite(r);
  FontSaver font(true);
  TextFont(style.font);
  TextSize(style.size);
  TextFace(style.face);
  TextMode(srcOr);
  // The display text whole: a text value is longer than a string holds,
  // and a printed text field grows to show all of it.
  VText display;
  SInt32 alignment = 0;
  const bool has = FormatValueToPString(value, style.format, display, &alignment, nullptr);
  const SInt16 just = ValueJustification(style.justification, alignment);
  Rect box = r;
  box.top = Clamp16(SInt32(box.top) - style.textOffset);
  ClipToRect clip(r);
  if (!has) return;
  // A field, or a text variable, drawn for its run-time object shows its
  // characters as they are (UTF-16); a record drawn alone keeps the
  // classic box of Mac Roman bytes.
  const bool ownText = VFormObject::OfRecord(record) != nullptr &&
                       (style.kind == kFieldObject || style.displayKind == kDisplayEnterableText ||
                        style.displayKind == kDisplayText);
  if (ownText) {
    std::vector<UniChar> units(size_t(display.GetLength()) + 1);
    const SInt32 n = display.ToUniBuffer(units.data(), 0, SInt32(units.size()));
    // The separators end lines as the conversion to bytes makes them do.
    for (SInt32 i = 0; i < n; ++i)
      if (units[size_t(i)] == 0x2028 || units[size_t(i)] == 0x2029) units[size_t(i)] = '\r';
    DrawUnicodeTextInBox(units.data(), n, box, just);
    return;
  }
  // A conversion may take a byte more than the characters (CR LF).
  std::vector<UInt8> text(size_t(display.GetLength()) + 2);
  text.resize(size_t(
      std::max<SInt32>(display.ToBlock(text.data(), SInt32(text.size()), kCharSetMacRoman), 0)));
  DrawTextInBox(text.data(), SInt32(text.size()), box, just);
}

SInt16 PictureFormatOfDisplayFormat(ConstStr255Param format) {
  if (format[0] == 0) return 0;
  if (format[1] < 32) return SInt16(format[1] & 0x0F);
  return format[0];
}

void DrawPictureValue(Handle record, const Rect& r, Handle picture) {
  if (!IsValueRecord(record)) return;
  VFormObject* object = VFormObject::OfRecord(record);
  const ValueStyle style = StyleOf(record);
  const SInt16 format = PictureFormatOfDisplayFormat(style.format);
  if (picture == nullptr || *picture == nullptr || GetHandleSize(picture) < kSmallestPicture) {
    if (format != 3) FillWhite(r);
  } else {
    const Rect frame = PictureFrame(picture);
    const SInt32 pw = SInt32(frame.right) - frame.left, ph = SInt32(frame.bottom) - frame.top;
    const SInt32 rw = SInt32(r.right) - r.left, rh = SInt32(r.bottom) - r.top;
    ClipToRect clip(r);
    if (format != 3) FillWhite(r);
    Rect dest = r;
    bool tiled = false;
    switch (format) {
      case 1: {
        const SInt32 left = r.left + rw / 2 - pw / 2, top = r.top + rh / 2 - ph / 2;
        dest = Rect{Clamp16(top), Clamp16(left), Clamp16(top + ph), Clamp16(left + pw)};
        break;
      }
      case 3: DrawPictureOnBackground(picture, r, frame); break;
      case 4: dest = Rect{r.top, r.left, Clamp16(r.top + ph), Clamp16(r.left + pw)}; break;
      case 5:
      case 6: {
        SInt32 w = pw, h = ph;
        if ((ph > rh || pw > rw) && pw > 0 && ph > 0) {
          // The smaller of the two ratios, compared as rh/ph < rw/pw.
          if (SInt64(rh) * pw < SInt64(rw) * ph) {
            w = SInt32(SInt64(pw) * rh / ph);
            h = rh;
          } else {
            w = rw;
            h = SInt32(SInt64(ph) * rw / pw);
          }
        }
        SInt32 left = r.left, top = r.top;
        if (format == 6) {
          left += (rw - w) / 2;
          top += (rh - h) / 2;
        }
        dest = Rect{Clamp16(top), Clamp16(left), Clamp16(top + h), Clamp16(left + w)};
        break;
      }
      case 7: tiled = true; break;
      default: break;
    }
    if (format != 3) {
      if (tiled)
        DrawPictureTiled(PicHandle(picture), r, style.transparent);
      else if (dest.right > dest.left && dest.bottom > dest.top)
        DrawPictureTransparent(PicHandle(picture), &dest, style.transparent);
    }
  }
  if (object != nullptr && object->IsFocusedObject()) HiliteInvertRect(r);
}

void DrawClassicPopupBox(Handle record, const Rect& r) {
  if (!IsValueRecord(record)) return;
  const ValueStyle style = StyleOf(record);
  if (FormatIsBang(style.format)) return;
  VFormObject* object = VFormObject::OfRecord(record);
  ApplyObjectColors(object);
  const Rect box{r.top, r.left, Clamp16(SInt32(r.bottom) - 2), Clamp16(SInt32(r.right) - 2)};
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  // The shadow, one pixel right and down.
  RGBForeColor(&kValueBlack);
  const Rect shadow = OffsetBy(box, 1, 1);
  FrameRect(&shadow);
  EraseRect(&box);
  FrameRect(&box);
  RGBForeColor(&fore);
  Rect inside = box;
  InsetRect(&inside, 1, 1);
  LangValue value;
  UInt8 flag = 0;
  Str255 text;
  if (object != nullptr && object->GetValue(&value, &flag, true) &&
      PopupElementText(record, object, value, text)) {
    // The element's text, formatted already, in the box.
    FillWhite(inside);
    FontSaver font(true);
    TextFont(style.font);
    TextSize(style.size);
    TextFace(style.face);
    TextMode(srcOr);
    ClipToRect clip(inside);
    DrawTextInBox(text + 1, text[0], inside, ValueJustification(style.justification, 0));
  } else {
    EraseRect(&inside);
  }
  if (IsDisabledObject(object)) EmbossRectContents(&r);
}

void DrawChoiceValue(Handle record, const Rect& r) {
  if (!IsValueRecord(record)) return;
  const ValueStyle style = StyleOf(record);
  if (FormatIsBang(style.format)) return;
  VFormObject* object = VFormObject::OfRecord(record);
  VIObj d(object);
  if (object == nullptr) d.SetFromRecordRef(record);
  d.SetRect(r);
  if (IsDisabledObject(object)) d.flags = UInt8(d.flags & ~kVIAvailable);
  d.textBuffer[0] = 0;
  LangValue value;
  UInt8 flag = 0;
  if (object != nullptr && object->GetValue(&value, &flag, true)) {
    if (style.displayKind == kDisplayHierarchicalPopup) {
      if (HListRecord* list = ChoiceSourceList(value)) {
        // The selection is a row: the rows first follow the items.
        (void)UpdateHListIfDirty(list);
        if (HListItemHandle item = GetHListSelectedItem(list)) GetHListItemText(item, d.textBuffer);
      }
    } else {
      const SInt32 n = IsArrayType(value.type) ? value.array.current : 0;
      if (!GetChoiceItemText(record, value, n, d.textBuffer)) d.textBuffer[0] = 0;
    }
  }
  d.title = d.textBuffer;
  d.Draw(0, nullptr);
}

void DrawStyledValue(VFrameTextEdit* editor, Handle record, const Rect& r) {
  if (editor == nullptr || !IsValueRecord(record)) return;
  VFormObject* object = VFormObject::OfRecord(record);
  if (object == nullptr) return;
  VText text;
  SInt32 alignment = 0;
  if (!object->GetDisplayText(text, &alignment, true) || text.GetLength() == 0) return;
  // The frame's codes: 1 left, 2 right.
  editor->SetJustification(alignment == 9 ? 2 : 1, true);
  const VRect box(r.left, r.top, SInt32(r.right) - r.left, SInt32(r.bottom) - r.top);
  editor->DrawStyledText(nullptr, box, IsPrintingToPort(), &text);
}

void DrawFormObjectText(Handle record, bool drawValue) { DrawFieldObject(record, drawValue, true); }

void DrawListCellValue(Handle record, const ListCellFields& fields) {
  if (record == nullptr || *record == nullptr ||
      FormObjectRecord::kind::Get(record) != kFieldObject)
    return;
  VFormObject* object = VFormObject::OfRecord(record);
  const ValueStyle style = StyleOf(record);
  const SInt16 table = FieldObjectRecord::tableNumber::Get(record);
  const SInt16 field = FieldObjectRecord::fieldNumber::Get(record);
  const size_t count = std::min(fields.types.size(), fields.values.size());
  SInt16 type = kAlphaType;
  Handle data = nullptr;
  if ((table == 0 || table == fields.table) && field >= 1 && size_t(field) <= count) {
    type = fields.types[size_t(field) - 1];
    data = fields.values[size_t(field) - 1];
  }
  const Rect r = ValueRect(record, object);
  const Size length = data != nullptr && *data != nullptr ? GetHandleSize(data) : 0;
  if (type == kBooleanType) {
    // The stored boolean: checked for 1, above 2 and negative values;
    // unchecked for 0 and 2. (The box's code 2 for those is the looks' mixed
    // state, which a two-state box shows checked: a false cell would look
    // true.)
    SInt32 stored = 0;
    if (length >= 2)
      stored = SInt16(platform::ReadBE16(*data));
    else if (length == 1)
      stored = SInt8(**data);
    const SInt32 shown = stored == 0 || stored == 2 ? 0 : 1;
    VIObj d;
    if (object != nullptr)
      d.SetFromFormObject(object);
    else
      d.SetFromRecordRef(record);
    d.SetKind(kDisplayCheckBox);  // the looks' check box
    d.foreColour = FieldObjectRecord::foreColor::Get(record);
    const SInt32 back = FieldObjectRecord::backColor::Get(record);
    d.backColour = back == -1 ? -2 : back;  // -1: the background option
    d.SetRect(r);
    d.value = shown;
    d.flags |= kVIAvailable;
    d.Draw(0, nullptr);
  } else {
    FillWhite(r);
    FontSaver font(true);
    TextFont(style.font);
    TextSize(style.size);
    TextFace(style.face);
    ClipToRect clip(r);
    DrawTextInBox(length > 0 ? reinterpret_cast<const UInt8*>(*data) : nullptr,
                  SInt32(std::min<Size>(length, 32767)), r, 0);
  }
  if (object != nullptr && object->GetFrameKind() != 0)
    DrawValueFrame(record, object, r, kDisplayText);
  ResetPenAndColors();
}

bool RectShowsBackOrHiliteColor(const Rect& r) {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  if (port == nullptr) return false;
  const SInt32 width = SInt32(r.right) - r.left, height = SInt32(r.bottom) - r.top;
  if (width <= 0 || height <= 0) return false;
  RGBColor back, hilite;
  GetBackColor(&back);
  GetHiliteColor(&hilite);
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || world == nullptr)
    return false;
  RGBColor fore;
  GetForeColor(&fore);
  RGBForeColor(&kValueBlack);
  RGBBackColor(&kValueWhite);
  CopyBits(GetPortBitMapForCopyBits(port), GetPortBitMapForCopyBits(world), &r, &bounds, srcCopy,
           nullptr);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  SetGWorld(world, nullptr);
  const auto same = [](const RGBColor& a, const RGBColor& b) {
    return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) &&
           (a.blue >> 8) == (b.blue >> 8);
  };
  int matches = 0;
  bool shows = false;
  for (SInt16 v = 0; v < bounds.bottom && !shows; ++v)
    for (SInt16 h = 0; h < bounds.right && !shows; ++h) {
      RGBColor c;
      GetCPixel(h, v, &c);
      if (same(c, back) || same(c, hilite)) shows = ++matches > 5;
    }
  SetGWorld(port, device);
  DisposeGWorld(world);
  return shows;
}

void HiliteInvertRect(const Rect& r) {
  (void)NormalizeThemeDrawingState();
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1u << pHiliteBit)));
  InvertRect(&r);
}

bool IsDropDownComboObject(Handle record) {
  if (record == nullptr || *record == nullptr ||
      FormObjectRecord::kind::Get(record) != kVariableObject)
    return false;
  const UInt8 kind = VariableObjectRecord::displayKind::Get(record);
  if (kind == kDisplayComboBox) return true;
  if (kind != kDisplayDropDownList) return false;
  const SInt32 look = LookOfRecord(record);
  return look != kLookMacOS && look != kLookPlatinum && look != kLookMacTheme;
}

}  // namespace forms
