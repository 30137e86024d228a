/*
 * Checks the conversions between the program's Mac Roman text and the bytes a browser sends or
 * receives: escaping, URL coding, table-driven sets, posted values and text appended to output
 * buffers. Small helpers turn strings into handles and back, and the fixture resets the shared
 * character-set state around every test. Most tests run a table of inputs against one function and
 * compare exact bytes. Ownership is part of what they rely on: a handle returned by a conversion
 * goes through Take, which disposes it, while the input handle stays with the test.
 */
#include "server/web/pages/WebTextConversions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "framework/system/TextSettings.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace {

std::string HandleText(Handle h) {
  if (h == nullptr) return "<none>";
  return std::string(*h, size_t(GetHandleSize(h)));
}

// The text of a converted handle, which the call disposes.
std::string Take(Handle h) {
  // Copied before the disposal below, since the characters live in the handle's block.
  std::string text = HandleText(h);
  if (h != nullptr) DisposeHandle(h);
  return text;
}

// The block is exactly as long as the text and gets no closing zero, so a function that counts on
// a terminator reads outside it.
Handle MakeHandle(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  std::memcpy(*h, text.data(), text.size());
  return h;
}

class WebTextTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    ResetWebCharacterSets();
  }
  void TearDown() override {
    ResetWebCharacterSets();
    // The double-byte switch is global. The tests that turn it on do not turn it off again and
    // leave that to this line.
    platform::sim::SetDoubleByteScript(false);
    AppResourcesTest::TearDown();
  }
};

// One call of WebConvertText and the bytes it should give. extChars is no argument of that call:
// the loop writes it into the shared state first.
struct ConversionCase {
  const char* name;
  std::string input;
  SInt16 kind;
  SInt32 charSet;
  bool encodeColon;
  UInt8 extChars;
  std::string expected;
};

TEST_F(WebTextTest, ConvertsByKindAndCharacterSet) {
  const std::string e = "\x8E";  // Mac Roman e acute, 233 in the browser's Latin set
  // Conversion comes before escaping: 0x8E first becomes 233, and only then "&#233;" in HTML or
  // "%E9" in a URL. With extChars at 1 the byte goes out as it is, though "<" is still escaped.
  const std::vector<ConversionCase> cases = {
      {"html escapes markup", "a<b", kWebConvertHtml, 0, false, 0, "a&#60;b"},
      {"html escapes the equal sign and percent", "x=1%", kWebConvertHtml, 0, false, 0,
       "x&#61;1&#37;"},
      {"html leaves the apostrophe", "it's", kWebConvertHtml, 0, false, 0, "it's"},
      {"html references the converted byte", e, kWebConvertHtml, 0, false, 0, "&#233;"},
      {"extended characters pass unconverted", e, kWebConvertHtml, 0, false, 1, e},
      {"extended characters still escape markup", "<" + e, kWebConvertHtml, 0, false, 1,
       "&#60;" + e},
      {"url encodes space and asked colon", " :", kWebConvertUrl, 0, true, 0, "%20%3A"},
      {"url keeps the colon unless asked", "a:b c", kWebConvertUrl, 0, false, 0, "a:b%20c"},
      {"url encodes the browser's byte", e, kWebConvertUrl, 0, false, 0, "%E9"},
      {"url encodes reserved bytes", "\"%&<=>\x7F", kWebConvertUrl, 0, false, 0,
       "%22%25%26%3C%3D%3E%7F"},
      {"characters only", "a" + e, kWebConvertCharacters, 0, false, 0, "a\xE9"},
      {"a double-byte set passes bytes", "a" + e, kWebConvertCharacters, 2, false, 0, "a" + e},
      {"an unknown kind gives nothing", "abc", 3, 0, false, 0, ""},
  };
  for (const ConversionCase& c : cases) {
    // Set for every case, zero included, so that a 1 from one case does not reach the next.
    WebCharacterSets().extChars = c.extChars;
    EXPECT_EQ(Take(WebConvertText(c.input.data(), SInt32(c.input.size()), c.kind, c.charSet,
                                  c.encodeColon)),
              c.expected)
        << c.name;
  }
}

TEST_F(WebTextTest, TableDrivenSetsUseTheDatabaseTables) {
  WebCharacterSetState& sets = WebCharacterSets();
  // With this set chosen the two tables below decide the bytes. Going out, "<" turns into "Q" and
  // 0xA0 into "<", so the escaped form has its "&#60;" where the 0xA0 stood.
  sets.charSet = 5;
  sets.outgoing['<'] = 'Q';  // a table may move any byte, markup included
  sets.outgoing[0xA0] = '<';
  sets.incoming['Z'] = 0xA0;
  const std::string text = "<\xA0";
  EXPECT_EQ(Take(WebConvertOutgoing(text.data(), 2)), "Q<");
  // Escaping looks at the browser's byte, not the program's.
  EXPECT_EQ(Take(WebEscapeHtml(text.data(), 2)), "Q&#60;");
  // Only "Z" has a changed incoming entry, so "a" comes back as it was. The result is a handle of
  // its own, and the posted one is still disposed here.
  Handle posted = MakeHandle("aZ");
  EXPECT_EQ(Take(WebConvertIncoming(posted)), "a\xA0");
  DisposeHandle(posted);
}

TEST_F(WebTextTest, DoubleByteCharactersTravelWhole) {
  platform::sim::SetDoubleByteScript(true);
  // 0x81 0x3C is one character whose second byte reads as "<".
  const std::string text = "\x81<a<";
  // Four bytes: 0x81 and 0x3C pass as a pair, "a" passes, and only the last "<", which stands
  // alone, is escaped.
  EXPECT_EQ(Take(WebConvertText(text.data(), 4, kWebConvertHtml, 1, false)), "\x81<a&#60;");
  // A URL codes both bytes of the pair, each as its own "%" group, so nothing of the character is
  // lost.
  EXPECT_EQ(Take(WebConvertText(text.data(), 4, kWebConvertUrl, 1, false)), "%81%3Ca%3C");
  // A first byte at the very end has no partner and goes alone.
  EXPECT_EQ(Take(WebConvertText("a\x81", 2, kWebConvertCharacters, 1, false)), "a\x81");
}

TEST_F(WebTextTest, IncomingLatinComesBackToTheProgramSet) {
  // 0xE9 is 233, the Latin e acute, and 0x8E is the same letter in Mac Roman: the outgoing cases
  // run backwards.
  Handle posted = MakeHandle("caf\xE9");
  EXPECT_EQ(Take(WebConvertIncoming(posted)), "caf\x8E");
  DisposeHandle(posted);
}

TEST_F(WebTextTest, UrlDecodingNeverReadsPastTheText) {
  // A "%" is decoded only when two hex digits of either case follow; otherwise it stays as plain
  // text, as in "50%", "x%4" and "%zz1". "%00" gives a real zero byte, which is why that expected
  // string is built with its length.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a+b%41", "a bA"}, {"%7e%7E", "~~"}, {"50%", "50%"},
      {"x%4", "x%4"},     {"%zz1", "%zz1"}, {"%00x", std::string("\0x", 2)},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    // The handle holds exactly the text, so a read past it is an overflow.
    Handle h = MakeHandle(input);
    EXPECT_EQ(Take(URLDecode(h)), expected) << input;
    DisposeHandle(h);
  }
  // URLDecodeHandle does one step more than URLDecode: "%E9" is decoded to 0xE9 and then brought
  // to the program's set as 0x8E.
  Handle latin = MakeHandle("caf%E9+x");
  EXPECT_EQ(Take(URLDecodeHandle(latin)), "caf\x8E x");
  DisposeHandle(latin);
}

TEST_F(WebTextTest, BufferTextByMode) {
  // Mode 1 escapes markup and puts "<BR>" before each line end, 4 only escapes, 2 only adds
  // "<BR>", and 0 copies the text. In the first three a closing CR alone is completed to CR LF.
  const std::vector<std::pair<SInt16, std::string>> cases = {
      {1, "a&#60;b<BR>\r\nc\nd<BR>\r\n"},
      {4, "a&#60;b\r\nc\nd\r\n"},
      {2, "a<b<BR>\r\nc\nd<BR>\r\n"},
      {0, "a<b\r\nc\nd\r"},
  };
  for (const auto& [mode, expected] : cases) {
    // CR LF, then a lone LF (not a line end), then a closing CR.
    Handle text = MakeHandle("a<b\r\nc\nd\r");
    // A new buffer for each mode, as the call appends to what is there.
    CBufferTemp buffer(0, 1);
    EXPECT_EQ(PutBufferTextAs(&buffer.Buffer(), text, mode), noErr) << mode;
    // Read with HandleText and not Take, because the handle still belongs to the buffer.
    EXPECT_EQ(HandleText(buffer.GetHandle()), expected) << mode;
    DisposeHandle(text);
  }
}

// Plays the page renderer. The brackets show that it was called once and exactly which bytes it
// was given.
OSErr RecordRawHtml(HandleBuffer* buffer, Handle text) {
  (void)PutBufferCString(buffer, "[");
  (void)PutBufferBytes(buffer, *text, SInt32(GetHandleSize(text)));
  return PutBufferCString(buffer, "]");
}

TEST_F(WebTextTest, RawHtmlGoesToThePageRenderer) {
  // The leading 0x01 marks raw HTML: in mode 1 such text goes to the renderer instead of being
  // escaped.
  Handle text = MakeHandle("\x01<b>caf\x8E</b>");
  CBufferTemp unrendered(0, 1);
  // Without a renderer the page cannot be made.
  EXPECT_EQ(PutBufferTextAs(&unrendered.Buffer(), text, 1), fnfErr);
  // The refusal comes before anything is appended.
  EXPECT_EQ(unrendered.GetLength(), 0);

  WebCharacterSets().renderRawHtml = &RecordRawHtml;
  CBufferTemp buffer(0, 1);
  EXPECT_EQ(PutBufferTextAs(&buffer.Buffer(), text, 1), noErr);
  // Converted to the browser's set, the marker dropped, one CR closing it
  // (added once: the text now ends with it).
  EXPECT_EQ(HandleText(buffer.GetHandle()), "[<b>caf\xE9</b>\r]");
  // The caller's own handle gains the closing CR but keeps its marker and its Mac Roman byte, so
  // the conversion works on other memory.
  EXPECT_EQ(HandleText(text), "\x01<b>caf\x8E</b>\r");
  DisposeHandle(text);
}

TEST_F(WebTextTest, PStringsByMode) {
  // The length byte is a literal of its own because a hex escape takes every hex digit after it:
  // "\x05a" would be the single byte 0x5A.
  const unsigned char text[] =
      "\x05"
      "a:<\x8E ";
  // Modes 1 and 3 convert and escape as HTML, 2 codes as a URL with the colon included, 5 converts
  // the characters only, and 0 copies. Mode 7 writes nothing and still answers noErr.
  const std::vector<std::pair<SInt16, std::string>> cases = {
      {0, "a:<\x8E "},      {1, "a:&#60;&#233; "}, {3, "a:&#60;&#233; "},
      {2, "a%3A%3C%E9%20"}, {5, "a:<\xE9 "},       {7, ""},
  };
  for (const auto& [mode, expected] : cases) {
    CBufferTemp buffer(0, 1);
    EXPECT_EQ(PutBufferPStringAs(&buffer.Buffer(), text, mode), noErr) << mode;
    EXPECT_EQ(HandleText(buffer.GetHandle()), expected) << mode;
  }
}

TEST_F(WebTextTest, LinesAndEscapedText) {
  CBufferTemp buffer(0, 1);
  EXPECT_EQ(PutBufferLine(&buffer.Buffer(), "HTTP/1.0 200 OK"), noErr);
  EXPECT_EQ(PutBufferEscapedText(&buffer.Buffer(), ""), noErr);
  // This function writes named entities, unlike WebEscapeHtml with its numeric references, and
  // empty text adds nothing.
  EXPECT_EQ(PutBufferEscapedText(&buffer.Buffer(), "<&>"), noErr);
  EXPECT_EQ(HandleText(buffer.GetHandle()), "HTTP/1.0 200 OK\r\n&lt;&amp;&gt;");
}

TEST_F(WebTextTest, AddressesAndHexStrings) {
  Str255 text;
  // The highest byte is the first number: 0xC0, 0xA8, 0x00 and 0x01 give 192, 168, 0 and 1. The
  // result is a Pascal string, with its length in text[0].
  IPAddressToText(0xC0A80001, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "192.168.0.1");
  IPAddressToText(0xFFFFFFFF, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "255.255.255.255");
  IPAddressToText(0, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "0.0.0.0");
  IPAddressToText(0x0A6409FE, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "10.100.9.254");

  const unsigned char hex[] =
      "\x06"
      "0x41aZ";
  Str255 out;
  HexPStringToBytes(hex, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "0x41aZ");
  // With the switch on, "0x" is skipped, "41" gives "A", and "aZ" gives 0xA0, the "Z" counting as
  // a zero digit. With it off, the text above came through unchanged.
  TextSettings().compiledNamesActive = true;
  HexPStringToBytes(hex, out);
  TextSettings().compiledNamesActive = false;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "A\xA0");
  // 0x28 is 40 characters, and the result is cut to 31.
  const unsigned char longName[] =
      "\x28"
      "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  HexPStringToBytes(longName, out);
  EXPECT_EQ(out[0], 31);
}

TEST_F(WebTextTest, FindsTextAcrossSearchWindows) {
  // The text straddles the end of the first 32,767-byte window.
  std::string block(70000, 'x');
  // Offsets 32764 to 32766 lie in the first window and the other three bytes beyond it. Answers
  // count from 1, hence 32765, and 0 means not found; letter case is ignored.
  block.replace(32764, 6, "Needle");
  EXPECT_EQ(FindTextInBlock("needle", block.data(), 6, SInt32(block.size())), 32765);
  block.replace(32764, 6, "xxxxxx");
  block.replace(69994, 6, "NEEDLE");  // the very end of the last window
  EXPECT_EQ(FindTextInBlock("needle", block.data(), 6, SInt32(block.size())), 69995);
  EXPECT_EQ(FindTextInBlock("pin", block.data(), 3, SInt32(block.size())), 0);
  EXPECT_EQ(FindTextInBlock("longer", "short", 6, 5), 0);

  Handle h = MakeHandle("Content-Type: text/html");
  // The handle searches count from 0 instead and answer -1 when nothing is found.
  EXPECT_EQ(FindCStringInHandle("TEXT/", h), 14);
  EXPECT_EQ(FindCStringInHandle("image", h), -1);
  EXPECT_EQ(FindCharInHandle(':', h, 0), 12);
  // The third argument is where the search starts; from 0 the "t" at offset 3 would be found.
  EXPECT_EQ(FindCharInHandle('t', h, 8), 14);
  EXPECT_EQ(FindCharInHandle('T', h, 0), 8);  // exact bytes
  EXPECT_EQ(FindCharInHandle('!', h, 0), -1);
  DisposeHandle(h);

  platform::sim::SetDoubleByteScript(true);
  Handle kanji = MakeHandle("\x81/a/");
  EXPECT_EQ(FindCharInHandle('/', kanji, 0), 3);  // the first "/" is a second byte
  DisposeHandle(kanji);
}

TEST_F(WebTextTest, HandleRanges) {
  Handle h = MakeHandle("GET /index.html");
  // Both ends are included: 4 to 14 is eleven bytes. An end before the start gives an empty
  // handle, and one past the text stops at its last byte.
  EXPECT_EQ(Take(CopyHandleRange(h, 4, 14)), "/index.html");
  EXPECT_EQ(Take(CopyHandleRange(h, 4, 2)), "");
  EXPECT_EQ(Take(CopyHandleRange(h, 12, 400)), "tml");
  Str255 out;
  CopyHandleRangeToPString(h, 0, 2, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "GET");
  // Here 3 is a count, while the 2 above was the last offset; both give "GET".
  HandleToPString(h, out, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "GET");
  Handle back = PStringToHandle(out);
  EXPECT_EQ(Take(back), "GET");
  DisposeHandle(h);
}

TEST_F(WebTextTest, PostedValuesByType) {
  Handle number = MakeHandle("42.5");
  Handle longText = MakeHandle(std::string(40000, 'z'));

  LangValue real;
  // The type is set before the call because it chooses the conversion.
  real.type = kRealType;
  ConvertPostedValue(number, &real);
  EXPECT_DOUBLE_EQ(real.real, 42.5);

  LangValue integer;
  integer.type = kIntegerType;
  ConvertPostedValue(number, &integer);
  EXPECT_EQ(integer.integer, 425);  // digits accumulate, the point is skipped

  LangValue longint;
  longint.type = kLongintType;
  Handle big = MakeHandle("-100000");
  ConvertPostedValue(big, &longint);
  EXPECT_EQ(longint.longint, -100000);

  LangValue time;
  time.type = kTimeType;
  Handle clock = MakeHandle("01:02:03");
  ConvertPostedValue(clock, &time);
  // 1 * 3600 + 2 * 60 + 3 seconds, kept in the longint field.
  EXPECT_EQ(time.longint, 3723);

  LangValue fixed;
  fixed.type = kFixedStringType;
  // The declared length cuts "-100000" to its first three characters.
  fixed.declaredLength = 3;
  ConvertPostedValue(big, &fixed);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.string + 1), fixed.string[0]), "-10");

  LangValue blob;
  blob.type = kBlobType;
  // The value starts with a handle of another size, so the test sees old contents replaced. The
  // result must be a copy, as the posted handle is disposed separately below.
  blob.handle = NewHandle(7);
  ConvertPostedValue(number, &blob);
  EXPECT_EQ(HandleText(blob.handle), "42.5");
  EXPECT_NE(blob.handle, number);

  LangValue text;
  text.type = kTextType;
  ConvertPostedValue(longText, &text);
  EXPECT_EQ(text.type, kTextType);
  // 40,000 posted bytes are cut to the 32,767 a text may hold here.
  EXPECT_EQ(text.size, 32767);
  EXPECT_EQ(GetHandleSize(text.handle), 32767);

  LangValue boolean;
  boolean.type = kBooleanType;  // not a posted type: it becomes a text
  ConvertPostedValue(number, &boolean);
  EXPECT_EQ(boolean.type, kTextType);
  EXPECT_EQ(HandleText(boolean.handle), "42.5");

  for (LangValue* v : {&real, &integer, &longint, &time, &fixed, &blob, &text, &boolean})
    DisposeValue(v);
  for (Handle h : {number, longText, big, clock}) DisposeHandle(h);
}

}  // namespace
