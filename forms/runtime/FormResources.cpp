// The compact reader works over a cursor that refuses any read past the
// stored bytes: once a read fails the cursor stays failed, every later read
// answers zeros, and the load disposes of everything it built. Memory errors
// stop the reading the same way but keep their own code.
#include "forms/runtime/FormResources.h"

#include <algorithm>
#include <cstring>

#include "debugger/breaks/BreakManager.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/StructureHelpers.h"
#include "language/core/MethodResources.h"
#include "language/core/StructureLookups.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/TextMetrics.h"
#include "server/web/pages/WebPictureTags.h"
#include "shell/ProcessContextTable.h"

namespace forms {

// The function-local static is built on the first call and handed out by reference, so whatever a
// caller stores in it is seen by later loads. Either hook used here may be empty: PaletteColors
// and LoadFormResource test theirs before calling it.
FormLoadingHooks& GetFormLoadingHooks() {
  static FormLoadingHooks hooks;
  return hooks;
}

// LoadFormResource clears this slot on entry and fills it as one of its last steps, so after a
// failed load, or a load of form 0, the answer is null rather than an earlier form.
Handle LastLoadedForm() { return FormsRuntime().lastLoadedForm; }

namespace {

// The state of one read (`ReadCompactFormObjects`' reader state).
struct CompactReader {
  const UInt8* data = nullptr;
  SInt64 length = 0;
  // Stays between 0 and length: Take moves it only after Need has agreed. ReadCompactForm starts
  // it at 4, past the header it has already checked.
  SInt64 at = 0;
  // The first failure wins. Code that sets it must leave a real error here, because the loops and
  // the one-time tests after several reads rely on it.
  OSErr error = noErr;
  SInt32 depth = 0;              // groups open around the list being read
  Handle scrollChain = nullptr;  // head of the current chain of scrollable areas
  bool applicationForms = false;
  bool keepReferences = false;

  // True when n more bytes are there; else the read is refused (9001).
  bool Need(SInt64 n) {
    // A failed reader refuses even a request for zero bytes. That lets a caller make several reads
    // in a row and test only the last pointer.
    if (error != noErr) return false;
    // The request is compared with what is left, not added to the position, so a huge count from
    // the data cannot overflow the sum. Zero bytes at the very end are allowed.
    if (n < 0 || n > length - at) {
      error = kBadFormError;
      return false;
    }
    return true;
  }
  // Answers a pointer into the form's own bytes, not a copy, so the data must stay in place during
  // the whole read. Take(0) on a healthy reader answers a non-null pointer, so an empty text or
  // picture is not mistaken for a failure.
  const UInt8* Take(SInt64 n) {
    if (!Need(n)) return nullptr;
    const UInt8* p = data + at;
    at += n;
    return p;
  }
  SInt16 Word() {
    const UInt8* p = Take(2);
    // A zero may be a stored zero or a refused read; only the error field tells them apart.
    return p ? SInt16(platform::ReadBE16(p)) : 0;
  }
  SInt32 Long() {
    const UInt8* p = Take(4);
    return p ? SInt32(platform::ReadBE32(p)) : 0;
  }
  // A length byte and its characters, padded to an even length.
  bool PaddedString(Str255 out) {
    // Set before any read, so a refused string leaves the caller an empty one.
    out[0] = 0;
    const UInt8* n = Take(1);
    if (n == nullptr) return false;
    const SInt64 count = *n;
    // The bytes after the length byte, chosen so that the whole string takes an even number. A
    // count of 3 gives 3 (4 in all), 4 gives 5 (6 in all), and 0 still takes one filler byte.
    const SInt64 padded = (count + 1 + 1) / 2 * 2 - 1;
    const UInt8* p = Take(padded);
    if (p == nullptr) return false;
    out[0] = UInt8(count);
    std::memcpy(out + 1, p, size_t(count));
    return true;
  }
  void Pad() {
    // Evenness is measured from the start of the form's bytes, not from the start of the item. A
    // missing filler byte at the end of the data counts as a failed read.
    if (at & 1) (void)Take(1);
  }
};

// Reads two big-endian palette numbers from four bytes. Without a palette hook both colours stay
// -1.
void PaletteColors(const UInt8* indexes, SInt32* fore, SInt32* back) {
  const SInt16 f = SInt16(platform::ReadBE16(indexes));
  const SInt16 b = SInt16(platform::ReadBE16(indexes + 2));
  *fore = -1;
  *back = -1;
  if (auto palette = GetFormLoadingHooks().paletteColor) palette(f, b, fore, back);
}

// Resolves a string reference in place unless the process keeps them.
void ResolveReference(const CompactReader& reader, Str255 text) {
  // Only a text that starts with a colon is a reference. The empty test comes first because an
  // empty string has no first character to look at.
  if (reader.keepReferences || text[0] == 0 || text[1] != ':') return;
  language::ResolveStringRef(text);
}

SInt16 AppFontSize(const CompactReader& reader, SInt16 font, SInt16 size) {
  // Only font 1 at size 12 in application forms changes, to 10; other combinations pass through.
  // Callers must pass a positive size for the match to work.
  return reader.applicationForms && font == 1 && size == 12 ? SInt16(10) : size;
}

// The -2 value and the extra-properties part after a field or variable.
void ReadOptionalParts(CompactReader& reader, Handle record, void (*setWord)(Handle, SInt16),
                       void (*setExtra)(Handle, void*)) {
  // Looks at the next word without consuming it, since that word may be either the -2 tag or
  // already the marker. The bytes FF FE 00 07 00 00 store 7 and then end on a zero marker; a plain
  // 00 00 is just the marker.
  if (!reader.Need(2)) return;
  if (SInt16(platform::ReadBE16(reader.data + reader.at)) == -2) {
    reader.at += 2;
    setWord(record, reader.Word());
  }
  const SInt16 marker = reader.Word();
  if (marker == 0 || reader.error != noErr) return;
  const UInt8* block = reader.Take(68);
  Str255 filter;
  if (block == nullptr || !reader.PaddedString(filter)) return;
  // 326 bytes hold the 70 leading bytes, the filter's length byte and up to 255 characters, so the
  // copies below fit whatever the filter's length. The handle is cut to size afterwards: a filter
  // of 5 characters leaves 77 bytes.
  Handle extra = NewHandleClear(326);
  if (extra == nullptr) {
    reader.error = MemError();
    return;
  }
  std::memcpy(*extra, block, 68);
  // Reals and times come as 80-bit extended and are held as doubles.
  for (const Size value : {Size(10), Size(22)}) {
    // Each value has its type byte first and its data two bytes later. The type and the 10-byte
    // source are read from the stored block, not from the copy, because the copy is cleared and
    // overwritten by the 8-byte double.
    const UInt8 type = block[value];
    if (type == 1 || type == 11) {
      extended80 x;
      std::memcpy(x.bytes, block + value + 2, 10);
      std::memset(*extra + value + 2, 0, 10);
      platform::WriteBEDouble(*extra + value + 2, platform::X80ToDouble(x));
    }
  }
  UInt8* bytes = reinterpret_cast<UInt8*>(*extra);
  bytes[70] = filter[0];
  std::memcpy(bytes + 71, filter + 1, filter[0]);
  SetHandleSize(extra, 72 + Size(filter[0]));
  // This call may dispose of the block and null the handle, hence the test before it is attached
  // to the record.
  DisposeObjectExtraIfDefault(&extra);
  if (extra != nullptr) setExtra(record, extra);
}

void ReadShape(CompactReader& reader, Handle record) {
  using namespace ShapeObjectRecord;
  // Of the 34 bytes the first 30 go into the record as they are; the last four are palette
  // numbers, which are stored as resolved colours instead.
  const UInt8* body = reader.Take(34);
  if (body == nullptr) return;
  std::memcpy(*record + 54, body, 30);  // rectangle, pen, the two bytes, patterns
  SInt32 fore, back;
  PaletteColors(body + 30, &fore, &back);
  foreColor::Set(record, fore);
  backColor::Set(record, back);
  Rect r = FormObjectRecord::GetRect(record);
  const bool isLine = FormObjectRecord::kind::Get(record) == kLineObject;
  if (isLine) {
    // Bottom-left to top-right: exactly one of the two differences is
    // negative.
    const bool down = r.bottom >= r.top;
    // For example top 50, left 10, bottom 20, right 90 gives down false and right true, so the
    // direction is 1. With bottom 80 both are true and it is 0.
    const bool right = r.right >= r.left;
    lineDirection::Set(record, down != right ? 1 : 0);
  }
  // Must come after the direction is worked out: once the sides are in order, the signs of the
  // differences are lost.
  OrderRectSides(&r);
  if (isLine) {
    // A vertical or horizontal line would have an empty rectangle, so it is given the pen's
    // thickness: left and right both 40 with a pen 2 wide make right 42. The other side is tested
    // only if this one does not match, so a single point grows in width alone.
    if (r.left == r.right)
      r.right = SInt16(r.right + penWidth::Get(record));
    else if (r.top == r.bottom)
      r.bottom = SInt16(r.bottom + penHeight::Get(record));
  }
  FormObjectRecord::SetRect(record, r);
}

// Takes 28 fixed bytes, a padded format string and the optional parts, in that order. The record's
// own run-time fields are set to starting values here, not read from the data.
bool ReadField(CompactReader& reader, Handle record) {
  using namespace FieldObjectRecord;
  const UInt8* body = reader.Take(28);
  Str255 format;
  if (body == nullptr || !reader.PaddedString(format)) return false;
  std::memcpy(*record + 54, body, 8);
  fontStyle::Set(record, body[8]);
  fontNumber::Set(record, SInt16(platform::ReadBE16(body + 10)));
  fontSize::Set(record, AppFontSize(reader, SInt16(platform::ReadBE16(body + 10)),
                                    SInt16(platform::ReadBE16(body + 12))));
  fieldNumber::Set(record, SInt16(platform::ReadBE16(body + 14)));
  fieldByte70::Set(record, body[16]);
  tableNumber::Set(record, body[17]);
  maskChoice::Set(record, body[18]);
  justification::Set(record, body[19]);
  fieldOption74::Set(record, body[20] ? 255 : 0);
  fieldByte75::Set(record, body[21]);
  SInt32 fore, back;
  PaletteColors(body + 22, &fore, &back);
  foreColor::Set(record, fore);
  backColor::Set(record, back);
  methodId::Set(record, SInt16(platform::ReadBE16(body + 26)));
  modified::Set(record, 0);
  scrollBarControl::Set(record, nullptr);
  scrollPosition::Set(record, 0);
  fieldOption96::Set(record, 1);
  fieldOption97::Set(record, 1);
  // Resolving comes before the resize because it can change the format's length, and the handle is
  // sized for the text that is really stored.
  ResolveReference(reader, format);
  SetHandleSize(record, 143 + Size(format[0]));
  if (MemError() != noErr) {
    reader.error = MemError();
    return false;
  }
  FieldObjectRecord::format::Set(record, format);
  // Cleared before the optional parts are read, as those write this word only when the -2 tag is
  // present.
  fieldWord112::Set(record, 0);
  fieldWord114::Set(record, 0);
  fieldWord116::Set(record, 0);
  ReadOptionalParts(reader, record, fieldWord112::Set, extraRecord::Set);
  eventMask1::Set(record, maskChoice::Get(record) ? 0x009801F0 : 0x009801FA);
  eventMask2::Set(record, 0);
  return reader.error == noErr;
}

// Works like ReadField with a 42-byte body, and also links scrollable areas inside a group into
// the reader's chain, which ReadGroup finishes later.
bool ReadVariable(CompactReader& reader, Handle record, bool insideGroup) {
  using namespace VariableObjectRecord;
  const UInt8* body = reader.Take(42);
  Str255 format;
  if (body == nullptr || !reader.PaddedString(format)) return false;
  std::memcpy(*record + 54, body, 8);
  // The name's 12 bytes stay at 62 as well (the fields after them overwrite
  // their end), with the length byte clamped there.
  std::memcpy(*record + 62, body + 8, 12);
  if ((*record)[62] > 3) (*record)[62] = 3;
  Str255 name;
  // The name has 12 bytes in the data, so its length is held to 11 and the copy cannot run into
  // the font number behind it. A name of 8 characters is kept whole here, while the length byte at
  // 62 becomes 3.
  name[0] = body[8] > 11 ? 11 : body[8];
  std::memcpy(name + 1, body + 9, name[0]);
  variableName::Set(record, name);
  const SInt16 font = SInt16(platform::ReadBE16(body + 20));
  SInt16 size = SInt16(platform::ReadBE16(body + 24));
  // The sign of the size is a flag and not part of the size. It is removed before AppFontSize sees
  // the number, so -12 in font 1 of an application form becomes size 10; the flag itself ends up
  // as scope 1 further down.
  const bool negative = size < 0;
  if (negative) size = SInt16(-size);
  fontNumber::Set(record, font);
  fontStyle::Set(record, body[22]);
  fontSize::Set(record, AppFontSize(reader, font, size));
  varByte78::Set(record, body[26]);
  justification::Set(record, body[27]);
  SInt32 fore, back;
  PaletteColors(body + 28, &fore, &back);
  foreColor::Set(record, fore);
  backColor::Set(record, back);
  // Kind 15 is stored as 0, and the tests below use the stored kind, so such an object also gets
  // the focus flags of kind 0.
  const UInt8 kindByte = body[32] == 15 ? 0 : body[32];
  displayKind::Set(record, kindByte);
  standardAction::Set(record, body[33]);
  methodId::Set(record, SInt16(platform::ReadBE16(body + 34)));
  varOption92::Set(record, body[36]);
  maskChoice::Set(record, body[37]);
  shortcutChar::Set(record, body[38]);
  shortcutKeyCode::Set(record, body[39]);
  shortcutModifiers::Set(record, platform::ReadBE16(body + 40));
  // The name's bytes at 62 cover the two focus flags: once the name is
  // taken they get their own values, or a name's 4th and 5th characters
  // would decide whether the object takes the focus.
  const UInt8 focus = kindByte == 0 || kindByte == 11 ? 1 : 0;
  takesFocus::Set(record, focus);
  takesTabFocus::Set(record, focus);
  dragProperties::Set(record, nullptr);
  ResolveReference(reader, format);
  // The resize has to succeed before the format is written, since the format lies in the part
  // whose size depends on it.
  SetHandleSize(record, 219 + Size(format[0]));
  if (MemError() != noErr) {
    reader.error = MemError();
    return false;
  }
  VariableObjectRecord::format::Set(record, format);
  nativeReference::Set(record, nullptr);
  areaInitialised::Set(record, 0);
  listOption::Set(record, 0);
  modified::Set(record, 0);
  noUpdateEvent::Set(record, 0);
  scope::Set(record, 0);
  activation::Set(record, 0);
  scrollPosition::Set(record, 0);
  groupNext::Set(record, nullptr);
  varWord134::Set(record, 0);
  varWord136::Set(record, 0);
  varWord138::Set(record, 0);
  runtimeWord::Set(record, nullptr);
  groupFirst::Set(record, 1);
  if (kindByte == 23 && format[0] == 1 && format[1] == '!')
    listOption::Set(record, takesFocus::Get(record));
  // Has to follow the general reset of scope to 0 above, or the flag taken from the negative size
  // would be lost.
  if (negative) scope::Set(record, 1);
  if (kindByte == kScrollableAreaKind && insideGroup) {
    // Each area is put in front of the chain, so the chain runs backwards: areas A, B, C read in
    // that order are linked C, B, A. All are marked as not first; ReadGroup marks the head once
    // the outermost group is complete.
    groupFirst::Set(record, 0);
    groupNext::Set(record, reader.scrollChain);
    reader.scrollChain = record;
  }
  ReadOptionalParts(reader, record, varWord134::Set, extraRecord::Set);
  eventMask1::Set(record, maskChoice::Get(record) ? 0x009801FA : 0x009801F0);
  eventMask2::Set(record, 0);
  return reader.error == noErr;
}

// Serves both texts and group boxes. All reads, with the filler byte, are done before the record
// is touched, so a refused read leaves the record as it was created.
void ReadText(CompactReader& reader, Handle record) {
  using namespace TextObjectRecord;
  const UInt8* body = reader.Take(30);
  if (body == nullptr) return;
  const SInt64 length = platform::ReadBE16(body + 28);
  const UInt8* text = reader.Take(length);
  if (text == nullptr) return;
  reader.Pad();
  if (reader.error != noErr) return;
  std::memcpy(*record + 54, body, 16);
  fontStyle::Set(record, body[16]);
  const SInt16 font = SInt16(platform::ReadBE16(body + 18));
  fontNumber::Set(record, font);
  fontSize::Set(record, AppFontSize(reader, font, SInt16(platform::ReadBE16(body + 20))));
  justification::Set(record, SInt16(platform::ReadBE16(body + 22)));
  SInt32 fore, back;
  PaletteColors(body + 24, &fore, &back);
  foreColor::Set(record, fore);
  backColor::Set(record, back);
  // A text that does not fit in memory is left out; the form still loads.
  const UInt8* bytes = text;
  Size count = Size(length);
  Str255 resolved;
  if (count > 0 && text[0] == ':' && !reader.keepReferences) {
    // The lookup works on a Str255, so only the first 255 characters of a longer text take part in
    // it.
    resolved[0] = UInt8(count > 255 ? 255 : count);
    std::memcpy(resolved + 1, text, resolved[0]);
    Str255 before;
    std::memcpy(before, resolved, size_t(resolved[0]) + 1);
    ResolveReference(reader, resolved);
    // The comparison includes the length byte, so a result of another length counts as changed. If
    // nothing changed, the original bytes are used, which keeps a text of 400 characters that
    // merely starts with a colon from being cut to 255.
    if (std::memcmp(before, resolved, size_t(resolved[0]) + 1) != 0) {
      bytes = resolved + 1;
      count = resolved[0];
    }
  }
  Handle textHandle = NewHandle(count);
  if (textHandle == nullptr) return;
  if (count > 0) std::memcpy(*textHandle, bytes, count);
  TextObjectRecord::text::Set(record, textHandle);
}

void ReadPicture(CompactReader& reader, Handle record) {
  const UInt8* rect = reader.Take(8);
  // The length goes through UInt32 so that a set top bit means a very large count, which the next
  // Take refuses, and not a negative one.
  const SInt64 length = SInt64(UInt32(reader.Long()));
  const UInt8* bytes = reader.Take(length);
  // One test covers all three reads: if the rectangle or the length was refused, the reader has
  // failed and the last Take answers null too.
  if (rect == nullptr || bytes == nullptr) return;
  reader.Pad();
  if (reader.error != noErr) return;
  std::memcpy(*record + 54, rect, 8);
  // An empty picture gets no handle. Unlike a text, a picture that does not fit in memory stops
  // the load.
  if (length > 0) {
    Handle picture = NewHandle(Size(length));
    if (picture == nullptr) {
      reader.error = MemError();
      return;
    }
    std::memcpy(*picture, bytes, size_t(length));
    PictureObjectRecord::picture::Set(record, picture);
  }
  if (shell::ProcessNumbersPictures())
    PictureObjectRecord::uniqueNumber::Set(record, server::NextUniqueNumber());
}

// A list box (this program's own item, docs/formats/compact-form.md): its
// names, scope, method, event mask and border style, then the grid view's
// settings block, which the record keeps as a handle of its own.
void ReadListBox(CompactReader& reader, Handle record) {
  const UInt8* rect = reader.Take(8);
  Str255 name, variable;
  if (rect == nullptr || !reader.PaddedString(name) || !reader.PaddedString(variable)) return;
  const UInt8* fields = reader.Take(14);
  if (fields == nullptr) return;
  const SInt64 length = SInt64(UInt32(reader.Long()));
  const UInt8* settings = reader.Take(length);
  if (settings == nullptr) return;
  reader.Pad();
  if (reader.error != noErr) return;
  const UInt8 scope = fields[0];
  // These checks stand before the first write to the record. Both names may have up to 31
  // characters and scope must be 1 or 2; anything else is treated as damaged data.
  if (name[0] > 31 || variable[0] > 31 || (scope != 1 && scope != 2)) {
    reader.error = kBadFormError;
    return;
  }
  std::memcpy(*record + 54, rect, 8);
  FormObjectRecord::name::Set(record, name);
  ListBoxObjectRecord::variableName::Set(record, variable);
  ListBoxObjectRecord::scope::Set(record, scope);
  ListBoxObjectRecord::methodId::Set(record, SInt16(platform::ReadBE16(fields + 2)));
  ListBoxObjectRecord::eventMask1::Set(record, platform::ReadBE32(fields + 4));
  ListBoxObjectRecord::eventMask2::Set(record, platform::ReadBE32(fields + 8));
  ListBoxObjectRecord::lookNumber::Set(record, SInt16(platform::ReadBE16(fields + 12)));
  // An empty settings block leaves the record without a settings handle; a block that cannot be
  // allocated fails the whole form.
  if (length > 0) {
    Handle block = NewHandle(Size(length));
    if (block == nullptr) {
      reader.error = MemError();
      return;
    }
    std::memcpy(*block, settings, size_t(length));
    ListBoxObjectRecord::settings::Set(record, block);
  }
}

void ReadSubform(CompactReader& reader, Handle record) {
  const UInt8* body = reader.Take(48);
  if (body == nullptr) return;
  std::memcpy(*record + 54, body, 8);
  std::memcpy(*record + 62, body + 8, 2);
  std::memcpy(*record + 64, body + 10, 2);
  std::memcpy(*record + 66, body + 12, 2);
  // Body bytes 14 to 45 go over unchanged. They include the second form name, whose length byte is
  // at 30, so the name is set again below with its length limited.
  std::memcpy(*record + 68, body + 14, 32);
  Str255 second;
  // The name's slot ends at body byte 45, which leaves 15 characters after the length byte. A
  // larger stored length would take in the word at 46.
  second[0] = body[30] > 15 ? 15 : body[30];
  std::memcpy(second + 1, body + 31, second[0]);
  SubformObjectRecord::secondFormName::Set(record, second);
  std::memcpy(*record + 100, body + 46, 2);
}

void ReadMatrix(CompactReader& reader, Handle record) {
  using namespace ShapeObjectRecord;
  const UInt8* body = reader.Take(38);
  if (body == nullptr) return;
  // The raw copy goes first and the setters after it, so the colours and the two counts end up as
  // converted values and not as stored bytes.
  std::memcpy(*record + 54, body, 38);
  SInt32 fore, back;
  PaletteColors(body + 30, &fore, &back);
  foreColor::Set(record, fore);
  backColor::Set(record, back);
  matrixRows::Set(record, SInt16(platform::ReadBE16(body + 34)));
  matrixColumns::Set(record, SInt16(platform::ReadBE16(body + 36)));
}

// Declared ahead because ReadGroup and ReadObjectList call each other.
void ReadObjectList(CompactReader& reader, Handle* head, Handle* tail, bool insideGroup);

// Row heights and heights of the scrollable areas linked in one group: the
// area whose font has the tallest line gives both to all of them.
void MeasureScrollChain(Handle chain) {
  using namespace VariableObjectRecord;
  SInt16 tallest = 0;
  SInt16 height = 0;
  for (Handle r = chain; r != nullptr; r = groupNext::GetHandle(r)) {
    FontInfo info{};
    platform::FontMetricsFor(fontNumber::Get(r), fontSize::Get(r), Style(fontStyle::Get(r)), &info);
    const SInt16 line = SInt16(info.ascent + info.descent + info.leading);
    if (line > tallest) {
      tallest = line;
      const Rect box = FormObjectRecord::GetRect(r);
      height = SInt16(box.bottom - box.top);
    }
  }
  // Nothing is changed when no area gave a positive line height or when the chosen box has no
  // height.
  if (height <= 0) return;
  for (Handle r = chain; r != nullptr; r = groupNext::GetHandle(r)) {
    groupLineHeight::Set(r, tallest);
    Rect box = FormObjectRecord::GetRect(r);
    // The top stays and only the bottom moves: a box with top 20 and a common height of 90 ends at
    // 110.
    box.bottom = SInt16(box.top + height);
    FormObjectRecord::SetRect(r, box);
  }
}

// Reads a group's members; answers false when the list must stop.
bool ReadGroup(CompactReader& reader, Handle group, Handle* head, Handle* tail, Handle before) {
  const UInt8* rect = reader.Take(8);
  if (rect == nullptr) return false;
  std::memcpy(*group + 54, rect, 8);
  // Nested groups recurse through ReadObjectList, so this limit keeps data with endless nesting
  // from using up the stack.
  if (reader.depth >= kMaxCompactGroupDepth) {
    reader.error = kBadFormError;
    return false;
  }
  const bool outermost = reader.depth == 0;
  // Only the outermost group starts a new chain. Areas in groups inside it join the same chain and
  // are measured together.
  if (outermost) reader.scrollChain = nullptr;
  Handle membersHead = nullptr, membersTail = nullptr;
  ++reader.depth;
  ReadObjectList(reader, &membersHead, &membersTail, true);
  --reader.depth;
  // The members belong to the group until they are spliced, so a failure
  // disposes of them with it.
  GroupObjectRecord::groupMembers::Set(group, membersHead);
  if (reader.error != noErr) return false;
  if (outermost && reader.scrollChain != nullptr) {
    // The head of the chain, the area read last, becomes the one marked as first; the others keep
    // the 0 set by ReadVariable.
    VariableObjectRecord::groupFirst::Set(reader.scrollChain, 1);
    MeasureScrollChain(reader.scrollChain);
  }
  // When groups are kept, the group record stays in the list with its members hanging from it, and
  // no splicing is done.
  if (FormsRuntime().keepFormGroups) return true;
  // The members take the group's place in the list.
  GroupObjectRecord::groupMembers::Set(group, nullptr);
  // The member link has just been cleared, so disposing of the group does not take along the
  // members that are about to join the list.
  DisposeObjectRecord(group);
  // An empty group disappears: the list ends again at the record before it, or is empty if the
  // group came first.
  if (membersHead == nullptr) {
    if (before == nullptr)
      *head = nullptr;
    else
      FormObjectRecord::next::Set(before, nullptr);
    *tail = before;
    return true;
  }
  // For a list A, group(B, C) the result is A, B, C with C as the tail. The caller's head and tail
  // are changed in place, and reading goes on after C.
  if (before == nullptr)
    *head = membersHead;
  else
    FormObjectRecord::next::Set(before, membersHead);
  *tail = membersTail;
  return true;
}

// An opcode outside this set ends the list without an error, so 7 or 21 stops it just as 0 does. A
// new object kind has to be added here as well as to the switch in ReadObjectList, or its first
// appearance would cut the list short.
bool IsObjectOpcode(UInt8 opcode) {
  switch (opcode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 11:
    case 18:
    case 19:
    case 20:
    case 22: return true;
    default: return false;
  }
}

// `ReadCompactFormObjects`: the items of one list up to its end opcode.
void ReadObjectList(CompactReader& reader, Handle* head, Handle* tail, bool insideGroup) {
  while (reader.error == noErr) {
    const UInt8* step = reader.Take(2);
    if (step == nullptr) return;
    const UInt8 opcode = step[0];
    if (!IsObjectOpcode(opcode)) return;  // 0 and the opcodes without a kind
    Handle record = NewObjectRecordOfKind(opcode);
    if (record == nullptr) {
      // Falls back to a memory error so that a missing record never ends the list with noErr,
      // which would look like a complete form.
      reader.error = LastFileError() != noErr ? LastFileError() : OSErr(memFullErr);
      return;
    }
    // The record is linked before its body is read. If the body turns out damaged, the record is
    // already part of the list and goes away with the form. The previous tail is remembered
    // because ReadGroup may have to take its own record out again.
    Handle before = *tail;
    if (before == nullptr)
      *head = record;
    else
      FormObjectRecord::next::Set(before, record);
    *tail = record;
    // The results of the readers are not looked at here; the loop condition sees a failure through
    // the reader's error.
    switch (opcode) {
      case kFieldObject: ReadField(reader, record); break;
      case kVariableObject: ReadVariable(reader, record, insideGroup); break;
      case kTextObject:
      case kGroupBoxObject: ReadText(reader, record); break;
      case kPictureObject: ReadPicture(reader, record); break;
      case kSubformObject: ReadSubform(reader, record); break;
      case kMatrixObject: ReadMatrix(reader, record); break;
      case kListBoxObject: ReadListBox(reader, record); break;
      case kGroupObject: ReadGroup(reader, record, head, tail, before); break;
      default: ReadShape(reader, record); break;
    }
  }
}

}  // namespace

// On success the caller owns the form. On failure the answer is null, the code is in err, and
// nothing built so far is left behind.
Handle ReadCompactForm(const UInt8* data, Size length, SInt16 formId, OSErr* err) {
  *err = kBadFormError;
  if (data == nullptr || length < 4 || data[0] != kCompactFormVersion) {
    platform::Logf(platform::LogLevel::kError, "form %d: not a compact form (error 9001)", formId);
    return nullptr;
  }
  CompactReader reader;
  reader.data = data;
  reader.length = SInt64(length);
  // The header is four bytes: the version first and the page count as a word at 2. The objects of
  // page 1 follow directly.
  reader.at = 4;
  reader.applicationForms = shell::ProcessUsesApplicationForms();
  reader.keepReferences = shell::ProcessKeepsUnresolvedReferences();
  const SInt16 pages = SInt16(platform::ReadBE16(data + 2));
  // Every page takes at least its end step: a count the bytes cannot hold
  // is refused before the page table is made.
  if (pages < 0 || SInt64(pages) * 2 > reader.length - reader.at) {
    platform::Logf(platform::LogLevel::kError, "form %d: damaged compact form (error 9001)",
                   formId);
    return nullptr;
  }
  Handle form = NewFormRecord();
  if (form == nullptr) {
    *err = LastFileError();
    return nullptr;
  }
  SetHandleSize(form, kFormRecordBytes + Size(pages) * kFormPageEntryBytes);
  if (MemError() != noErr) {
    *err = MemError();
    LastFileError() = *err;
    DisposeObjectList(form);
    return nullptr;
  }
  // The page entries are cleared before the count is set, so pages not reached after a failure
  // have empty lists when the form is disposed of.
  std::memset(*form + kFormRecordBytes, 0, Size(pages) * kFormPageEntryBytes);
  FormRecord::pageCount::Set(form, pages);
  for (SInt16 page = 1; page <= pages && reader.error == noErr; ++page) {
    reader.scrollChain = nullptr;
    Handle head = nullptr, tail = nullptr;
    ReadObjectList(reader, &head, &tail, false);
    // Stored even if the page failed half way, so that DisposeObjectList finds the objects already
    // built.
    FormRecord::SetPageFirst(form, page, head);
    FormRecord::SetPageLast(form, page, tail);
    if (page == 1) FormObjectRecord::next::Set(form, head);
  }
  if (reader.error != noErr) {
    *err = reader.error;
    LastFileError() = *err;
    DisposeObjectList(form);
    if (*err == kBadFormError)
      platform::Logf(platform::LogLevel::kError, "form %d: damaged compact form (error 9001)",
                     formId);
    return nullptr;
  }
  *err = noErr;
  return form;
}

// The answer is the resource file the form came from, and it is 0 for a pseudo resource even when
// the load succeeds. Whether a form was loaded has to be learned from LastLoadedForm or
// LastFileError.
SInt16 LoadFormResource(SInt16 formId, FormIdList* visited, bool mergeInherited) {
  FormsRuntime().lastLoadedForm = nullptr;
  LastFileError() = noErr;
  if (formId == 0) return 0;
  const bool applicationForms = shell::ProcessUsesApplicationForms();
  Handle data = nullptr;
  SInt16 home = 0;
  if (applicationForms) {
    data = GetResource(kFormResourceType, formId);
    if (data == nullptr) {
      LastFileError() = ResError() != noErr ? ResError() : OSErr(resNotFound);
      return 0;
    }
    // Reading the form allocates memory, which could purge this resource while the reader still
    // points into it. It is made purgeable again when the reading is over.
    HNoPurge(data);
    home = HomeResFile(data);
  } else {
    data = GetPseudoResource(kFormResourceType, formId, true);
    if (data == nullptr) {
      LastFileError() = PseudoResError() != noErr ? PseudoResError() : OSErr(resNotFound);
      return 0;
    }
    LockPseudoResource(data);
  }
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*data);
  const Size length = GetHandleSize(data);
  OSErr err = noErr;
  Handle form = nullptr;
  // Either spelling of the four-letter mark selects the layout stream. Everything else, including
  // data shorter than 4 bytes, goes to ReadCompactForm, which does its own checks.
  if (length >= 4 && (std::memcmp(bytes, "FORM", 4) == 0 || std::memcmp(bytes, "MROF", 4) == 0)) {
    if (auto layout = GetFormLoadingHooks().readLayoutStream) {
      form = layout(bytes, length, &err);
      // As a damaged compact form is: the reader frees what it built and
      // says nothing itself.
      if (form == nullptr)
        platform::Logf(platform::LogLevel::kError, "form %d: damaged layout stream (error %d)",
                       formId, int(err));
    } else {
      err = kNoLayoutReaderError;
      static FormIdList logged;
      // The message appears once per form id for the life of the process, while the error is
      // reported on each load.
      if (std::find(logged.begin(), logged.end(), formId) == logged.end()) {
        logged.push_back(formId);
        platform::Logf(platform::LogLevel::kError,
                       "form %d: a layout stream, which no reader loads yet", formId);
      }
    }
  } else {
    form = ReadCompactForm(bytes, length, formId, &err);
  }
  // The data is released before the result is tested, so a failed read gives it back too.
  if (applicationForms)
    HPurge(data);
  else
    UnlockPseudoResource(data);
  if (form == nullptr) {
    // A null form never leaves noErr behind, even if the reader gave no code.
    LastFileError() = err != noErr ? err : OSErr(kBadFormError);
    return 0;
  }
  if (mergeInherited) {
    FormIdList own;
    FormIdList* list = visited != nullptr ? visited : &own;
    // The form's own id is noted before its inherited form is loaded, so a chain that leads back
    // here finds it and stops.
    list->push_back(formId);
    MergeInheritedForm(form, list);
  }
  // Raises a maximum that lies below the minimum: a minimum of 300 with a maximum of 0 gives 300
  // for both.
  if (FormRecord::maxWidth::Get(form) < FormRecord::minWidth::Get(form))
    FormRecord::maxWidth::Set(form, FormRecord::minWidth::Get(form));
  if (FormRecord::maxHeight::Get(form) < FormRecord::minHeight::Get(form))
    FormRecord::maxHeight::Set(form, FormRecord::minHeight::Get(form));
  BindFormVariablesToCompiledCode(form);
  debugger::RegisterFormHandle(formId, form);
  // Set only now because MergeInheritedForm uses this same slot for the inherited form and clears
  // it.
  FormsRuntime().lastLoadedForm = form;
  LastFileError() = noErr;
  return home;
}

void BindFormVariablesToCompiledCode(Handle) {}

namespace {

// The id of the form a form record inherits from; 0 for none.
SInt16 InheritedFormId(Handle form) {
  // An unknown name or a table number out of range answers 0, the same as no inheritance, so the
  // form loads with its own objects only.
  Str255 name;
  FormRecord::inheritedFormName::Get(form, name);
  if (name[0] == 0) return 0;
  const SInt16 table = FormRecord::inheritedTableNumber::Get(form);
  if (shell::ProcessUsesApplicationForms()) {
    Handle found = GetNamedResource(kFormResourceType, name);
    if (found == nullptr) return 0;
    SInt16 id = 0;
    ResType type = 0;
    Str255 ignored;
    GetResInfo(found, &id, &type, ignored);
    return id;
  }
  if (table < 1 || table > OpenTableStructures().Count()) return 0;
  const TableStructure* structure = OpenTableStructures().Structure(table);
  const SInt16 position = language::FindFormByName(structure, name);
  // Positions count from 1; a smaller answer means the table has no form of that name.
  if (position < 1) return 0;
  const UInt8* entry = language::FormListEntryAt(structure->formList.data(),
                                                 SInt32(structure->formList.size()), position);
  return entry != nullptr ? language::FormEntryId(entry) : SInt16(0);
}

}  // namespace

void MergeInheritedForm(Handle form, FormIdList* visited) {
  FormIdList own;
  if (visited == nullptr) visited = &own;
  const SInt16 id = InheritedFormId(form);
  // The visited list ends cycles. If A inherits from B and B from A, loading A notes A, then B; B
  // finds A in the list and merges nothing, and A still receives B's objects.
  if (id == 0 || std::find(visited->begin(), visited->end(), id) != visited->end()) return;
  const SInt16 table = FormRecord::inheritedTableNumber::Get(form);
  // The inherited form's own load leaves its result where this one's goes:
  // what this load had there is put back after it.
  const OSErr ownError = LastFileError();
  (void)LoadFormResource(id, visited, true);
  // Taking the handle out of the shared slot makes this function responsible for it; it is
  // disposed of below once its objects have been moved.
  Handle inherited = FormsRuntime().lastLoadedForm;
  FormsRuntime().lastLoadedForm = nullptr;
  LastFileError() = ownError;
  // An inherited form that fails to load is not an error for this form, which simply keeps its own
  // objects.
  if (inherited == nullptr) return;
  // Its run-time list of page 1: its page 0 (with what it inherited itself),
  // then page 1; a leading form record stays with the inherited form.
  Handle head = GetFormPageObjects(inherited, 1);
  Handle leading = nullptr;
  if (head != nullptr && FormObjectRecord::kind::Get(head) == kFormObject) {
    leading = head;
    head = FormObjectRecord::next::GetHandle(head);
  }
  Handle tail = nullptr;
  for (Handle r = head; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    // Only unmarked objects are marked, so one that the inherited form got from a form further up
    // keeps the table and id of that first source. The loop also finds the last object, needed for
    // the joining below.
    if (FormObjectRecord::inheritedTable::Get(r) == 0) {
      FormObjectRecord::inheritedTable::Set(r, table);
      FormObjectRecord::inheritedFormId::Set(r, id);
    }
    tail = r;
  }
  // Cut them from the inherited form, which is then disposed of.
  if (leading != nullptr) FormObjectRecord::next::Set(leading, nullptr);
  for (SInt32 page : {0, 1}) {
    // A page that begins with the leading form record keeps it as its first entry. The other page
    // links are emptied, because disposing of the inherited form would otherwise free the objects
    // that were moved.
    if (FormRecord::PageFirst(inherited, page) == leading && leading != nullptr) continue;
    FormRecord::SetPageFirst(inherited, page, nullptr);
    FormRecord::SetPageLast(inherited, page, nullptr);
  }
  if (leading != nullptr) FormRecord::SetPageLast(inherited, 0, leading);
  // The form record itself also points at the first object of page 1, so this link has to be cut
  // as well before the disposal.
  FormObjectRecord::next::Set(inherited, nullptr);
  DisposeObjectList(inherited);
  if (head == nullptr) return;
  // In front of this form's page 0, after a leading form record.
  Handle first0 = FormRecord::PageFirst(form, 0);
  if (first0 != nullptr && FormObjectRecord::kind::Get(first0) == kFormObject) {
    // The tail must take over the old successor before the leading record is pointed at the new
    // objects. A page 0 of F, X with inherited P, Q becomes F, P, Q, X; if F stood alone, Q
    // becomes the page's last.
    FormObjectRecord::next::Set(tail, FormObjectRecord::next::GetHandle(first0));
    FormObjectRecord::next::Set(first0, head);
    if (FormRecord::PageLast(form, 0) == first0) FormRecord::SetPageLast(form, 0, tail);
    return;
  }
  FormObjectRecord::next::Set(tail, first0);
  FormRecord::SetPageFirst(form, 0, head);
  // The page's last object changes only if page 0 was empty; otherwise the old last object is
  // still at the end.
  if (first0 == nullptr) FormRecord::SetPageLast(form, 0, tail);
}

}  // namespace forms
