/*
 * Moves variables and whole records between a method and its channel, which is a document or the
 * serial port, and saves and loads variables through a document of their own. On the channel a
 * value is a type byte, a length field and its data; the receiver reads them in that order, checks
 * the size and rebuilds the value before storing it. On the serial port length and data travel as
 * nibbles, and the length counts encoded bytes. The channel routines share the ChannelAborted
 * flag, which ends the loops, and each command starts with OK 0.
 */
#include "language/commands/VariableChannelCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "language/commands/ChannelCommands.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/RecordMarking.h"

namespace language::commands {
namespace {

// These bytes go over the channel and differ from the language's own type codes, so changing one
// breaks exchange with the other side. Command81 also relies on 2 to 9 being one unbroken range.
constexpr UInt8 kChannelReal = 2;
constexpr UInt8 kChannelDate = 3;
constexpr UInt8 kChannelText = 4;
constexpr UInt8 kChannelBoolean = 5;
constexpr UInt8 kChannelPicture = 6;
constexpr UInt8 kChannelLongint = 7;
constexpr UInt8 kChannelTime = 8;
constexpr UInt8 kChannelFixedString = 9;
constexpr UInt8 kChannelBlob = 16;

// Takes the smaller of the stated size and the handle's real size, so a size that is too large
// does not read past the block. A null handle or a size of 0 or less gives an empty string.
std::string HandleBytes(Handle h, SInt32 size) {
  if (h == nullptr || size <= 0) return {};
  return std::string(*h, size_t(std::min<SInt64>(size, GetHandleSize(h))));
}

// The caller owns the handle; null means that there was no memory for it.
Handle NewHandleOf(const std::string& bytes) {
  Handle h = AllocHandleQuiet(Size(bytes.size()));
  if (h != nullptr && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Both bytes are passed with an explicit length because either can be zero: 258 becomes 01 02, and
// 4 becomes 00 04.
std::string BE16(UInt16 v) {
  char b[2];
  platform::WriteBE16(b, v);
  return std::string(b, 2);
}

std::string BE32(UInt32 v) {
  char b[4];
  platform::WriteBE32(b, v);
  return std::string(b, 4);
}

// Gives the 80-bit form of the number, for which both readers in this code expect exactly ten
// bytes.
std::string Extended(double real) {
  const extended80 x = platform::DoubleToX80(real);
  return std::string(reinterpret_cast<const char*>(x.bytes), sizeof x.bytes);
}

// Copies without looking at the length, so callers first make sure that ten bytes are there.
double RealOf(const std::string& data) {
  extended80 x;
  std::memcpy(x.bytes, data.data(), sizeof x.bytes);
  return platform::X80ToDouble(x);
}

// Day, month and year, two bytes each: 3 April 2020 becomes 00 03 00 04 07 E4. DateOf reads the
// same order.
std::string DateBytes(const DateRecord& d) {
  return BE16(UInt16(d.day)) + BE16(UInt16(d.month)) + BE16(UInt16(d.year));
}

DateRecord DateOf(const char* p) {
  return DateRecord{SInt16(platform::ReadBE16(p)), SInt16(platform::ReadBE16(p + 2)),
                    SInt16(platform::ReadBE16(p + 4))};
}

// Empty data makes a value with a null handle and size 0, which is no failure. False means only
// that memory ran out, and then *value is as it was.
bool MakeHandleValue(UInt8 type, const std::string& data, LangValue* value) {
  Handle h = data.empty() ? nullptr : NewHandleOf(data);
  if (!data.empty() && h == nullptr) return false;
  *value = LangValue{};
  value->type = type;
  value->size = SInt32(data.size());
  value->handle = h;
  return true;
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Values outside the range are held
// at its ends: 3000000000 gives 2147483647. The first test is written negated so that a NaN takes
// it too and gives the lowest value.
SInt32 RoundedLong(double real) {
  const double r = std::round(real);
  if (!(r >= -2147483648.0)) return SInt32(0x80000000);
  if (r > 2147483647.0) return 0x7FFFFFFF;
  return SInt32(r);
}

// ---- Sending and receiving over the channel.

// A length field or data: raw on a document, nibble-encoded on the serial
// port.
void SendBytes(const std::string& bytes) {
  // An empty text or picture is complete with its type byte and a length of 0, so there is nothing
  // more to write.
  if (bytes.empty()) return;
  if (ChannelIsDocument()) {
    SendToChannel(bytes.data(), SInt32(bytes.size()));
  } else {
    const std::string encoded = EncodeNibbles(bytes);
    SendToChannel(encoded.data(), SInt32(encoded.size()));
  }
}

// count bytes as they were sent (decoded on the serial port); false when the
// transfer ended first.
bool ReceiveBytes(SInt64 count, std::string* bytes) {
  const bool document = ChannelIsDocument();
  // Every byte takes two on the serial port. The product is formed in 64 bits, so a length taken
  // from a four-byte field cannot overflow it before the limit below is tested.
  const SInt64 onLine = document ? count : count * 2;
  if (onLine > 0x7FFFFFFF) return false;
  std::string raw;
  // On the serial port the length is only what the sender claimed and no end of file bounds it, so
  // the allocation may fail. That is reported as a memory error and the transfer counts as ended.
  try {
    raw.resize(size_t(onLine));
  } catch (const std::bad_alloc&) {
    shell::ReportCommandError(kChannelReadItem, memFullErr);
    return false;
  }
  // A count of 0 succeeds without touching the channel, which is how an empty text arrives.
  if (onLine > 0 && !ReadFromChannel(raw.data(), SInt32(onLine))) return false;
  *bytes = document ? std::move(raw) : DecodeNibbles(raw);
  return true;
}

// The bytes a document channel has left past its mark (any amount on the
// serial port).
SInt64 BytesLeftOnChannel() {
  // The serial port has no end to measure, so the size test in the receiving commands lets every
  // length through there.
  if (!ChannelIsDocument()) return INT64_MAX;
  const SInt16 fork = shell::CurrentProcessRecord()->channelInputRef;
  SInt64 size = 0, mark = 0;
  // If the size or position cannot be had, the document counts as used up, and a length above 0 is
  // then refused.
  if (FSGetForkSize(fork, &size) != noErr || FSGetForkPosition(fork, &mark) != noErr) return 0;
  return size - mark;
}

// Stores a received value (owned by the call) into variable parameter i:
// a type-locked whole variable through StoreReceivedValue, anything else as
// it is.
void StoreIntoVariable(CommandArgs* args, SInt16 i, LangValue* value) {
  // The value belongs to this call on every path: it is disposed of here or handed on to
  // StoreOwnedValueAtRef. Callers must not use it afterwards.
  CommandParam* param = GetArgumentVariable(*args, i);
  if (param == nullptr) {
    DisposeValue(value);
    return;
  }
  VariableRef ref = MakeVariableRef(*param);
  // An element index of -1 stands for the variable as a whole; single array elements take the
  // unlocked path.
  const bool locked = TypeLockedFlag() != 0 && ref.elementIndex == -1;
  if (locked) {
    LangValue target;
    // The copy is made before PreviousValue is reset, because StoreReceivedValue needs the
    // variable's present type and, for a fixed string, its declared length to convert to.
    CopyValue(&PreviousValue(), &target);
    ResetValueForRef(&ref, &PreviousValue());
    if (!StoreReceivedValue(*value, &target) || !SetVariableRefTyped(&ref, &target, false))
      (void)RaiseArgumentError(kErrValueNotReceivable);
    DisposeValue(&target);
    DisposeValue(value);
    return;
  }
  StoreOwnedValueAtRef(&ref, value);
}

// ---- The variable document.

std::string ParamPathText(const CommandArgs* args, Str255 path) {
  ParamText(args, 1, path);
  return std::string(reinterpret_cast<const char*>(path + 1), path[0]);
}

// Reads one record at *at of the document's bytes; false at a short
// document (then *at is past the end).
bool ReadDocumentRecord(const std::string& doc, size_t* at, LangValue* value, bool* end) {
  *value = LangValue{};
  // The position moves on only after the bytes it passes have been found to be there, so this
  // unsigned subtraction cannot fall below zero.
  auto left = [&] { return doc.size() - *at; };
  // Every record starts with a type byte and a flag byte, the end marker included.
  if (left() < 2) return false;
  const auto type = UInt8(doc[*at]);
  const auto flag = UInt8(doc[*at + 1]);
  *at += 2;
  const char* p = doc.data() + *at;
  *end = type == kUndefinedType;
  switch (type) {
    case kRealType:
      if (left() < 10) return false;
      value->real = RealOf(doc.substr(*at, 10));
      *at += 10;
      break;
    case kTextType: {
      if (left() < 2) return false;
      const size_t n = platform::ReadBE16(p);
      // The two length bytes are taken from what is left, which is known to be at least 2, and not
      // added to n. The picture and blob case does the same with its four.
      if (left() - 2 < n) return false;
      if (!MakeTextValue(value, p + 2, SInt32(n))) return false;
      *at += 2 + n;
      break;
    }
    case kDateType:
      if (left() < 6) return false;
      value->date = DateOf(p);
      *at += 6;
      break;
    case kBooleanType:
      // A boolean takes two bytes, its value and a filler, so both must be there even though only
      // the first is used.
      if (left() < 2) return false;
      value->boolean = p[0] != 0 ? 1 : 0;
      *at += 2;
      break;
    case kLongintType:
    case kTimeType:
      if (left() < 4) return false;
      value->longint = SInt32(platform::ReadBE32(p));
      *at += 4;
      break;
    case kPictureType:
    case kBlobType: {
      if (left() < 4) return false;
      const size_t n = platform::ReadBE32(p);
      if (left() - 4 < n) return false;
      if (!MakeHandleValue(type, doc.substr(*at + 4, n), value)) return false;
      *at += 4 + n;
      break;
    }
    case kFixedStringType: {
      if (left() < 2) return false;
      const size_t declared = platform::ReadBE16(p);
      // The whole declared area must be present, however short the text in it is. With a declared
      // length of 10 and 4 characters in use, the record takes 2 + 11 bytes after its header.
      if (declared < 1 || declared > 255 || left() - 2 < declared + 1) return false;
      value->declaredLength = SInt16(declared);
      // A length byte above the declared length is cut to it, so the copy stays within the area
      // just checked.
      const size_t length = std::min<size_t>(UInt8(p[2]), declared);
      value->string[0] = UInt8(length);
      std::memcpy(value->string + 1, p + 3, length);
      *at += 2 + declared + 1;
      break;
    }
    // The end marker and types without data consist of the two header bytes alone, so the position
    // already stands at the next record.
    default: break;
  }
  value->type = type;
  value->flag = flag;
  return true;
}

// Tells the loader which types may be put into a variable. A record of another type is dropped but
// still uses up its parameter.
bool StoredFromDocument(UInt8 type) {
  switch (type) {
    case kRealType:
    case kTextType:
    case kDateType:
    case kBooleanType:
    case kLongintType:
    case kPictureType:
    case kTimeType:
    case kFixedStringType:
    case kBlobType: return true;
    default: return false;
  }
}

}  // namespace

// Each byte becomes two, high half first, in the range 0x40 to 0x4F: 0x4F is sent as 0x44 0x4F. No
// data byte can therefore appear on the line as a control character.
std::string EncodeNibbles(const std::string& bytes) {
  std::string out(bytes.size() * 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = UInt8(bytes[i]);
    out[2 * i] = char(0x40 + (b >> 4));
    out[2 * i + 1] = char(0x40 + (b & 0x0F));
  }
  return out;
}

// Shifting the first byte left by four pushes its 0x40 out of the byte, so only the second needs
// it subtracted: 0x44 0x4F gives 0x40 | 0x0F = 0x4F. A left-over odd byte at the end is ignored.
std::string DecodeNibbles(const std::string& encoded) {
  std::string out(encoded.size() / 2, '\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = char(UInt8(UInt8(encoded[2 * i]) << 4) | UInt8(UInt8(encoded[2 * i + 1]) - 0x40));
  return out;
}

// Works out type byte, width of the length field and data bytes without sending anything. For a
// value that has no form on the channel it returns false and leaves type and data alone.
bool ChannelValueFormat(const LangValue& value, UInt8* type, SInt32* lengthWidth,
                        std::string* data) {
  *lengthWidth = 2;
  switch (value.type) {
    case kRealType:
      *type = kChannelReal;
      *data = Extended(value.real);
      return true;
    case kDateType:
      *type = kChannelDate;
      *data = DateBytes(value.date);
      return true;
    case kTextType:
      *type = kChannelText;
      *data = HandleBytes(value.handle, value.size);
      return true;
    case kBooleanType:
      *type = kChannelBoolean;
      *data = std::string(1, char(value.boolean));
      return true;
    // Pictures and blobs get a four-byte length because they can exceed the 65535 that two bytes
    // hold.
    case kPictureType:
    case kBlobType:
      *type = value.type == kPictureType ? kChannelPicture : kChannelBlob;
      *lengthWidth = 4;
      *data = HandleBytes(value.handle, value.size);
      return true;
    case kLongintType:
    case kTimeType:
      *type = value.type == kLongintType ? kChannelLongint : kChannelTime;
      *data = BE32(UInt32(value.longint));
      return true;
    // The declared length goes first, then the length byte and only the characters in use: "abc"
    // declared with 20 takes 2 + 1 + 3 = 6 bytes. The variable document writes the full area
    // instead.
    case kFixedStringType:
      *type = kChannelFixedString;
      *data = BE16(UInt16(value.declaredLength)) +
              std::string(reinterpret_cast<const char*>(value.string), size_t(value.string[0]) + 1);
      return true;
    default: return false;
  }
}

// Types of fixed size must arrive with exactly that many bytes, so a wrong length field is refused
// and not read as a different value. On success the caller owns whatever handle the value holds.
bool ChannelValueFromBytes(UInt8 type, const std::string& data, LangValue* value) {
  *value = LangValue{};
  const char* p = data.data();
  switch (type) {
    case kChannelReal:
      if (data.size() != 10) return false;
      value->type = kRealType;
      value->real = RealOf(data);
      return true;
    case kChannelDate:
      if (data.size() != 6) return false;
      value->type = kDateType;
      value->date = DateOf(p);
      return true;
    case kChannelText: return MakeTextValue(value, p, SInt32(data.size()));
    case kChannelBoolean:
      if (data.size() != 1) return false;
      value->type = kBooleanType;
      value->boolean = p[0] != 0 ? 1 : 0;
      return true;
    case kChannelPicture: return MakeHandleValue(kPictureType, data, value);
    case kChannelBlob: return MakeHandleValue(kBlobType, data, value);
    case kChannelLongint:
    case kChannelTime:
      if (data.size() != 4) return false;
      value->type = type == kChannelLongint ? kLongintType : kTimeType;
      value->longint = SInt32(platform::ReadBE32(p));
      return true;
    case kChannelFixedString: {
      // Two bytes of declared length and the length byte are the least a fixed string can have,
      // and they must be there before they are read.
      if (data.size() < 3) return false;
      const UInt16 declared = platform::ReadBE16(p);
      const auto length = UInt8(p[2]);
      if (declared < 1 || declared > 255 || length > declared || data.size() < 3u + length)
        return false;
      value->type = kFixedStringType;
      value->declaredLength = SInt16(declared);
      value->string[0] = length;
      std::memcpy(value->string + 1, p + 3, length);
      return true;
    }
    default: return false;
  }
}

// The result is built in made and replaces *target only at the very end, so a refused or failed
// conversion leaves the target as it was. Numbers and times convert among themselves, as do texts
// and fixed strings; any other type must match exactly.
bool StoreReceivedValue(const LangValue& received, LangValue* target) {
  const UInt8 from = received.type;
  LangValue made;
  switch (target->type) {
    case kRealType:
      if (from == kRealType)
        made.real = received.real;
      else if (from == kLongintType || from == kTimeType)
        made.real = received.longint;
      else
        return false;
      made.type = kRealType;
      break;
    case kTextType:
      if (from == kTextType) {
        CopyValue(&received, &made);
        // A copy that did not come out as text is treated as failed.
        if (made.type != kTextType) return false;
      } else if (from == kFixedStringType) {
        if (!MakeTextValue(&made, received.string + 1, received.string[0])) return false;
      } else {
        return false;
      }
      break;
    case kLongintType:
    case kTimeType:
      if (from == kLongintType || from == kTimeType)
        made.longint = received.longint;
      else if (from == kRealType)
        made.longint = RoundedLong(received.real);
      else
        return false;
      made.type = target->type;
      break;
    case kFixedStringType: {
      Str255 s = {0};
      if (from == kFixedStringType) {
        std::memcpy(s, received.string, size_t(received.string[0]) + 1);
      } else if (from == kTextType) {
        // A text can be longer than a Str255 holds, so it is cut to 255 here and to the declared
        // length below. An empty text may have a null handle, which is why nothing is copied for n
        // = 0.
        const auto n = UInt8(std::min<SInt32>(received.size, 255));
        s[0] = n;
        if (n > 0) std::memcpy(s + 1, *received.handle, n);
      } else {
        return false;
      }
      // Never inside a double-byte character.
      if (s[0] > target->declaredLength) TruncatePString(s, target->declaredLength);
      made.type = kFixedStringType;
      made.declaredLength = target->declaredLength;
      std::memcpy(made.string, s, size_t(s[0]) + 1);
      break;
    }
    default:
      if (from != target->type) return false;
      CopyValue(&received, &made);
      if (made.type != from) return false;
      break;
  }
  // The old content is released before it is overwritten. Ownership of any handle in made passes
  // to the target, so made must not be disposed of.
  DisposeValue(target);
  *target = made;
  return true;
}

// Writes what ReadDocumentRecord reads, so a change to one layout has to be made in both. Each
// record is type, flag and then the data of that type.
std::string VariableDocumentRecord(const LangValue& value) {
  std::string out{char(value.type), char(value.flag)};
  switch (value.type) {
    case kRealType: out += Extended(value.real); break;
    case kTextType: {
      const std::string text = HandleBytes(value.handle, value.size);
      out += BE16(UInt16(text.size())) + text;
      break;
    }
    case kDateType: out += DateBytes(value.date); break;
    case kBooleanType: out += std::string{char(value.boolean), '\0'}; break;
    case kLongintType:
    case kTimeType: out += BE32(UInt32(value.longint)); break;
    case kPictureType:
    case kBlobType: {
      const std::string bytes = HandleBytes(value.handle, value.size);
      out += BE32(UInt32(bytes.size())) + bytes;
      break;
    }
    case kFixedStringType: {
      const auto declared = UInt16(std::clamp<SInt16>(value.declaredLength, 1, 255));
      // The area is filled with zeros to its full declared size, so the record's length depends on
      // the declaration and not on the text.
      std::string area(size_t(declared) + 1, '\0');
      const size_t length = std::min<size_t>(value.string[0], declared);
      area[0] = char(length);
      std::memcpy(area.data() + 1, value.string + 1, length);
      out += BE16(declared) + area;
      break;
    }
    default: break;
  }
  return out;
}

// SEND VARIABLE
void Command80(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  // The flag is shared by the channel routines; clearing it here keeps an earlier command's abort
  // from ending this loop at once, and clearing it at the end leaves none for the next command.
  ChannelAborted() = false;
  for (SInt16 i = 1; i <= args->count && shell::LanguageErrorCode() == 0 && !ChannelAborted();
       ++i) {
    CommandParam* param = GetArgumentVariable(*args, i);
    if (param == nullptr) break;
    VariableRef ref = MakeVariableRef(*param);
    UInt8 type = 0;
    SInt32 width = 2;
    std::string data;
    // The bytes are copied out of PreviousValue here, so resetting it on the next line cannot
    // disturb what is sent.
    const bool known = ChannelValueFormat(PreviousValue(), &type, &width, &data);
    ResetValueForRef(&ref, &PreviousValue());
    if (!known) {
      // Nothing is sent for a value the form has no type byte for.
      (void)RaiseArgumentError(kErrValueNotReceivable);
      break;
    }
    // The field counts bytes as they travel. With a two-byte field a document takes up to 65535
    // bytes of data, while the serial port, at two bytes each, takes at most 32767.
    const SInt64 length = ChannelIsDocument() ? SInt64(data.size()) : SInt64(data.size()) * 2;
    if (width == 2 && length > 0xFFFF) {
      (void)RaiseArgumentError(kErrValueNotReceivable);
      break;
    }
    const std::string field = width == 2 ? BE16(UInt16(length)) : BE32(UInt32(length));
    if (ChannelIsDocument()) {
      // One write for the whole value.
      const std::string all = std::string(1, char(type)) + field + data;
      SendToChannel(all.data(), SInt32(all.size()));
      continue;
    }
    // The type byte goes out as it is even on the serial port; only the length and the data are
    // encoded. The text "Hi" is thus the byte 4, then 00 04 sent as "@@@D", then "DHFI".
    SendToChannel(&type, 1);
    if (ChannelAborted()) break;
    SendBytes(field);
    if (ChannelAborted()) break;
    SendBytes(data);
  }
  SetOK(ChannelAborted() || shell::LanguageErrorCode() != 0 ? 0 : 1);
  ChannelAborted() = false;
}

// RECEIVE VARIABLE
void Command81(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  ChannelAborted() = false;
  for (SInt16 i = 1; i <= args->count && shell::LanguageErrorCode() == 0 && !ChannelAborted();
       ++i) {
    UInt8 type = 0;
    // Without a type byte the transfer is over: the loop ends, OK is 0, and variables received
    // before it keep their new values.
    if (!ReadFromChannel(&type, 1)) {
      ChannelAborted() = true;
      break;
    }
    const bool known =
        (type >= kChannelReal && type <= kChannelFixedString) || type == kChannelBlob;
    if (!known) continue;  // the parameter is consumed, nothing more is read
    // The width must follow the same rule as ChannelValueFormat, or every later read would start
    // at the wrong place.
    const SInt32 width = type == kChannelPicture || type == kChannelBlob ? 4 : 2;
    std::string field;
    if (!ReceiveBytes(width, &field)) {
      ChannelAborted() = true;
      break;
    }
    SInt64 length = width == 2 ? SInt64(platform::ReadBE16(field.data()))
                               : SInt64(platform::ReadBE32(field.data()));
    if (!ChannelIsDocument()) length /= 2;  // the field counts encoded bytes
    // A size the document cannot hold is refused before anything is had.
    std::string data;
    if (length > BytesLeftOnChannel() || !ReceiveBytes(length, &data)) {
      ChannelAborted() = true;
      break;
    }
    LangValue value;
    // Data whose size does not fit its type ends the command, because what follows in the channel
    // can no longer be relied on to start with a type byte.
    if (!ChannelValueFromBytes(type, data, &value)) {
      ChannelAborted() = true;
      break;
    }
    StoreIntoVariable(args, i, &value);
  }
  SetOK(ChannelAborted() || shell::LanguageErrorCode() != 0 ? 0 : 1);
  ChannelAborted() = false;
}

// SAVE VARIABLES
void Command75(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 path, written;
  (void)ParamPathText(args, path);
  // The dialog call is given path itself, so the text the method passed is kept apart for the
  // error reports.
  std::memcpy(written, path, size_t(path[0]) + 1);
  DocumentReply reply;
  (void)CreateDocumentDialog(path, nullptr, false, kVariableDocumentType, true, &reply, false,
                             false, nullptr);
  if (!reply.good) return;
  std::string doc;
  SInt32 ok = 0;
  for (SInt16 i = 2; i <= args->count && shell::LanguageErrorCode() == 0; ++i) {
    CommandParam* param = GetArgumentVariable(*args, i);
    if (param == nullptr) break;
    VariableRef ref = MakeVariableRef(*param);
    // OK becomes 1 only if at least one variable was taken; with none, the document is still
    // written but OK stays 0.
    ok = 1;
    // The record is built while PreviousValue still holds the variable's value, before the reset
    // below.
    doc += VariableDocumentRecord(PreviousValue());
    ResetValueForRef(&ref, &PreviousValue());
  }
  // The end marker lets LOAD VARIABLES stop early when it is given more variables than were saved.
  doc += std::string{char(kUndefinedType), '\0'};
  // The document is written whole and replaces the old one only once it is
  // on the disk.
  FSRef ref;
  // A document that does not exist yet is normal here, so fnfErr is turned back into noErr below
  // as long as the reply names a folder. With a parID of 0 there is none and the error stays.
  OSErr err = reply.spec.parID == 0 ? OSErr(fnfErr) : FSpMakeFSRef(reply.spec, &ref);
  if (err == noErr || err == fnfErr) err = reply.spec.parID == 0 ? OSErr(fnfErr) : OSErr(noErr);
  FSRef folder, scratch;
  if (err == noErr) err = FSGetParentRef(ref, &folder);
  const std::string name = err == noErr ? FSRefGetName(ref) : std::string();
  // The scratch file lies in the document's own folder, so replacing the document stays on one
  // volume. Cutting the name to 200 characters leaves room for the dot and the suffix: 207 at
  // most.
  if (err == noErr) err = FSMakeChildRef(folder, '.' + name.substr(0, 200) + ".q7new", &scratch);
  if (err == noErr) {
    // A scratch file left by an interrupted save is removed first; finding none is the usual case
    // and no error.
    const OSErr gone = FSDeleteObject(scratch);
    err = gone == fnfErr ? OSErr(noErr) : gone;
  }
  if (err == noErr) err = FSCreateFile(scratch, shell::AppGlobals().creator, kVariableDocumentType);
  if (err != noErr) {
    shell::ReportFileError(kVariableDocumentCreateItem, err, written);
    return;
  }
  SInt16 fork = 0;
  err = FSOpenFork(scratch, fsRdWrPerm, &fork);
  if (err != noErr) {
    shell::ReportFileError(kVariableDocumentCreateItem, err, written);
    IgnoreError(FSDeleteObject(scratch), "the document itself is untouched");
    return;
  }
  SInt32 count = SInt32(doc.size());
  err = FSWriteFork(fork, fsFromStart, 0, count, doc.data(), &count);
  if (err == noErr) err = FSFlushFork(fork);
  // The fork is closed even after a failed write, and the first error is the one kept. The
  // replacement below happens only if writing, flushing and closing all succeeded.
  const OSErr closed = FSCloseFork(fork);
  if (err == noErr) err = closed;
  if (err == noErr) err = FSReplaceObject(scratch, ref);
  // The replacement is a change to the folder, so the folder has to reach the disk as well before
  // OK may become 1.
  if (err == noErr) err = FSSyncParentFolder(ref);
  if (err != noErr) {
    IgnoreError(FSDeleteObject(scratch), "the document itself is untouched");
    shell::ReportFileError(kVariableDocumentWriteItem, err, written);
    return;
  }
  SetOK(ok);
}

// LOAD VARIABLES
void Command74(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 path, written;
  (void)ParamPathText(args, path);
  std::memcpy(written, path, size_t(path[0]) + 1);
  DocumentReply reply;
  (void)OpenDocumentDialog(path, kVariableDocumentType, true, &reply, nullptr, false, true);
  if (!reply.good) return;
  FSRef ref;
  OSErr err = reply.spec.parID == 0 ? OSErr(fnfErr) : FSpMakeFSRef(reply.spec, &ref);
  SInt16 fork = 0;
  if (err == noErr) err = FSOpenFork(ref, fsRdPerm, &fork);
  if (err == fnfErr) return;  // a missing document only leaves OK 0
  std::string doc;
  if (err == noErr) {
    SInt64 size = 0;
    err = FSGetForkSize(fork, &size);
    // FSReadFork takes its count as a signed 32-bit number, so a larger document is refused before
    // the buffer is sized.
    if (err == noErr && size > 0x7FFFFFFF) err = memFullErr;
    if (err == noErr) {
      doc.resize(size_t(size));
      SInt32 read = SInt32(size);
      if (size > 0) err = FSReadFork(fork, fsFromStart, 0, read, doc.data(), &read);
      // Fewer bytes than the fork's size counts as an error, so the rest of the buffer, still
      // zeros, is not taken for records.
      if (err == noErr && read != size) err = eofErr;
    }
    IgnoreError(FSCloseFork(fork), "opened for reading");
  }
  if (err != noErr) {
    shell::ReportFileError(kVariableDocumentReadItem, err, written);
    return;
  }
  // Set before the loop, so a document with fewer values than variables still ends with OK 1 and
  // the surplus variables keep their values. Only a record cut short takes it back to 0.
  SetOK(1);
  size_t at = 0;
  for (SInt16 i = 2; i <= args->count && shell::LanguageErrorCode() == 0;) {
    LangValue value;
    bool end = false;
    if (!ReadDocumentRecord(doc, &at, &value, &end)) {
      // A document that ends inside a value: what came stays, OK 0.
      DisposeValue(&value);
      SetOK(0);
      break;
    }
    if (end) break;
    if (StoredFromDocument(value.type)) {
      // The flag byte read from the document is not carried into the variable.
      value.flag = 0;
      StoreIntoVariable(args, i, &value);
    } else {
      DisposeValue(&value);
    }
    // Reached also for a dropped type, so later values still meet the variables they were saved
    // from.
    ++i;
  }
}

// SEND RECORD
void Command78(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  ChannelAborted() = false;
  SInt16 next = 0;
  const SInt16 table = LeadingTable(args, &next);
  if (table == 0) return;
  const TableState* state = GetTableState(table);
  if (state == nullptr || state->record == nullptr) {
    SetOK(1);  // no current record: nothing to send
    return;
  }
  std::vector<UInt8> image;
  // The image is complete in memory before anything is sent, so a failure here leaves the channel
  // untouched and OK 0.
  if (const OSErr err = AppendRecordImage(*state->record, image)) {
    shell::ReportCommandError(kChannelWriteItem, err);
    return;
  }
  const std::string bytes(image.begin(), image.end());
  if (ChannelIsDocument()) {
    // One write for the length and the image.
    const std::string all = BE32(UInt32(bytes.size())) + bytes;
    SendToChannel(all.data(), SInt32(all.size()));
  } else if (bytes.size() > 0x3FFFFFFF) {
    ChannelAborted() = true;  // its encoded length has no field
  } else {
    // The field holds the encoded length, twice the image's size, and is itself sent encoded, as
    // eight bytes.
    SendBytes(BE32(UInt32(bytes.size() * 2)));
    if (!ChannelAborted()) SendBytes(bytes);
  }
  SetOK(ChannelAborted() || shell::LanguageErrorCode() != 0 ? 0 : 1);
  ChannelAborted() = false;
}

// RECEIVE RECORD. The image is outside input: it is read and checked whole
// before anything of the table changes, so a damaged or short one leaves
// the current record as it was.
void Command79(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  ChannelAborted() = false;
  SInt16 next = 0;
  const SInt16 table = LeadingTable(args, &next);
  if (table == 0) return;
  // Making a record current may run the table's code.
  CommandFrameGuard guard(args);
  std::string field, image;
  bool received = ReceiveBytes(4, &field);
  if (received) {
    SInt64 length = SInt64(platform::ReadBE32(field.data()));
    if (!ChannelIsDocument()) length /= 2;  // the field counts encoded bytes
    // The parts are tested from left to right: an empty image or one longer than the rest of the
    // document is refused before memory is taken for it.
    received = length > 0 && length <= BytesLeftOnChannel() && ReceiveBytes(length, &image);
  }
  // An image that did not arrive whole becomes kErrDamagedRecord without the table being touched.
  const OSErr err = received ? ReplaceCurrentRecordWithImage(
                                   table, std::vector<UInt8>(image.begin(), image.end()))
                             : OSErr(kErrDamagedRecord);
  if (err != noErr) {
    // A damaged image only aborts; running out of memory is reported.
    if (err == memFullErr) shell::ReportCommandError(kChannelReadItem, err);
    ChannelAborted() = false;
    return;
  }
  // Code run while the record was made current may have raised an error; the record has then
  // arrived, but OK stays 0.
  SetOK(shell::LanguageErrorCode() != 0 ? 0 : 1);
  ChannelAborted() = false;
}

// Binds each routine to the command number in its name. This has to run before a method uses one
// of these commands.
void RegisterVariableChannelCommands() {
  RegisterCommandRoutine(80, Command80);
  RegisterCommandRoutine(81, Command81);
  RegisterCommandRoutine(75, Command75);
  RegisterCommandRoutine(74, Command74);
  RegisterCommandRoutine(78, Command78);
  RegisterCommandRoutine(79, Command79);
}

}  // namespace language::commands
