/*
 * Fills the descriptions that looks draw from, and saves and restores the port around a drawing. A
 * description is filled from a category and rectangle, a form object or a bare record, and Reset
 * first frees what an earlier fill owned. Drawing, tracking and colours then go to the one handler
 * that GetHandler picks. In the drawing context, Begin chooses the port and saves its state,
 * BeginOffscreen and EndOffscreen may buffer the drawing in between, and End puts the state and
 * the caller's port back.
 */
#include "forms/looks/ui/VIObj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/ui/WindowRects.h"
#include "language/core/LangValue.h"
#include "platform/Resources.h"
#include "platform/draw/Regions.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Windows.h"
#include "shell/LanguageSymbols.h"
#include "shell/OffscreenDrawing.h"

namespace forms {

namespace {

// A record's background colour as a description's: the record's "none"
// (-1, as the compact reader leaves palette index 1000) is the look's
// default background (-2), where the description's -1 would be the look's
// foreground and fill the object with it.
SInt32 RecordBackColour(SInt32 stored) { return stored == -1 ? -2 : stored; }

// A field object's value as a long (0 when it has none): a boolean's 0 or 1.
// The value is the object's own (VFormObject::GetValue): never disposed here.
SInt32 FieldValueAsLong(VFormObject& object) {
  LangValue current;
  UInt8 valueFlag = 0;
  if (!object.GetValue(&current, &valueFlag, false)) return 0;
  SInt32 number = 0;
  switch (current.type) {
    case kBooleanType: number = current.boolean != 0 ? 1 : 0; break;
    case kIntegerType: number = current.integer; break;
    case kLongintType: number = current.longint; break;
    case kRealType:
      // Only magnitudes below 2147483647 are cast, because converting a real that does not fit is
      // undefined in C++. The fraction is cut off, so -2.7 gives -2, while 3e9 or a NaN gives 0.
      number = std::abs(current.real) < 2147483647.0 ? SInt32(current.real) : 0;
      break;
    default: break;
  }
  return number;
}

// Boolean field labels when the title gives none.
constexpr SInt16 kBooleanLabelsListId = 145;

// The handler of a record's own look: its look handler slot when that holds
// one of the manager's handlers, else none (the caller's or the current
// look draws it). The record's number beside the slot is its border style,
// never a look.
VI_Handler* RecordLookHandler(Handle record, UInt8 kind) {
  void* slot = nullptr;
  switch (kind) {
    case kFieldObject: slot = FieldObjectRecord::lookHandler::Get(record); break;
    case kVariableObject: slot = VariableObjectRecord::lookHandler::Get(record); break;
    case kRectObject:
    case kRoundRectObject:
    case kOvalObject:
    case kLineObject: slot = ShapeObjectRecord::lookHandler::Get(record); break;
    case kTextObject:
    case kGroupBoxObject: slot = TextObjectRecord::lookHandler::Get(record); break;
    case kSubformObject: slot = SubformObjectRecord::lookHandler::Get(record); break;
    case kGroupObject: slot = GroupObjectRecord::lookHandler::Get(record); break;
    // A matrix has its slot in a field of its own, although its colours are read through the same
    // shape record as a rectangle's.
    case kMatrixObject: slot = ShapeObjectRecord::matrixLookHandler::Get(record); break;
    default: break;
  }
  VI_Manager* manager = GetAppearanceManager();
  return manager != nullptr ? manager->KnownHandler(slot) : nullptr;
}

// The language's list separator (";" unless the language pack says other).
std::string ListSeparator() {
  ConstStringPtr symbol = shell::LanguageSymbol(shell::kSymbolParameterSeparator);
  // An empty separator would be found at position 0 of every text and leave GetGridSize without
  // columns, so an empty symbol falls back to the semicolon too.
  if (symbol == nullptr || symbol[0] == 0) return std::string(";");
  return std::string(reinterpret_cast<const char*>(symbol + 1), symbol[0]);
}

// Writes a Pascal string of at most limit bytes, so out needs room for limit + 1. The limit may
// not exceed 255, because the length is a single byte, and the two buffers must not overlap.
void CopyPascal(StringPtr out, const unsigned char* bytes, size_t length, size_t limit) {
  const size_t n = std::min(length, limit);
  out[0] = UInt8(n);
  if (n > 0) std::memcpy(out + 1, bytes, n);
}

// The pop-up kinds whose title is their current item.
bool IsPopupKind(SInt8 type) { return type == 21 || type == 24 || type == 25 || type == 26; }

// Subforms' flag bits of their scroll bars.
constexpr UInt8 kSubformVerticalBar = 0x02;
constexpr UInt8 kSubformHorizontalBar = 0x04;

}  // namespace

// The one shared set of hooks, made on the first call. Without currentItemText, pop-ups are
// described with an empty title.
VIObjFillHooks& DescriptionFillHooks() {
  static VIObjFillHooks hooks;
  return hooks;
}

VIStruct::~VIStruct() = default;

// Only forgets the pointers and frees nothing, so whatever is owned must be released before this
// runs.
void VIStruct::ClearElementData() {
  notDrawn = category = borderStyle = 0;
  rect = Rect{0, 0, 0, 0};
  flags = flags2 = 0;
  title = nullptr;
  justification = 0;
  value = 0;
  type = 0;
  lineRising = 0;
  result = 0;
  foreColour = backColour = 0;
  items = nullptr;
  realValue = 0;
  indicator = nullptr;
}

VIObj::VIObj() { Reset(); }

VIObj::VIObj(SInt16 newCategory, const Rect& bounds) {
  Reset();
  category = newCategory;
  SetRect(bounds);
}

VIObj::VIObj(VFormObject* object) { SetFromFormObject(object); }

VIObj::~VIObj() { ReleaseOwned(); }

// The items are deleted only for a tab control that owns them, since the untyped pointer must be
// cast back to its real type. Otherwise they are borrowed, like a group box's text handle. The
// decision rests on category and ownsItems, so neither may change while owned tabs are still
// attached.
void VIObj::ReleaseOwned() {
  if (category == kLookTabControl && ownsItems && items != nullptr)
    delete static_cast<VI_TabInfoBlock*>(items);
  items = nullptr;
  ownsItems = 0;
  DisposeBackground();
}

void VIObj::Reset() {
  // This must come before the fields are cleared: with category, ownsItems and items already zero,
  // an owned tab block could no longer be recognised and would leak.
  ReleaseOwned();
  ClearElementData();
  forceActive = ownsItems = useFont = altBackground = pictureFlag = 0;
  ownHandler = nullptr;
  clickResult = trackResult = 0;
  formObject = nullptr;
  owner = nullptr;
  // Replaces the 0 just written by ClearElementData, because 0 is the type given to fields.
  type = -1;
  state = 0;
  width = height = 0;
}

// Keeps width and height in step with the rectangle, so change the rectangle through here. Top 5,
// left 10, bottom 15, right 30 gives a width of 20 and a height of 10.
void VIObj::SetRect(const Rect& r) {
  rect = r;
  width = SInt16(r.right - r.left);
  height = SInt16(r.bottom - r.top);
}

// Several kinds share a category, and a kind not listed becomes an area. That includes 21, which
// SetFromFormObject turns into a pop-up menu afterwards.
SInt16 VIObj::CategoryOfDisplayKind(SInt16 kind) {
  switch (kind) {
    case 2:
    case 28: return kLookPushButton;
    case 3: return kLookRadioButton;
    case 4: return kLookCheckBox;
    case 12: return kLookThermometer;
    case 13: return kLookRuler;
    case 14: return kLookDial;
    case 16: return kLookTabControl;
    case 18:
    case 19:
    case 20: return kLookBevelButton;
    case 22: return kLookButtonGrid;
    case 24:
    case 26: return kLookPopupMenu;
    case 25: return kLookComboBox;
    case 29: return kLookSplitter;
    default: return kLookArea;
  }
}

// With setCategory false only the type changes and the present category stays.
void VIObj::SetKind(SInt8 newType, bool setCategory) {
  type = newType;
  if (setCategory) category = CategoryOfDisplayKind(newType);
}

// Prefers the live object, which knows its place in the window and its value. Both paths reset the
// description, so a null record leaves an empty one.
void VIObj::SetFromRecordRef(Handle record) {
  VFormObject* object = record != nullptr ? VFormObject::OfRecord(record) : nullptr;
  if (object != nullptr) {
    SetFromFormObject(object);
    return;
  }
  Reset();
  if (record == nullptr) return;
  // A record whose run-time object is gone: what the record alone says, the
  // run-time fields left at their defaults.
  SetRect(FormObjectRecord::GetRect(record));
  const UInt8 kind = FormObjectRecord::kind::Get(record);
  ownHandler = RecordLookHandler(record, kind);
  // For other kinds of record the type stays -1 and the category 0, as Reset left them.
  if (kind == kVariableObject) SetKind(SInt8(VariableObjectRecord::displayKind::Get(record)));
}

// Fills the description from the record according to its kind, then adds what all kinds share:
// border style, object and owner. A null object leaves the description reset, and a missing record
// is treated as kind 0.
void VIObj::SetFromFormObject(VFormObject* object) {
  Reset();
  if (object == nullptr) return;
  Handle record = object->GetObjectRecord();
  // The drawing rectangle: the object's place in its window, where the
  // handlers draw and the presses are tracked.
  SetRect(object->GetRectInWindow(-1));
  const UInt8 kind = record != nullptr ? FormObjectRecord::kind::Get(record) : 0;
  const bool focus = object->IsFocusedObject();
  switch (kind) {
    case kFieldObject: {
      // A boolean field is drawn as its two labels (or one check box), at
      // its value; any other field is an area.
      TableStructure* table = nullptr;
      SInt16 field = 0;
      RecordBuffer* current = nullptr;
      // Field numbers start at 1. The tests run from left to right, so Field is not asked about a
      // null table or a number beyond the table's last field.
      const bool boolean = object->GetFieldRef(&table, &field, &current) && table != nullptr &&
                           field >= 1 && field <= table->FieldCount() &&
                           table->Field(field).Type() == kFieldBoolean;
      category = boolean ? SInt16(kLookBooleanField) : SInt16(kLookArea);
      type = 0;
      if (boolean) value = FieldValueAsLong(*object);
      FieldObjectRecord::format::Get(record, textBuffer);
      // The title points into this description's own buffer, so it is valid only as long as the
      // description and until the buffer is filled again.
      title = textBuffer;
      const bool enterable = object->IsEnterable();
      flags = UInt8((focus ? kVIHasFocus : 0) | (enterable ? kVIEnterable | kVIAvailable : 0));
      foreColour = FieldObjectRecord::foreColor::Get(record);
      backColour = RecordBackColour(FieldObjectRecord::backColor::Get(record));
      justification = FieldObjectRecord::justification::Get(record);
      font = FieldObjectRecord::fontNumber::Get(record);
      size = FieldObjectRecord::fontSize::Get(record);
      face = FieldObjectRecord::fontStyle::Get(record);
      useFont = 1;
      ownHandler = RecordLookHandler(record, kind);
      break;
    }
    case kVariableObject: {
      const SInt8 displayKind = SInt8(VariableObjectRecord::displayKind::Get(record));
      SetKind(displayKind);
      // Usable unless disabled: a button or box that takes no typing is
      // still available; only its entry properties' enterable byte, where
      // it has them, says otherwise.
      Handle entry = object->GetEntryInfo(false);
      const bool usable = entry == nullptr || ObjectExtraRecord::enterable::Get(entry) != 0;
      // The check box option a method sets (a non-zero byte: three states).
      const bool threeStates = VariableObjectRecord::varOption123::Get(record) != 0;
      flags = UInt8((focus ? kVIHasFocus : 0) | (usable ? kVIEnterable | kVIAvailable : 0) |
                    (threeStates ? kVIThreeState : 0));
      foreColour = VariableObjectRecord::foreColor::Get(record);
      backColour = RecordBackColour(VariableObjectRecord::backColor::Get(record));
      justification = VariableObjectRecord::justification::Get(record);
      ownHandler = RecordLookHandler(record, kind);
      // The title of a button, box, grid or indicator is its format; the
      // description keeps its own copy.
      VariableObjectRecord::format::Get(record, textBuffer);
      title = textBuffer;
      // The variable's own value, shared with it (never disposed here).
      LangValue current;
      UInt8 valueFlag = 0;
      const bool hasValue = object->GetValue(&current, &valueFlag, false);
      SInt32 number = 0;
      double real = 0;
      // Any number kind is a value an indicator shows (a longint variable
      // too); a text or an undefined variable is none.
      bool numeric = hasValue;
      if (hasValue) {
        switch (current.type) {
          case kRealType:
            real = current.real;
            number = std::abs(real) < 2147483647.0 ? SInt32(real) : 0;
            break;
          case kLongintType: number = current.longint; break;
          case kIntegerType: number = current.integer; break;
          case kBooleanType: number = current.boolean != 0 ? 1 : 0; break;
          default: numeric = false; break;
        }
        // Gives the other number kinds a real as well, so a longint of 7 reaches an indicator as
        // 7.0. A text leaves it at 0.
        if (current.type != kRealType) real = double(number);
      }
      switch (displayKind) {
        // Kind 1 loses both bits whatever its entry properties say; the focus and three-state bits
        // stay.
        case 1: flags = UInt8(flags & ~(kVIEnterable | kVIAvailable)); break;
        case 3:
        case 4: {
          const SInt16 v = SInt16(number);
          // With three states the value is held to 0 to 2, so 5 becomes 2 and -1 becomes 0. With
          // two states any non-zero value, -1 included, becomes 1.
          value = (flags & kVIThreeState) ? std::clamp<SInt32>(v, 0, 2) : (v != 0 ? 1 : 0);
          break;
        }
        case 12:
        case 13:
        case 14:
          // Indicators carry their reading in realValue, fraction included, and leave value at 0.
          // A boolean does not make one enterable, though it is converted to a number above.
          realValue = real;
          if (numeric && current.type != kBooleanType)
            flags |= kVIEnterable;
          else
            flags = UInt8(flags & ~kVIEnterable);
          break;
        // Kind 18 ignores its variable, while 19 and 20, drawn in the same category, show it as 0
        // or 1.
        case 18: value = 0; break;
        case 19:
        case 20: value = number != 0 ? 1 : 0; break;
        default: value = number; break;
      }
      if (IsPopupKind(displayKind)) {
        // Every pop-up, a drop-down list (21) included, is drawn as one;
        // its title is its current item, unless the format is "!" (a
        // pop-up that shows nothing).
        category = displayKind == 25 ? SInt16(kLookComboBox) : SInt16(kLookPopupMenu);
        const bool hidden = textBuffer[0] == 1 && textBuffer[1] == '!';
        if (!hidden) {
          // The format is dropped before the hook is asked, so a missing hook or one that answers
          // false gives an empty title and not the format text.
          textBuffer[0] = 0;
          Str255 item = {0};
          const VIObjFillHooks& hooks = DescriptionFillHooks();
          if (hooks.currentItemText != nullptr && hooks.currentItemText(object, displayKind, item))
            CopyPascal(textBuffer, item + 1, item[0], 255);
        }
        title = textBuffer;
      }
      font = VariableObjectRecord::fontNumber::Get(record);
      size = VariableObjectRecord::fontSize::Get(record);
      face = VariableObjectRecord::fontStyle::Get(record);
      useFont = 1;
      break;
    }
    case kRectObject:
    case kRoundRectObject:
    case kOvalObject:
    case kLineObject:
      category = kind == kRectObject        ? SInt16(kLookRectangle)
                 : kind == kRoundRectObject ? SInt16(kLookRoundRect)
                 : kind == kOvalObject      ? SInt16(kLookOval)
                                            : SInt16(kLookLine);
      // For shapes the type is the record's kind, where a variable has its display kind.
      type = SInt8(kind);
      foreColour = ShapeObjectRecord::foreColor::Get(record);
      backColour = RecordBackColour(ShapeObjectRecord::backColor::Get(record));
      lineRising = ShapeObjectRecord::lineDirection::Get(record);
      ownHandler = RecordLookHandler(record, kind);
      break;
    case kTextObject:
      category = kLookArea;
      type = 5;
      foreColour = TextObjectRecord::foreColor::Get(record);
      backColour = RecordBackColour(TextObjectRecord::backColor::Get(record));
      ownHandler = RecordLookHandler(record, kind);
      break;
    case kSubformObject: {
      category = kLookArea;
      type = 23;
      foreColour = 1000;
      backColour = 1001;
      // The frame goes round the subform's scroll bars too.
      const UInt8 bars = SubformObjectRecord::subformFlags::Get(record);
      const SInt16 bar = GetScrollBarWidth();
      // SetRect is used on a widened copy so that width and height follow. With both bars and a
      // bar width of 15, a 100 by 50 subform becomes 115 by 65.
      Rect r = rect;
      if (bars & kSubformVerticalBar) r.right = SInt16(r.right + bar);
      if (bars & kSubformHorizontalBar) r.bottom = SInt16(r.bottom + bar);
      SetRect(r);
      ownHandler = RecordLookHandler(record, kind);
      break;
    }
    case kGroupObject:
      category = kLookArea;
      type = -1;
      foreColour = 255;
      backColour = 0;
      ownHandler = RecordLookHandler(record, kind);
      break;
    case kMatrixObject:
      category = kLookRectangle;
      type = 19;
      foreColour = ShapeObjectRecord::foreColor::Get(record);
      backColour = RecordBackColour(ShapeObjectRecord::backColor::Get(record));
      lineRising = ShapeObjectRecord::lineDirection::Get(record);
      ownHandler = RecordLookHandler(record, kind);
      break;
    case kGroupBoxObject:
      category = kLookGroupBox;
      type = 20;
      foreColour = TextObjectRecord::foreColor::Get(record);
      backColour = RecordBackColour(TextObjectRecord::backColor::Get(record));
      // The title is the record's text handle, not owned.
      items = TextObjectRecord::text::GetHandle(record);
      justification = TextObjectRecord::justification::Get(record);
      font = TextObjectRecord::fontNumber::Get(record);
      size = TextObjectRecord::fontSize::Get(record);
      face = TextObjectRecord::fontStyle::Get(record);
      useFont = 1;
      ownHandler = RecordLookHandler(record, kind);
      break;
    case kListBoxObject: {
      category = kLookArea;
      type = 22;
      // An enterable list box gets kVIAvailable alone; unlike a field, it does not get
      // kVIEnterable.
      flags = UInt8((focus ? kVIHasFocus : 0) | (object->IsEnterable() ? kVIAvailable : 0));
      // List box frames always use the look of the program's dialogs.
      VI_Manager* manager = GetAppearanceManager();
      ownHandler = manager != nullptr ? manager->dialogHandler : nullptr;
      break;
    }
    default: break;
  }
  // The border (or line) style: the low 16 bits of the record's.
  borderStyle = SInt16(object->GetFrameKind());
  // Both pointers are borrowed and ReleaseOwned does not free them, so the description must not be
  // used with them once the object is gone.
  formObject = object;
  owner = object->GetContext();
  state = 0;
}

// The record's own look comes first, then the handler passed in, then the manager's current one.
// When there is none, the drawing calls do nothing and Track answers false.
VI_Handler* VIObj::GetHandler(VI_Handler* given) const {
  if (ownHandler != nullptr) return ownHandler;
  if (given != nullptr) return given;
  VI_Manager* manager = GetAppearanceManager();
  return manager != nullptr ? manager->currentHandler : nullptr;
}

void VIObj::Draw(int activity, VI_Handler* handler) {
  if (VI_Handler* drawer = GetHandler(handler)) drawer->DrawObject(*this, activity, false, false);
}

bool VIObj::Track(Point where, VI_Handler* handler) {
  VI_Handler* tracker = GetHandler(handler);
  return tracker != nullptr && tracker->TrackObject(*this, where);
}

void VIObj::SetColors(int activity, VI_Handler* handler) {
  if (VI_Handler* drawer = GetHandler(handler)) drawer->SetObjectColors(*this, activity);
}

// Without a handler neither colour is written, so a caller that may lack one should set both
// beforehand.
void VIObj::GetDrawingColors(RGBColor* fore, RGBColor* back, VI_Handler* handler) {
  if (VI_Handler* drawer = GetHandler(handler)) drawer->GetDrawingColors(*this, fore, back);
}

// An activity of 0 means undecided, 1 active and 2 inactive. forceActive overrides the caller. For
// a description without a form object a 0 is passed on, and the drawing context then asks the
// window.
void VIObj::BeginDrawing(GWorldPtr world, int activity) {
  // The activity of the window the object is in, unless the caller said.
  if (forceActive)
    activity = 1;
  else if (activity == 0 && formObject != nullptr && owner != nullptr)
    activity = owner->IsOwnerWindowActive() ? 1 : 2;
  void* window = nullptr;
  if (owner != nullptr) {
    if (VFormWindow* frame = owner->GetOwnerFrame()) window = frame->GetWindowRef();
  }
  drawingContext.Begin(world, activity, window);
}

// Keeps a picture of what lies behind a live object in backgroundWorld. A description without a
// form object has no form to redraw, so its background is painted straight into the current port
// and no world is kept.
void VIObj::CaptureBackground(const Rect& r) {
  DisposeBackground();
  if (formObject == nullptr) {
    VIObj temporary(kLookBackground, r);
    if (VI_Handler* drawer = GetHandler(nullptr)) drawer->DrawBackground(temporary);
    return;
  }
  Rect bounds = rect;
  // The look may replace the object's rectangle with the one it needs behind its button.
  if (VI_Handler* drawer = GetHandler(nullptr)) drawer->GetButtonBackgroundRect(*this, &bounds);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  PixMapHandle pixels = GetPortPixMap(port);
  const SInt16 depth = pixels != nullptr ? GetPixDepth(pixels) : SInt16(32);
  GWorldPtr world = nullptr;
  // The world takes the same bounds as the area in the window, so the form draws into it at its
  // usual coordinates.
  if (NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0) != noErr) world = nullptr;
  if (world != nullptr) {
    SetGWorld(world, nullptr);
    // What lies behind the object: its form drawn into the rectangle with
    // the object hidden, so its own old face is not kept.
    Handle record = formObject->GetObjectRecord();
    VFormContext* context = formObject->GetContext();
    RgnHandle area = NewRgn();
    if (record != nullptr && context != nullptr && area != nullptr) {
      // The whole byte is kept and put back, so an object that was already hidden stays hidden
      // afterwards.
      const UInt8 savedFlags = FormObjectRecord::flags::Get(record);
      FormObjectRecord::flags::Set(record, UInt8(savedFlags | FormObjectRecord::kHiddenFlag));
      RectRgn(area, &bounds);
      context->DrawForm(area);
      FormObjectRecord::flags::Set(record, savedFlags);
    }
    if (area != nullptr) DisposeRgn(area);
    SetGWorld(port, device);
  }
  // If no world could be made this is null, and UseBackgroundPort then answers false, although the
  // rectangle is still recorded.
  backgroundWorld = world;
  backgroundRect = bounds;
}

void VIObj::DisposeBackground() {
  if (backgroundWorld != nullptr) DisposeGWorld(backgroundWorld);
  backgroundWorld = nullptr;
  backgroundRect = Rect{0, 0, 0, 0};
}

// Makes the captured background the current port and answers whether there was one. The previous
// port is not saved here, so the caller must keep it and set it again.
bool VIObj::UseBackgroundPort() {
  if (backgroundWorld == nullptr) return false;
  SetGWorld(backgroundWorld, nullptr);
  return true;
}

// Answers true when there are two labels and false when the title is a single one, with label2
// then empty. Note that the second label is the first argument.
bool VIObj::SplitBooleanLabels(StringPtr label2, StringPtr label1) const {
  if (title == nullptr || title[0] == 0) {
    GetIndString(label1, kBooleanLabelsListId, 1);
    GetIndString(label2, kBooleanLabelsListId, 2);
    label1[0] = std::min<UInt8>(label1[0], 63);
    label2[0] = std::min<UInt8>(label2[0], 63);
    return true;
  }
  // Only the first 63 bytes are searched, so a title whose semicolon comes later counts as one
  // label.
  const size_t length = std::min<size_t>(title[0], 63);
  const unsigned char* text = title + 1;
  const void* found = std::memchr(text, ';', length);
  CopyPascal(label1, text, length, 63);
  if (found == nullptr) {
    label2[0] = 0;
    return false;
  }
  // For "Yes;No" at is 3: label2 gets the 6 - 3 - 1 = 2 bytes after the semicolon, and label1,
  // already copied whole, is cut to "Yes" by changing its length byte.
  const size_t at = size_t(static_cast<const unsigned char*>(found) - text);
  CopyPascal(label2, text + at + 1, length - at - 1, 63);
  label1[0] = UInt8(at);
  return true;
}

// Reads the title as columns, separator, rows: with a semicolon, "4;3" gives 4 and 3. Text that is
// no number counts as 0, and anything after a second separator is ignored.
void VIObj::GetGridSize(double* columns, double* rows) const {
  *columns = *rows = 0;
  if (title == nullptr) return;
  const std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
  const std::string separator = ListSeparator();
  const size_t first = text.find(separator);
  *columns = std::atof(text.substr(0, first).c_str());
  // Without a separator the whole title was read as the columns, and rows stays 0.
  if (first == std::string::npos) return;
  const std::string rest = text.substr(first + separator.size());
  *rows = std::atof(rest.substr(0, rest.find(separator)).c_str());
}

// A live object lends its own block, so changes made through it last. A description without an
// object gets a temporary block built from its rectangle and title, which the destructor deletes.
VI_BevelInfoBlockRef::VI_BevelInfoBlockRef(const VIObj& object) {
  if (object.formObject != nullptr) {
    if (auto* bevel = dynamic_cast<VI_BevelOwner*>(object.formObject)) block_ = &bevel->BevelInfo();
    return;
  }
  block_ = new VI_BevelInfoBlock;
  owned_ = true;
  block_->InitFromDescription(object.rect, object.title, true);
}

VI_BevelInfoBlockRef::~VI_BevelInfoBlockRef() {
  if (owned_) delete block_;
}

// Of the bevel kinds, only the stretched and the tiled background answer true.
bool VI_BevelWantsBackground(const VI_BevelInfoBlock& bevel) {
  return bevel.bevelKind == VI_BevelInfoBlock::kStretchedBackground ||
         bevel.bevelKind == VI_BevelInfoBlock::kTiledBackground;
}

}  // namespace forms

namespace forms {

// Frees the world and the region but does not touch the port, so the saved state comes back only
// through End.
VIObj_DrawingContext::~VIObj_DrawingContext() {
  if (offscreen != nullptr) DisposeGWorld(offscreen);
  if (savedClip != nullptr) DisposeRgn(savedClip);
}

// Draws into the target when there is one, else into the current port. The chosen port must be
// current before SaveState runs, because the pen, colours and clip are read from the current port.
void VIObj_DrawingContext::Begin(GWorldPtr target, int activity, void* drawnIn) {
  GetGWorld(&savedPort, &savedDevice);
  if (target != nullptr) {
    world = target;
    device = GetGWorldDevice(target);
    SetGWorld(target, nullptr);
    intoCurrentPort = 0;
  } else {
    world = savedPort;
    device = savedDevice;
    intoCurrentPort = 1;
  }
  PixMapHandle pixels = world != nullptr ? GetPortPixMap(world) : nullptr;
  // A port without a pixel map is treated as 32 bits deep, so BeginOffscreen still has a depth to
  // ask for.
  depth = pixels != nullptr ? GetPixDepth(pixels) : 32;
  printing = IsPrintingToPort() ? 1 : 0;
  recordingPicture = world != nullptr && IsPortPictureBeingDefined(world) ? 1 : 0;
  begun = 1;
  if (activity == 0) {
    // The window's own activity: the one given, else the one whose port
    // this is (or whose port the double buffer stands in for); a port of no
    // window draws active.
    WindowRef drawn = static_cast<WindowRef>(drawnIn);
    if (drawn == nullptr && world != nullptr)
      drawn = GetWindowFromPort(shell::GetRealPortForOffscreen(world));
    window = drawn;
    active = drawn == nullptr || IsWindowHilited(drawn) ? 1 : 0;
  } else {
    window = drawnIn;
    // Any activity other than 0 and 1, such as the 2 from BeginDrawing, means inactive.
    active = activity == 1 ? 1 : 0;
  }
  SaveState();
}

void VIObj_DrawingContext::SaveState() {
  GetPenState(&savedPen);
  savedTextMode = GetPortTextMode(world);
  GetForeColor(&savedFore);
  GetBackColor(&savedBack);
  savedFont = GetPortTextFont(world);
  savedSize = GetPortTextSize(world);
  savedFace = GetPortTextFace(world);
  // A region left from an earlier save is used again, so repeated saves do not leak one.
  if (savedClip == nullptr) savedClip = NewRgn();
  if (savedClip != nullptr) GetClip(savedClip);
  GetPortBounds(world, &savedBounds);
}

// Works on the current port, so world must be current, as End makes sure. With restoreColors false
// the colours last set by the drawing remain.
void VIObj_DrawingContext::RestoreState(bool restoreColors) {
  SetPenState(&savedPen);
  if (GetPortTextMode(world) != savedTextMode) TextMode(savedTextMode);
  if (GetPortTextFont(world) != savedFont) TextFont(savedFont);
  if (GetPortTextSize(world) != savedSize) TextSize(savedSize);
  if (GetPortTextFace(world) != savedFace) TextFace(savedFace);
  Rect bounds;
  GetPortBounds(world, &bounds);
  // The saved clip is in the coordinates of the saved origin, so the two have to go back together.
  if (bounds.left != savedBounds.left || bounds.top != savedBounds.top)
    SetOrigin(savedBounds.left, savedBounds.top);
  if (savedClip != nullptr) SetClip(savedClip);
  if (restoreColors) {
    RGBForeColor(&savedFore);
    RGBBackColor(&savedBack);
  }
}

// A second call does nothing. An offscreen world still open is thrown away without being copied,
// so EndOffscreen must come first if its drawing is to be seen.
void VIObj_DrawingContext::End(bool restoreColors) {
  if (!begun) return;
  if (offscreen != nullptr) {
    DisposeGWorld(offscreen);
    offscreen = nullptr;
  }
  // The port may have gone away during the drawing, so its state is restored only while it is
  // still valid.
  if (world != nullptr && IsValidPort(world)) {
    SetGWorld(world, nullptr);
    RestoreState(restoreColors);
  }
  if (savedPort != nullptr) SetGWorld(savedPort, savedDevice);
  if (savedClip != nullptr) DisposeRgn(savedClip);
  savedClip = nullptr;
  begun = 0;
  recordingPicture = printing = 0;
  world = nullptr;
  device = nullptr;
  depth = 0;
  savedPort = nullptr;
  savedDevice = nullptr;
  active = 1;
  window = nullptr;
  offscreenRect = Rect{0, 0, 0, 0};
  intoCurrentPort = 0;
}

// Moves the drawing into a world covering r, starting from the given background or from what the
// port already shows. It needs Begin first. On an error the port stays current, so the caller can
// go on drawing directly.
OSErr VIObj_DrawingContext::BeginOffscreen(const Rect& r, GWorldPtr background) {
  if (!begun) return paramErr;
  GetForeColor(&offscreenFore);
  GetBackColor(&offscreenBack);
  GWorldPtr made = nullptr;
  const OSErr err = NewGWorld(&made, SInt16(depth), &r, nullptr, nullptr, 0);
  // Success without a world is reported as a lack of memory, so noErr always means that offscreen
  // is set.
  if (err != noErr || made == nullptr) return err != noErr ? err : OSErr(memFullErr);
  offscreen = made;
  offscreenRect = r;
  SetGWorld(offscreen, nullptr);
  (void)NormalizeThemeDrawingState();
  // A new world has its own text settings. These are read from the drawing port, which is no
  // longer the current one.
  TextFont(GetPortTextFont(world));
  TextSize(GetPortTextSize(world));
  TextFace(GetPortTextFace(world));
  TextMode(savedTextMode);
  EraseRect(&r);
  if (background != nullptr) {
    Rect whole;
    GetPortBounds(background, &whole);
    // The whole background is fitted to r, so it is scaled when the two sizes differ.
    CopyBits(GetPortBitMapForCopyBits(background), GetPortBitMapForCopyBits(offscreen), &whole, &r,
             srcCopy, nullptr);
  } else {
    CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(offscreen), &r, &r, srcCopy,
             nullptr);
  }
  // The drawing colours are set only after the copy, because CopyBits tints what it copies with
  // the port's fore and back colours.
  RGBForeColor(&offscreenFore);
  RGBBackColor(&offscreenBack);
  return noErr;
}

// Copies the buffer to the same rectangle of the drawing port and frees it. Without an open buffer
// it does nothing.
void VIObj_DrawingContext::EndOffscreen() {
  if (!begun || offscreen == nullptr) return;
  SetGWorld(world, nullptr);
  (void)NormalizeThemeDrawingState();
  const RGBColor black = {0, 0, 0};
  const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
  // Black on white keeps CopyBits from tinting the result. The port is left with these colours
  // until End restores the saved ones, if asked to.
  RGBForeColor(&black);
  RGBBackColor(&white);
  CopyBits(GetPortBitMapForCopyBits(offscreen), GetPortBitMapForCopyBits(world), &offscreenRect,
           &offscreenRect, srcCopy, nullptr);
  DisposeGWorld(offscreen);
  offscreen = nullptr;
  offscreenRect = Rect{0, 0, 0, 0};
}

}  // namespace forms
