// Values and variable descriptors in a handle buffer, compared byte for byte
// with encodings written out by hand, in both byte orders; reads of cut or
// hostile encodings must fail cleanly and leave nothing allocated.
#include "language/core/BufferValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "language/core/LangArrays.h"
#include "platform/Memory.h"

namespace buffer_values_test {

using Bytes = std::vector<UInt8>;

// "09 00 00 00 01" -> the bytes.
Bytes Hex(const std::string& text) {
  // Digits must come in complete pairs: the loop reads text[i + 1] without checking for the end.
  // Spaces are skipped wherever a pair could start.
  Bytes out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(HexPairToByte(text[i], text[i + 1]));
    i += 2;
  }
  return out;
}

// Comparisons are made on this text instead of the raw bytes, so that a failure prints both
// encodings readably.
std::string ToHex(const Bytes& bytes) {
  std::string out;
  for (UInt8 b : bytes) {
    Str255 pair;
    ByteToHexPString(b, pair);
    if (!out.empty()) out += ' ';
    // The pair is a Pascal string, so its two digits start after the length byte.
    out.append(reinterpret_cast<char*>(pair + 1), 2);
  }
  return out;
}

// Copies the bytes out, so the result outlives the buffer. A buffer that gives no data pointer
// yields an empty vector.
Bytes BufferBytes(HandleBuffer& buffer) {
  const UInt8* p = LockBufferData(&buffer);
  return p ? Bytes(p, p + buffer.length) : Bytes();
}

// The new handle belongs to the caller, who passes it to a buffer or a value that frees it later.
Handle HandleOf(const Bytes& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// The bytes are handed out even when encoding fails, which lets a test see what had been appended
// before the error.
OSErr Encode(const LangValue& value, UInt8 swap, Bytes* out) {
  HandleBuffer buffer;
  EXPECT_EQ(InitHandleBuffer(&buffer, swap, 0), noErr);
  const OSErr err = PutBufferValue(&buffer, &value);
  *out = BufferBytes(buffer);
  DisposeHandleBuffer(&buffer);
  return err;
}

// Reads one value from the bytes; *consumed is the position after it.
OSErr Decode(const Bytes& bytes, UInt8 swap, LangValue* value, SInt32* consumed = nullptr) {
  Handle h = HandleOf(bytes);
  HandleBuffer buffer;
  // The buffer takes the handle over: disposing the buffer below frees it, and the fixture would
  // count it as left behind otherwise.
  AttachHandleBuffer(&buffer, swap, h);
  const OSErr err = GetBufferValue(&buffer, value);
  // Has to be read before the buffer is disposed.
  if (consumed) *consumed = buffer.position;
  DisposeHandleBuffer(&buffer);
  return err;
}

// The value returned owns its handle, so the test has to dispose it.
LangValue Text(const std::string& text) {
  LangValue v;
  EXPECT_TRUE(MakeTextValue(&v, text.data(), SInt32(text.size())));
  return v;
}

// Builds a value that owns a plain block of bytes, for BLOBs and pictures; the size matches the
// handle exactly.
LangValue Data(UInt8 type, const Bytes& bytes) {
  LangValue v;
  v.type = type;
  v.handle = HandleOf(bytes);
  v.size = SInt32(bytes.size());
  return v;
}

// A 12-byte picture: size word, frame, two bytes of drawing.
const Bytes kPicture = Hex("00 0C 00 01 00 02 00 03 00 04 AA BB");

// Values without a handle may be in the list too, so a test can mix scalars and arrays and clean
// up in one call.
void DisposeAll(std::vector<LangValue>& values) {
  for (LangValue& v : values) DisposeValue(&v);
}

// Checks each test for leaked handles by comparing the live count before and after, so a test has
// to dispose what it makes, including the values it decodes.
class BufferValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { handlesBefore_ = platform::sim::LiveHandleCount(); }
  void TearDown() override {
    // The hooks are global, so an allocation failure or code runner set by one test would
    // otherwise reach the next, even when an assertion ended the test early.
    platform::sim::ResetMemoryHooks();
    LangHooks().codeRunner = nullptr;
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore_) << "a handle was left behind";
  }
  SInt32 handlesBefore_ = 0;
};

struct EncodingCase {
  const char* what;
  size_t value;  // index into the values of the test
  // The expected bytes for buffers with swap 0 and swap 1, both starting with the type byte, which
  // is the same in either order.
  std::string plain, swapped;
};

// Encodes each value in both orders, compares with the bytes, then reads
// them back and encodes the result again: the same bytes.
void CheckEncodings(const std::vector<LangValue>& values, const std::vector<EncodingCase>& cases) {
  // A failed ASSERT in this helper returns from the helper alone; the calling test goes on with
  // its own checks.
  for (const EncodingCase& c : cases) {
    for (UInt8 swap : {UInt8(0), UInt8(1)}) {
      SCOPED_TRACE(std::string(c.what) + (swap ? " swapped" : " plain"));
      const Bytes want = Hex(swap ? c.swapped : c.plain);
      Bytes got;
      ASSERT_EQ(Encode(values[c.value], swap, &got), noErr);
      EXPECT_EQ(ToHex(got), ToHex(want));
      LangValue back;
      SInt32 consumed = 0;
      // Decodes the handwritten bytes, not the ones just produced, so the reader is tested
      // independently of the writer.
      ASSERT_EQ(Decode(want, swap, &back, &consumed), noErr);
      // The reader must stop exactly at the end of the value, since another item may follow it in
      // a buffer.
      EXPECT_EQ(consumed, SInt32(want.size()));
      EXPECT_EQ(back.type, values[c.value].type);
      Bytes again;
      // Encoding the decoded value again compares its whole payload without a separate check for
      // each type.
      EXPECT_EQ(Encode(back, swap, &again), noErr);
      EXPECT_EQ(ToHex(again), ToHex(want));
      DisposeValue(&back);
    }
  }
}

// Covers the kinds that are not arrays. The values are filled by index, and the table below refers
// to them by the same numbers.
TEST_F(BufferValuesTest, ScalarsTextsAndDataByteForByte) {
  std::vector<LangValue> values(13);
  values[0].type = kRealType;
  // In extended form 1.0 has the exponent 3FFF and a mantissa of just its top bit, 80.
  values[0].real = 1.0;
  values[1].type = kRealType;
  // The sign bit turns the exponent 4000 into C000, and the mantissa 1.25 gives A0.
  values[1].real = -2.5;
  values[2] = Text("ab");
  values[3] = Text("");
  values[4].type = kDateType;
  // The year 2026 is 07EA, the month 12 is 000C and the day 15 is 000F.
  values[4].date = DateRecord{15, 12, 2026};
  values[5].type = kBooleanType;
  values[5].boolean = 1;
  values[6].type = kLongintType;
  values[6].longint = 1;
  values[7].type = kTimeType;
  // 3600 is 0E10, so the swapped form shows 10 0E first.
  values[7].longint = 3600;
  values[8] = Data(kBlobType, Hex("01 02 03"));
  values[9] = Data(kPictureType, kPicture);
  values[10].type = kFixedStringType;
  values[10].declaredLength = 10;
  // Three bytes: the length 2 and the two characters. The declared length of 10 is a separate
  // field and travels in front of the string.
  std::memcpy(values[10].string, "\x02hi", 3);
  values[11].type = kIntegerType;  // carries nothing after its type
  values[11].integer = 7;
  values[12].type = kUndefinedType;

  // Swapping reverses lengths, numbers and the picture's head words. Reals, characters and the two
  // bytes of drawing, AA BB, read the same in both columns.
  CheckEncodings(values, {
                             {"real", 0, "01 3F FF 80 00 00 00 00 00 00 00",
                              "01 3F FF 80 00 00 00 00 00 00 00"},
                             {"negative real", 1, "01 C0 00 A0 00 00 00 00 00 00 00",
                              "01 C0 00 A0 00 00 00 00 00 00 00"},
                             {"text", 2, "02 00 02 61 62", "02 02 00 61 62"},
                             {"empty text", 3, "02 00 00", "02 00 00"},
                             {"date", 4, "04 00 0F 00 0C 07 EA", "04 0F 00 0C 00 EA 07"},
                             {"boolean", 5, "06 01", "06 01"},
                             {"longint", 6, "09 00 00 00 01", "09 01 00 00 00"},
                             {"time", 7, "0B 00 00 0E 10", "0B 10 0E 00 00"},
                             {"blob", 8, "1E 00 00 00 03 01 02 03", "1E 03 00 00 00 01 02 03"},
                             {"picture", 9, "0A 00 00 00 0C 00 0C 00 01 00 02 00 03 00 04 AA BB",
                              "0A 0C 00 00 00 0C 00 01 00 02 00 03 00 04 00 AA BB"},
                             {"fixed string", 10, "18 00 0A 02 68 69", "18 0A 00 02 68 69"},
                             {"integer", 11, "08", "08"},
                             {"undefined", 12, "05", "05"},
                         });

  // Swapping wrote a reversed copy: the caller's picture is as it was.
  EXPECT_EQ(Bytes(*values[9].handle, *values[9].handle + kPicture.size()), kPicture);
  // An empty text comes back without a handle.
  LangValue empty;
  // Decoded without a byte comparison, because the re-encoding above could not tell a null handle
  // from an empty one.
  ASSERT_EQ(Decode(Hex("02 00 00"), 0, &empty), noErr);
  EXPECT_EQ(empty.type, kTextType);
  EXPECT_EQ(empty.handle, nullptr);
  EXPECT_EQ(empty.size, 0);
  DisposeAll(values);
}

// One array for each kind that can be encoded, filled through the array functions so that the
// storage is laid out as the language makes it.
TEST_F(BufferValuesTest, ArraysByteForByte) {
  std::vector<LangValue> values(8);
  NewLongintArrayValue(&values[0]);
  ASSERT_TRUE(AppendArrayNumber(&values[0], 7));
  ASSERT_TRUE(AppendArrayNumber(&values[0], -1));
  values[0].array.current = 1;
  NewIntegerArrayValue(&values[1]);
  ASSERT_TRUE(AppendIntegerArrayElement(&values[1], 5));
  values[1].array.current = -1;  // widened with its sign
  NewRealArrayValue(&values[2]);
  // 2.0 is one exponent step above 1.0, so it reads 40 00 80 and then zeros.
  ASSERT_TRUE(AppendRealArrayElement(&values[2], 2.0));
  NewDateArrayValue(&values[3]);
  ASSERT_TRUE(AppendDateArrayElement(&values[3], DateRecord{1, 2, 2003}));
  NewTextArrayValue(&values[4]);
  // A Pascal string with its length byte. The literal is split because a hex escape takes in as
  // many hex digits as follow, and \x01a would be the single byte 1A.
  ASSERT_TRUE(AppendArrayElement(&values[4], reinterpret_cast<const UInt8*>("\x01"
                                                                            "a")));
  // The empty literal is a length byte of 0, so the last element has no characters and is sent as
  // 00 00.
  ASSERT_TRUE(AppendArrayElement(&values[4], reinterpret_cast<const UInt8*>("")));
  NewPictureArrayValue(&values[5]);
  LangValue picture = Data(kPictureType, kPicture);
  // Exactly as long as the head. As an array element it is not swapped, so the 10-byte picture
  // looks the same in both encodings apart from its size word.
  LangValue tenBytes = Data(kPictureType, Hex("00 0A 00 01 00 02 00 03 00 04"));
  ASSERT_TRUE(AppendValueToArray(&values[5], &picture));
  ASSERT_TRUE(AppendValueToArray(&values[5], &tenBytes));
  // The originals are disposed before encoding, which also shows that the array holds copies of
  // its own.
  DisposeValue(&picture);
  DisposeValue(&tenBytes);
  // Slots of 4 bytes leave room for a length byte and three characters, so "ab" is stored as 02 61
  // 62 00.
  NewStringArrayValue(&values[6], 4);
  ASSERT_TRUE(AppendArrayElement(&values[6], reinterpret_cast<const UInt8*>("\x02"
                                                                            "ab")));
  NewBooleanArrayValue(&values[7]);
  // Nine elements with the first and last set. Bit 0 belongs to element 0, so element 1 gives 02
  // in the first byte and element 9 gives 02 in the second.
  for (int i = 1; i <= 9; ++i) ASSERT_TRUE(AppendBooleanArrayElement(&values[7], i == 1 || i == 9));

  // The first element after the head is element 0, which the append calls did not set, hence the
  // run of zeros before the first real entry.
  CheckEncodings(
      values,
      {
          // 1 + 4 + 4 + 3 x 4 = 21 bytes; element 0 is included.
          {"longints", 0, "10 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 07 FF FF FF FF",
           "10 02 00 00 00 01 00 00 00 00 00 00 00 07 00 00 00 FF FF FF FF"},
          {"integers", 1, "0F 00 00 00 01 FF FF FF FF 00 00 00 05",
           "0F 01 00 00 00 FF FF FF FF 00 00 05 00"},
          {"reals", 2,
           "0E 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
           "40 00 80 00 00 00 00 00 00 00",
           "0E 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
           "40 00 80 00 00 00 00 00 00 00"},
          {"dates", 3, "11 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 01 00 02 07 D3",
           "11 01 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 02 00 D3 07"},
          {"texts", 4, "12 00 00 00 02 00 00 00 00 00 00 00 01 61 00 00",
           "12 02 00 00 00 00 00 00 00 00 00 01 00 61 00 00"},
          // Only a picture longer than its head has the head reversed.
          {"pictures", 5,
           "13 00 00 00 02 00 00 00 00 00 00 00 00 "
           "00 00 00 0C 00 0C 00 01 00 02 00 03 00 04 AA BB "
           "00 00 00 0A 00 0A 00 01 00 02 00 03 00 04",
           "13 02 00 00 00 00 00 00 00 00 00 00 00 "
           "0C 00 00 00 0C 00 01 00 02 00 03 00 04 00 AA BB "
           "0A 00 00 00 00 0A 00 01 00 02 00 03 00 04"},
          // S once, then S x (N + 1) bytes as stored.
          {"strings", 6, "15 00 00 00 01 00 00 00 00 00 04 00 00 00 00 02 61 62 00",
           "15 01 00 00 00 00 00 00 00 04 00 00 00 00 00 02 61 62 00"},
          // (9 + 8) / 8 = 2 bytes of bits, element i at bit i mod 8.
          {"booleans", 7, "16 00 00 00 09 00 00 00 00 02 02", "16 09 00 00 00 00 00 00 00 02 02"},
      });

  // Read back: the selection, the empty text element without a handle.
  LangValue texts;
  // Here the selection is 1, unlike in the array above, so a selection that was dropped would
  // show.
  ASSERT_EQ(Decode(Hex("12 00 00 00 02 00 00 00 01 00 00 00 01 61 00 00"), 0, &texts), noErr);
  EXPECT_EQ(texts.array.count, 2);
  EXPECT_EQ(texts.array.current, 1);
  Str255 element;
  GetTextArrayElement(&texts, 1, element, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(element + 1), element[0]), "a");
  // Looks into the storage directly, since reading the element as a string could not tell a null
  // handle from an empty text.
  EXPECT_EQ(reinterpret_cast<TextArrayElement*>(*texts.array.storage)[2].handle, nullptr);
  DisposeValue(&texts);
  DisposeAll(values);
}

// The count in the head is changed behind the storage's back, and the encoding has to follow the
// storage.
TEST_F(BufferValuesTest, AHeadClaimingMoreThanItsStorageSendsWhatIsStored) {
  LangValue longints;
  NewLongintArrayValue(&longints);
  ASSERT_TRUE(AppendArrayNumber(&longints, 7));
  // The expected bytes carry a count of 1 and two elements. Trusting the head would mean reading
  // far past the block.
  longints.array.count = 1000000;  // the storage holds elements 0 and 1
  LangValue bare;
  bare.type = kLongintArrayType;  // no storage at all
  // The count of 3 is not sent either: a count of 0, a selection of 0 and one zero element make
  // the twelve zero bytes after the type.
  bare.array.count = 3;
  struct Case {
    const LangValue* value;
    std::string hex;
  } cases[] = {
      {&longints, "10 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 07"},
      {&bare, "10 00 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(Encode(*c.value, 0, &out), noErr);
    EXPECT_EQ(ToHex(out), ToHex(Hex(c.hex)));
  }
  // The other value has no storage, so there is nothing of it to dispose.
  DisposeValue(&longints);
}

// The kind is refused in both directions with the same error, so a caller sees -108 whether it
// writes or reads one.
TEST_F(BufferValuesTest, TwoDimensionalArraysAreNotEncodable) {
  LangValue grid;
  grid.type = kTwoDimArrayType;
  Bytes out;
  EXPECT_EQ(Encode(grid, 0, &out), memFullErr);
  // The type byte remains in the buffer although the call failed.
  EXPECT_EQ(ToHex(out), "0D");
  LangValue back;
  EXPECT_EQ(Decode(Hex("0D"), 0, &back), memFullErr);
  EXPECT_EQ(back.type, kUndefinedType);
}

// Every proper prefix of an encoding is a read past the end: the value ends
// undefined and owns nothing (the fixture counts the handles).
TEST_F(BufferValuesTest, ReadsCutAtEveryByteFailCleanly) {
  // Chosen so that a cut can fall inside a scalar, a size word, a body and an array element,
  // including cuts after an earlier text or picture element has already been allocated.
  const std::string encodings[] = {
      "01 3F FF 80 00 00 00 00 00 00 00",
      "02 00 02 61 62",
      "04 00 0F 00 0C 07 EA",
      "0A 00 00 00 0C 00 0C 00 01 00 02 00 03 00 04 AA BB",
      "1E 00 00 00 03 01 02 03",
      "18 00 0A 02 68 69",
      "10 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 07 FF FF FF FF",
      "12 00 00 00 02 00 00 00 00 00 00 00 01 61 00 02 62 63",
      "13 00 00 00 01 00 00 00 00 00 00 00 02 AA BB 00 00 00 0C "
      "00 0C 00 01 00 02 00 03 00 04 AA BB",
      "15 00 00 00 01 00 00 00 00 00 04 00 00 00 00 02 61 62 00",
      "16 00 00 00 09 00 00 00 00 02 02",
  };
  for (const std::string& hex : encodings) {
    const Bytes whole = Hex(hex);
    // Starts at 0, where even the type byte is missing, and stops one byte short of the whole
    // encoding.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      SCOPED_TRACE(hex + " cut at " + std::to_string(cut));
      LangValue value;
      EXPECT_EQ(Decode(Bytes(whole.begin(), whole.begin() + long(cut)), 0, &value),
                kHandleBufferReadPastEnd);
      // Both places where a value can own memory are checked, the handle of a text or picture and
      // the storage of an array.
      EXPECT_EQ(value.type, kUndefinedType);
      EXPECT_EQ(value.handle, nullptr);
      EXPECT_EQ(value.array.storage, nullptr);
    }
    LangValue value;
    // The uncut bytes must decode, which shows that the errors above came from the cut and not
    // from a mistake in the encoding.
    EXPECT_EQ(Decode(whole, 0, &value), noErr) << hex;
    DisposeValue(&value);
  }
}

// Counting memory requests shows not just that the error is right, but that it was found before an
// allocation of the claimed size was tried.
TEST_F(BufferValuesTest, HostileCountsAndSizesAreRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* what;
    std::string hex;
    OSErr err;
    // A count of 1 is the handle Decode makes for the input. The picture element allows 2, because
    // the array's storage is made before the element's size is read.
    SInt64 requests;  // memory requests, the test's own handle included; -1 unchecked
  } cases[] = {
      {"array count far beyond the body", "12 7F FF FF FF 00 00 00 00 00 00", -1, 1},
      {"picture size beyond the body", "0A 7F FF FF F0 00 0C", -1, 1},
      {"picture element beyond the body", "13 00 00 00 00 00 00 00 00 10 00 00 00 AA", -1, 2},
      {"negative text length", "02 FF FE 61 62", paramErr, 1},
      {"negative text element", "12 00 00 00 00 00 00 00 00 FF FF", paramErr, -1},
      {"negative count", "10 FF FF FF FF 00 00 00 00", paramErr, 1},
      {"string slots of 0 bytes", "15 00 00 00 00 00 00 00 00 00 00", paramErr, 1},
      {"string slots beyond 256 bytes", "15 00 00 00 00 00 00 00 00 01 2C 00", paramErr, 1},
      {"fixed string of no length", "18 00 00 00", paramErr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before Decode, so the handle for the input falls within the difference.
    const SInt64 requests = platform::sim::AllocationRequests();
    LangValue value;
    EXPECT_EQ(Decode(Hex(c.hex), 0, &value), c.err);
    EXPECT_EQ(value.type, kUndefinedType);
    if (c.requests >= 0) {
      EXPECT_EQ(platform::sim::AllocationRequests() - requests, c.requests);
    }
  }
  // Codes that carry nothing this program could hold stay undefined.
  for (const char* hex : {"C8", "14", "1A", "1F"}) {
    // These answer noErr, not an error: the type byte is consumed and the value stays as it was
    // cleared. 14, 1A and 1F are array kinds 20, 26 and 31, which have no encoding, and C8 is
    // beyond the known types.
    LangValue value;
    EXPECT_EQ(Decode(Hex(hex), 0, &value), noErr) << hex;
    EXPECT_EQ(value.type, kUndefinedType) << hex;
  }
}

// Makes a chosen allocation fail partway through a read. What had been built by then must be
// freed, which the fixture checks through its handle count.
TEST_F(BufferValuesTest, AFailedAllocationGivesMinus108AndKeepsNothing) {
  struct Case {
    const char* what;
    std::string hex;
    // For the third text element, request 1 is the storage and request 2 the text "a"; element 0
    // is empty and asks for nothing, so request 3 is the text "b".
    SInt32 failAt;  // allocation requests after the attached handle
  } cases[] = {
      {"text", "02 00 02 61 62", 1},
      {"array storage", "10 00 00 00 00 00 00 00 00 00 00 00 07", 1},
      {"third text element", "12 00 00 00 02 00 00 00 00 00 00 00 01 61 00 01 62", 3},
      {"picture element", "13 00 00 00 00 00 00 00 00 00 00 00 02 AA BB", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made before the failure is armed, so it does not use up one of the counted requests.
    Handle h = HandleOf(Hex(c.hex));
    HandleBuffer buffer;
    AttachHandleBuffer(&buffer, 0, h);
    platform::sim::FailAllocationAfter(c.failAt);
    LangValue value;
    EXPECT_EQ(GetBufferValue(&buffer, &value), memFullErr);
    // Switched off before the checks and the cleanup, so the failure is limited to the read under
    // test.
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(value.type, kUndefinedType);
    EXPECT_EQ(value.array.storage, nullptr);
    DisposeHandleBuffer(&buffer);
  }
}

// Does nothing; the tests need a function to install so that a code runner counts as active.
void BufferValuesStubCodeRunner(CompiledHostInterface*) {}

TEST_F(BufferValuesTest, DescriptorsOrderTheirNumbersOnly) {
  // Name bytes 00..1F, element 1, second element -2, scope 2, then 12345678.
  Bytes plain;
  // Thirty-two different bytes, so a reversal at a wrong offset in the name cannot go unnoticed.
  for (UInt8 i = 0; i < 32; ++i) plain.push_back(i);
  const Bytes tail = Hex("00 00 00 01 FF FF FF FE 02 00 12 34 56 78");
  plain.insert(plain.end(), tail.begin(), tail.end());
  // 32 bytes of name and 14 of tail make the 46 of a descriptor.
  ASSERT_EQ(plain.size(), size_t(kVariableDescriptorSize));

  struct Case {
    const char* what;
    // hook installs the stub runner; kind and flag become bytes 0 and 1, the two that decide
    // whether the reference at offset 2 is reversed.
    bool hook;
    UInt8 kind, flag;
    bool referenceSwapped;
  } cases[] = {
      {"plain name", false, 0x00, 0x01, false},
      {"offset without a code runner", false, 5, 7, false},
      {"process offset", true, 5, 7, true},
      {"interprocess offset", true, 5, 1, true},
      {"address", true, 5, 3, false},
      {"other kind", true, 4, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LangHooks().codeRunner = c.hook ? &BufferValuesStubCodeRunner : nullptr;
    VariableDescriptor descriptor;
    std::memcpy(descriptor.bytes, plain.data(), plain.size());
    descriptor.bytes[0] = c.kind;
    descriptor.bytes[1] = c.flag;
    // Kept for two comparisons: the caller's descriptor after writing, and the one read back.
    const VariableDescriptor original = descriptor;

    // The swapped form is built here with std::reverse, apart from the code under test. Bytes 40
    // and 41 stay where they are.
    Bytes want(descriptor.bytes, descriptor.bytes + kVariableDescriptorSize);
    for (size_t at : {size_t(32), size_t(36), size_t(42)})
      std::reverse(want.begin() + long(at), want.begin() + long(at) + 4);
    if (c.referenceSwapped) std::reverse(want.begin() + 2, want.begin() + 6);

    for (UInt8 swap : {UInt8(0), UInt8(1)}) {
      HandleBuffer buffer;
      ASSERT_EQ(InitHandleBuffer(&buffer, swap, 1), noErr);
      LangValue one;
      one.type = kLongintType;
      one.longint = 1;
      // The value goes in after the descriptor, so its encoding also shows that the descriptor
      // took exactly 46 bytes.
      ASSERT_EQ(PutBufferVariable(&buffer, &descriptor, &one), noErr);
      EXPECT_EQ(std::memcmp(descriptor.bytes, original.bytes, kVariableDescriptorSize), 0)
          << "the caller's descriptor is given back as it was";
      const Bytes got = BufferBytes(buffer);
      // The longint adds five bytes, its type and four of number.
      ASSERT_EQ(got.size(), size_t(kVariableDescriptorSize + 5));
      EXPECT_EQ(ToHex(Bytes(got.begin(), got.begin() + kVariableDescriptorSize)),
                ToHex(swap ? want : Bytes(original.bytes, original.bytes + 46)));
      EXPECT_EQ(ToHex(Bytes(got.begin() + kVariableDescriptorSize, got.end())),
                swap ? "09 01 00 00 00" : "09 00 00 00 01");

      VariableDescriptor back;
      LangValue value;
      ASSERT_EQ(GetBufferVariable(&buffer, &back, &value), noErr);
      // The reader has undone the swap, so the caller sees the same order whichever way the buffer
      // was written.
      EXPECT_EQ(std::memcmp(back.bytes, original.bytes, kVariableDescriptorSize), 0);
      EXPECT_EQ(value.type, kLongintType);
      EXPECT_EQ(value.longint, 1);
      DisposeHandleBuffer(&buffer);
    }
  }

  // A descriptor cut short reads nothing into the caller's.
  LangHooks().codeRunner = nullptr;
  HandleBuffer buffer;
  // One byte short of a descriptor, so the read fails before a value is looked for.
  Handle h = HandleOf(Bytes(plain.begin(), plain.begin() + 45));
  AttachHandleBuffer(&buffer, 0, h);
  VariableDescriptor untouched;
  LangValue value;
  EXPECT_EQ(GetBufferVariable(&buffer, &untouched, &value), kHandleBufferReadPastEnd);
  // Byte 5 is 05 in the input, so a 0 shows that the partial bytes did not reach the caller.
  EXPECT_EQ(untouched.bytes[5], 0);
  EXPECT_EQ(value.type, kUndefinedType);
  DisposeHandleBuffer(&buffer);
}

// Checks the offsets of the fields directly and then the way back, without a buffer and so without
// swapping.
TEST_F(BufferValuesTest, VariableReferencesMapOntoTheDescriptorLayout) {
  VariableRef ref;
  // Six bytes, the length 5 and the name. The literal is split because the c of count is a hex
  // digit and would join the escape.
  std::memcpy(ref.name,
              "\x05"
              "count",
              6);
  ref.elementIndex = 3;
  ref.elementIndex2 = -1;
  ref.scope = 1;
  // Four different bytes, so a wrong byte order would show in the descriptor.
  ref.callNumber = 0x01020304;
  VariableDescriptor descriptor;
  VariableRefToDescriptor(ref, &descriptor);
  const Bytes bytes(descriptor.bytes, descriptor.bytes + kVariableDescriptorSize);
  EXPECT_EQ(ToHex(Bytes(bytes.begin(), bytes.begin() + 6)), "05 63 6F 75 6E 74");
  // From offset 32: the index 3, the index -1 as FF FF FF FF, the scope, the reserved byte that
  // was left at its default, and the call number with its highest byte first.
  EXPECT_EQ(ToHex(Bytes(bytes.begin() + 32, bytes.end())),
            "00 00 00 03 FF FF FF FF 01 00 01 02 03 04");
  VariableRef back;
  DescriptorToVariableRef(descriptor, &back);
  // Compares the whole name field, including the bytes after the name's last character.
  EXPECT_EQ(std::memcmp(back.name, ref.name, sizeof ref.name), 0);
  EXPECT_EQ(back.elementIndex, 3);
  EXPECT_EQ(back.elementIndex2, -1);
  EXPECT_EQ(back.scope, 1);
  EXPECT_EQ(back.callNumber, 0x01020304);
}

}  // namespace buffer_values_test
