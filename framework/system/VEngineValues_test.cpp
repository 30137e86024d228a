/*
 * Checks how VEngine turns value objects into HostVariable records and back, and how values travel
 * to the host and return from it. A record whose type is still undefined takes a type chosen from
 * the value, while a type set beforehand steers the conversion or makes it fail with paramErr. On
 * the way back, the second argument of ValueFromHostVariable decides who ends up with the handle:
 * true leaves it in the variable and copies, false moves it into the new value. The last two tests
 * install handlers on the shared FakeHost, keyed by selector, and then call the engine, so the
 * handlers see what the engine sends and supply the host's answers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VBlob.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VReal.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "framework/core/VWord.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VEngine.h"
#include "framework/system/VImageData.h"
#include "platform/Memory.h"

namespace {

// Gives the value as raw Mac Roman bytes, so expected strings must use that encoding too, such as
// "caf\x8E". The default index of -1 is for single values; array tests pass element numbers
// counted from 1.
std::string Text(const VValue& v, SInt32 index = -1) {
  VText t;
  v.GetString(t, index);
  char buf[512];
  t.ToCString(buf, sizeof buf, kCharSetMacRoman);
  return buf;
}

// Byte 0 holds the length and the characters follow without a terminator being needed: {3, 'a',
// 'b', 'c'} gives "abc".
std::string PText(ConstStringPtr p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class VEngineValuesTest : public FrameworkTest {
 protected:
  // Handlers set on this shared instance answer the calls the engine makes, so a test must install
  // them before it calls the engine.
  FakeHost& host() { return FakeHost::Instance(); }
};

TEST_F(VEngineValuesTest, KindAndTypeTables) {
  // Several kinds share one host type, so this mapping cannot simply be inverted: kinds 3 and 4
  // both become type 9, and 102, 103 and 105 all become 16.
  const std::pair<VValueKind, SInt16> toHost[] = {
      {1, 6},    {2, 8},    {3, 9},    {4, 9},    {5, 1},    {6, 11},   {7, 4},
      {8, 2},    {9, 30},   {10, 10},  {100, 22}, {101, 15}, {102, 16}, {103, 16},
      {105, 16}, {104, 14}, {106, 17}, {107, 18}, {108, 19}, {109, 19}, {0, 5},
  };
  for (const auto& [kind, type] : toHost)
    EXPECT_EQ(VEngine::HostTypeOfValueKind(kind), type) << kind;
  // The way back picks one kind for each type. Type 9 gives kind 3, so a value of kind 4 would
  // return as kind 3, and types 0, 2 and 24 all give kind 8.
  const std::pair<SInt16, VValueKind> toKind[] = {
      {0, 8},    {2, 8},    {24, 8},   {1, 5},    {3, 10},   {10, 10},  {4, 7},
      {6, 1},    {8, 2},    {9, 3},    {11, 6},   {14, 104}, {15, 101}, {16, 102},
      {17, 106}, {18, 107}, {21, 107}, {19, 109}, {22, 100}, {30, 9},   {5, 0},
  };
  for (const auto& [type, kind] : toKind)
    EXPECT_EQ(VEngine::ValueKindOfHostType(type), kind) << type;
}

TEST_F(VEngineValuesTest, SingleValuesRoundTripThroughAnUndefinedVariable) {
  VText text;
  text.FromCString("caf\x8E", kCharSetMacRoman);  // Mac Roman e-acute
  DateRecord date;
  date.day = 29;
  date.month = 2;
  date.year = 2024;
  const std::unique_ptr<VValue> values[] = {
      std::make_unique<VBoolean>(true), std::make_unique<VWord>(SInt16(-7)),
      std::make_unique<VLong>(123456),  std::make_unique<VReal>(2.5),
      std::make_unique<VHour>(3723),    std::make_unique<VDate>(date),
  };
  for (const auto& value : values) {
    // A fresh record on each pass keeps its type undefined, so the value alone decides the host
    // type. Reusing one record would make the previous type force a conversion.
    HostVariable v;
    ASSERT_EQ(VEngine::ValueToHostVariable(*value, &v), noErr);
    EXPECT_EQ(v.type, VEngine::HostTypeOfValueKind(value->GetValueKind()));
    // With true the variable keeps its contents, which is why it is still disposed of at the end
    // of the pass.
    std::unique_ptr<VValue> back(VEngine::ValueFromHostVariable(&v, true));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetValueKind(), value->GetValueKind());
    EXPECT_EQ(back->CompareTo(*value, true), 0) << Text(*value);
    DisposeHostVariable(&v);
  }
  HostVariable v;
  ASSERT_EQ(VEngine::ValueToHostVariable(text, &v), noErr);
  EXPECT_EQ(v.type, kHostTypeText);
  // The length counts Mac Roman bytes, three letters plus one byte for the accented one. It is
  // asserted before the comparison because memcmp reads that many bytes from the handle.
  ASSERT_EQ(v.length, 4);
  EXPECT_EQ(std::memcmp(*v.handle, "caf\x8E", 4), 0);
  std::unique_ptr<VValue> back(VEngine::ValueFromHostVariable(&v, true));
  EXPECT_EQ(Text(*back), "caf\x8E");
  DisposeHostVariable(&v);
}

TEST_F(VEngineValuesTest, ADefinedVariableKeepsItsTypeAndConverts) {
  // The expected number depends on the type: numeric variables hold the parsed value and leave the
  // string empty, while string variables hold the length there, so "abc" gives 3 and "xy" gives 2.
  struct Case {
    SInt16 type;
    const char* text;
    SInt32 number;
    const char* string;
  } cases[] = {
      {kHostTypeLongint, "42", 42, ""},
      {kHostTypeInteger, "-3", -3, ""},
      {kHostTypeAlpha, "abc", 3, "abc"},
      {kHostTypeFixedString, "xy", 2, "xy"},
  };
  for (const Case& c : cases) {
    VStr<31> s(c.text);
    HostVariable v;
    // Setting the type before the call is what asks for a conversion; "42" then arrives as the
    // longint 42 instead of as a string.
    v.type = c.type;
    ASSERT_EQ(VEngine::ValueToHostVariable(s, &v), noErr);
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.number, c.number) << c.text;
    EXPECT_EQ(PText(v.string), c.string);
  }
  // An alpha variable takes at most 255 characters.
  VText longText;
  longText.FromCString(std::string(300, 'a').c_str(), kCharSetMacRoman);
  HostVariable alpha;
  alpha.type = kHostTypeAlpha;
  ASSERT_EQ(VEngine::ValueToHostVariable(longText, &alpha), noErr);
  // The length sits in one byte, so the 300 characters are cut to 255 rather than wrapping round
  // to 44.
  EXPECT_EQ(alpha.string[0], 255);
  // A blob variable refuses a number instead of storing nonsense.
  HostVariable blob;
  blob.type = kHostTypeBlob;
  EXPECT_EQ(VEngine::ValueToHostVariable(VLong(1), &blob), paramErr);
  // The refusal leaves no handle behind, so there is nothing to dispose of here.
  EXPECT_EQ(blob.handle, nullptr);
}

TEST_F(VEngineValuesTest, TextIsCutAt32000Bytes) {
  VText big;
  big.FromCString(std::string(40000, 'x').c_str(), kCharSetMacRoman);
  HostVariable v;
  ASSERT_EQ(VEngine::ValueToHostVariable(big, &v), noErr);
  EXPECT_EQ(v.length, kHostTextLimit);
  // The block is exactly as long as the recorded length, with no terminator or spare bytes after
  // the text.
  EXPECT_EQ(GetHandleSize(v.handle), kHostTextLimit);
  DisposeHostVariable(&v);
}

TEST_F(VEngineValuesTest, BlobsAreCopiedOrTakenOver) {
  // The zero in the middle shows that the length, not a terminator, governs the copying.
  const char bytes[5] = {1, 2, 0, 4, 5};
  VBlob blob(bytes, 5);
  HostVariable v;
  ASSERT_EQ(VEngine::ValueToHostVariable(blob, &v), noErr);
  EXPECT_EQ(v.type, kHostTypeBlob);
  EXPECT_EQ(v.length, 5);
  // The copying read has to come first, because the read with false below empties the variable.
  std::unique_ptr<VValue> kept(VEngine::ValueFromHostVariable(&v, true));
  EXPECT_NE(v.handle, nullptr);
  EXPECT_EQ(static_cast<VBlob*>(kept.get())->GetSize(), 5);
  std::unique_ptr<VValue> taken(VEngine::ValueFromHostVariable(&v, false));
  // Once the value has taken the handle over, the variable must forget it, or the same block would
  // have two owners. That also leaves nothing for the test to dispose of.
  EXPECT_EQ(v.handle, nullptr);
  EXPECT_EQ(v.length, 0);
  auto* b = static_cast<VBlob*>(taken.get());
  ASSERT_EQ(b->GetSize(), 5);
  EXPECT_EQ(std::memcmp(b->LockData(), bytes, 5), 0);
}

TEST_F(VEngineValuesTest, ArrayStores) {
  // A string array into a new string array store: 2 + 4 x 256 bytes.
  VArrayString names;
  for (const char* n : {"one", "two", "three"}) names.AppendString(VStr<31>(n), false);
  names.SetCurrentElement(2);
  HostVariable strings;
  strings.type = kHostTypeStringArray;
  ASSERT_EQ(VEngine::ValueToHostVariable(names, &strings), noErr);
  // Three elements need four slots because slot 0 repeats the current element, which makes 1026
  // bytes.
  EXPECT_EQ(GetHandleSize(strings.handle), 2 + 4 * 256);
  EXPECT_EQ(strings.count, 3);
  EXPECT_EQ(strings.current, 2);
  EXPECT_EQ(GetHostStringArrayElement(strings, 0), "two");  // element 0: the current one
  EXPECT_EQ(GetHostStringArrayElement(strings, 3), "three");
  std::unique_ptr<VValue> back(VEngine::ValueFromHostVariable(&strings, true));
  ASSERT_NE(back, nullptr);
  auto* array = static_cast<VArrayString*>(back.get());
  EXPECT_EQ(array->GetCount(), 3);
  EXPECT_EQ(array->GetCurrentElement(), 2);
  EXPECT_EQ(array->GetStringAt(3)->GetCapacity(), 8);  // the smallest that holds "three"
  EXPECT_EQ(Text(*array, 3), "three");
  DisposeHostVariable(&strings);

  // Element 9 of a boolean array lies in bit 1 of byte 1.
  VArrayBoolean flags(10);
  flags.FromBoolean(true, 9);
  HostVariable bits;
  ASSERT_EQ(VEngine::ValueToHostVariable(flags, &bits), noErr);
  EXPECT_EQ(bits.type, kHostTypeBooleanArray);
  // Bits count from the lowest, and element 0 has one too: 9 / 8 is byte 1, 9 % 8 is bit 1, and 1
  // << 1 is 0x02.
  EXPECT_EQ(UInt8((*bits.handle)[1]), 0x02);
  std::unique_ptr<VValue> boolBack(VEngine::ValueFromHostVariable(&bits, true));
  EXPECT_TRUE(boolBack->GetBoolean(9));
  // Element 8 is bit 0 of the same byte, so a bit position that is off by one would show here.
  EXPECT_FALSE(boolBack->GetBoolean(8));
  DisposeHostVariable(&bits);

  // Numbers, dates and texts keep their elements both ways.
  VArrayLong longs;
  for (SInt32 x : {5, -6, 7}) longs.AppendLong(x, false);
  VArrayReal reals;
  reals.AppendLong(1, false);
  // The append only creates element 1; this overwrites it with a fraction, which would be lost if
  // the store held whole numbers.
  reals.FromReal(0.25, 1);
  VArrayDate dates;
  DateRecord d;
  d.day = 1;
  d.month = 1;
  d.year = 2004;
  dates.AppendDate(d, false);
  VArrayString texts;
  texts.AppendString(VStr<31>("alpha"), false);
  // An empty string still counts as an element, so two elements must come back.
  texts.AppendString(VStr<31>(""), false);
  const VArrayValue* arrays[] = {&longs, &reals, &dates, &texts};
  for (const VArrayValue* a : arrays) {
    HostVariable v;
    ASSERT_EQ(VEngine::ValueToHostVariable(*a, &v), noErr);
    std::unique_ptr<VValue> copy(VEngine::ValueFromHostVariable(&v, true));
    ASSERT_NE(copy, nullptr) << v.type;
    EXPECT_EQ(static_cast<VArrayValue*>(copy.get())->GetCount(), a->GetCount()) << v.type;
    for (SInt32 i = 1; i <= a->GetCount(); ++i) EXPECT_EQ(Text(*copy, i), Text(*a, i)) << v.type;
    DisposeHostVariable(&v);
  }
}

TEST_F(VEngineValuesTest, AShortStoreGivesNoArray) {
  HostVariable v;
  v.type = kHostTypeLongintArray;
  v.count = 100;  // claims more than the block holds
  // Eight bytes cannot hold 100 elements even at one byte each. The reader has to compare the
  // count with the handle size and give null instead of reading past the block.
  v.handle = NewHandleClear(8);
  EXPECT_EQ(VEngine::ValueFromHostVariable(&v, true), nullptr);
  DisposeHostVariable(&v);
}

TEST_F(VEngineValuesTest, SimpleValuesAndHostPictures) {
  struct Case {
    VValue* value;
    SInt16 type;
  } cases[] = {
      {new VBoolean(true), kHostTypeBoolean},
      {new VWord(3), kHostTypeLongint},
      {new VLong(3), kHostTypeLongint},
      {new VReal(1), kHostTypeReal},
      {new VHour(1), kHostTypeTime},
      {new VDate, kHostTypeDate},
      {new VStr<31>("a"), kHostTypeFixedString},
      {new VBlob, kHostTypeUndefined},
  };
  for (const Case& c : cases) {
    HostVariable v;
    // The mapping is narrower than that of ValueToHostVariable: a word widens to a longint, and a
    // blob leaves the variable undefined although the other call stores it.
    VEngine::GetSimpleValue(c.value, &v);
    EXPECT_EQ(v.type, c.type) << c.value->GetValueKind();
    DisposeHostVariable(&v);
    // The table owns its raw pointers, so each value is deleted here once its variable is done
    // with.
    delete c.value;
  }
  HostVariable none;
  VEngine::GetSimpleValue(nullptr, &none);
  EXPECT_EQ(none.type, kHostTypeUndefined);

  const UInt8 picture[4] = {1, 2, 3, 4};
  Handle h = VEngine::NewHostPicture(picture, 4);
  ASSERT_NE(h, nullptr);
  // Four bytes of data and a six-byte trailer of zeros make 10; HostPictureDataSize takes the
  // trailer off again and reports 4.
  EXPECT_EQ(GetHandleSize(h), 10);
  EXPECT_EQ(std::memcmp(*h + 4, "\0\0\0\0\0\0", 6), 0);
  EXPECT_EQ(VEngine::HostPictureDataSize(h), 4);
  DisposeHandle(h);
}

// Copies the bytes out of the handle. A null handle gives an empty vector, so it compares equal to
// a handle of size zero.
std::vector<UInt8> HandleBytesForValues(Handle h) {
  return h ? std::vector<UInt8>(*h, *h + GetHandleSize(h)) : std::vector<UInt8>{};
}

TEST_F(VEngineValuesTest, PictureVariablesCarryTheTrailer) {
  const std::vector<UInt8> data = {0, 14, 0, 0, 0, 0, 0, 3, 0, 4, 0x00, 0x11, 0x02, 0xFF};
  std::vector<UInt8> hostForm = data;
  // The host form is the 14 data bytes followed by six zeros, 20 bytes in all.
  hostForm.insert(hostForm.end(), 6, 0);
  for (SInt16 type : {kHostTypeUndefined, kHostTypeHostPicture, kHostTypePicture}) {
    SCOPED_TRACE(type);
    VPictData picture(data.data(), SInt32(data.size()));
    HostVariable v;
    v.type = type;
    ASSERT_EQ(VEngine::ValueToHostVariable(picture, &v), noErr);
    // Only an undefined variable gets a new type; both picture types stay as they were set, and
    // the stored bytes are the same for all three.
    EXPECT_EQ(v.type, type == kHostTypeUndefined ? SInt16(kHostTypeHostPicture) : type);
    EXPECT_EQ(HandleBytesForValues(v.handle), hostForm);
    EXPECT_EQ(v.length, SInt32(hostForm.size()));

    // Kept: a copy without the trailer.
    std::unique_ptr<VValue> copy(VEngine::ValueFromHostVariable(&v, true));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetValueKind(), kValueKindPicture);
    auto* image = static_cast<VImageData*>(copy.get());
    EXPECT_EQ(HandleBytesForValues(image->GetHandle()), data);
    EXPECT_EQ(image->GetWidth(), 4);
    EXPECT_NE(v.handle, nullptr);
    // Not kept: the variable's handle becomes the picture's.
    const Handle held = v.handle;
    // The handle was saved first because this call clears it in the variable. The same block is
    // reused with its trailer cut off, so it shrinks from 20 bytes to 14, and it belongs to the
    // new picture from here on.
    std::unique_ptr<VValue> taken(VEngine::ValueFromHostVariable(&v, false));
    EXPECT_EQ(static_cast<VImageData*>(taken.get())->GetHandle(), held);
    EXPECT_EQ(HandleBytesForValues(held), data);
    EXPECT_EQ(v.handle, nullptr);
    EXPECT_EQ(v.length, 0);
    DisposeHostVariable(&v);
  }

  // An empty picture has no handle either way.
  HostVariable empty;
  ASSERT_EQ(VEngine::ValueToHostVariable(VPictData(), &empty), noErr);
  EXPECT_EQ(empty.handle, nullptr);
  std::unique_ptr<VValue> none(VEngine::ValueFromHostVariable(&empty, true));
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(static_cast<VImageData*>(none.get())->HasData());
  // A handle shorter than its trailer holds no picture.
  empty.handle = NewHandleClear(4);
  empty.length = 4;
  // Four bytes are fewer than the six of the trailer. The result is an empty picture rather than
  // null, and the variable still gives up its handle.
  std::unique_ptr<VValue> stub(VEngine::ValueFromHostVariable(&empty, false));
  EXPECT_FALSE(static_cast<VImageData*>(stub.get())->HasData());
  EXPECT_EQ(empty.handle, nullptr);

  // Only pictures go into picture variables; memory running out leaves the
  // variable as it was.
  HostVariable v;
  v.type = kHostTypeHostPicture;
  EXPECT_EQ(VEngine::ValueToHostVariable(VLong(3), &v), paramErr);
  VPictData picture(data.data(), SInt32(data.size()));
  // The picture is built before the failure is armed, so only the conversion runs into it. The
  // call with 0 afterwards ends the simulation; the later conversions need memory again.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(VEngine::ValueToHostVariable(picture, &v), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(v.handle, nullptr);

  // The bridge's picture form.
  Handle form = VEngine::HostPictureOfValue(picture);
  EXPECT_EQ(HandleBytesForValues(form), hostForm);
  DisposeHandle(form);
  // An empty picture gives a handle with just the six trailer bytes here, whereas storing it in a
  // variable gives no handle. A value that is no picture gives null.
  Handle emptyForm = VEngine::HostPictureOfValue(VPictData());
  EXPECT_EQ(HandleBytesForValues(emptyForm), std::vector<UInt8>(6, 0));
  DisposeHandle(emptyForm);
  EXPECT_EQ(VEngine::HostPictureOfValue(VLong(1)), nullptr);
}

TEST_F(VEngineValuesTest, PictureArraysHoldOneHostPicturePerElement) {
  const std::vector<UInt8> first = {0, 10, 0, 0, 0, 0, 0, 1, 0, 1};
  const std::vector<UInt8> third = {0, 10, 0, 0, 0, 0, 0, 2, 0, 5};
  // Element 2 is deliberately left without an image, to follow a gap through both directions.
  VArrayImage pictures(3);
  pictures.SetImageAt(new VPictData(first.data(), SInt32(first.size())), 1);
  pictures.SetImageAt(new VPictData(third.data(), SInt32(third.size())), 3);
  pictures.SetCurrentElement(3);

  HostVariable v;
  ASSERT_EQ(VEngine::ValueToHostVariable(pictures, &v), noErr);
  EXPECT_EQ(v.type, kHostTypePictureArray);
  EXPECT_EQ(v.count, 3);
  EXPECT_EQ(v.current, 3);
  // One handle for each of the three elements plus one for element 0. The size is asserted because
  // the lambda below reads handles straight out of this block.
  ASSERT_EQ(GetHandleSize(v.handle), SInt32(4 * sizeof(Handle)));
  auto element = [&](SInt32 i) {
    Handle h;
    // The store is a packed run of handles, so element i starts i * sizeof(Handle) bytes in.
    std::memcpy(&h, *v.handle + i * sizeof(Handle), sizeof h);
    return HandleBytesForValues(h);
  };
  auto withTrailer = [](std::vector<UInt8> b) {
    b.insert(b.end(), 6, 0);
    return b;
  };
  EXPECT_EQ(element(0), withTrailer(third));  // the current element
  EXPECT_EQ(element(1), withTrailer(first));
  EXPECT_EQ(element(2), std::vector<UInt8>{});
  EXPECT_EQ(element(3), withTrailer(third));

  std::unique_ptr<VValue> back(VEngine::ValueFromHostVariable(&v, true));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetValueKind(), kValueKindArrayPicture);
  auto* array = static_cast<VArrayImage*>(back.get());
  EXPECT_EQ(array->GetCount(), 3);
  EXPECT_EQ(array->GetCurrentElement(), 3);
  EXPECT_EQ(HandleBytesForValues(static_cast<VImageData*>(array->GetImageAt(1))->GetHandle()),
            first);
  // The gap comes back as a null image, not as an empty picture object.
  EXPECT_EQ(array->GetImageAt(2), nullptr);

  // Storing again replaces the elements (the old ones are freed), and a
  // value that is no picture array is refused.
  pictures.SetCount(1, true);
  ASSERT_EQ(VEngine::ValueToHostVariable(pictures, &v), noErr);
  EXPECT_EQ(v.count, 1);
  EXPECT_EQ(VEngine::ValueToHostVariable(VArrayLong(2), &v), paramErr);
  DisposeHostVariable(&v);
}

TEST_F(VEngineValuesTest, FieldAndVariableValuesGoThroughTheHost) {
  // A host with one longint field [1]2 and one text variable "v".
  SInt32 stored = 0;
  std::string variableName;
  UInt8 variableByte = 0;
  // The engine asks for the field's type through this selector, and longs[0] carries the answer.
  // Any table other than 1 is an error.
  host().handlers[kHostSelFieldInfo] = [](HostParamBlock* b) {
    if (b->tableNumber != 1) {
      b->error = 4001;
      return;
    }
    b->longs[0] = kHostTypeLongint;
  };
  host().handlers[kHostSelGetFieldValue] = [&](HostParamBlock* b) {
    if (b->tableNumber != 1) {
      b->error = 4001;
      return;
    }
    b->variable.type = kHostTypeLongint;
    b->variable.number = stored;
  };
  // This handler accepts any table, so a refused write has to be stopped before it gets here.
  host().handlers[kHostSelSetFieldValue] = [&](HostParamBlock* b) { stored = b->variable.number; };
  host().handlers[kHostSelGetVariable] = [&](HostParamBlock* b) {
    variableName = PText(b->text);
    b->variable.type = kHostTypeAlpha;
    // A length byte of 3 and three letters, four bytes in all; the octal escape ends at the letter
    // a.
    std::memcpy(b->variable.string, "\3abc", 4);
  };
  host().handlers[kHostSelSetInterprocessVariable] = [&](HostParamBlock* b) {
    variableName = PText(b->text);
    variableByte = b->byte8;
    if (b->variable.type != kHostTypeLongint) b->error = -1;
  };

  // The string arrives as the number 77 because the host reported a longint field, and the value
  // is converted to that type before it is sent.
  EXPECT_TRUE(Framework().engine->SetFieldValue(VStr<31>("77"), 1, 2, false));
  EXPECT_EQ(stored, 77);
  // The field-info error for table 9 ends the write early. Had it reached the set handler, stored
  // would now be 1, but the read below still finds 77.
  EXPECT_FALSE(Framework().engine->SetFieldValue(VLong(1), 9, 2, false));
  std::unique_ptr<VValue> field(Framework().engine->GetFieldValue(1, 2, 0));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetValueKind(), kValueKindLong);
  EXPECT_EQ(field->GetLong(), 77);
  EXPECT_EQ(Framework().engine->GetFieldValue(9, 2, 0), nullptr);

  Str255 name = {3, '$', 'l', 'v'};
  // The field calls above were recorded as well, so the list is emptied before checking that a
  // name starting with $ causes no call.
  host().calls.clear();
  EXPECT_EQ(Framework().engine->GetVariableValue(name, 10), nullptr);  // a local: no call
  EXPECT_TRUE(host().calls.empty());
  Str255 process = {1, 'v'};
  std::unique_ptr<VValue> var(Framework().engine->GetVariableValue(process, 10));
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(variableName, "v");
  EXPECT_EQ(Text(*var), "abc");
  Str255 shared = {3, '<', '>', 'n'};
  EXPECT_TRUE(Framework().engine->SetVariableValue(VLong(5), shared, 10, 7));
  // The <> prefix selects the interprocess call and is stripped, so the host sees just "n". The
  // last argument, 7, arrives in byte8.
  EXPECT_EQ(variableName, "n");
  EXPECT_EQ(variableByte, 7);
  // The handler sets an error for any type but longint, and the engine reports that error as
  // false.
  EXPECT_FALSE(Framework().engine->SetVariableValue(VReal(5), shared, 10, 0));  // refused
}

}  // namespace

namespace {

// The text the host is asked to evaluate reaches it as Mac Roman bytes in
// a handle; the answer image becomes a value, and a refusal an empty text.
TEST_F(VEngineValuesTest, TextIsEvaluatedByTheHost) {
  std::string asked;
  struct Case {
    const char* what;
    UInt8 type;
    SInt16 error;
    std::string answer;
  };
  // The handler fills every field of the answer the same way each time, so the type alone decides
  // which one is read: 6 the boolean, 9 the longint, 1 the real, 0 the string.
  const Case cases[] = {
      {"a boolean", 6, 0, "1"}, {"a longint", 9, 0, "42"},
      {"a real", 1, 0, "2.5"},  {"an alpha", 0, 0, "ab"},
      {"an error", 9, 54, ""},  {"a kind without a value here", 5, 0, ""},
  };
  for (const Case& c : cases) {
    // Installed anew on each pass because the lambda refers to the current case.
    host().handlers[kHostSelEvaluateText] = [&](HostParamBlock* block) {
      Handle text = static_cast<Handle>(block->handleOrPtr);
      // The handle's size gives the length of the text, so no terminator is expected.
      asked.assign(*text, size_t(GetHandleSize(text)));
      auto* image = static_cast<HostValueImage*>(block->longAddresses[0]);
      image->type = c.type;
      image->boolean = 1;
      image->longint = 42;
      image->real = 2.5;
      image->string[0] = 2;
      image->string[1] = 'a';
      image->string[2] = 'b';
      block->error = c.error;
    };
    VStr<63> text;
    text.FromCString("Method(3;500)", kCharSetMacRoman);
    std::unique_ptr<VValue> value(Framework().engine->EvaluateText(text));
    // A refusal or an unsupported type still gives a value, with empty text, unlike GetFieldValue,
    // which returns null on an error. The error case has type 9 and a longint of 42 filled in, so
    // its empty text shows that the error outranks the answer.
    ASSERT_NE(value, nullptr) << c.what;
    EXPECT_EQ(asked, "Method(3;500)") << c.what;
    EXPECT_EQ(Text(*value), c.answer) << c.what;
  }
}

}  // namespace
