/*
 * Answers plug-in requests that turn values into text and back, compare two texts, change a text's
 * character set, and draw or measure wrapped text. Each handler takes its arguments from one
 * HostParamBlock and puts its answer into the same block, so a field's meaning depends on the
 * selector and an argument may be overwritten by the result. No state is kept between calls.
 * RegisterConversionSelectors ties the selector numbers to the handlers and is the only function
 * here that other code can call.
 */
#include "plugins/host/ConversionSelectors.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/system/DateTimeText.h"
#include "framework/system/Int64Words.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextBoxes.h"
#include "language/commands/CharacterSetCommands.h"
#include "language/core/DisplayFormats.h"
#include "platform/Memory.h"
#include "platform/TextEncoding.h"
#include "platform/TextUtils.h"

namespace plugins {
namespace {

// The longest text variableName carries.
constexpr UInt8 kVariableNameLimit = 80;
// 424's limits: a string's characters, a UTF-16 string's, a handle's bytes.
constexpr SInt32 kStringLimit = 255;
// 127 units are 254 bytes, the most that a length byte can count in whole units.
constexpr SInt32 kUtf16StringLimit = 127;
// Applies to the converted text of form 0, mode 3.
constexpr SInt32 kWindowsHandleLimit = 32000;
// A date asked for in format 4 is given in format 7. The replacement is made in the block itself,
// so the plug-in finds 7 there afterwards.
constexpr SInt32 kUnknownDateFormat = 4;
constexpr SInt32 kDateFormatForUnknown = 7;

// The type codes of value1's low byte.
enum : UInt8 {
  kTypeAlpha = 0,
  kTypeReal = 1,
  kTypeDate = 4,
  kTypeInteger = 8,
  kTypeLongint = 9,
  kTypeTime = 11,
  kTypeInt64 = 25,
};

// Keeps the low 32 bits of a pointer-sized field and reads them as signed, whatever the upper half
// holds: 0x00000000FFFFFFFF gives -1.
SInt32 ConversionLowWord(intptr_t value) { return SInt32(UInt32(uintptr_t(value))); }

// The length byte comes from the plug-in and is held to 80, so a byte of 200 still copies only 80
// characters.
void ReadVariableName(const HostParamBlock* block, Str255 out) {
  const UInt8 n = std::min(block->text2[0], kVariableNameLimit);
  out[0] = n;
  std::memcpy(out + 1, block->text2 + 1, n);
}

// Cuts the text to 80 characters and adds a zero, so it can be read by its length byte or as a C
// string from the second byte on. The field needs up to 82 bytes: length, 80 characters and the
// zero.
void WriteVariableName(HostParamBlock* block, ConstStr255Param text) {
  const UInt8 n = std::min(text[0], kVariableNameLimit);
  block->text2[0] = n;
  std::memcpy(block->text2 + 1, text + 1, n);
  block->text2[n + 1] = 0;
}

// A number's text through the display format in variableName, as the real
// formats do.
void FormatNumberText(HostParamBlock* block, Str255 text) {
  // Format and result share the variableName field, so the format is copied out before the result
  // overwrites it. An empty format leaves the text as the conversion made it.
  Str255 format;
  ReadVariableName(block, format);
  if (format[0] != 0) language::ApplyDisplayFormat(text, format);
  WriteVariableName(block, text);
}

// ---- 47: a value as text.

void FormatValueSelector(HostParamBlock* block) {
  Str255 text = {0};
  // Only the low byte counts, so 0x0109 is a longint just as 9 is. A code not listed below leaves
  // variableName untouched.
  switch (UInt8(block->longs[0])) {
    case kTypeAlpha: {
      // The text is cut to 80 characters before the format is applied and the result is held to 80
      // again afterwards, since a format may add characters.
      const UInt8 n = std::min(block->text[0], kVariableNameLimit);
      text[0] = n;
      std::memcpy(text + 1, block->text + 1, n);
      Str255 format;
      ReadVariableName(block, format);
      if (format[0] != 0) language::ApplyTextDisplayFormat(text, format);
      WriteVariableName(block, text);
      break;
    }
    case kTypeReal: {
      const double value = block->real.value;
      language::RealToText(&value, text, false);
      FormatNumberText(block, text);
      break;
    }
    case kTypeDate: {
      if (block->longs[1] == kUnknownDateFormat) block->longs[1] = kDateFormatForUnknown;
      // The format number is passed as 16 bits. Dates and times do not use a display format from
      // variableName; whatever stands there is replaced by the result.
      DateToText(DateRecord{block->date.day, block->date.month, block->date.year}, text,
                 SInt16(block->longs[1]));
      WriteVariableName(block, text);
      break;
    }
    case kTypeInteger:
      NumToString(block->shortArgument, text);
      FormatNumberText(block, text);
      break;
    case kTypeLongint:
      // A longint travels in the pointer field, and only its low 32 bits are taken.
      NumToString(ConversionLowWord(block->pointer), text);
      FormatNumberText(block, text);
      break;
    case kTypeTime:
      TimeToText(ConversionLowWord(block->pointer), text, SInt16(block->longs[1]));
      WriteVariableName(block, text);
      break;
    case kTypeInt64: {
      Int64Words n = Int64FromValue(block->int64.value);
      Int64ToText(&n, text);
      FormatNumberText(block, text);
      break;
    }
    default: break;
  }
}

// ---- 61: text as a value.

void ParseValueSelector(HostParamBlock* block) {
  // At most 80 characters are parsed, as this is the same field and limit that value-to-text uses.
  Str255 text;
  ReadVariableName(block, text);
  switch (UInt8(block->longs[0])) {
    case kTypeReal: {
      double value = 0;
      TextToReal(text, &value, false);
      block->real.value = value;
      break;
    }
    case kTypeDate: {
      DateRecord date;
      TextToDate(text, &date);
      block->date.day = date.day;
      block->date.month = date.month;
      block->date.year = date.year;
      break;
    }
    // Keeps the low 16 bits of the number: a parsed 70000 becomes 4464.
    case kTypeInteger: block->shortArgument = SInt16(PStringToLong(text)); break;
    case kTypeLongint: block->pointer = PStringToLong(text); break;
    case kTypeTime: {
      SInt32 seconds = 0;
      TextToTime(text, &seconds);
      // Stored in the field from which FormatValueSelector takes a time, so the result can be
      // passed straight back to selector 47.
      block->pointer = seconds;
      break;
    }
    case kTypeInt64: {
      Int64Words n{0, 0};
      TextToInt64(&n, text);
      block->int64.value = Int64Value(n);
      break;
    }
    default: break;
  }
}

// ---- 60: two texts compared.

void CompareTextSelector(HostParamBlock* block) {
  const void* a = block->longAddresses[0];
  const void* b = block->longAddresses[1];
  bool ordered = true;
  // A negative first length asks for the comparison with `ordered` false: -5 means 5 characters
  // compared that way. The sign is removed in the block too, so the plug-in sees 5 afterwards. A
  // length of 0 has no sign and thus cannot ask for it.
  if (block->longs[2] < 0) {
    block->longs[2] = -block->longs[2];
    ordered = false;
  }
  // The comparison takes 16-bit lengths. Clamping turns 40000 into 32767, where a plain cast would
  // give a negative length.
  const SInt16 lengthA = SInt16(std::clamp<SInt32>(block->longs[2], 0, 32767));
  const SInt16 lengthB = SInt16(std::clamp<SInt32>(block->longs[3], 0, 32767));
  // A missing text is accepted only with length 0. Otherwise longs[0] keeps what the plug-in put
  // there.
  if ((a == nullptr && lengthA > 0) || (b == nullptr && lengthB > 0)) return;
  block->longs[0] = CompareTextOrdered(a, b, lengthA, lengthB, ordered);
}

// ---- 424: character sets.

std::vector<UInt8> MacToWindows(const UInt8* source, SInt32 length) {
  // Leaves room for three bytes a character, then cuts the buffer to the length the conversion
  // reports. The extra byte keeps the buffer from being empty for an empty text.
  std::vector<UInt8> out(size_t(length) * 3 + 1);
  out.resize(size_t(language::commands::MacToWindowsText(source, out.data(), length)));
  return out;
}

std::vector<UInt8> WindowsToMac(const UInt8* source, SInt32 length) {
  // The conversion runs in place on a copy, so the source stays as it was. The copy has exactly
  // `length` bytes, which relies on the text not growing in this direction.
  std::vector<UInt8> out(source, source + length);
  out.resize(size_t(language::commands::WindowsToMacText(out.data(), out.data(), length)));
  return out;
}

UInt8 SystemByteOf(UniChar u) {
  // Preset to the substitute, which remains the answer when the conversion stores nothing for this
  // character.
  UInt8 b = kUnmappedCharByte;
  UnicodeToMacRoman(u, &b);
  return b;
}

// Modes 0 and 1 with strings.
void ConvertUtf16String(SInt32 mode, UInt8* source, UInt8* destination) {
  if (mode == 0) {
    // A byte count, then UTF-16 units; rewritten as a unit count and the
    // units, then given in the system character set.
    const SInt32 units = source[0] / 2;
    // The units are copied out first because the rewritten string overlaps them: they move from
    // offset 1 to offset 2 to make room for a two-byte count. With a byte count of 6, three units
    // go from bytes 1 to 6 to bytes 2 to 7, so the source buffer needs one byte more than its
    // string.
    std::vector<UniChar> chars(static_cast<size_t>(units));
    std::memcpy(chars.data(), source + 1, size_t(units) * 2);
    const UInt16 count = UInt16(units);
    std::memcpy(source, &count, 2);
    std::memcpy(source + 2, chars.data(), size_t(units) * 2);
    const SInt32 n = std::min(units, kStringLimit);
    destination[0] = UInt8(n);
    for (SInt32 i = 0; i < n; ++i) destination[1 + i] = SystemByteOf(chars[size_t(i)]);
    return;
  }
  // A source of 200 characters is cut to 127, and the destination's length byte then says 254, as
  // it counts bytes and not units.
  const SInt32 n = std::min<SInt32>(source[0], kUtf16StringLimit);
  std::vector<UniChar> chars(static_cast<size_t>(n));
  for (SInt32 i = 0; i < n; ++i) chars[size_t(i)] = MacRomanToUnicode(source[1 + i]);
  destination[0] = UInt8(n * 2);
  std::memcpy(destination + 1, chars.data(), size_t(n) * 2);
}

// Modes 2 to 4 with strings of forms 1 to 4.
void ConvertByteString(SInt32 mode, SInt32 form, const UInt8* source, UInt8* destination) {
  // Form 1 has a length byte on both sides, form 2 only on the source, form 3 only on the
  // destination and form 4 on neither. A side without one is ended by a zero, and its source is
  // read for 255 bytes at the most.
  const bool sourceCounted = form == 1 || form == 2;
  const bool destinationCounted = form == 1 || form == 3;
  const UInt8* bytes = sourceCounted ? source + 1 : source;
  const SInt32 length =
      sourceCounted ? source[0]
                    : SInt32(strnlen(reinterpret_cast<const char*>(source), size_t(kStringLimit)));
  // The result is complete in its own buffer before the destination is touched, so source and
  // destination may be the same memory.
  std::vector<UInt8> out;
  if (mode == 2)
    out = MacToWindows(bytes, length);
  else if (mode == 3)
    out = WindowsToMac(bytes, length);
  else
    out.assign(bytes, bytes + length);
  // Mac to Windows may lengthen a text, so the limit is applied to the result. Either destination
  // form needs up to 256 bytes: 255 and the length byte or the zero.
  const size_t n = std::min(out.size(), size_t(kStringLimit));
  if (destinationCounted) {
    destination[0] = UInt8(n);
    std::memcpy(destination + 1, out.data(), n);
  } else {
    std::memcpy(destination, out.data(), n);
    destination[n] = 0;
  }
}

// Form 0: the text is the handle's.
void ConvertTextHandle(HostParamBlock* block, SInt32 mode) {
  Handle h = static_cast<Handle>(block->handleOrPtr);
  auto* buffer = static_cast<UInt8*>(block->longAddresses[2]);
  switch (mode) {
    case 0: {
      if (h == nullptr) return;
      // An odd last byte is no whole unit and is left out.
      const Size units = GetHandleSize(h) / 2;
      std::vector<UInt8> out(static_cast<size_t>(units));
      for (Size i = 0; i < units; ++i) {
        UniChar u;
        std::memcpy(&u, *h + 2 * i, 2);
        out[size_t(i)] = SystemByteOf(u);
      }
      // Takes off one closing zero, so a terminated UTF-16 text becomes a handle of just its
      // characters.
      if (!out.empty() && out.back() == 0) out.pop_back();
      SetHandleSize(h, Size(out.size()));
      // On failure the block keeps the error -1 set by ConvertTextSelector, and the handle still
      // holds the UTF-16 text.
      if (MemError() != noErr) return;
      std::memcpy(*h, out.data(), out.size());
      block->error = 0;
      return;
    }
    case 1: {
      if (h == nullptr) return;
      const Size n = GetHandleSize(h);
      std::vector<UniChar> out(static_cast<size_t>(n));
      for (Size i = 0; i < n; ++i) out[size_t(i)] = MacRomanToUnicode(UInt8((*h)[i]));
      // The result is already built in `out`, so the old contents may go. The handle is
      // dereferenced again for the copy because resizing can move its block.
      SetHandleSize(h, Size(out.size() * 2));
      if (MemError() != noErr) return;
      std::memcpy(*h, out.data(), out.size() * 2);
      block->error = 0;
      return;
    }
    case 2: {
      if (h == nullptr) {
        block->longs[3] = 0;
        return;
      }
      const std::vector<UInt8> out =
          MacToWindows(reinterpret_cast<const UInt8*>(*h), SInt32(GetHandleSize(h)));
      // The caller's buffer holds three times the text: more never comes.
      if (buffer != nullptr) std::memcpy(buffer, out.data(), out.size());
      // The length is given even when there is no buffer to fill. The handle itself is not
      // changed.
      block->longs[3] = SInt32(out.size());
      return;
    }
    case 3: {
      const SInt32 length = std::max<SInt32>(block->longs[3], 0);
      const auto* source = static_cast<const UInt8*>(block->longAddresses[2]);
      // The new handle takes the place of whatever handleOrPtr held and is left to the plug-in. It
      // starts at three times the source length and is cut to the result below.
      Handle made = NewHandle(Size(length) * 3);
      block->handleOrPtr = made;
      if (made == nullptr) {
        block->longs[3] = 0;
        return;
      }
      std::vector<UInt8> out =
          source != nullptr ? WindowsToMac(source, length) : std::vector<UInt8>();
      // A result of 40000 bytes is cut to 32000, and longs[3] reports the shortened length.
      if (out.size() > size_t(kWindowsHandleLimit)) out.resize(size_t(kWindowsHandleLimit));
      SetHandleSize(made, Size(out.size()));
      std::memcpy(*made, out.data(), out.size());
      block->longs[3] = SInt32(out.size());
      return;
    }
    case 4:
      // The size is reported with or without a buffer, so a plug-in can ask for it first and then
      // call again with a buffer that large.
      block->longs[3] = h != nullptr ? SInt32(GetHandleSize(h)) : 0;
      if (buffer != nullptr && h != nullptr) std::memcpy(buffer, *h, size_t(GetHandleSize(h)));
      return;
    case 5: {
      // The way back from mode 4: longs[3] is now the length given by the plug-in, and a negative
      // one counts as 0.
      const SInt32 length = std::max<SInt32>(block->longs[3], 0);
      Handle made = NewHandle(Size(length));
      block->handleOrPtr = made;
      if (buffer != nullptr && made != nullptr) std::memcpy(*made, buffer, size_t(length));
      return;
    }
    default: return;
  }
}

void ConvertTextSelector(HostParamBlock* block) {
  // Set before anything is looked at, so that an early return, such as the one for a form outside
  // 0 to 4, reports failure.
  block->error = -1;
  const SInt32 mode = block->longs[0];
  const SInt32 form = block->longs[1];
  if (form == 0) {
    ConvertTextHandle(block, mode);
    return;
  }
  if (form < 1 || form > 4) return;
  auto* source = static_cast<UInt8*>(block->longAddresses[2]);
  auto* destination = static_cast<UInt8*>(block->longAddresses[3]);
  if (source != nullptr && destination != nullptr) {
    // The form plays no part in modes 0 and 1, whose strings always begin with a length byte.
    if (mode == 0 || mode == 1)
      ConvertUtf16String(mode, source, destination);
    else if (mode >= 2 && mode <= 4)
      ConvertByteString(mode, form, source, destination);
  }
  block->error = 0;
}

// ---- 534 and 538: a text wrapped in a rectangle, drawn or measured.

// The text of the handle in textPointer, textLength bytes of it but never
// more than the handle holds; nothing without a handle or a length. The
// handle stays locked while the text is used.
class WrappedText {
 public:
  explicit WrappedText(const HostParamBlock* block)
      : handle_(static_cast<Handle>(block->textPointer)) {
    if (!handle_ || !*handle_ || block->textLength <= 0) return;
    length_ = std::min<SInt32>(block->textLength, SInt32(GetHandleSize(handle_)));
    // The state is saved before locking and put back at the end instead of plainly unlocking, so a
    // handle that the plug-in had locked itself stays locked.
    state_ = HGetState(handle_);
    HLock(handle_);
  }
  ~WrappedText() {
    if (length_ > 0) HSetState(handle_, state_);
  }
  // A copy would restore the handle's state a second time, perhaps while the other object still
  // uses the pointer.
  WrappedText(const WrappedText&) = delete;
  WrappedText& operator=(const WrappedText&) = delete;

  // May be called only when length() is above 0, since there may be no handle otherwise. Both
  // users below check the length first.
  const UInt8* bytes() const { return reinterpret_cast<const UInt8*>(*handle_); }
  SInt32 length() const { return length_; }

 private:
  Handle handle_;
  SInt32 length_ = 0;
  SInt8 state_ = 0;
};

void DrawWrappedTextSelector(HostParamBlock* block) {
  const WrappedText text(block);
  if (text.length() <= 0) return;
  // Rect takes top, left, bottom, right, while the block gives left, top, right, bottom; hence the
  // indices 1, 0, 3, 2.
  const Rect box{platform::PinCoordinate(block->longs[1]), platform::PinCoordinate(block->longs[0]),
                 platform::PinCoordinate(block->longs[3]),
                 platform::PinCoordinate(block->longs[2])};
  DrawTextInBox(text.bytes(), text.length(), box, block->shortArgument);
}

// tableNumber the widest line's width plus 1, fieldNumber the lines'
// heights together, longArgument one line's height; a width of 0 or less
// gives the line height alone.
void MeasureWrappedTextSelector(HostParamBlock* block) {
  // Cleared first, so that a missing or empty text answers zeros and not what the plug-in left in
  // these fields.
  block->tableNumber = 0;
  block->fieldNumber = 0;
  block->position = 0;
  const WrappedText text(block);
  if (text.length() <= 0) return;
  SInt16 widest = 0, height = 0;
  // The line height is the function's result, while the widest line and the total height come back
  // through the pointers.
  const SInt16 line = MeasureTextLines(text.bytes(), text.length(), &widest, &height,
                                       platform::PinCoordinate(block->longs[0]));
  block->tableNumber = widest;
  block->fieldNumber = height;
  block->position = line;
}

}  // namespace

// `add` is called once for each selector and not kept after the return. The numbers are what
// plug-ins call by, so they must stay paired with their handlers.
void RegisterConversionSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(47, FormatValueSelector);
  add(61, ParseValueSelector);
  add(60, CompareTextSelector);
  add(424, ConvertTextSelector);
  add(534, DrawWrappedTextSelector);
  add(538, MeasureWrappedTextSelector);
}

}  // namespace plugins
