// Web text conversions. Every conversion is one pass over the bytes into a
// growing HandleBuffer (quiet allocations: a large page may legitimately not
// fit, and that must not raise the low-memory alert), trimmed at the end.
// Character conversion comes first; URL encoding and HTML escaping then look
// at the converted byte, so what a browser sees as "%", "<" or "=" is what
// gets escaped, whatever the program's byte was.
#include "server/web/pages/WebTextConversions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"

namespace {

// The largest SInt16, because FindTextOrdered takes both of its lengths as SInt16.
constexpr SInt32 kSearchWindow = 32767;
constexpr SInt32 kPostedTextMaximum = 32767;
constexpr SInt16 kPostedScalarMaximum = 80;

void FillIdentity(std::array<UInt8, 256>& table) {
  for (int i = 0; i < 256; ++i) table[size_t(i)] = UInt8(i);
}

// 'ISO ' 0 and 1 as they stand; a missing or short resource keeps the
// identity, so a damaged application file degrades to untranslated bytes.
void LoadLatinTables(WebCharacterSetState& sets) {
  if (sets.latinLoaded) return;
  // Set before the loads, so a missing resource is looked for once and not on each conversion;
  // ResetWebCharacterSets clears the flag.
  sets.latinLoaded = true;
  FillIdentity(sets.latinOut);
  FillIdentity(sets.latinIn);
  auto load = [](SInt16 id, std::array<UInt8, 256>& table) {
    Handle resource = GetResource('ISO ', id);
    if (resource != nullptr && GetHandleSize(resource) >= 256)
      std::memcpy(table.data(), *resource, 256);
  };
  load(0, sets.latinOut);
  load(1, sets.latinIn);
}

bool IsDoubleByteSet(SInt32 charSet) { return charSet >= 1 && charSet <= 3; }

// Judges the byte after character conversion. Bytes from 127 up are encoded whatever the set, and
// ":" is the one byte the caller decides on.
bool IsUrlReserved(UInt8 c, bool encodeColon) {
  switch (c) {
    case ' ':
    case '"':
    case '%':
    case '&':
    case '<':
    case '=':
    case '>':
    case 127: return true;
    case ':': return encodeColon;
    default: return c >= 128;
  }
}

// "%" and "=" are escaped along with the markup characters, so "50%" leaves as "50&#37;".
bool IsHtmlReserved(UInt8 c) {
  return c == '"' || c == '%' || c == '&' || c == '<' || c == '=' || c == '>';
}

void PutPercentByte(HandleBuffer* buffer, UInt8 c) {
  static const char kDigits[] = "0123456789ABCDEF";
  // The high half comes first: 0xE9 gives "%E9".
  const char encoded[3] = {'%', kDigits[c >> 4], kDigits[c & 15]};
  (void)PutBufferBytes(buffer, encoded, 3);  // the sticky error is read at the end
}

void PutCharacterReference(HandleBuffer* buffer, UInt8 c) {
  // The longest reference, "&#255;", takes six characters and the closing zero, so eight bytes
  // hold any value of c.
  char reference[8];
  const int n = std::snprintf(reference, sizeof reference, "&#%u;", unsigned(c));
  (void)PutBufferBytes(buffer, reference, n);
}

// The trimmed handle of a finished conversion, or none (and the buffer
// freed) when it failed.
Handle FinishConversion(HandleBuffer* buffer) {
  if (buffer->error != noErr || buffer->data == nullptr) {
    DisposeHandleBuffer(buffer);
    // Whatever error the buffer held, a caller that gets nil finds memFullErr here.
    LastFileError() = memFullErr;
    return nullptr;
  }
  return TrimBufferHandle(buffer);
}

// A length of zero or less gives an empty handle and leaves bytes unread, so nil is accepted
// there.
Handle NewTextHandle(const void* bytes, SInt32 length) {
  Handle result = AllocHandleQuiet(Size(std::max<SInt32>(length, 0)));
  if (result != nullptr && length > 0) std::memcpy(*result, bytes, size_t(length));
  return result;
}

SInt32 HandleLength(Handle h) { return h == nullptr ? 0 : SInt32(GetHandleSize(h)); }

// Takes over the converted handle and disposes of it whether or not the append works. A nil handle
// means the conversion failed: that error is only returned, not stored in the buffer, so a caller
// that looks at buffer->error alone would miss it.
OSErr AppendConverted(HandleBuffer* buffer, Handle converted) {
  if (converted == nullptr) return buffer->error != noErr ? buffer->error : OSErr(memFullErr);
  // Appending may grow the buffer, and an allocation can move an unlocked block while its bytes
  // are being copied.
  HLock(converted);
  const OSErr err = PutBufferBytes(buffer, *converted, HandleLength(converted));
  DisposeHandle(converted);
  return err;
}

}  // namespace

// The arrays start zeroed, which would turn each byte into 0; the identity lets text pass
// unchanged until the settings or the resources supply real tables.
WebCharacterSetState::WebCharacterSetState() {
  FillIdentity(outgoing);
  FillIdentity(incoming);
  FillIdentity(latinOut);
  FillIdentity(latinIn);
}

WebCharacterSetState& WebCharacterSets() {
  static WebCharacterSetState state;
  return state;
}

// This also drops renderRawHtml, so raw HTML texts fail until the page renderer installs its
// function again.
void ResetWebCharacterSets() { WebCharacterSets() = WebCharacterSetState(); }

void PrepareDoubleByteTable() {
  WebCharacterSetState& sets = WebCharacterSets();
  if (sets.parseTableFilled) return;
  sets.parseTableFilled = true;
  sets.parseTable.fill(0);
  // The table stays all zero under a Roman script, so WebConvertText then finds no pairs even for
  // sets 1 to 3.
  if (GetSystemScript() == smRoman) return;
  for (int b = 0; b < 256; ++b) {
    // The script is asked about two-byte samples: each byte value is followed by "A" and is marked
    // when the script takes it as the first half of a character.
    const UInt8 pair[2] = {UInt8(b), 'A'};
    sets.parseTable[size_t(b)] = CharacterByteType(pair, 0, smSystemScript) == smFirstByte;
  }
}

// Picks one table for the whole run, and a nil table stands for the double-byte sets. With
// identity tables "<" becomes "&#60;" as HTML and "%3C" as URL. The input is only read and stays
// the caller's; the loop stops at the first buffer error, and FinishConversion then turns that
// into nil.
Handle WebConvertText(const void* bytes, SInt32 length, SInt16 kind, SInt32 charSet,
                      bool encodeColon) {
  HandleBuffer buffer;
  if (InitHandleBuffer(&buffer, 0, 0) != noErr) return FinishConversion(&buffer);
  if (kind != kWebConvertHtml && kind != kWebConvertUrl && kind != kWebConvertCharacters)
    return FinishConversion(&buffer);
  WebCharacterSetState& sets = WebCharacterSets();
  const std::array<UInt8, 256>* table = &sets.outgoing;
  if (charSet == 0) {
    LoadLatinTables(sets);
    table = &sets.latinOut;
  } else if (IsDoubleByteSet(charSet)) {
    PrepareDoubleByteTable();
    table = nullptr;
  }
  const bool extChars = sets.extChars != 0;
  const auto* in = static_cast<const UInt8*>(bytes);
  if (kind == kWebConvertCharacters) {
    // Byte for byte, a double-byte character's pair as it is: every reply
    // a method sends passes here whole, head included, so it is one table
    // pass instead of an append per byte.
    if (length <= 0) return FinishConversion(&buffer);
    UInt8* out = ReserveBufferBytes(&buffer, length);
    if (out == nullptr) return FinishConversion(&buffer);
    if (table == nullptr) {
      std::memcpy(out, in, size_t(length));
    } else {
      for (SInt32 i = 0; i < length; ++i) out[i] = (*table)[in[i]];
    }
    return FinishConversion(&buffer);
  }
  for (SInt32 i = 0; i < length && buffer.error == noErr; ++i) {
    const UInt8 original = in[i];
    // A first byte at the very end has no partner, so it drops to the single-byte path below: URL
    // encoding writes it as "%XX" when it is 128 or more, and nothing is read past the end.
    if (table == nullptr && sets.parseTable[original] && i + 1 < length) {
      // Both bytes of a double-byte character travel together.
      if (kind == kWebConvertUrl) {
        PutPercentByte(&buffer, original);
        PutPercentByte(&buffer, in[i + 1]);
      } else {
        (void)PutBufferBytes(&buffer, in + i, 2);
      }
      ++i;
      continue;
    }
    UInt8 c = original;
    // The test is on the byte before conversion: with extChars on, HTML escaping keeps the
    // program's own byte above 126. URL encoding ignores extChars and converts each byte.
    if (table != nullptr && !(kind == kWebConvertHtml && extChars && original > 126))
      c = (*table)[original];
    switch (kind) {
      case kWebConvertUrl:
        if (IsUrlReserved(c, encodeColon))
          PutPercentByte(&buffer, c);
        else
          (void)PutBufferChar(&buffer, c);
        break;
      case kWebConvertHtml:
        // The number in a reference is the converted byte: without extChars, a character that the
        // table maps to 0xE9 leaves as "&#233;".
        if (IsHtmlReserved(c) || (c > 126 && !extChars))
          PutCharacterReference(&buffer, c);
        else
          (void)PutBufferChar(&buffer, c);
        break;
      default: (void)PutBufferChar(&buffer, c); break;
    }
  }
  return FinishConversion(&buffer);
}

// The text stays with the caller. Nil or empty text gives an empty handle, and nil comes back only
// when the allocation fails.
Handle WebConvertIncoming(Handle text) {
  const SInt32 length = HandleLength(text);
  Handle result = AllocHandleQuiet(Size(length));
  if (result == nullptr || length == 0) return result;
  WebCharacterSetState& sets = WebCharacterSets();
  const auto* in = reinterpret_cast<const UInt8*>(*text);
  auto* out = reinterpret_cast<UInt8*>(*result);
  if (IsDoubleByteSet(sets.charSet)) {
    std::memcpy(out, in, size_t(length));
    return result;
  }
  if (sets.charSet == 0) LoadLatinTables(sets);
  // Set 0 reads the table kept from 'ISO ' 1; the other table-driven sets read the one the
  // settings filled.
  const std::array<UInt8, 256>& table = sets.charSet == 0 ? sets.latinIn : sets.incoming;
  for (SInt32 i = 0; i < length; ++i) out[i] = table[in[i]];
  return result;
}

Handle WebEscapeHtml(const void* bytes, SInt32 length) {
  return WebConvertText(bytes, length, kWebConvertHtml, WebCharacterSets().charSet, false);
}

Handle WebEscapeHtmlHandle(Handle text) {
  if (text == nullptr) return WebEscapeHtml(nullptr, 0);
  // The conversion allocates its result while still reading these bytes, so the block must not
  // move until it is done.
  HLock(text);
  Handle result = WebEscapeHtml(*text, HandleLength(text));
  HUnlock(text);
  return result;
}

Handle WebConvertOutgoing(const void* bytes, SInt32 length) {
  return WebConvertText(bytes, length, kWebConvertCharacters, WebCharacterSets().charSet, false);
}

// Has to match the character-only branch of WebConvertText byte for byte; a change to the choice
// of table there must be made here too.
void WebConvertOutgoingInPlace(void* bytes, SInt32 length) {
  WebCharacterSetState& sets = WebCharacterSets();
  const std::array<UInt8, 256>* table = &sets.outgoing;
  if (sets.charSet == 0) {
    LoadLatinTables(sets);
    table = &sets.latinOut;
  } else if (IsDoubleByteSet(sets.charSet)) {
    return;  // the pairs and the single bytes alike go as they are
  }
  auto* at = static_cast<UInt8*>(bytes);
  for (SInt32 i = 0; i < length; ++i) at[i] = (*table)[at[i]];
}

Handle WebConvertOutgoingHandle(Handle text) {
  if (text == nullptr) return WebConvertOutgoing(nullptr, 0);
  HLock(text);
  Handle result = WebConvertOutgoing(*text, HandleLength(text));
  HUnlock(text);
  return result;
}

Handle URLEncodeHandle(Handle text, bool encodeColon) {
  if (text == nullptr)
    return WebConvertText(nullptr, 0, kWebConvertUrl, WebCharacterSets().charSet, encodeColon);
  HLock(text);
  Handle result = WebConvertText(*text, HandleLength(text), kWebConvertUrl,
                                 WebCharacterSets().charSet, encodeColon);
  HUnlock(text);
  return result;
}

// Writes at n while reading at i, and n cannot pass i because an escape turns three bytes into
// one. "a%41+b" goes from six bytes to the four of "aA b", and the handle is then cut to that
// length.
Handle URLDecode(Handle text) {
  const SInt32 length = HandleLength(text);
  Handle result = AllocHandleQuiet(Size(length));  // decoding never lengthens
  if (result == nullptr || length == 0) return result;
  const auto* in = reinterpret_cast<const UInt8*>(*text);
  auto* out = reinterpret_cast<UInt8*>(*result);
  SInt32 n = 0;
  for (SInt32 i = 0; i < length; ++i) {
    const UInt8 c = in[i];
    if (c == '+') {
      out[n++] = ' ';
    } else if (c == '%' && i + 2 < length && std::isxdigit(in[i + 1]) && std::isxdigit(in[i + 2])) {
      out[n++] = HexPairToByte(char(in[i + 1]), char(in[i + 2]));
      i += 2;
    } else {
      out[n++] = c;
    }
  }
  SetHandleSize(result, n);
  return result;
}

// Unescaping comes first because an escape spells a byte of the browser's set: "%E9" must be the
// byte 0xE9 before the incoming table can map it. The intermediate handle is freed even when the
// second step fails.
Handle URLDecodeHandle(Handle text) {
  Handle decoded = URLDecode(text);
  if (decoded == nullptr) return nullptr;
  Handle converted = WebConvertIncoming(decoded);
  DisposeHandle(decoded);
  return converted;
}

OSErr PutBufferPStringAs(HandleBuffer* buffer, ConstStr255Param text, SInt16 mode) {
  static const unsigned char kEmpty[1] = {0};
  // Nil counts as the empty string, so the length byte can be read below.
  if (text == nullptr) text = kEmpty;
  const SInt32 length = text[0];
  const SInt32 set = WebCharacterSets().charSet;
  switch (mode) {
    case 0: return length == 0 ? buffer->error : PutBufferBytes(buffer, text + 1, length);
    case 1:
    case 3:
      return AppendConverted(buffer, WebConvertText(text + 1, length, kWebConvertHtml, set, false));
    case 2:
      return AppendConverted(buffer, WebConvertText(text + 1, length, kWebConvertUrl, set, true));
    case 5:
      return AppendConverted(buffer,
                             WebConvertText(text + 1, length, kWebConvertCharacters, set, false));
    default: return buffer->error;
  }
}

namespace {

// Needs at least one byte, which PutBufferTextAs has checked. The closing CR is added to the
// caller's own handle and stays there afterwards.
OSErr PutRawHtmlText(HandleBuffer* buffer, Handle text) {
  SInt32 length = HandleLength(text);
  const UInt8 last = UInt8((*text)[length - 1]);
  if (last != '\r' && last != '\n') {
    SetHandleSize(text, length + 1);
    // When the handle cannot grow, the text is rendered without the CR. MemError tells about the
    // latest memory call, so it is read directly after SetHandleSize.
    if (MemError() == noErr) (*text)[length++] = '\r';
  }
  HLock(text);
  // Starts after the marker byte 1, which is not part of the page.
  Handle converted = WebConvertOutgoing(*text + 1, length - 1);
  HUnlock(text);
  if (converted == nullptr) return memFullErr;
  auto render = WebCharacterSets().renderRawHtml;
  const OSErr err = render != nullptr ? render(buffer, converted) : OSErr(fnfErr);
  DisposeHandle(converted);
  return err;
}

}  // namespace

OSErr PutBufferTextAs(HandleBuffer* buffer, Handle text, SInt16 mode) {
  const SInt32 length = HandleLength(text);
  if (length == 0) return buffer->error;
  if (mode == 0) {
    HLock(text);
    const OSErr err = PutBufferBytes(buffer, *text, length);
    HUnlock(text);
    return err;
  }
  // Comes after the mode 0 branch, so raw appending copies the marker byte like any other.
  if ((*text)[0] == 1) return PutRawHtmlText(buffer, text);
  // In mode 1 the text "a", CR, LF, "b" becomes "a<BR>", CR LF, "b"; mode 4 drops the "<BR>" and
  // keeps the CR LF.
  const bool escape = mode == 1 || mode == 4;
  SInt32 start = 0;
  while (start < length && buffer->error == noErr) {
    const auto* bytes = reinterpret_cast<const UInt8*>(*text);
    const auto* cr =
        static_cast<const UInt8*>(std::memchr(bytes + start, '\r', size_t(length - start)));
    const SInt32 end = cr != nullptr ? SInt32(cr - bytes) : length;
    if (escape) {
      Handle piece = WebConvertText(bytes + start, end - start, kWebConvertHtml,
                                    WebCharacterSets().charSet, false);
      // Returned at once, since the final return reads only the buffer's error and a failed
      // conversion does not set it.
      if (piece == nullptr) return memFullErr;
      (void)AppendConverted(buffer, piece);
    } else {
      (void)PutBufferBytes(buffer, bytes + start, end - start);
    }
    if (cr == nullptr) break;
    if (mode != 4) (void)PutBufferCString(buffer, "<BR>");
    (void)PutBufferBytes(buffer, "\r\n", 2);
    start = end + 1;
    // A CR LF pair counts as one line end. An LF without a CR before it is not a line end and
    // stays in the line.
    if (start < length && (*text)[start] == '\n') ++start;
  }
  return buffer->error;
}

OSErr PutBufferEscapedText(HandleBuffer* buffer, const char* text) {
  if (text == nullptr || text[0] == 0) return buffer->error;
  return PutBufferEscapedCString(buffer, text);
}

OSErr PutBufferLine(HandleBuffer* buffer, const char* text) {
  const OSErr err = PutBufferCString(buffer, text);
  if (err != noErr) return err;
  return PutBufferBytes(buffer, "\r\n", 2);
}

Handle PStringToHandle(ConstStr255Param text) {
  if (text == nullptr) return NewTextHandle(nullptr, 0);
  return NewTextHandle(text + 1, text[0]);
}

void HandleToPString(Handle text, StringPtr out, SInt16 maximum) {
  // The clamp also turns a negative maximum into an empty string.
  const SInt32 count = std::clamp<SInt32>(std::min<SInt32>(HandleLength(text), maximum), 0, 255);
  out[0] = UInt8(count);
  if (count > 0) std::memcpy(out + 1, *text, size_t(count));
}

// Of ten bytes, 3 to 20 gives the seven bytes 3 to 9. For a nil handle last becomes -1, so the
// empty result is returned before the handle is read.
Handle CopyHandleRange(Handle text, SInt32 first, SInt32 last) {
  const SInt32 length = HandleLength(text);
  first = std::max<SInt32>(first, 0);
  last = std::min<SInt32>(last, length - 1);
  if (last < first) return AllocHandleQuiet(0);
  return NewTextHandle(*text + first, last - first + 1);
}

void CopyHandleRangeToPString(Handle text, SInt32 first, SInt32 last, StringPtr out) {
  const SInt32 length = HandleLength(text);
  first = std::max<SInt32>(first, 0);
  // Both ends are included, so first + 254 allows 255 bytes, the most a length byte can count.
  last = std::min<SInt32>({last, length - 1, first + 254});
  const SInt32 count = std::max<SInt32>(last - first + 1, 0);
  out[0] = UInt8(count);
  if (count > 0) std::memcpy(out + 1, *text + first, size_t(count));
}

// A text of 32,767 bytes or more is answered as absent, which also keeps step at 1 or above. For a
// text of 5 bytes the windows start at 0, 32,762 and so on.
SInt32 FindTextInBlock(const void* text, const void* block, SInt32 textLength, SInt32 blockLength) {
  if (textLength <= 0 || textLength > blockLength || textLength >= kSearchWindow) return 0;
  const auto* bytes = static_cast<const UInt8*>(block);
  // Consecutive windows overlap by the text's length, so an occurrence
  // across a window's end lies whole in the next one.
  const SInt32 step = kSearchWindow - textLength;
  for (SInt32 start = 0; start < blockLength; start += step) {
    const SInt32 count = std::min<SInt32>(kSearchWindow, blockLength - start);
    if (count < textLength) break;
    const SInt16 hit = FindTextOrdered(text, bytes + start, SInt16(textLength), SInt16(count));
    // The hit is 1-based within its window, so adding the window's 0-based start gives a 1-based
    // position in the block.
    if (hit > 0) return start + hit;
    if (start + count >= blockLength) break;
  }
  return 0;
}

SInt32 FindCStringInHandle(const char* text, Handle block) {
  if (text == nullptr || block == nullptr) return -1;
  HLock(block);
  const SInt32 at = FindTextInBlock(text, *block, SInt32(std::strlen(text)), HandleLength(block));
  HUnlock(block);
  // Turns the 1-based answer into an offset, and 0 for absent into -1; an empty string is absent
  // too.
  return at - 1;
}

SInt32 FindCharInHandle(UInt8 character, Handle block, SInt32 start) {
  const SInt32 length = HandleLength(block);
  const auto* bytes = block == nullptr ? nullptr : reinterpret_cast<const UInt8*>(*block);
  const bool doubleByte = GetSystemScript() != smRoman;
  // A double-byte scan must start from the text's beginning to know which
  // bytes are second bytes.
  for (SInt32 i = doubleByte ? 0 : std::max<SInt32>(start, 0); i < length; ++i) {
    if (doubleByte && CharacterByteType(bytes + i, 0, smSystemScript) == smFirstByte) {
      ++i;
      continue;
    }
    // The double-byte scan begins at 0, so matches before start have to be passed over here. For a
    // nil block the length is 0 and this is not reached.
    if (i >= start && bytes[i] == character) return i;
  }
  return -1;
}

void IPAddressToText(UInt32 address, StringPtr out) {
  // Written digit by digit: every method call and log line makes two, and a
  // formatted print cost more than the rest of them.
  UInt8 n = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned part = (address >> shift) & 255;
    if (part >= 100) out[++n] = UInt8('0' + part / 100);
    if (part >= 10) out[++n] = UInt8('0' + part / 10 % 10);
    out[++n] = UInt8('0' + part % 10);
    if (shift != 0) out[++n] = '.';
  }
  out[0] = n;
}

void HexPStringToBytes(ConstStr255Param text, StringPtr out) {
  const SInt16 length = text[0];
  if (length >= 2 && text[1] == '0' && (text[2] == 'x' || text[2] == 'X') &&
      TextSettings().compiledNamesActive) {
    SInt16 n = 0;
    // An odd last digit is dropped: "0x414" gives the single byte 0x41. The longest input spells
    // 126 bytes, so out needs more room here than for the plain copy below.
    for (SInt16 i = 3; i + 1 <= length; i += 2)
      out[++n] = HexPairToByte(char(text[i]), char(text[i + 1]));
    out[0] = UInt8(n);
    return;
  }
  CopyPString(text, out, 32);
}

// The type already in the value picks the parser, so the caller sets it first. The posted text is
// copied or parsed, not taken over.
void ConvertPostedValue(Handle text, LangValue* value) {
  Str255 scalar;
  HandleToPString(text, scalar, kPostedScalarMaximum);
  switch (value->type) {
    case kRealType: TextToReal(scalar, &value->real, false); return;
    case kDateType: TextToDate(scalar, &value->date); return;
    case kIntegerType: value->integer = SInt16(PStringToLong(scalar)); return;
    case kLongintType: value->longint = PStringToLong(scalar); return;
    case kTimeType: TextToTime(scalar, &value->longint); return;
    case kFixedStringType: {
      const SInt16 maximum = std::clamp<SInt16>(value->declaredLength, 0, 255);
      HandleToPString(text, value->string, maximum);
      return;
    }
    case kBlobType: {
      // The copy is made before the old handle is released. With no text, or no memory for the
      // copy, the BLOB ends up with a nil handle and size 0.
      Handle copy = nullptr;
      if (text != nullptr) DuplicateHandleQuiet(text, &copy);
      if (value->handle != nullptr) DisposeHandle(value->handle);
      value->handle = copy;
      value->size = HandleLength(copy);
      return;
    }
    default: {
      // Releases the old contents before the type changes to text. Without memory the value is
      // left as a text with a nil handle and size 0.
      DisposeValue(value);
      const SInt32 length = std::min<SInt32>(HandleLength(text), kPostedTextMaximum);
      value->type = kTextType;
      value->handle = NewTextHandle(text == nullptr ? nullptr : *text, length);
      value->size = value->handle == nullptr ? 0 : length;
      return;
    }
  }
}
