// The records of a loaded form: one handle per record, holding the record's
// bytes exactly as the compact reader copies them from the stored form
// (big-endian, 16-bit aligned; docs/formats/form-records.md gives every
// layout). Nothing reads a record by offset outside this file: each named
// field has one accessor, `Kind::field::Get(record)` and `::Set(record, v)`.
//
// A record of a short handle (a field record cut to its format string, a
// damaged or stale one) reads 0 where a field lies past its end and ignores
// writes there, so no accessor ever touches a byte outside the handle.
//
// The slots that the layout gives a handle, a pointer or an object (`next`,
// `runtimeObject`, the page heads and tails, text, picture and extra-record
// handles, drag properties, look handlers, native controls) hold the 32-bit id
// that FormSlotRegistry.h hands out: a record stays the same size on every
// host, and an id whose object was disposed reads as none.
#pragma once

#include <cstring>

#include "forms/runtime/FormSlotRegistry.h"
#include "platform/Endian.h"
#include "platform/MacTypes.h"
#include "platform/Memory.h"

namespace forms {

// `FormObjectKind` (byte 8 of every record).
enum FormObjectKind : UInt8 {
  kFieldObject = 1,
  kRectObject = 2,
  kRoundRectObject = 3,
  kOvalObject = 4,
  kTextObject = 5,
  kLineObject = 6,
  kVariableObject = 9,
  kPictureObject = 10,
  kSubformObject = 11,
  kFormObject = 17,
  kGroupObject = 18,
  kMatrixObject = 19,
  kGroupBoxObject = 20,
  kLibraryPictureObject = 21,
  kListBoxObject = 22,
};

// Record sizes at creation.
inline constexpr Size kFieldRecordBytes = 398;
inline constexpr Size kShapeRecordBytes = 102;
inline constexpr Size kTextRecordBytes = 104;
inline constexpr Size kVariableRecordBytes = 474;
inline constexpr Size kPictureRecordBytes = 112;
inline constexpr Size kSubformRecordBytes = 146;
inline constexpr Size kFormRecordBytes = 176;  // with page 0's entry
inline constexpr Size kGroupRecordBytes = 76;
inline constexpr Size kMatrixRecordBytes = 106;
inline constexpr Size kListBoxRecordBytes = 130;
inline constexpr Size kFormPageEntryBytes = 8;

namespace detail {

// True when `width` bytes at `offset` lie inside the record.
inline bool Inside(Handle record, Size offset, Size width) {
  return record != nullptr && *record != nullptr && offset + width <= GetHandleSize(record);
}

inline UInt8* At(Handle record, Size offset) { return reinterpret_cast<UInt8*>(*record) + offset; }

}  // namespace detail

// A number field: 1, 2 or 4 bytes, big-endian.
template <typename T, Size kOffset>
struct RecordNumber {
  static constexpr Size offset = kOffset;
  static constexpr Size width = sizeof(T);
  static T Get(Handle record) {
    if (!detail::Inside(record, kOffset, width)) return T(0);
    const UInt8* p = detail::At(record, kOffset);
    if constexpr (width == 1) return T(*p);
    if constexpr (width == 2) return T(platform::ReadBE16(p));
    if constexpr (width == 4) return T(platform::ReadBE32(p));
  }
  static void Set(Handle record, T value) {
    if (!detail::Inside(record, kOffset, width)) return;
    UInt8* p = detail::At(record, kOffset);
    if constexpr (width == 1) *p = UInt8(value);
    if constexpr (width == 2) platform::WriteBE16(p, UInt16(value));
    if constexpr (width == 4) platform::WriteBE32(p, UInt32(value));
  }
};

// A run of bytes carried as stored (patterns, the bytes no code interprets).
template <Size kOffset, Size kWidth>
struct RecordBytes {
  static constexpr Size offset = kOffset;
  static constexpr Size width = kWidth;
  // Copies the bytes to `out` (zeros past the record's end).
  static void Get(Handle record, UInt8* out) {
    std::memset(out, 0, kWidth);
    if (detail::Inside(record, kOffset, kWidth))
      std::memcpy(out, detail::At(record, kOffset), kWidth);
  }
  static void Set(Handle record, const UInt8* bytes) {
    if (detail::Inside(record, kOffset, kWidth))
      std::memcpy(detail::At(record, kOffset), bytes, kWidth);
  }
};

// A length-prefixed string in a slot of kWidth bytes (Str31 is 32): written
// cut to kWidth - 1 characters, read with its length clamped to the slot.
template <Size kOffset, Size kWidth>
struct RecordString {
  static constexpr Size offset = kOffset;
  static constexpr Size width = kWidth;
  static void Get(Handle record, Str255 out) {
    out[0] = 0;
    if (!detail::Inside(record, kOffset, 1)) return;
    const Size room = GetHandleSize(record) - kOffset - 1;
    Size n = detail::At(record, kOffset)[0];
    if (n > kWidth - 1) n = kWidth - 1;
    if (n > room) n = room;
    out[0] = UInt8(n);
    std::memcpy(out + 1, detail::At(record, kOffset) + 1, n);
  }
  static void Set(Handle record, ConstStr255Param text) {
    if (!detail::Inside(record, kOffset, 1)) return;
    const Size room = GetHandleSize(record) - kOffset - 1;
    Size n = text[0];
    if (n > kWidth - 1) n = kWidth - 1;
    if (n > room) n = room;
    detail::At(record, kOffset)[0] = UInt8(n);
    std::memcpy(detail::At(record, kOffset) + 1, text + 1, n);
  }
};

// A 4-byte slot naming a handle or an object by its registry id.
template <Size kOffset>
struct RecordSlot {
  static constexpr Size offset = kOffset;
  static constexpr Size width = 4;
  static SInt32 Id(Handle record) { return RecordNumber<SInt32, kOffset>::Get(record); }
  // The live object of the slot; null for 0 or a dead id.
  static void* Get(Handle record) { return FormSlotObject(Id(record)); }
  static Handle GetHandle(Handle record) { return static_cast<Handle>(Get(record)); }
  // Stores the object's id (registering it when it has none); null stores 0.
  static void Set(Handle record, void* object) {
    RecordNumber<SInt32, kOffset>::Set(record, FormSlotId(object));
  }
};

// The common header of every record.
namespace FormObjectRecord {
using next = RecordSlot<0>;
using runtimeObject = RecordSlot<4>;
using kind = RecordNumber<UInt8, 8>;
using resizeOptions = RecordNumber<UInt8, 10>;
using edgeMoveScratch = RecordNumber<UInt8, 12>;
using rowCondition = RecordNumber<UInt8, 14>;
using inheritedTable = RecordNumber<SInt16, 16>;
using inheritedFormId = RecordNumber<SInt16, 18>;
using flags = RecordNumber<UInt8, 20>;
using name = RecordString<22, 32>;
using rect = RecordBytes<54, 8>;
inline constexpr UInt8 kHiddenFlag = 0x40;
inline constexpr Size kHeaderBytes = 62;

// The rectangle, top, left, bottom, right.
Rect GetRect(Handle record);
void SetRect(Handle record, const Rect& r);
}  // namespace FormObjectRecord

// The form record (kind 17) and its page table.
namespace FormRecord {
using pageCount = RecordNumber<SInt16, 62>;
using eventMask1 = RecordNumber<UInt32, 64>;
using eventMask2 = RecordNumber<UInt32, 68>;
using sizeFollowsWindow = RecordNumber<UInt8, 72>;
using savedWidthProperty = RecordNumber<SInt16, 74>;
using savedHeightProperty = RecordNumber<SInt16, 76>;
using resizeMode2 = RecordNumber<UInt8, 78>;
using resizable = RecordNumber<UInt8, 79>;
using widthProperty = RecordNumber<SInt16, 80>;
using heightProperty = RecordNumber<SInt16, 82>;
using sizeObjectName = RecordString<84, 32>;
using fixedWidth = RecordNumber<UInt8, 116>;
using fixedHeight = RecordNumber<UInt8, 117>;
using minWidth = RecordNumber<SInt16, 118>;
using minHeight = RecordNumber<SInt16, 120>;
using maxWidth = RecordNumber<SInt16, 122>;
using maxHeight = RecordNumber<SInt16, 124>;
using directionOption = RecordNumber<UInt8, 126>;
using formLook = RecordSlot<128>;
using inheritedTableNumber = RecordNumber<SInt16, 132>;
using inheritedFormName = RecordString<134, 32>;
inline constexpr Size kPageTableOffset = 166;

// Page i's first and last object records (i = 0..pageCount); null past the
// table or for a dead id.
Handle PageFirst(Handle form, SInt32 page);
Handle PageLast(Handle form, SInt32 page);
void SetPageFirst(Handle form, SInt32 page, Handle record);
void SetPageLast(Handle form, SInt32 page, Handle record);
// The number of page entries the record has room for (page 0 included).
SInt32 PageEntries(Handle form);
}  // namespace FormRecord

// Field record (kind 1).
namespace FieldObjectRecord {
using fontStyle = RecordNumber<UInt8, 62>;
using fontNumber = RecordNumber<SInt16, 64>;
using fontSize = RecordNumber<SInt16, 66>;
using fieldNumber = RecordNumber<SInt16, 68>;
using fieldByte70 = RecordNumber<UInt8, 70>;
using tableNumber = RecordNumber<UInt8, 71>;
using maskChoice = RecordNumber<UInt8, 72>;
using justification = RecordNumber<UInt8, 73>;
using fieldOption74 = RecordNumber<UInt8, 74>;
using fieldByte75 = RecordNumber<UInt8, 75>;
using foreColor = RecordNumber<SInt32, 76>;
using backColor = RecordNumber<SInt32, 80>;
using methodId = RecordNumber<SInt16, 84>;
using lookHandler = RecordSlot<88>;
using lookNumber = RecordNumber<SInt32, 92>;
using fieldOption96 = RecordNumber<UInt8, 96>;
using fieldOption97 = RecordNumber<UInt8, 97>;
using modified = RecordNumber<UInt8, 100>;
using scrollBarControl = RecordSlot<102>;
using extraRecord = RecordSlot<106>;
using scrollPosition = RecordNumber<SInt16, 110>;
using fieldWord112 = RecordNumber<SInt16, 112>;
using fieldWord114 = RecordNumber<SInt16, 114>;
using fieldWord116 = RecordNumber<SInt16, 116>;
using eventMask1 = RecordNumber<UInt32, 118>;
using eventMask2 = RecordNumber<UInt32, 122>;
using transparentPlain = RecordNumber<UInt8, 126>;
using dialect = RecordNumber<SInt32, 128>;
using dragProperties = RecordSlot<132>;
using fieldByte136 = RecordNumber<UInt8, 136>;
using fieldByte137 = RecordNumber<UInt8, 137>;
using fieldByte138 = RecordNumber<UInt8, 138>;
using format = RecordString<139, 256>;
}  // namespace FieldObjectRecord

// Rectangle, rounded rectangle, oval and line (102 bytes) and matrix (106).
namespace ShapeObjectRecord {
using penWidth = RecordNumber<SInt16, 62>;
using penHeight = RecordNumber<SInt16, 64>;
using filled = RecordNumber<UInt8, 66>;
using lineDirection = RecordNumber<UInt8, 66>;
// The border is drawn as a hairline on PostScript printers.
using hairline = RecordNumber<UInt8, 67>;
using fillPattern = RecordBytes<68, 8>;
// Its first four bytes 01 02 03 04: the shape has no border.
using borderPattern = RecordBytes<76, 8>;
using foreColor = RecordNumber<SInt32, 84>;
using backColor = RecordNumber<SInt32, 88>;
using lookHandler = RecordSlot<92>;
using lookNumber = RecordNumber<SInt32, 96>;
// Matrix only.
using matrixRows = RecordNumber<SInt16, 92>;
using matrixColumns = RecordNumber<SInt16, 94>;
using matrixLookHandler = RecordSlot<96>;
using matrixLookNumber = RecordNumber<SInt32, 100>;
}  // namespace ShapeObjectRecord

// Static text (kind 5) and group box (kind 20).
namespace TextObjectRecord {
// A first word of -1: painted white in the colour numbers' colours.
using backgroundPattern = RecordBytes<62, 8>;
using fontStyle = RecordNumber<UInt8, 70>;
using fontNumber = RecordNumber<SInt16, 72>;
using fontSize = RecordNumber<SInt16, 74>;
using justification = RecordNumber<SInt16, 76>;
using foreColor = RecordNumber<SInt32, 78>;
using backColor = RecordNumber<SInt32, 82>;
using textWord86 = RecordNumber<SInt16, 86>;
using opaque = RecordNumber<UInt8, 88>;
using text = RecordSlot<90>;
using lookHandler = RecordSlot<94>;
using lookNumber = RecordNumber<SInt32, 98>;
}  // namespace TextObjectRecord

// Variable or active object (kind 9).
namespace VariableObjectRecord {
using compactName = RecordBytes<62, 12>;
using takesFocus = RecordNumber<UInt8, 66>;
using takesTabFocus = RecordNumber<UInt8, 67>;
using fontNumber = RecordNumber<SInt16, 72>;
using fontStyle = RecordNumber<UInt8, 74>;
using fontSize = RecordNumber<SInt16, 76>;
using varByte78 = RecordNumber<UInt8, 78>;
using justification = RecordNumber<UInt8, 79>;
using foreColor = RecordNumber<SInt32, 80>;
using backColor = RecordNumber<SInt32, 84>;
using displayKind = RecordNumber<UInt8, 88>;
using standardAction = RecordNumber<UInt8, 89>;
using methodId = RecordNumber<SInt16, 90>;
using varOption92 = RecordNumber<UInt8, 92>;
using maskChoice = RecordNumber<UInt8, 93>;
using shortcutChar = RecordNumber<UInt8, 94>;
using shortcutKeyCode = RecordNumber<UInt8, 95>;
using shortcutModifiers = RecordNumber<UInt16, 96>;
using lookHandler = RecordSlot<100>;
using lookNumber = RecordNumber<SInt32, 104>;
using extraRecord = RecordSlot<108>;
using nativeReference = RecordSlot<112>;
using areaInitialised = RecordNumber<UInt8, 116>;
using listOption = RecordNumber<UInt8, 117>;
using modified = RecordNumber<UInt8, 118>;
using noUpdateEvent = RecordNumber<UInt8, 119>;
using scope = RecordNumber<UInt8, 120>;
using varOption121 = RecordNumber<UInt8, 121>;
using groupFirst = RecordNumber<UInt8, 122>;
using varOption123 = RecordNumber<UInt8, 123>;
using activation = RecordNumber<SInt16, 124>;
using scrollPosition = RecordNumber<SInt16, 126>;
// A slot for scrollable areas (the next area of the group), a number for
// radio buttons (their group): the id or number is read as kind decides.
using groupNext = RecordSlot<128>;
using radioGroup = RecordNumber<SInt32, 128>;
using groupLineHeight = RecordNumber<SInt16, 132>;
using varWord134 = RecordNumber<SInt16, 134>;
using varWord136 = RecordNumber<SInt16, 136>;
using varWord138 = RecordNumber<SInt16, 138>;
using pictureStepTime = RecordNumber<SInt32, 140>;
// Plug-in areas: the marker 0xFE when the routine is given by its number
// (else the format names the routine), and that number; the area's own
// reference shares nativeReference's bytes (a plug-in routine's number,
// or an area procedure's slot id).
using areaRoutineMarker = RecordNumber<UInt8, 144>;
using areaRoutineNumber = RecordNumber<SInt16, 146>;
using areaReference = RecordNumber<SInt32, 112>;
// The gate's init and activation states of the area (events 21/22, 40/41).
using areaInitState = RecordNumber<UInt8, 98>;
using areaActivationState = RecordNumber<UInt8, 99>;
using variableName = RecordString<148, 32>;
using eventMask1 = RecordNumber<UInt32, 180>;
using eventMask2 = RecordNumber<UInt32, 184>;
using runtimeWord = RecordSlot<188>;
using designData = RecordSlot<192>;
using transparentPlain = RecordNumber<UInt8, 196>;
using pictureHover = RecordNumber<UInt8, 197>;
using dialect = RecordNumber<SInt32, 198>;
using lastRecordStamp = RecordNumber<UInt16, 202>;
using pendingNotifications = RecordSlot<204>;
using dragProperties = RecordSlot<208>;
using varByte212 = RecordNumber<UInt8, 212>;
using varByte213 = RecordNumber<UInt8, 213>;
using varByte214 = RecordNumber<UInt8, 214>;
using format = RecordString<215, 256>;
inline constexpr UInt8 kScrollableAreaKind = 6;
}  // namespace VariableObjectRecord

// Picture (kind 10) and library picture (kind 21).
namespace PictureObjectRecord {
using picture = RecordSlot<62>;
using transparent = RecordNumber<UInt8, 66>;
using libraryId = RecordNumber<SInt16, 68>;
using libraryName = RecordString<70, 32>;
// The picture format: 1 centred, 2 replicated, anything else scaled.
using pictByte102 = RecordNumber<UInt8, 102>;
using pictureFormat = pictByte102;
using pictByte104 = RecordNumber<UInt8, 104>;
using uniqueNumber = RecordNumber<SInt32, 106>;
}  // namespace PictureObjectRecord

// Subform (kind 11).
namespace SubformObjectRecord {
using subformFlags = RecordNumber<UInt8, 62>;
using source = RecordNumber<SInt16, 64>;
using rowDoubleClickAction = RecordNumber<UInt8, 66>;
using emptyDoubleClickAction = RecordNumber<UInt8, 67>;
using selectionMode = RecordNumber<SInt32, 68>;
using listFormName = RecordString<72, 32>;
using secondFormName = RecordString<104, 32>;
using lookHandler = RecordSlot<136>;
using lookNumber = RecordNumber<SInt32, 140>;
}  // namespace SubformObjectRecord

// Group (kind 18).
namespace GroupObjectRecord {
using groupMembers = RecordSlot<62>;
using lookHandler = RecordSlot<66>;
using lookNumber = RecordNumber<SInt32, 70>;
}  // namespace GroupObjectRecord

// List box (kind 22): what the form frame hosting the list reads of it.
namespace ListBoxObjectRecord {
using variableName = RecordString<62, 32>;
using scope = RecordNumber<UInt8, 94>;
using methodId = RecordNumber<SInt16, 96>;
using eventMask1 = RecordNumber<UInt32, 98>;
using eventMask2 = RecordNumber<UInt32, 102>;
using lookHandler = RecordSlot<106>;
using lookNumber = RecordNumber<SInt32, 110>;
// The sub-object reference whose method runs, else 0.
using currentSubObject = RecordSlot<114>;
using dragProperties = RecordSlot<118>;
using dialect = RecordNumber<SInt32, 122>;
// The grid view's settings block (docs/formats/list-box-settings.md), a
// handle the record owns (disposed with it); 0: the view keeps its
// construction defaults.
using settings = RecordSlot<126>;
}  // namespace ListBoxObjectRecord

// The extra-properties record of field and variable objects.
namespace ObjectExtraRecord {
using reference1 = RecordNumber<SInt16, 0>;
using option2 = RecordNumber<UInt8, 2>;
using option3 = RecordNumber<UInt8, 3>;
using reference2 = RecordNumber<SInt16, 4>;
using option6 = RecordNumber<UInt8, 6>;
using verticalScrollBar = RecordNumber<UInt8, 7>;
using reference3 = RecordNumber<SInt16, 8>;
using value1 = RecordBytes<10, 12>;
using value2 = RecordBytes<22, 12>;
using enterable = RecordNumber<UInt8, 34>;
using option35 = RecordNumber<UInt8, 35>;
using defaultText = RecordString<36, 32>;
using horizontalScrollBar = RecordNumber<UInt8, 68>;
using option69 = RecordNumber<UInt8, 69>;
using filterText = RecordString<70, 256>;
}  // namespace ObjectExtraRecord

// Constructors: a new record with the header cleared and the kind's
// defaults (docs/formats/form-records.md); the other bytes are zero. Null
// when memory is short, with the memory error in LastFileError.
Handle NewFieldObjectRecord();
Handle NewRectObjectRecord();
Handle NewRoundRectObjectRecord();
Handle NewOvalObjectRecord();
Handle NewLineObjectRecord();
Handle NewTextObjectRecord();
Handle NewPictureObjectRecord();
Handle NewSubformObjectRecord();
Handle NewVariableObjectRecord();
Handle NewFormRecord();
Handle NewGroupObjectRecord();
Handle NewMatrixObjectRecord();
Handle NewListBoxObjectRecord();
// A record of the object kind with its defaults (a group box keeps a static
// text's record under its own kind); null for a kind no object record has,
// or when memory is short (LastFileError() says which).
Handle NewObjectRecordOfKind(UInt8 kind);

// Clears next, runtimeObject, rowCondition, the inherited words, the hidden
// flag bits 6 and 7 and the name of an existing record.
void ResetObjectRecordHeader(Handle record);

// Disposes a chain of records from `first` along `next`, each with what it
// owns: its text, picture and extra record, a group's members, and a form
// record's pages. Every disposed handle leaves the slot registry, so ids
// still held anywhere read as none.
void DisposeObjectList(Handle first);
// One record and what it owns, not its successors.
void DisposeObjectRecord(Handle record);

// The list of page `page` as the run time walks it: page 0's objects, then
// the page's own. Links page 0's last record to the page's first and
// answers page 0's first (or the page's first when page 0 is empty); asked
// for page 0 it cuts page 0's last record loose first. Null for a page past
// the count; any record but a form record is its own list.
Handle GetFormPageObjects(Handle record, SInt16 page);
// The rightmost right edge and the lowest bottom edge of a list, at least
// 1: a line by its larger edge, a form record skipped.
SInt16 GetObjectsRight(Handle first);
SInt16 GetObjectsBottom(Handle first);
// The first record with that object name, or the first variable record with
// that variable name (compared as the language compares names): over pages
// 0 to n of a form record, or along the chain from any other record; null
// when none or when no record is given.
Handle FindObjectByName(Handle record, ConstStr255Param name);
Handle FindVariableObjectByName(Handle record, ConstStr255Param name);

}  // namespace forms
