/*
 * Exercises the transfers between language values and the module's big-endian storage, in both
 * directions, along with the pointer records and command parameters built from them. A test loads
 * a module with run-time checks on or off, lays out a compiled variable byte by byte in a slot,
 * runs a transfer along a list of steps, then inspects both sides together with the message count,
 * the language error code and the outcome. Loading comes first, because the slots are filled only
 * after it. Language values are owned by the fixture, apart from plain numeric and boolean ones
 * copied from case tables, so handles still held at the end are let go in one place.
 */
#include "language/module/CompiledTransfers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "language/module/CompiledValuesTestSupport.h"

namespace language::module {
namespace {

using testing::CompiledValuesTest;

// Keeps the language values of a test alive and disposes of them at the end. The helpers return
// references into its store, so a test can go on using a value after making further ones.
class CompiledTransfersTest : public CompiledValuesTest {
 protected:
  // Language values go before the base fixture is torn down. Clearing the store matters as well:
  // some tests call TearDown and SetUp inside a loop, and gtest calls TearDown once more at the
  // end, so a value left in the store would be disposed of twice.
  void TearDown() override {
    for (LangValue& v : values_) DisposeValue(&v);
    values_.clear();
    CompiledValuesTest::TearDown();
  }
  // A language value the test keeps and disposes of.
  LangValue& Lang(UInt8 type) {
    values_.emplace_back();
    values_.back().type = type;
    return values_.back();
  }
  // Makes a text that owns a new handle. A transfer may take that handle and set the field to
  // null, so a test that needs the handle later must save it first.
  LangValue& LangText(const std::string& text) {
    LangValue& v = Lang(kTextType);
    EXPECT_TRUE(MakeTextValue(&v, text.data(), SInt32(text.size())));
    return v;
  }
  // The step keeps the address of the index value, not its number. The value must therefore
  // outlive the step, and a change to it before the transfer changes the element that is reached.
  static CompiledStep Index(const LangValue& index) { return {CompiledStep::kIndex, &index}; }
  static CompiledStep Follow() { return {CompiledStep::kFollow, nullptr}; }
  LangValue& IndexValue(SInt32 n) {
    LangValue& v = Lang(kLongintType);
    v.longint = n;
    return v;
  }

  // A deque, because adding at its end leaves references to earlier elements valid. With a vector,
  // a second call of Lang could leave the first reference, or an index step's address, dangling.
  std::deque<LangValue> values_;
};

// Transfers without steps, where the variable itself is the source or destination. The table pairs
// compiled types with language types and shows which side decides the conversion: the
// destination's type does, unless it is 12.
TEST_F(CompiledTransfersTest, WholeValuesFollowTheTypeRules) {
  Load(false);
  struct Case {
    const char* what;
    UInt8 compiledType;
    UInt64 payload;  // big-endian bytes at +2: a double's bits, or a word in the high bits
    bool toCompiled;
    LangValue language;
    UInt64 payloadAfter;  // writing
    UInt8 typeAfter;      // reading: the language value's type
    double realAfter;
    SInt32 wholeAfter;  // reading: integer or longint
  };
  auto real = [](double d) { return std::bit_cast<UInt64>(d); };
  // Puts a 32-bit value in the upper half, so that the big-endian 64-bit write places it at +2 to
  // +5 and leaves zeros behind it.
  auto word = [](SInt32 w) { return UInt64(UInt32(w)) << 32; };
  // Puts a 16-bit value in the top bits: half(-3) is FF FD followed by six zero bytes, so the
  // integer lands at +2 and +3.
  auto half = [](SInt16 h) { return UInt64(UInt16(h)) << 48; };
  auto lang = [](UInt8 type, double r, SInt32 whole) {
    LangValue v;
    v.type = type;
    v.real = r;
    v.integer = SInt16(whole);
    v.longint = whole;
    return v;
  };
  // The numbers show narrowing and rounding: 70000 - 65536 = 4464 is what 16 bits keep, and 2.5
  // becomes 2 while 3.6 becomes 4. An integer read into type 12 makes a longint, not an integer.
  const Case cases[] = {
      {"integer read into a value without type", kIntegerType, half(-3), false, lang(12, 0, 0), 0,
       kLongintType, 0, -3},
      {"integer read into a real", kIntegerType, half(-3), false, lang(kRealType, 0, 0), 0,
       kRealType, -3.0, 0},
      {"longint read into an integer keeps 16 bits", kLongintType, word(70000), false,
       lang(kIntegerType, 0, 0), 0, kIntegerType, 0, 4464},
      {"time read into a value without type", kTimeType, word(3600), false, lang(12, 0, 0), 0,
       kTimeType, 0, 3600},
      {"real read into a longint rounds", kRealType, real(2.5), false, lang(kLongintType, 0, 0), 0,
       kLongintType, 0, 2},
      {"real read into a value without type", kRealType, real(1.25), false, lang(12, 0, 0), 0,
       kRealType, 1.25, 0},
      {"real 70000.4 written into an integer", kIntegerType, 0, true, lang(kRealType, 70000.4, 0),
       half(4464), 0, 0, 0},
      {"integer written into a longint extends", kLongintType, 0, true, lang(kIntegerType, 0, -2),
       word(-2), 0, 0, 0},
      {"longint written into a real", kRealType, 0, true, lang(kLongintType, 0, 7), real(7.0), 0, 0,
       0},
      {"selected element written from a real", kRealArrayType, 0, true, lang(kRealType, 3.6, 0), 0,
       0, 0, 4},
      {"boolean written", kBooleanType, 0, true, lang(kBooleanType, 0, 0), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UInt8* v = At(Slot(0), 14);
    // The whole 14-byte value is cleared for each case, since the check after a write compares
    // eight payload bytes and leftovers of the previous case would show up there.
    std::memset(v, 0, 14);
    v[0] = c.compiledType;
    v[1] = kUntrackedFlag;
    platform::WriteBE64(v + 2, c.payload);
    LangValue language = c.language;
    EXPECT_EQ(TransferCompiledValue(&language, Slot(0), {}, c.toCompiled),
              CompiledOutcome::kContinue);
    if (c.toCompiled) {
      // A real array used without steps stands for its selected element, the 16-bit word at +10.
      // This is the one writing case that takes its expected number from wholeAfter.
      if (c.compiledType == kRealArrayType) {
        EXPECT_EQ(platform::ReadBE16(At(Slot(0) + 10, 2)), UInt16(c.wholeAfter));
      } else {
        // Comparing all eight bytes also proves that a narrow write stays narrow: storing the
        // integer 4464 must leave the six bytes after it at zero.
        EXPECT_EQ(platform::ReadBE64(At(Slot(0) + 2, 8)), c.payloadAfter);
      }
    } else {
      EXPECT_EQ(language.type, c.typeAfter);
      // Checked for whole-number destinations too, where it shows that the real field kept its 0.
      EXPECT_EQ(language.real, c.realAfter);
      if (c.typeAfter == kIntegerType) {
        EXPECT_EQ(language.integer, c.wholeAfter);
      } else if (c.typeAfter != kRealType) {
        EXPECT_EQ(language.longint, c.wholeAfter);
      }
    }
  }
  EXPECT_EQ(Messages(), 0);
}

// A text written to a longint and a longint read into a date: one message each, with the language
// error code still 0. The 99 proves that the refused write left the storage alone.
TEST_F(CompiledTransfersTest, AValueOfAnotherTypeShowsAMismatchAndStoresNothing) {
  Load(false);
  PutLong(Slot(0), kLongintType, 99);
  LangValue& text = LangText("12");
  TransferCompiledValue(&text, Slot(0), {}, true);
  EXPECT_EQ(LongAt(Slot(0)), 99);
  EXPECT_EQ(Messages(), 1);
  LangValue& date = Lang(kDateType);
  TransferCompiledValue(&date, Slot(0), {}, false);
  EXPECT_EQ(Messages(), 2);
  EXPECT_EQ(shell::LanguageErrorCode(), 0) << "a mismatch lets the code go on";
}

// The change counter starts at 41 and goes to 42 with the one successful write. The later read and
// the refused text must both leave it at 42.
TEST_F(CompiledTransfersTest, WritingATrackedValueCountsAChange) {
  Load(false);
  PutLong(Slot(0), kLongintType, 1);
  Track(Slot(0), 41);
  LangValue& n = IndexValue(5);
  TransferCompiledValue(&n, Slot(0), {}, true);
  EXPECT_EQ(LongAt(Slot(0)), 5);
  EXPECT_EQ(CounterOf(Slot(0)), 42u);
  TransferCompiledValue(&n, Slot(0), {}, false);
  EXPECT_EQ(CounterOf(Slot(0)), 42u) << "reading changes nothing";
  LangValue& text = LangText("not a number");
  TransferCompiledValue(&text, Slot(0), {}, true);
  EXPECT_EQ(CounterOf(Slot(0)), 42u) << "a mismatch stores nothing and counts nothing";
}

TEST_F(CompiledTransfersTest, TextsMoveTheirHandleAndCopyTheirCharacters) {
  Load(false);
  // Handle blocks move when resized here, so a transfer that kept a dereferenced pointer across a
  // resize would work on stale memory, and the text comparisons below could catch it.
  platform::sim::SetMoveOnResize(true);
  // Writing: the compiled text takes the language text's handle.
  PutText(Slot(0), "old");
  // Read before the transfer, which overwrites the handle word at +4. Afterwards this number is
  // the only way to ask whether the old handle is gone.
  const UInt32 oldId = platform::ReadBE32(At(Slot(0) + 4, 4));
  LangValue& text = LangText("new value");
  // The transfer sets text.handle to null, so the handle is remembered here to prove that the same
  // one, not a copy, ends up in the compiled text.
  Handle given = text.handle;
  TransferCompiledValue(&text, Slot(0), {}, true);
  EXPECT_EQ(TextAt(Slot(0)), "new value");
  EXPECT_EQ(HandleText(oldId), "<none>") << "the compiled text's own handle is disposed of";
  EXPECT_EQ(CompiledHost().handles.Lookup(platform::ReadBE32(At(Slot(0) + 4, 4))), given);
  EXPECT_EQ(text.handle, nullptr) << "one owner: the language value lets go";

  // Reading into a text, a fixed string (cut) and a value without type.
  LangValue& into = LangText("x");
  EXPECT_EQ(TransferCompiledValue(&into, Slot(0), {}, false), CompiledOutcome::kContinue);
  ASSERT_NE(into.handle, nullptr);
  EXPECT_EQ(std::string(*into.handle, size_t(into.size)), "new value");
  // Reading copies the characters into a handle of the language value's own, while the compiled
  // text keeps the one it was given. Two owners of one handle would dispose of it twice.
  EXPECT_NE(into.handle, given);
  LangValue& fixed = Lang(kFixedStringType);
  fixed.declaredLength = 3;
  TransferCompiledValue(&fixed, Slot(0), {}, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.string + 1), fixed.string[0]), "new");
  LangValue& untyped = Lang(12);
  TransferCompiledValue(&untyped, Slot(0), {}, false);
  EXPECT_EQ(untyped.type, kTextType);
  EXPECT_EQ(std::string(*untyped.handle, size_t(untyped.size)), "new value");

  // A damaged length is refused.
  platform::WriteBE16(At(Slot(0) + 2, 2), 4000);
  // The payload now claims 4000 characters while its handle holds the 9 of "new value". The read
  // must compare the length with the handle before copying, and leave the destination's text as it
  // was.
  LangValue& refused = LangText("kept");
  TransferCompiledValue(&refused, Slot(0), {}, false);
  EXPECT_EQ(std::string(*refused.handle, size_t(refused.size)), "kept");
}

// Strings are cut to the capacity of the destination: 300 characters become 255. With checks on
// the cut shows one message, but it does not set the language error code.
TEST_F(CompiledTransfersTest, StringsCutToTheirCapacity) {
  Load(true);
  // A text of 300 characters into a fixed string of capacity 255.
  PutFixed(Slot(0), 255, "");
  LangValue& text = LangText(std::string(300, 'q'));
  TransferCompiledValue(&text, Slot(0), {}, true);
  EXPECT_EQ(FixedAt(Slot(0)), std::string(255, 'q'));
  EXPECT_EQ(text.handle, nullptr) << "the text's handle is freed";
  EXPECT_EQ(Messages(), 1) << "the cut is reported with checks on";
  EXPECT_EQ(shell::LanguageErrorCode(), 0);

  // The new fixed-length string gets capacity 255, not the 4 of its source, so the type 12 value
  // can later take a longer string.
  PutFixed(Slot(1), 4, "abcd");
  LangValue& untyped = Lang(12);
  TransferCompiledValue(&untyped, Slot(1), {}, false);
  EXPECT_EQ(untyped.type, kFixedStringType);
  EXPECT_EQ(untyped.declaredLength, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(untyped.string + 1), untyped.string[0]), "abcd");
}

// A read gives the language value its own copy of the bytes, while a write hands over the handle.
// The compiled payload holds a 32-bit size at +2 and the handle word at +6.
TEST_F(CompiledTransfersTest, PicturesAndBlobsMoveOrCopyTheirBytes) {
  Load(false);
  PutBlob(Slot(0), kBlobType, "abc");
  LangValue& untyped = Lang(12);
  TransferCompiledValue(&untyped, Slot(0), {}, false);
  EXPECT_EQ(untyped.type, kBlobType);
  EXPECT_EQ(untyped.size, 3);
  EXPECT_EQ(std::string(*untyped.handle, 3), "abc");

  LangValue& picture = Lang(kPictureType);
  Handle bytes = NewHandle(4);
  std::memcpy(*bytes, "PICT", 4);
  picture.handle = bytes;
  picture.size = 4;
  PutBlob(Slot(1), kPictureType, "old");
  TransferCompiledValue(&picture, Slot(1), {}, true);
  EXPECT_EQ(picture.handle, nullptr);
  EXPECT_EQ(platform::ReadBE32(At(Slot(1) + 2, 4)), 4u);
  EXPECT_EQ(CompiledHost().handles.Lookup(platform::ReadBE32(At(Slot(1) + 6, 4))), bytes);

  // A size beyond its handle is not read.
  platform::WriteBE32(At(Slot(0) + 2, 4), 1000);
  // The size word now says 1000 for a 3-byte handle. The value starts without a handle and must
  // end without one, which shows that no bytes were taken over.
  LangValue& blob = Lang(kBlobType);
  TransferCompiledValue(&blob, Slot(0), {}, false);
  EXPECT_EQ(blob.handle, nullptr);
}

// Element data of the arrays used below.
std::vector<UInt8> TransferRealElements(std::initializer_list<double> reals) {
  // Each real takes eight bytes in the module's big-endian order, so two reals make 16 bytes and
  // element 1 starts at byte 8.
  std::vector<UInt8> data;
  for (double r : reals) {
    UInt8 bytes[8];
    platform::WriteBE64(bytes, std::bit_cast<UInt64>(r));
    data.insert(data.end(), bytes, bytes + 8);
  }
  return data;
}

// The element is chosen by the index stored in the pointer record, so a single follow step is
// enough. The cases cover how elements are packed and converted in each array type.
TEST_F(CompiledTransfersTest, ArrayElementsThroughAPointer) {
  Load(false);
  struct Case {
    const char* what;
    UInt8 arrayType;
    std::vector<UInt8> data;
    SInt32 element;
    bool toCompiled;
    LangValue language;
    std::vector<UInt8> dataAfter;  // writing
    SInt32 wholeAfter;             // reading into a longint / integer
    double realAfter;
  };
  auto lang = [](UInt8 type, double r, SInt32 whole, UInt8 boolean = 0) {
    LangValue v;
    v.type = type;
    v.real = r;
    v.integer = SInt16(whole);
    v.longint = whole;
    v.boolean = boolean;
    return v;
  };
  // Boolean elements are bits counted from the low end of each byte: element 9 is bit 1 of byte 1,
  // hence 0x02, and clearing element 3 turns 0xFF into 0xF7. A BLOB byte is unsigned on reading,
  // so 200 stays 200, and keeps the low 8 bits on writing: 257.4 rounds to 257 and stores 1. The
  // real -1.5 rounds to -2.
  const Case cases[] = {
      {"boolean of value 2 sets the bit",
       kBooleanArrayType,
       {0x00, 0x00},
       9,
       true,
       lang(kBooleanType, 0, 0, 2),
       {0x00, 0x02},
       0,
       0},
      {"boolean 0 clears the bit",
       kBooleanArrayType,
       {0xFF},
       3,
       true,
       lang(kBooleanType, 0, 0, 0),
       {0xF7},
       0,
       0},
      {"boolean bit read", kBooleanArrayType, {0x00, 0x02}, 9, false, lang(12, 0, 0), {}, 1, 0},
      {"BLOB byte 200 reads as 200",
       kBlobType,
       {1, 200, 3},
       1,
       false,
       lang(kIntegerType, 0, 0),
       {},
       200,
       0},
      {"BLOB byte written from a real",
       kBlobType,
       {1, 2, 3},
       2,
       true,
       lang(kRealType, 257.4, 0),
       {1, 2, 1},
       0,
       0},
      {"integer element read into a value without type",
       kIntegerArrayType,
       {0, 1, 0xFF, 0xFE},
       1,
       false,
       lang(12, 0, 0),
       {},
       -2,
       0},
      {"longint element written from a real",
       kLongintArrayType,
       {0, 0, 0, 0, 0, 0, 0, 0},
       1,
       true,
       lang(kRealType, -1.5, 0),
       {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE},
       0,
       0},
      {"real element read",
       kRealArrayType,
       TransferRealElements({0, 2.5}),
       1,
       false,
       lang(kRealType, 0, 0),
       {},
       0,
       2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UInt32 array = Slot(1);
    // The highest element index is passed, not a count. Two bytes of booleans hold elements 0 to
    // 15, and three BLOB bytes hold elements 0 to 2.
    const SInt32 count = c.arrayType == kBooleanArrayType ? SInt32(c.data.size() * 8 - 1)
                                                          : SInt32(c.data.size()) - 1;
    PutArray(array, c.arrayType, count, c.data);
    // A BLOB keeps its size in bytes at +2, where an array keeps its highest element, so the 2
    // written for three bytes has to be replaced by 3.
    if (c.arrayType == kBlobType) {
      platform::WriteBE32(At(array + 2, 4), UInt32(c.data.size()));
    }
    PutPointer(Slot(0), VariableRecord(3, array, c.element));
    LangValue language = c.language;
    EXPECT_EQ(TransferCompiledValue(&language, Slot(0), {Follow()}, c.toCompiled),
              CompiledOutcome::kContinue);
    if (c.toCompiled) {
      // The complete element data is compared, so a write that spills into a neighbouring bit or
      // element fails as well.
      EXPECT_EQ(std::vector<UInt8>(ElementData(array), ElementData(array) + c.data.size()),
                c.dataAfter);
    } else if (language.type == kRealType) {
      EXPECT_EQ(language.real, c.realAfter);
    } else if (language.type == kIntegerType) {
      EXPECT_EQ(language.integer, c.wholeAfter);
    } else if (language.type == kBooleanType) {
      EXPECT_EQ(language.boolean, c.wholeAfter);
    } else {
      EXPECT_EQ(language.type, kLongintType);
      EXPECT_EQ(language.longint, c.wholeAfter);
    }
  }
  EXPECT_EQ(Messages(), 0);
}

TEST_F(CompiledTransfersTest, TextAndStringElementsThroughIndexSteps) {
  Load(false);
  platform::sim::SetMoveOnResize(true);
  // A text array of two elements: "ab" and none.
  const UInt32 id = NewHandleWord("ab");
  // Text elements take six bytes, a 16-bit length and a 32-bit handle word, so element 1 starts at
  // byte 6. Its zero handle word means that the write below starts from an element without a
  // handle.
  std::vector<UInt8> texts(12, 0);
  platform::WriteBE16(texts.data(), 2);
  platform::WriteBE32(texts.data() + 2, id);
  PutArray(Slot(1), kTextArrayType, 1, texts);
  // No element is given, so the record designates the whole array and the index step after the
  // follow picks the element.
  PutPointer(Slot(0), VariableRecord(3, Slot(1)));
  LangValue& one = IndexValue(1);
  LangValue& text = LangText("written");
  TransferCompiledValue(&text, Slot(0), {Follow(), Index(one)}, true);
  const UInt8* element = ElementData(Slot(1)) + 6;
  EXPECT_EQ(platform::ReadBE16(element), 7u);
  EXPECT_EQ(HandleText(platform::ReadBE32(element + 2)), "written");
  LangValue& zero = IndexValue(0);
  LangValue& read = Lang(12);
  TransferCompiledValue(&read, Slot(0), {Follow(), Index(zero)}, false);
  EXPECT_EQ(std::string(*read.handle, size_t(read.size)), "ab");

  // A string array of element size 4 (capacity 3).
  std::vector<UInt8> strings{0, 4, 2, 'x', 'y', 0, 0, 0, 0, 0};
  // The data starts with the 16-bit element size 4, followed by elements of a length byte and
  // three characters. Element 1 is therefore at 2 + 4 = 6, and "abcdef" is cut to "abc" there.
  PutArray(Slot(2), kStringArrayType, 1, strings);
  PutPointer(Slot(0), VariableRecord(3, Slot(2)));
  LangValue& longer = LangText("abcdef");
  TransferCompiledValue(&longer, Slot(0), {Follow(), Index(one)}, true);
  // The literal is split after the escape because a, b and c are hexadecimal digits and would
  // otherwise be read as part of it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ElementData(Slot(2)) + 6), 4),
            "\x03"
            "abc");
  LangValue& fixed = Lang(kFixedStringType);
  fixed.declaredLength = 10;
  TransferCompiledValue(&fixed, Slot(0), {Follow(), Index(zero)}, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.string + 1), fixed.string[0]), "xy");
}

// The array has elements 0 and 1, so 2 and -1 lie just outside on either side. Both settings show
// one message, but only with checks on is the error code set and the compiled code ended.
TEST_F(CompiledTransfersTest, ElementIndexesAreCheckedBeforeAnyAccess) {
  struct Case {
    bool checks;
    SInt32 index;
    CompiledOutcome outcome;
    SInt16 languageError;
    int messages;
  };
  const Case cases[] = {
      {true, 2, CompiledOutcome::kUnwindRequested, -20001, 1},
      {true, -1, CompiledOutcome::kUnwindRequested, -20001, 1},
      {false, 2, CompiledOutcome::kContinue, 0, 1},
      {false, -1, CompiledOutcome::kContinue, 0, 1},
      {false, 1, CompiledOutcome::kContinue, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.checks << " " << c.index);
    // Starts each case with a fresh module, so that messages and the error code of the case before
    // do not count. References to language values made earlier are dead after this, which is why
    // index and read are made below it.
    TearDown();
    SetUp();
    Load(c.checks);
    PutArray(Slot(1), kLongintArrayType, 1, {0, 0, 0, 1, 0, 0, 0, 2});
    PutPointer(Slot(0), VariableRecord(3, Slot(1)));
    LangValue& index = IndexValue(c.index);
    LangValue& read = Lang(kLongintType);
    // A marker that no element holds. It must survive a refused access, and it gives way to 2 when
    // element 1 is read.
    read.longint = -5;
    EXPECT_EQ(TransferCompiledValue(&read, Slot(0), {Follow(), Index(index)}, false), c.outcome);
    EXPECT_EQ(read.longint, c.messages == 0 ? 2 : -5);
    EXPECT_EQ(shell::LanguageErrorCode(), c.languageError);
    EXPECT_EQ(Messages(), c.messages);
  }
}

// Two index steps choose a row and then an element in it. A row is described by 12 bytes: the
// array type first, the highest element at +2 and the handle word of its data at +6.
TEST_F(CompiledTransfersTest, LeadingIndexesWalkRowsOfPointers) {
  Load(false);
  // A two-dimensional array of one row of pointers; element 1 of that row
  // points at a longint.
  PutLong(Slot(3), kLongintType, 1234);
  std::vector<UInt8> pointers(84, 0);
  const std::vector<UInt8> record = VariableRecord(3, Slot(3));
  // Pointer elements are 42-byte records, so byte 42 is the start of element 1. Element 0 stays
  // zero.
  std::copy(record.begin(), record.end(), pointers.begin() + 42);
  const UInt32 rowData = NewHandleWord(std::string(pointers.begin(), pointers.end()));
  std::vector<UInt8> rows(12, 0);
  rows[0] = kPointerArrayType;
  platform::WriteBE32(rows.data() + 2, 1);
  platform::WriteBE32(rows.data() + 6, rowData);
  PutArray(Slot(1), kTwoDimArrayType, 0, rows);
  LangValue& zero = IndexValue(0);
  LangValue& one = IndexValue(1);

  // Without a follow step the result is the pointer itself, converted to the language's record.
  // The next transfer adds the follow and gets the longint behind it.
  LangValue& pointer = Lang(12);
  TransferCompiledValue(&pointer, Slot(1), {Index(zero), Index(one)}, false);
  ASSERT_EQ(pointer.type, kPointerType);
  const PointerRecord language = PointerValueRecord(&pointer);
  EXPECT_EQ(language.bytes[3], 3);
  SInt32 element = 0;
  std::memcpy(&element, language.bytes + 34, 4);
  EXPECT_EQ(element, -1) << "the element index arrives in the language's byte order";

  LangValue& target = Lang(kLongintType);
  TransferCompiledValue(&target, Slot(1), {Index(zero), Index(one), Follow()}, false);
  EXPECT_EQ(target.longint, 1234);
  EXPECT_EQ(Messages(), 0);

  // The same steps on a two-dimensional array of reals.
  std::vector<UInt8> realRows(12, 0);
  // Only the row's type differs from the array above. The steps that worked for rows of pointers
  // now show a message, since the row holds no pointer records.
  realRows[0] = kRealArrayType;
  platform::WriteBE32(realRows.data() + 2, 1);
  platform::WriteBE32(realRows.data() + 6, NewHandleWord(std::string(16, '\0')));
  PutArray(Slot(2), kTwoDimArrayType, 0, realRows);
  LangValue& real = Lang(kRealType);
  TransferCompiledValue(&real, Slot(2), {Index(zero), Index(one)}, false);
  EXPECT_EQ(Messages(), 1) << "-10";
}

// A pointer to a field has no storage to copy from, so the transfer becomes a command: 2064 reads
// an element and 2065 writes one. The test looks at the recorded command instead of at memory.
TEST_F(CompiledTransfersTest, FieldsAreReachedThroughTheOperators) {
  Load(false);
  // 2049 and 2050 are the core's own; the element operators belong to the
  // language commands.
  StandIn({2064, 2065});
  PutPointer(Slot(0), FieldRecord(4, 2, {7}));
  LangValue& three = IndexValue(3);
  struct Case {
    bool toCompiled;
    bool indexed;
    SInt16 command;
  };
  for (const Case& c : {Case{false, true, 2064}, Case{true, true, 2065}}) {
    // Commands recorded in the previous round would otherwise break the check for exactly one.
    Commands().clear();
    LangValue& v = LangText("value");
    CompiledSteps steps{Follow()};
    if (c.indexed) steps.push_back(Index(three));
    TransferCompiledValue(&v, Slot(0), steps, c.toCompiled);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].number, c.command);
    const CommandParam& field = Commands()[0].params.at(0);
    EXPECT_EQ(field.kind, kParamField);
    EXPECT_EQ(field.field.field, 4);
    EXPECT_EQ(field.field.table, 2);
    EXPECT_EQ(field.field.pathCount, 1);
    EXPECT_EQ(field.field.path[0], 7);
    // The parameters come in the order field, value, index, so an element access has three and its
    // index is found at position 2.
    EXPECT_EQ(Commands()[0].params.size(), c.indexed ? 3u : 2u);
    if (c.indexed) {
      EXPECT_EQ(Commands()[0].values[2], 3);
    }
    EXPECT_EQ(v.handle, nullptr) << "cleared before a read and after a write";
  }
}

// A pointer without a record ends the compiled code with -20003 when checks are on and lets it
// continue when they are off. A record of an unknown kind is treated differently: it shows a
// message and continues under both settings.
TEST_F(CompiledTransfersTest, MissingPointerTargets) {
  for (bool checks : {true, false}) {
    TearDown();
    SetUp();
    Load(checks);
    PutPointer(Slot(0), {});
    LangValue& v = Lang(kLongintType);
    EXPECT_EQ(TransferCompiledValue(&v, Slot(0), {Follow()}, false),
              checks ? CompiledOutcome::kUnwindRequested : CompiledOutcome::kContinue);
    EXPECT_EQ(shell::LanguageErrorCode(), checks ? -20003 : 0);
    // A record of an unknown compiled kind shows -10.
    PutPointer(Slot(0), VariableRecord(2, Slot(1)));
    // Sets the count back so that the next expectation sees only the message of the unknown kind.
    Messages() = 0;
    EXPECT_EQ(TransferCompiledValue(&v, Slot(0), {Follow()}, false), CompiledOutcome::kContinue);
    EXPECT_EQ(Messages(), 1);
  }
}

TEST_F(CompiledTransfersTest, PointerRoutinesMakeAndCopyRecords) {
  Load(false);
  // Slot 24 on a value: a compiled name of kind 3 with the target's address.
  PutLong(Slot(1), kLongintType, 5);
  // The record built here is checked byte by byte: the given first word, 5 and the kind 3, the
  // target's address at +4 and the element index -1 at +34.
  MakeCompiledPointer(Slot(0), Slot(1), 0x0102);
  ASSERT_EQ(At(Slot(0))[0], kPointerType);
  Handle h = CompiledHost().handles.Lookup(platform::ReadBE32(At(Slot(0) + 2, 4)));
  ASSERT_NE(h, nullptr);
  const auto* record = reinterpret_cast<const UInt8*>(*h);
  EXPECT_EQ(platform::ReadBE16(record), 0x0102);
  EXPECT_EQ(record[2], 5);
  EXPECT_EQ(record[3], 3);
  EXPECT_EQ(platform::ReadBE32(record + 4), Slot(1));
  EXPECT_EQ(SInt32(platform::ReadBE32(record + 34)), -1);

  // On a field reference parameter: its 16 bytes.
  UInt8* parameter = At(Slot(2), 18);
  parameter[0] = kParamField;
  parameter[1] = 1;
  for (UInt8 i = 0; i < 16; ++i) parameter[2 + i] = UInt8(i + 1);
  // The 16 bytes after the parameter's kind and flag bytes go to the same offset, 2, in the
  // record. The first word becomes 0 even though 0x0102 is passed, because the given word is used
  // only for a value's address.
  MakeCompiledPointer(Slot(3), Slot(2), 0x0102);
  h = CompiledHost().handles.Lookup(platform::ReadBE32(At(Slot(3) + 2, 4)));
  record = reinterpret_cast<const UInt8*>(*h);
  EXPECT_EQ(platform::ReadBE16(record), 0);
  EXPECT_EQ(std::vector<UInt8>(record + 2, record + 18),
            std::vector<UInt8>(parameter + 2, parameter + 18));

  // A failed allocation leaves no record and the value as it was.
  PutLong(Slot(4), kLongintType, 1);
  // The failure is switched on just before the call and off right after it, so that the routines
  // further down can allocate again.
  platform::sim::FailAllocationAfter(1);
  MakeCompiledPointer(Slot(4), Slot(1), 0);
  platform::sim::FailAllocationAfter(0);
  // The type byte is still longint, but the word at +2, which held the number 1, is now 0. That is
  // where a pointer value keeps its handle word.
  EXPECT_EQ(At(Slot(4))[0], kLongintType);
  EXPECT_EQ(platform::ReadBE32(At(Slot(4) + 2, 4)), 0u);

  // Slot 26.
  PutPointer(Slot(5), {});
  CopyPointerValue(Slot(5), Slot(0));
  EXPECT_EQ(CallCompiledRuntimeRoutine(2, testing::Words({Slot(5), Slot(0)})).r3, 0);
  // Different handle words show that the copy has a record of its own, so disposing of one
  // pointer's record leaves the other's in place.
  EXPECT_NE(platform::ReadBE32(At(Slot(5) + 2, 4)), platform::ReadBE32(At(Slot(0) + 2, 4)));
  PutPointer(Slot(6), {});
  CopyPointerValue(Slot(5), Slot(6));
  EXPECT_EQ(platform::ReadBE32(At(Slot(5) + 2, 4)), 0u);
}

// Each word has two different bytes, so a missing or doubled swap shows: 0x0102 would arrive as
// 0x0201. The way back must give the original 42 bytes.
TEST_F(CompiledTransfersTest, PointerRecordsChangeByteOrderWhenTheyCross) {
  Load(false);
  const std::vector<UInt8> field = FieldRecord(0x0102, 0x0304, {0x0506, 0x0708});
  LangValue& v = Lang(12);
  PointerToLangValue(field.data(), &v);
  const PointerRecord language = PointerValueRecord(&v);
  SInt16 words[4];
  // The words are copied out because the record is a byte array without alignment for SInt16. They
  // are the field, the table, the path count 2 and the first path entry.
  std::memcpy(words, language.bytes + 2, 8);
  EXPECT_EQ(words[0], 0x0102);
  EXPECT_EQ(words[1], 0x0304);
  EXPECT_EQ(words[2], 2);
  EXPECT_EQ(words[3], 0x0506);
  UInt8 back[42];
  LangValueToPointer(&v, back);
  EXPECT_EQ(std::vector<UInt8>(back, back + 42), field);
  EXPECT_EQ(v.handle, nullptr) << "the language value's record is disposed of";
  // The value has no record any more, while back still holds the field's bytes, so the zeros
  // expected below must really have been written.
  LangValueToPointer(&v, back);
  EXPECT_EQ(std::vector<UInt8>(back, back + 42), std::vector<UInt8>(42, 0));
}

// Shows what a command receives for each kind of record. Kind 1 gives a variable of scope 2 and
// kind 7 one of scope 1, an unknown kind leaves the parameter alone, and a field number of 0 makes
// the record a table pointer, which needs flag bit 1 instead of bit 0 when checks are on.
TEST_F(CompiledTransfersTest, CommandParametersFromPointers) {
  struct Case {
    const char* what;
    bool checks;
    UInt32 flags;
    std::vector<UInt8> record;
    CompiledOutcome outcome;
    UInt8 kind;
    UInt8 scope;
  };
  const UInt32 offset = 40;
  const Case cases[] = {
      {"variable by base offset", false, 0, VariableRecord(1, offset, 4),
       CompiledOutcome::kContinue, kParamVariable, 2},
      {"variable by process area offset", false, 0, VariableRecord(7, offset),
       CompiledOutcome::kContinue, kParamVariable, 1},
      {"unknown kind", false, 0, VariableRecord(2, offset), CompiledOutcome::kContinue, 0, 0},
      {"field accepted", true, 1, FieldRecord(3, 2), CompiledOutcome::kContinue, kParamField, 0},
      {"field refused", true, 2, FieldRecord(3, 2), CompiledOutcome::kUnwindRequested, 0, 0},
      {"table accepted", true, 2, FieldRecord(0, 2), CompiledOutcome::kContinue, kParamField, 0},
      {"field, checks off", false, 0, FieldRecord(3, 2), CompiledOutcome::kContinue, kParamField,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Load(c.checks);
    PutPointer(Slot(0), c.record);
    CommandParam p;
    p.kind = 0;
    // Neither expected element index, 4 or -1, equals 99, so a variable parameter whose index was
    // never filled in is noticed.
    p.elementIndex = 99;
    EXPECT_EQ(PointerToCommandParam(&p, Slot(0), {Follow()}, c.flags), c.outcome);
    EXPECT_EQ(p.kind, c.kind);
    if (c.kind == kParamVariable) {
      EXPECT_EQ(p.scope, c.scope);
      EXPECT_EQ(p.name[0], 5);
      EXPECT_EQ(p.name[1], c.record[3]);
      // The offset inside the name stays big-endian, as in the module's record, unlike the element
      // index, which arrives as an ordinary number.
      EXPECT_EQ(platform::ReadBE32(p.name + 2), offset);
      EXPECT_EQ(p.elementIndex, SInt32(platform::ReadBE32(c.record.data() + 34)));
    } else if (c.kind == kParamField) {
      EXPECT_EQ(p.field.field, SInt16(platform::ReadBE16(c.record.data() + 2)));
      EXPECT_EQ(p.field.table, 2);
    }
  }
}

// The index before the follow selects the record at byte 42, and the one after it selects an
// element of the variable that the record names. The 7 therefore replaces the record's own -1.
TEST_F(CompiledTransfersTest, CommandParametersFromElementsOfPointerArrays) {
  Load(false);
  std::vector<UInt8> pointers(84, 0);
  const std::vector<UInt8> record = VariableRecord(1, 100);
  std::copy(record.begin(), record.end(), pointers.begin() + 42);
  PutArray(Slot(1), kPointerArrayType, 1, pointers);
  LangValue& one = IndexValue(1);
  LangValue& seven = IndexValue(7);
  CommandParam p;
  p.kind = 0;
  PointerToCommandParam(&p, Slot(1), {Index(one), Follow(), Index(seven)}, 0);
  EXPECT_EQ(p.kind, kParamVariable);
  EXPECT_EQ(p.elementIndex, 7) << "an index after the record overrides its element";
  CommandParam only;
  only.kind = 0;
  // Without a follow step no record is read. The index goes straight into the parameter and the
  // kind keeps its 0.
  PointerToCommandParam(&only, Slot(1), {Index(one)}, 0);
  EXPECT_EQ(only.kind, 0);
  EXPECT_EQ(only.elementIndex, 1) << "only the element index is stored";
}

}  // namespace
}  // namespace language::module
