// Web text conversions: text travels between the program's own character set
// (Mac Roman, or the system's double-byte script), the browser's character
// set and the escaped forms that HTML and URLs need. Every web writer goes
// through here, and so do the small search and copy helpers over handles
// that the web, SOAP and XML code share.
//
// Character set codes (the browser side, WebCharacterSets().charSet):
//   0        the Latin set, through the application's tables 'ISO ' 0
//            (program to browser) and 'ISO ' 1 (browser to program);
//   1 to 3   double-byte sets: bytes pass unchanged, and the first byte of a
//            double-byte character (by the system script) travels with the
//            next one;
//   others   table-driven, through the outgoing and incoming tables that
//            the web settings load from the database.
//
// Conversion kinds: 1 HTML escaping, 2 URL encoding, 5 character set only.
// Results are new handles owned by the caller; none when memory runs out.
#pragma once

#include <array>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

struct LangValue;

enum : SInt16 {
  kWebConvertHtml = 1,
  kWebConvertUrl = 2,
  kWebConvertCharacters = 5,
};

// The browser-side character set and what converts to and from it. The web
// settings fill charSet, extChars and the two tables when they are read;
// until then the set is 0 and the tables are the identity.
struct WebCharacterSetState {
  SInt32 charSet = 0;
  // HTML escaping leaves bytes above 126 unconverted and unescaped.
  UInt8 extChars = 0;
  // Table-driven sets: program to browser, browser to program.
  std::array<UInt8, 256> outgoing{};
  std::array<UInt8, 256> incoming{};
  // 'ISO ' 0 and 1, fetched on first use and kept.
  bool latinLoaded = false;
  std::array<UInt8, 256> latinOut{};
  std::array<UInt8, 256> latinIn{};
  // The first bytes of double-byte characters of the system script; filled
  // once on first need (only a double-byte script has any).
  bool parseTableFilled = false;
  std::array<UInt8, 256> parseTable{};
  // Renders a raw HTML text (already in the browser's set) at top level with
  // its template tags into the buffer; the page renderer installs it. Until
  // then raw HTML texts answer -43.
  OSErr (*renderRawHtml)(HandleBuffer* buffer, Handle text) = nullptr;

  WebCharacterSetState();
};
WebCharacterSetState& WebCharacterSets();
// Back to the state at start (identity tables, set 0, nothing loaded).
void ResetWebCharacterSets();

// Fills the double-byte parse table once.
void PrepareDoubleByteTable();

// The bytes converted by kind for the given set (see the header comment);
// any other kind gives an empty handle. encodeColon makes URL encoding
// encode ":" too.
Handle WebConvertText(const void* bytes, SInt32 length, SInt16 kind, SInt32 charSet,
                      bool encodeColon);
// A new handle of the same length: browser set to program set.
Handle WebConvertIncoming(Handle text);
// Kind 1, 5 and 2 with the current set.
Handle WebEscapeHtml(const void* bytes, SInt32 length);
Handle WebEscapeHtmlHandle(Handle text);
Handle WebConvertOutgoing(const void* bytes, SInt32 length);
// The bytes as WebConvertOutgoing gives them, converted where they are: that
// conversion is byte for byte (a double-byte pair as it is), so it keeps
// every length.
void WebConvertOutgoingInPlace(void* bytes, SInt32 length);
Handle WebConvertOutgoingHandle(Handle text);
Handle URLEncodeHandle(Handle text, bool encodeColon);
// "+" becomes a space and "%" with two hexadecimal digits the byte they
// spell; a "%" not followed by two digits is copied as it is (so the text's
// end is never passed).
Handle URLDecode(Handle text);
// URLDecode, then WebConvertIncoming.
Handle URLDecodeHandle(Handle text);

// Appending to a reply. Each answers the buffer's error, or memFullErr when
// a conversion could not be made.
// Modes: 0 raw bytes (nothing for ""); 1 and 3 HTML escaping; 2 URL encoding
// with ":" encoded; 5 character set only; any other mode writes nothing.
[[nodiscard]] OSErr PutBufferPStringAs(HandleBuffer* buffer, ConstStr255Param text, SInt16 mode);
// Mode 0 appends the bytes. A text whose first byte is 1 is raw HTML: it
// gets a closing CR (when the handle can grow), goes to the browser's set
// and is rendered with its tags (renderRawHtml). Otherwise each line (cut at
// CR, an LF right after it skipped) is HTML-escaped (modes 1 and 4) or
// copied (other modes), and each CR becomes "<BR>" (not in mode 4) and CR LF.
[[nodiscard]] OSErr PutBufferTextAs(HandleBuffer* buffer, Handle text, SInt16 mode);
// PutBufferEscaped of a zero-terminated string; nothing for "".
[[nodiscard]] OSErr PutBufferEscapedText(HandleBuffer* buffer, const char* text);
// The string, then CR LF; a failed first write is answered without the CR LF.
[[nodiscard]] OSErr PutBufferLine(HandleBuffer* buffer, const char* text);

// Handles and length-prefixed strings.
Handle PStringToHandle(ConstStr255Param text);
// At most maximum (and 255) bytes of the handle; "" for none.
void HandleToPString(Handle text, StringPtr out, SInt16 maximum);
// A new handle of bytes first..last (0-based, inclusive, clipped to the
// handle); last before first gives an empty handle. None without memory.
Handle CopyHandleRange(Handle text, SInt32 first, SInt32 last);
// The same into a length-prefixed string, cut at 255 bytes.
void CopyHandleRangeToPString(Handle text, SInt32 first, SInt32 last, StringPtr out);

// Searching. Letter case does not count (the database's order); long blocks
// are searched in windows of 32,767 bytes that overlap by the text's length.
// 1-based position of the text in the block, 0 when absent.
SInt32 FindTextInBlock(const void* text, const void* block, SInt32 textLength, SInt32 blockLength);
// 0-based offset of the string in the handle, -1 when absent.
SInt32 FindCStringInHandle(const char* text, Handle block);
// 0-based offset of the byte from start on (exact; never the second byte of
// a double-byte character), -1 when absent.
SInt32 FindCharInHandle(UInt8 character, Handle block, SInt32 start);

// Dotted decimal, the most significant byte first.
void IPAddressToText(UInt32 address, StringPtr out);
// "0x" followed by hexadecimal pairs, while compiled names are active,
// becomes the bytes they spell; anything else is copied (31 characters at
// most).
void HexPStringToBytes(ConstStr255Param text, StringPtr out);
// Stores a posted text into a value of the type it already has: reals,
// dates, integers, longints and times parse its first 80 characters; a
// fixed-length string takes its declared length; a BLOB a copy of the
// handle; anything else becomes a text of at most 32,767 bytes (the types
// that become text are left as texts: this is what a form posts).
void ConvertPostedValue(Handle text, LangValue* value);
