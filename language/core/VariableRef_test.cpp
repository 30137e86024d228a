// Variable references: single elements read and written through the pending
// access, the renaming of an element of a non-array, the typed setters, and
// the array operations under them (sizing, searching, two-dimensional rows).
#include "language/core/VariableRef.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/PStrings.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodFrame.h"
#include "language/core/TextDelimiters.h"
#include "language/core/ValueNumbers.h"
#include "language/core/VariableAccess.h"
#include "shell/ErrorReporting.h"

namespace language::test {
namespace {

// Each test gets its own process variable table, installed as the running process's table, and a
// hook that collects element errors in raised_. Errors therefore show up as a list of codes, in
// order, without a running method frame.
class VariableRefTest : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    SetProcessVariableTable(table_);
    // The hook is a plain function pointer, so the lambda cannot capture the fixture. That is why
    // raised_ has to be static.
    VariableRefErrorHooks().raiseError = [](SInt16 code) { raised_.push_back(code); };
    // Being static, raised_ outlives the fixture object, so codes left by an earlier test must go
    // before this one starts.
    raised_.clear();
  }
  void TearDown() override {
    // The process lets go of the table before it is released, so the global never points at a
    // table that may be gone.
    SetProcessVariableTable(nullptr);
    table_->Release();
    LanguageFixture::TearDown();
  }
  // Builds a reference in process scope. With both defaults of -1 it means the whole variable; one
  // index names an element or a row, and two name a cell of a two-dimensional array.
  static VariableRef Ref(std::string_view name, SInt32 element = -1, SInt32 second = -1) {
    VariableRef r;
    MakePString(name.data(), r.name, SInt16(name.size()));
    r.elementIndex = element;
    r.elementIndex2 = second;
    r.scope = kProcessScope;
    return r;
  }
  // The table takes the value over.
  void Put(std::string_view name, LangValue v) {
    ASSERT_TRUE(table_->SetValue(PStr(name), &v, nullptr, nullptr));
  }
  // Reads the table directly, past the reference and the pending access, so a store is checked
  // independently of the code that made it. A name the table lacks comes back undefined. The tests
  // do not dispose what this returns.
  LangValue Var(std::string_view name) {
    LangValue v;
    table_->GetValue(PStr(name), &v, nullptr, nullptr, nullptr);
    return v;
  }
  // The reference is taken by value, so a rename during the fetch stays in this copy. Tests that
  // look at the name afterwards call GetVariableRefValue on their own reference instead.
  LangValue Fetch(VariableRef r) {
    LangValue v;
    GetVariableRefValue(&r, &v);
    return v;
  }
  // A two-dimensional array whose rows are longint arrays.
  static LangValue TwoDim(std::initializer_list<std::initializer_list<SInt32>> rows) {
    LangValue v;
    v.type = kTwoDimArrayType;
    v.array.count = SInt32(rows.size());
    v.array.storage = NewHandleClear(ArrayStorageBytes(kTwoDimArrayType, 0, v.array.count));
    // Rows are stored from slot 1 on, so the first one lands at offset sizeof(ArrayRow). Slot 0,
    // the zero element, keeps the cleared bytes of the new handle.
    SInt32 i = 1;
    for (auto& r : rows) {
      LangValue row = MakeLongintArray(r);
      ArrayRow stored;
      ValueToRow(&row, &stored);
      StoreArrayElement(v.array.storage, i++ * SInt32(sizeof(ArrayRow)), stored);
    }
    return v;
  }

  VQ7Variables* table_ = new VQ7Variables;
  static inline std::vector<SInt16> raised_;
};

TEST_F(VariableRefTest, ElementReadsKeepToZeroThroughTheCount) {
  LangValue a = MakeLongintArray({10, 20, 30});
  // Element 0 has storage of its own although the count of 3 does not include it, so it can hold
  // 99 and be read without an error.
  SetArrayNumberElement(&a, 0, 99);
  Put("a", a);
  EXPECT_EQ(Fetch(Ref("a", 0)).longint, 99);
  EXPECT_EQ(Fetch(Ref("a", 3)).longint, 30);
  EXPECT_TRUE(raised_.empty());
  // 4 is one past the count. The negative case has to be -2, because -1 stands for the whole
  // variable and would not be an element access.
  for (SInt32 outside : {4, -1 - 1}) {
    raised_.clear();
    VariableRef r = Ref("a", outside);
    LangValue v;
    GetVariableRefValue(&r, &v);
    EXPECT_EQ(v.type, kUndefinedType) << outside;
    EXPECT_EQ(raised_, std::vector<SInt16>{kErrElementOutOfRange}) << outside;
  }
}

TEST_F(VariableRefTest, ElementErrorsAreRaisedOnTheRunningMethodsLine) {
  // Puts the default hook back, so errors take the real route to LanguageErrorCode instead of into
  // raised_.
  VariableRefErrorHooks() = VariableRefHooks{};
  Put("a", MakeLongintArray({1}));
  shell::LanguageErrorCode() = 0;
  Fetch(Ref("a", 4));
  EXPECT_EQ(shell::LanguageErrorCode(), 0) << "outside any method nothing is recorded";
  MethodFrame frame;
  CurrentMethodFrame() = &frame;
  Fetch(Ref("a", 4));
  EXPECT_EQ(shell::LanguageErrorCode(), kErrElementOutOfRange);
  // The frame lives on this test's stack, so the global pointer to it must be cleared before the
  // test returns.
  CurrentMethodFrame() = nullptr;
}

TEST_F(VariableRefTest, ElementsReadAsTheirScalarKind) {
  LangValue texts = MakeTextArray({"one", "two"});
  LangValue strings;
  NewStringArrayValue(&strings, 10);
  AppendArrayElement(&strings, PStr("abc"));
  LangValue bools;
  NewBooleanArrayValue(&bools);
  AppendBooleanArrayElement(&bools, false);
  AppendBooleanArrayElement(&bools, true);

  LangValue copy;
  GetArrayElementValue(&texts, 2, -1, true, &copy);
  EXPECT_EQ(copy.type, kTextType);
  EXPECT_EQ(TextOf(copy), "two");
  LangValue shared;
  // Without the copy flag the text shares the array's handle, so only the copy is disposed here.
  // Disposing both would free the element's handle a second time when the array goes.
  GetArrayElementValue(&texts, 2, -1, false, &shared);
  EXPECT_NE(copy.handle, shared.handle) << "the copy owns its own handle";
  DisposeValue(&copy);

  // A string element without the copy flag is a string of the element's
  // capacity, never a pointer into the storage.
  LangValue s;
  GetArrayElementValue(&strings, 1, -1, false, &s);
  EXPECT_EQ(s.type, kFixedStringType);
  // The string array was made with size 10, which leaves 9 characters beside the length byte.
  EXPECT_EQ(s.declaredLength, 9);
  EXPECT_EQ(Str(s.string), "abc");
  GetArrayElementValue(&strings, 1, -1, true, &s);
  EXPECT_EQ(s.type, kTextType);
  EXPECT_EQ(TextOf(s), "abc");
  DisposeValue(&s);

  LangValue b;
  GetArrayElementValue(&bools, 2, -1, true, &b);
  EXPECT_EQ(b.type, kBooleanType);
  EXPECT_EQ(b.boolean, 1);
  // A BLOB answers its bytes.
  LangValue blob = MakeData(kBlobType, "\x05\xFA");
  // BLOB bytes count from 0: index 1 is the second byte, 0xFA, and index 2 is already outside this
  // two-byte BLOB. In an array of two elements, index 2 would still be valid.
  GetArrayElementValue(&blob, 1, -1, true, &b);
  EXPECT_EQ(b.longint, 0xFA);
  GetArrayElementValue(&blob, 2, -1, true, &b);
  // The list was not cleared since the start of the test, so a single code also shows that none of
  // the reads above raised anything.
  EXPECT_EQ(raised_, std::vector<SInt16>{kErrElementOutOfRange});
  for (LangValue* v : {&texts, &strings, &bools, &blob}) DisposeValue(v);
}

// Arrays of 8-byte integers, BLOBs and times are arrays like the others: an
// element index reads and writes their element, with no error and no rename.
TEST_F(VariableRefTest, ElementsOfEveryArrayKindAreReachedThroughTheReference) {
  // One array kind per case. The fill functions write element 2 straight into the storage at index
  // times element size: 2 * 8 = 16 for 8-byte integers, 2 * 4 = 8 for times. The reference's read
  // is thus tested without relying on its store.
  struct Case {
    UInt8 type;
    std::function<void(Handle storage)> fill;  // element 2 of 3
    LangValue stored;
    std::function<void(const LangValue&)> check;  // element 2 as read back
  } cases[] = {
      {kInt64ArrayType, [](Handle h) { StoreArrayElement(h, 16, Int64FromValue(-5)); },
       MakeInt64(77),
       [](const LangValue& v) {
         EXPECT_EQ(v.type, kInt64Type);
         EXPECT_EQ(Int64Value(v.int64), 77);
       }},
      {kTimeArrayType, [](Handle h) { StoreArrayElement(h, 8, SInt32(3600)); },
       MakeLongint(60, kTimeType),
       [](const LangValue& v) {
         EXPECT_EQ(v.type, kTimeType);
         EXPECT_EQ(v.longint, 60);
       }},
      {kBlobArrayType,
       [](Handle h) { StoreArrayElement(h, 2 * SInt32(sizeof(Handle)), NewTextHandle("old")); },
       MakeData(kBlobType, "new"),
       [](const LangValue& v) {
         EXPECT_EQ(v.type, kBlobType);
         EXPECT_EQ(HandleText(v.handle), "new");
       }},
  };
  // In strict mode, taking the array for a plain variable would raise 52 as well as rename the
  // reference, so the empty error list at the end of the loop covers both.
  LenientLanguageFlag() = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    raised_.clear();
    LangValue array;
    array.type = c.type;
    array.array.count = 3;
    array.array.storage = NewHandleClear(ArrayStorageBytes(c.type, 0, 3));
    c.fill(array.array.storage);
    Put("list", array);
    // A decoy: "list2" is the name the access would move to if the array were not recognised. It
    // holds a real, a type none of the cases uses, so a wrong read or write shows at once.
    Put("list2", MakeReal(9));
    LangValue before = Fetch(Ref("list", 2));
    EXPECT_NE(before.type, kRealType) << "read the renamed variable";
    if (c.type == kInt64ArrayType) {
      EXPECT_EQ(Int64Value(before.int64), -5);
    }
    if (c.type == kTimeArrayType) {
      EXPECT_EQ(before.longint, 3600);
    }
    if (c.type == kBlobArrayType) {
      EXPECT_EQ(HandleText(before.handle), "old");
    }
    DisposeValue(&before);
    VariableRef r = Ref("list", 2);
    SetVariableRefValue(&r, &c.stored);
    EXPECT_EQ(Str(r.name), "list");
    LangValue after = Fetch(Ref("list", 2));
    c.check(after);
    DisposeValue(&after);
    DisposeValue(&c.stored);  // the element holds its own copy
    EXPECT_EQ(Var("list2").real, 9.0);
    EXPECT_EQ(raised_, std::vector<SInt16>{});
  }
}

TEST_F(VariableRefTest, AnElementOfANonArrayReadsTheRenamedVariable) {
  // Strict and lenient must read the same variable, total2, and differ only in whether 52 is
  // raised. Both variables are put again each round because the write below changes total2.
  for (UInt8 lenient : {0, 1}) {
    raised_.clear();
    LenientLanguageFlag() = lenient;
    Put("total", MakeReal(1.5));
    Put("total2", MakeReal(2.5));
    VariableRef r = Ref("total", 2);
    LangValue v;
    GetVariableRefValue(&r, &v);
    EXPECT_EQ(v.real, 2.5) << int(lenient);
    EXPECT_EQ(Str(r.name), "total2");
    EXPECT_EQ(raised_, lenient ? std::vector<SInt16>{} : std::vector<SInt16>{52});
    // The renamed reference is whole now: a write goes to total2 once, not
    // to a name renamed twice.
    SetVariableRefReal(&r, 7.0);
    EXPECT_EQ(Var("total2").real, 7.0);
    EXPECT_EQ(Var("total22").type, kUndefinedType);
  }
  // Names stay within 31 characters.
  const std::string longName(30, 'x');
  // 30 characters and the three digits of 123 would make 33. Only one digit fits within 31, so the
  // name ends in "1".
  VariableRef r = Ref(longName, 123);
  LangValue v;
  GetVariableRefValue(&r, &v);
  EXPECT_EQ(Str(r.name), longName + "1");
}

TEST_F(VariableRefTest, StoresConvertToTheElementKindOrRefuse) {
  // The makers capture nothing, so they convert to the function pointer in Case, and each case
  // gets a fresh array to hand over to the table.
  auto strings = [] {
    LangValue v;
    NewStringArrayValue(&v, 10);
    AppendArrayElement(&v, PStr("old"));
    return v;
  };
  auto integers = [] {
    LangValue v;
    NewIntegerArrayValue(&v);
    AppendArrayNumber(&v, 1);
    return v;
  };
  auto dates = [] {
    LangValue v;
    NewDateArrayValue(&v);
    AppendDateArrayElement(&v, DateRecord{1, 2, 2003});
    return v;
  };
  auto reals = [] {
    LangValue v;
    NewRealArrayValue(&v);
    AppendRealArrayElement(&v, 1.0);
    return v;
  };
  struct Case {
    const char* what;
    LangValue (*array)();
    LangValue value;
    SInt16 error;
    std::string expect;  // the element after the store, as text
  };
  // 2.5 becomes 2 because a half goes to the even neighbour. 70000 keeps its low 16 bits: 70000 -
  // 65536 = 4464. Size 10 holds nine characters, so the text ends at "i". In the two refused cases
  // the expected text is the element's old value.
  std::vector<Case> cases = {
      {"2.6 into an integer", integers, MakeReal(2.6), 0, "3"},
      {"2.5 into an integer", integers, MakeReal(2.5), 0, "2"},
      {"70000 into an integer", integers, MakeLongint(70000), 0, "4464"},
      {"a text into a date", dates, MakeText("1/2/3"), kErrElementKindMismatch, "1/2/2003"},
      {"a long text into size 10", strings, MakeText("abcdefghijkl"), 0, "abcdefghi"},
      {"a longint into a real", reals, MakeLongint(-4), 0, "-4"},
      {"a boolean into a real", reals, MakeBoolean(true), kErrElementKindMismatch, "1"},
  };
  for (Case& c : cases) {
    raised_.clear();
    Put("arr", c.array());
    VariableRef r = Ref("arr", 1);
    SetVariableRefValue(&r, &c.value);
    EXPECT_EQ(raised_, c.error ? std::vector<SInt16>{c.error} : std::vector<SInt16>{}) << c.what;
    LangValue e = Fetch(Ref("arr", 1));
    // Stays empty for an element type not listed below, which fails the comparison because no case
    // expects an empty text.
    std::string got;
    if (e.type == kTextType) got = TextOf(e);
    if (e.type == kLongintType) got = std::to_string(e.longint);
    if (e.type == kRealType) got = std::to_string(SInt32(e.real));
    if (e.type == kDateType)
      got = std::to_string(e.date.day) + "/" + std::to_string(e.date.month) + "/" +
            std::to_string(e.date.year);
    EXPECT_EQ(got, c.expect) << c.what;
    DisposeValue(&e);
    DisposeValue(&c.value);
    table_->Remove(PStr("arr"));
  }
  // Element 0 takes values too; an index beyond the count does not.
  Put("arr", MakeLongintArray({1}));
  LangValue five = MakeLongint(5);
  VariableRef zero = Ref("arr", 0), two = Ref("arr", 2);
  SetVariableRefValue(&zero, &five);
  raised_.clear();
  SetVariableRefValue(&two, &five);
  EXPECT_EQ(Fetch(Ref("arr", 0)).longint, 5);
  // The refused store must not have grown the array to make room for element 2.
  EXPECT_EQ(Var("arr").array.count, 1);
  EXPECT_EQ(raised_, std::vector<SInt16>{kErrElementOutOfRange});
}

TEST_F(VariableRefTest, TwoDimensionalRowsTakeElementsAndReplacementsWhenLenient) {
  Put("grid", TwoDim({{1, 2}, {3, 4}}));
  LangValue nine = MakeLongint(9);
  VariableRef cell = Ref("grid", 2, 1);
  SetVariableRefValue(&cell, &nine);
  EXPECT_EQ(Fetch(Ref("grid", 2, 1)).longint, 9);
  // The mirrored cell still holds its 2, so the store to row 2, element 1 did not swap the two
  // indexes.
  EXPECT_EQ(Fetch(Ref("grid", 1, 2)).longint, 2);
  LangValue row = Fetch(Ref("grid", 2));
  EXPECT_EQ(row.type, kLongintArrayType);

  // A scalar into a whole row that is an array.
  VariableRef wholeRow = Ref("grid", 1);
  SetVariableRefValue(&wholeRow, &nine);
  EXPECT_EQ(raised_, std::vector<SInt16>{kErrElementOfNonArray});
  EXPECT_EQ(Fetch(Ref("grid", 1, 2)).longint, 2) << "strict: the row stays";
  LenientLanguageFlag() = 1;
  raised_.clear();
  // Built afresh, so the lenient store does not depend on anything the refused one did to the
  // reference.
  wholeRow = Ref("grid", 1);
  SetVariableRefValue(&wholeRow, &nine);
  EXPECT_TRUE(raised_.empty());
  EXPECT_NE(Fetch(Ref("grid", 1)).type, kLongintArrayType) << "lenient: the row is replaced";
}

TEST_F(VariableRefTest, PrepareArrayValueKeepsWhatItCanAndFreesTheRest) {
  LangValue texts = MakeTextArray({"a", "b", "c", "d", "e"});
  // Counted after the array is made, so the baseline includes its five element handles. A drop of
  // exactly 3 means elements 3 to 5 were freed and nothing else was lost or leaked.
  const SInt32 handles = platform::sim::LiveHandleCount();
  // The undefined kind means "keep the value's own", so the array stays a text array and only its
  // count changes from 5 to 2.
  ASSERT_TRUE(PrepareArrayValue(&texts, kUndefinedType, 2, false, 0, false));
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles - 3) << "elements 3 to 5 released";
  EXPECT_EQ(texts.type, kTextArrayType);
  EXPECT_EQ(ElementText(texts, 2), "b");

  // Bits beyond a shrunk boolean array's count may still be set in its
  // storage; growing must clear them.
  LangValue bools;
  NewBooleanArrayValue(&bools);
  for (int i = 0; i < 20; ++i) AppendBooleanArrayElement(&bools, true);
  // Removes 17 elements from position 4 on, that is 4 to 20, leaving the first three true.
  DeleteArrayElements(&bools, 4, 17);
  ASSERT_EQ(bools.array.count, 3);
  ASSERT_TRUE(PrepareArrayValue(&bools, kBooleanType, 20, false, 0, false));
  for (SInt32 i = 1; i <= 20; ++i) EXPECT_EQ(GetBooleanArrayElement(&bools, i), i <= 3) << i;

  // Each row gives the scalar type the value starts with, the kind and string length asked for,
  // and the array type expected. An elementSize of 0 means there is no string element size to
  // check. An alpha with a length makes a string array, one without a length a text array.
  struct Kind {
    UInt8 from;
    UInt8 kind;
    SInt16 length;
    UInt8 type;
    SInt16 elementSize;
  } kinds[] = {
      {kLongintType, kTextType, 0, kTextArrayType, 0},
      {kLongintType, kAlphaType, 10, kStringArrayType, 12},
      {kLongintType, kAlphaType, 0, kTextArrayType, 0},
      {kLongintType, kTimeType, 0, kLongintArrayType, 0},
      {kLongintType, kBlobType, 0, kPictureArrayType, 0},
      {kRealType, kUndefinedType, 0, kRealArrayType, 0},
  };
  for (const Kind& k : kinds) {
    LangValue v;
    v.type = k.from;
    ASSERT_TRUE(PrepareArrayValue(&v, k.kind, 3, false, k.length, false)) << int(k.kind);
    EXPECT_EQ(v.type, k.type) << int(k.kind);
    EXPECT_EQ(v.array.count, 3);
    if (k.elementSize) {
      EXPECT_EQ(StringElementSize(v.array.storage), k.elementSize);
    }
    DisposeValue(&v);
  }
  LangValue undefined;
  // An undefined value has no kind of its own to keep, so asking for its own kind must fail.
  EXPECT_FALSE(PrepareArrayValue(&undefined, kUndefinedType, 3, false, 0, false));

  shell::LanguageErrorCode() = 0;
  LangValue v = MakeLongint(1);
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(PrepareArrayValue(&v, kTextType, 3, false, 0, false));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(shell::LanguageErrorCode(), memFullErr);
  DisposeValue(&texts);
  DisposeValue(&bools);
}

TEST_F(VariableRefTest, FindValueInArrayConvertsAndCounts) {
  LangValue a = MakeLongintArray({1, 2, 3, 2});
  const LangValue two = MakeLongint(2), twoPointNine = MakeReal(2.9), text = MakeText("2");
  SInt32 n = 0;
  EXPECT_EQ(FindValueInArray(&a, &two, 1, nullptr), 2);
  // Passing a count changes the answer from the first match, 2, to the last, 4, because the search
  // has to run to the end to count both.
  EXPECT_EQ(FindValueInArray(&a, &two, 1, &n), 4);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(FindValueInArray(&a, &two, 3, nullptr), 4);
  EXPECT_EQ(FindValueInArray(&a, &twoPointNine, 1, nullptr), 3) << "rounded to 3";
  EXPECT_EQ(FindValueInArray(&a, &text, 1, &n), -1) << "a text does not convert";
  // The count held 2 from the earlier search, so 0 shows it is written even when nothing matches.
  EXPECT_EQ(n, 0);
  LangValue texts = MakeTextArray({"", "Bob", "bob"});
  const LangValue bob = MakeAlpha("BOB"), empty = MakeAlpha("");
  // Case is ignored: "Bob" and "bob" both equal "BOB", so the last match is 3 and the count is 2.
  EXPECT_EQ(FindValueInArray(&texts, &bob, 1, &n), 3);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(FindValueInArray(&texts, &empty, 1, nullptr), 1);
  // The constant cannot be passed for disposal, so a shallow copy sharing its handle is disposed
  // in its place.
  LangValue t = text;
  for (LangValue* v : {&a, &texts, &t}) DisposeValue(v);
}

TEST_F(VariableRefTest, TypedSettersKeepOrChooseTheType) {
  Put("n", MakeLongint(1));
  Put("r", MakeReal(1));
  struct Case {
    const char* name;
    // The type expected after the number is stored. "new" is not in the table, and since only a
    // longint variable stays a longint, it becomes a real.
    UInt8 type;
  } cases[] = {{"n", kLongintType}, {"r", kRealType}, {"new", kRealType}};
  for (const Case& c : cases) {
    VariableRef r = Ref(c.name);
    SetVariableRefNumber(&r, 42);
    EXPECT_EQ(Var(c.name).type, c.type) << c.name;
    const LangValue v = Var(c.name);
    EXPECT_EQ(ValueToLongint(&v), 42) << c.name;
  }
  // A text setter replacing a text releases the old handle.
  Put("t", MakeText("old"));
  const SInt32 handles = platform::sim::LiveHandleCount();
  VariableRef t = Ref("t");
  SetVariableRefText(&t, PStr("new"));
  // An unchanged count means one handle freed for the one made; a leak of the old text would show
  // as one more.
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  EXPECT_EQ(TextOf(Var("t")), "new");
  // A fixed-length string keeps its type and declared length.
  Put("f", MakeFixed(4, "ab"));
  VariableRef f = Ref("f");
  // The declared length of 4 cuts the seven characters to "abcd".
  SetVariableRefText(&f, PStr("abcdefg"));
  EXPECT_EQ(Var("f").type, kFixedStringType);
  EXPECT_EQ(Str(Var("f").string), "abcd");
  // Through an element: the element takes a copy, the array stays.
  Put("list", MakeTextArray({"x", "y"}));
  VariableRef e = Ref("list", 2);
  SetVariableRefText(&e, PStr("z"));
  EXPECT_EQ(ElementText(Var("list"), 2), "z");
  // The plain setters do not respect the old type: "n" holds a longint here and becomes a date.
  VariableRef d = Ref("n");
  SetVariableRefDate(&d, 3, 4, 2005);
  EXPECT_EQ(Var("n").type, kDateType);
  // The typed form keeps the variable's type and refuses what does not fit.
  VariableRef li = Ref("list", 1);
  const LangValue real = MakeReal(2.5);
  // A text element does not take a real, so the typed setter returns false and "x" stays in place.
  EXPECT_FALSE(SetVariableRefTyped(&li, &real, false));
  EXPECT_EQ(ElementText(Var("list"), 1), "x");
  Put("count", MakeLongint(0));
  VariableRef count = Ref("count");
  EXPECT_TRUE(SetVariableRefTyped(&count, &real, false));
  // 2.5 goes to the even neighbour here too, so the longint variable keeps its type and holds 2.
  EXPECT_EQ(Var("count").longint, 2);
}

TEST_F(VariableRefTest, DelimitersAreReadAndWrittenInTheVariablesType) {
  UInt8 field = 0, record = 0;
  // Neither variable exists yet in the fresh table, so both answers are the defaults, 9 and 13.
  GetTextDelimiters(&field, &record);
  EXPECT_EQ(field, 9);
  EXPECT_EQ(record, 13);
  SetTextDelimiters(44, 10);
  // A delimiter variable that did not exist is created as a longint, unlike SetVariableRefNumber,
  // which makes a new variable a real.
  EXPECT_EQ(Var("FLDdelimit").type, kLongintType);
  EXPECT_EQ(Var("RECdelimit").longint, 10);

  // What each kind of variable reads as, and the type it has after a write. The real 9.6 rounds to
  // 10, and the 8-byte integer 0x13B gives its low byte, 0x3B. An empty text and a date give no
  // character, so the default 9 is used; the date is then replaced by a fixed-length string.
  struct Case {
    const char* what;
    LangValue value;
    UInt8 read;
    UInt8 typeAfter;
  } cases[] = {
      {"text", MakeText(","), ',', kTextType},
      {"empty text", MakeText(""), 9, kTextType},
      {"real", MakeReal(9.6), 10, kRealType},
      {"fixed", MakeFixed(5, ";"), ';', kFixedStringType},
      {"int64", MakeInt64(0x13B), 0x3B, kInt64Type},
      {"date", MakeDate(1, 1, 2000), 9, kFixedStringType},
  };
  for (Case& c : cases) {
    Put("FLDdelimit", c.value);
    GetTextDelimiters(&field, &record);
    EXPECT_EQ(field, c.read) << c.what;
    SetTextDelimiters('|', 13);
    EXPECT_EQ(Var("FLDdelimit").type, c.typeAfter) << c.what;
    // Reading back through the same pair shows that the new delimiter survives in whatever type
    // the variable now has.
    GetTextDelimiters(&field, &record);
    EXPECT_EQ(field, '|') << c.what;
  }
}

}  // namespace
}  // namespace language::test
