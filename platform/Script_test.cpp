/*
 * Checks how bytes are classified and how case is changed, under both the Roman and the Shift-JIS
 * rules. The system script is shared by the whole process, so a test that turns the double-byte
 * script on turns it off again before it ends. The transliteration tests build their texts as
 * handles, compare the contents as strings, and dispose of the handles themselves.
 */
#include "platform/Script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Memory.h"

namespace {

TEST(ScriptTest, RomanBytesAreSingle) {
  // Under Shift-JIS rules 0x81 0x40 would be one character; in the Roman script each byte still
  // stands alone.
  const UInt8 text[] = {0x81, 0x40, 'a'};
  for (SInt16 i = 0; i < 3; ++i)
    EXPECT_EQ(CharacterByteType(text, i, smCurrentScript), smSingleByte);
}

TEST(ScriptTest, ShiftJisPairsAreFoundFromTheStart) {
  platform::sim::SetDoubleByteScript(true);
  // a, then 0x81 0x81 (one character whose second byte is also a lead value), then b.
  const UInt8 text[] = {'a', 0x81, 0x81, 'b', 0xE0, 0x40};
  const SInt16 want[] = {smSingleByte, smFirstByte, smLastByte,
                         smSingleByte, smFirstByte, smLastByte};
  for (SInt16 i = 0; i < 6; ++i)
    EXPECT_EQ(CharacterByteType(text, i, smCurrentScript), want[i]) << i;
  // A script named in the call wins over the system script, which is still Japanese at this point.
  EXPECT_EQ(CharacterByteType(text, 1, smRoman), smSingleByte) << "an explicit Roman script";
  platform::sim::SetDoubleByteScript(false);
}

}  // namespace

namespace script_test {

std::string Bytes(Handle h) {
  // The length comes from the handle, not from a terminating zero. A null handle and a handle to
  // nothing both read as an empty string.
  return h != nullptr && *h != nullptr ? std::string(*h, size_t(GetHandleSize(h))) : std::string();
}

Handle HandleOf(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  if (!text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

struct TransliterateCase {
  const char* what;
  // Chooses the system script for the case, since the call under test passes smCurrentScript.
  bool doubleByte;
  std::string source;
  SInt16 target;
  SInt32 mask;
  OSErr err;
  std::string want;  // the destination, which keeps "old" on a failure
};

TEST(ScriptTest, TransliterateChangesTheCaseOfTheCharactersTheMaskSelects) {
  const SInt16 upper = smTransUpper, lower = smTransLower;
  // Some strings are split in two because a hex escape takes in every hex digit after it: "\xCB"
  // and "BC" must stay apart, or B and C would become part of the escape.
  const TransliterateCase cases[] = {
      // Roman: 0x8E is e acute, 0x83 E acute, 0xCB A grave, 0x88 a grave.
      {"all, upper", false, "ab\x8E-1", upper, smMaskAll, noErr, "AB\x83-1"},
      {"ASCII only", false, "ab\x8E", upper, smMaskAscii, noErr, "AB\x8E"},
      {"one-byte ASCII is ASCII here", false, "ab\x8E", upper, smMaskAscii1, noErr, "AB\x8E"},
      {"native only", false, "ab\x8E", upper, smMaskNative, noErr, "ab\x83"},
      {"lower, native format", false,
       "\xCB"
       "BC",
       SInt16(lower | smTransNative), smMaskAll, noErr,
       "\x88"
       "bc"},
      {"an empty text", false, "", upper, smMaskAll, noErr, ""},
      {"no case modifier", false, "ab", smTransAscii, smMaskAll, paramErr, "old"},
      {"both modifiers", false, "ab", SInt16(upper | lower), smMaskAll, paramErr, "old"},
      {"another format", false, "ab", SInt16(upper | 4), smMaskAll, paramErr, "old"},
      // Shift-JIS: 0x82 0x81 is full-width a, 0x82 0x60 full-width A; the
      // second byte of 0x81 0x61 reads as 'a' and is no letter.
      {"one-byte letters", true,
       "a\x82\x81\x81"
       "ab",
       upper, smMaskAscii1, noErr,
       "A\x82\x81\x81"
       "aB"},
      {"full-width letters", true, "a\x82\x81", upper, smMaskAscii2, noErr, "a\x82\x60"},
      {"full-width lower", true, "A\x82\x60", lower, smMaskAll, noErr, "a\x82\x81"},
  };
  for (const TransliterateCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each case, so a Japanese case does not carry over into a Roman one.
    platform::sim::SetDoubleByteScript(c.doubleByte);
    Handle source = HandleOf(c.source);
    // Starting from "old" shows whether a failed call left the destination alone, and whether a
    // successful one replaced both its text and its length.
    Handle dest = HandleOf("old");
    EXPECT_EQ(TransliterateText(source, dest, c.target, c.mask, smCurrentScript), c.err);
    EXPECT_EQ(Bytes(dest), c.want);
    EXPECT_EQ(Bytes(source), c.source) << "the source is left alone";
    DisposeHandle(source);
    DisposeHandle(dest);
  }
  platform::sim::SetDoubleByteScript(false);
}

TEST(ScriptTest, TransliterateFailuresLeaveTheDestination) {
  Handle source = HandleOf("abcdef");
  Handle dest = HandleOf("old");
  EXPECT_EQ(TransliterateText(source, nullptr, smTransUpper, smMaskAll, smRoman), nilHandleErr);
  EXPECT_EQ(TransliterateText(nullptr, dest, smTransUpper, smMaskAll, smRoman), nilHandleErr);
  // Script 3 is neither Roman nor Japanese. It is not negative either, so it is not replaced by
  // the system script.
  EXPECT_EQ(TransliterateText(source, dest, smTransUpper, smMaskAll, ScriptCode(3)), paramErr);
  // Built before failures are switched on, so that the error comes from growing dest from 3 to
  // 100000 bytes and not from making the source.
  Handle large = HandleOf(std::string(100000, 'a'));
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(TransliterateText(large, dest, smTransUpper, smMaskAll, smRoman), memFullErr);
  // Switched off again before the next handle is made.
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(Bytes(dest), "old");
  DisposeHandle(large);
  // Texts longer than a 16-bit length change whole.
  Handle longText = HandleOf(std::string(40000, 'a'));
  // 40000 is more than one piece of 32767 can hold, so the case change must also reach the
  // remaining 7233 bytes.
  EXPECT_EQ(TransliterateText(longText, longText, smTransUpper, smMaskAll, smRoman), noErr);
  EXPECT_EQ(Bytes(longText), std::string(40000, 'A'));
  DisposeHandle(longText);
  // The source may be the destination.
  EXPECT_EQ(TransliterateText(source, source, smTransUpper, smMaskAll, smRoman), noErr);
  EXPECT_EQ(Bytes(source), "ABCDEF");
  DisposeHandle(source);
  DisposeHandle(dest);
}

}  // namespace script_test
