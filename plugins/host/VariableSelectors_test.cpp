#include "plugins/host/VariableSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/StringTestSupport.h"
#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ValueImage.h"

namespace plugins {
namespace {

using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::TextOf;

void SetBlockText(HostParamBlock* b, const std::string& text) {
  b->text[0] = UInt8(text.size());
  std::memcpy(b->text + 1, text.data(), text.size());
}

std::string BlockText(const UInt8* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A real in the extended form an outside caller hands in.
LangValue ExtendedReal(double d) {
  LangValue v;
  v.type = kRealType;
  const extended80 x = platform::DoubleToX80(d);
  std::memcpy(&v.real, &x, sizeof x);
  return v;
}
double ExtendedOf(const LangValue& v) {
  extended80 x;
  std::memcpy(&x, &v.real, sizeof x);
  return platform::X80ToDouble(x);
}

class VariableSelectorsTest : public language::commands::test::PackCommandFixture {
 protected:
  void TearDown() override {
    ResetHostSelectorsForTests();
    PackCommandFixture::TearDown();
  }

  // Calls the entry point with the value image at `handle`.
  HostParamBlock CallWithValue(SInt32 selector, const std::string& name, LangValue* value,
                               UInt8 disposeOld = 0) {
    HostParamBlock b;
    SetBlockText(&b, name);
    b.handleOrPtr = value;
    b.byteArgument3 = disposeOld;
    HostEntryPoint(selector, &b);
    return b;
  }
};

TEST_F(VariableSelectorsTest, OutsideRealsCrossAsExtendedAndTheVariablesHoldDoubles) {
  struct Case {
    SInt32 write, read;
    UInt8 scope;
  };
  const Case cases[] = {{20, 19, kProcessScope}, {126, 125, kInterprocessScope}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    LangValue in = ExtendedReal(2.75);
    EXPECT_EQ(CallWithValue(c.write, "r", &in).error, 0);
    EXPECT_EQ(ExtendedOf(in), 2.75);  // the caller's value is back in its own form
    const LangValue held = Get("r", c.scope);
    ASSERT_EQ(held.type, kRealType);
    EXPECT_EQ(held.real, 2.75);
    LangValue out;
    EXPECT_EQ(CallWithValue(c.read, "r", &out).error, 0);
    ASSERT_EQ(out.type, kRealType);
    EXPECT_EQ(ExtendedOf(out), 2.75);
    // An internal caller hands and gets doubles.
    LangValue internal = MakeReal(-1.5);
    CallWithValue(-c.write, "r", &internal);
    EXPECT_EQ(Get("r", c.scope).real, -1.5);
    LangValue back;
    CallWithValue(-c.read, "r", &back);
    EXPECT_EQ(back.real, -1.5);
  }
  // Each scope kept its own variable.
  Put("r", MakeLongint(1));
  EXPECT_EQ(Get("r", kInterprocessScope).real, -1.5);
}

TEST_F(VariableSelectorsTest, TheOldValueIsFreedOnRequestAndAMissingVariableIsNotReported) {
  // Without the request the caller answers for the old text; with it the
  // host frees it (the leak check sees either way).
  LangValue old = MakeText("old text");
  Put("t", old);
  LangValue replacement = MakeText("new");
  EXPECT_EQ(CallWithValue(20, "t", &replacement, 1).error, 0);
  EXPECT_EQ(TextOf(Get("t")), "new");

  LangValue missing = MakeLongint(9);
  const HostParamBlock b = CallWithValue(19, "nothing", &missing);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(missing.type, kUndefinedType);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
}

TEST_F(VariableSelectorsTest, ArraysCrossWithTheirStorage) {
  LangValue list;
  NewLongintArrayValue(&list);
  for (SInt32 n : {10, 20, 30}) ASSERT_TRUE(AppendArrayNumber(&list, n));
  list.array.current = 2;
  Put("list", list);

  // Read: the image is the variable's array, its storage shared.
  LangValue image;
  EXPECT_EQ(CallWithValue(19, "list", &image).error, 0);
  ASSERT_EQ(image.type, kLongintArrayType);
  EXPECT_EQ(image.array.count, 3);
  EXPECT_EQ(image.array.current, 2);
  EXPECT_EQ(image.array.storage, Get("list").array.storage);
  EXPECT_EQ(GetLongintArrayElement(&image, 3), 30);

  // Write: a copy made by the caller becomes another variable's own.
  LangValue copy;
  CopyValue(&image, &copy);
  EXPECT_EQ(CallWithValue(20, "second", &copy).error, 0);
  LangValue second = Get("second");
  EXPECT_EQ(second.array.storage, copy.array.storage);
  EXPECT_EQ(GetLongintArrayElement(&second, 2), 20);

  // The framework's record carries the same storage, count and element.
  HostVariable record;
  ValueToHostVariable(image, &record);
  EXPECT_EQ(record.type, kHostTypeLongintArray);
  EXPECT_EQ(record.handle, image.array.storage);
  EXPECT_EQ(record.count, 3);
  EXPECT_EQ(record.current, 2);
  LangValue back;
  HostVariableToValue(record, &back);
  EXPECT_EQ(back.type, kLongintArrayType);
  EXPECT_EQ(back.array.storage, image.array.storage);
  EXPECT_EQ(back.array.count, 3);
}

TEST_F(VariableSelectorsTest, TheFrameworkReadsAndWritesVariablesThroughTheHost) {
  HostHooks().hostCallback = HostEntryPoint;
  VEngine engine;
  const unsigned char process[] = "\1n";
  const unsigned char shared[] = "\4<>n2";
  EXPECT_TRUE(engine.SetVariableValue(VLong(41), process, 10, 0));
  EXPECT_TRUE(engine.SetVariableValue(VLong(42), shared, 10, 0));
  EXPECT_EQ(Get("n").longint, 41);
  EXPECT_EQ(Get("n2", kInterprocessScope).longint, 42);
  Put("s", MakeText("shared text"));
  const unsigned char text[] = "\1s";
  std::unique_ptr<VValue> n(engine.GetVariableValue(process, 10));
  std::unique_ptr<VValue> s(engine.GetVariableValue(text, 10));
  ASSERT_NE(n, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(n->GetLong(), 41);
  // The variable keeps its text: the framework read it without taking it.
  EXPECT_EQ(TextOf(Get("s")), "shared text");
  HostHooks().hostCallback = nullptr;
}

// The framework reads a text array in the storage the language hands across:
// elements whose handle lies pointer-aligned after the length, as the
// language lays out its own.
TEST_F(VariableSelectorsTest, TheFrameworkReadsTextArraysInTheLanguagesOwnStorage) {
  // The framework's strings need its memory manager: started as the server
  // starts it, over the host's entry point.
  framework::ResetForTests();
  ASSERT_EQ(InitFramework(HostEntryPoint, 0), noErr);
  HostHooks().hostCallback = HostEntryPoint;
  LangValue names;
  NewTextArrayValue(&names);
  ASSERT_TRUE(SetArrayElementCount(&names, 3));
  SetTextArrayElement(&names, 1, language::test::PStr("Ann"));
  SetTextArrayElement(&names, 2, language::test::PStr(""));
  SetTextArrayElement(&names, 3, language::test::PStr("Robert"));
  Put("names", names);
  VEngine engine;
  std::unique_ptr<VValue> read(engine.GetVariableValue(language::test::PStr("names"), 10));
  ASSERT_NE(read, nullptr);
  auto* array = dynamic_cast<VArrayValue*>(read.get());
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->GetCount(), 3);
  const char* expected[] = {"Ann", "", "Robert"};
  for (SInt32 i = 1; i <= 3; ++i) {
    VText text;
    array->GetString(text, i);
    EXPECT_EQ(Raw(text), expected[i - 1]) << "element " << i;
  }
  // The variable keeps its elements: the framework read without taking them.
  EXPECT_EQ(language::test::ElementText(Get("names"), 3), "Robert");
  HostHooks().hostCallback = nullptr;
  read.reset();
  framework::ResetForTests();
}

TEST_F(VariableSelectorsTest, EnsureVariableByPrefix) {
  struct Case {
    std::string name;
    SInt32 type;
    std::string rest;
    UInt8 scope;
  };
  const Case cases[] = {
      {"<>word", kLongintType, "word", kInterprocessScope},
      {"\xD7lozenge", kRealType, "lozenge", kInterprocessScope},
      {"plain", kTextType, "plain", kProcessScope},
      {"list", kLongintArrayType, "list", kProcessScope},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    HostParamBlock b;
    SetBlockText(&b, c.name);
    b.longs[0] = c.type;
    HostEntryPoint(514, &b);
    EXPECT_EQ(BlockText(b.text), c.rest);
    EXPECT_EQ(Get(c.rest, c.scope).type, c.type);
  }
  EXPECT_EQ(Get("list").array.count, 0);
  EXPECT_NE(Get("list").array.storage, nullptr);
  // An existing variable of another type stays as it was.
  Put("kept", MakeLongint(7));
  HostParamBlock b;
  SetBlockText(&b, "kept");
  b.longs[0] = kTextType;
  HostEntryPoint(514, &b);
  EXPECT_EQ(Get("kept").type, kLongintType);
  EXPECT_EQ(Get("kept").longint, 7);
}

TEST_F(VariableSelectorsTest, CharacterMapsAreTheProcessesOwn) {
  const HostParamBlock out = [] {
    HostParamBlock b;
    HostEntryPoint(24, &b);
    return b;
  }();
  const HostParamBlock in = [] {
    HostParamBlock b;
    HostEntryPoint(25, &b);
    return b;
  }();
  EXPECT_EQ(out.handleOrPtr, process_.outputMap);
  EXPECT_EQ(in.handleOrPtr, process_.inputMap);
  static_cast<UInt8*>(out.handleOrPtr)[UInt8('a')] = 'b';
  EXPECT_EQ(process_.outputMap[UInt8('a')], 'b');
}

// A method list of two entries as the structure holds it.
class MethodListScope {
 public:
  MethodListScope() {
    table_ = NewHandleClear(2 * language::kMethodEntrySize);
    Put(0, "Add", 7);
    Put(1, "Show", 9);
    language::ProjectMethodList().table = table_;
    language::ProjectMethodList().count = 2;
    language::BuildMethodIndex(true);
  }
  ~MethodListScope() {
    language::BuildMethodIndex(false);
    language::ProjectMethodList() = language::ProjectMethodListState{};
    DisposeHandle(table_);
  }

 private:
  void Put(SInt32 i, const std::string& name, SInt16 id) {
    UInt8* e = reinterpret_cast<UInt8*>(*table_) + i * language::kMethodEntrySize;
    e[0] = UInt8(name.size());
    std::memcpy(e + 1, name.data(), name.size());
    platform::WriteBE16(e + language::kMethodEntryCodeId, UInt16(id));
  }
  Handle table_;
};

TEST_F(VariableSelectorsTest, MethodNamesAndCodeIdsBothWays) {
  MethodListScope methods;
  const struct {
    std::string name;
    SInt32 id;
  } byName[] = {{"Show", 9}, {"Add", 7}, {"Missing", 0}};
  for (const auto& c : byName) {
    HostParamBlock b;
    SetBlockText(&b, c.name);
    b.longs[0] = -1;
    HostEntryPoint(508, &b);
    EXPECT_EQ(b.longs[0], c.id) << c.name;
  }
  const struct {
    SInt16 id;
    std::string name;
  } byId[] = {{7, "Add"}, {9, "Show"}, {8, ""}};
  for (const auto& c : byId) {
    HostParamBlock b;
    b.shortArgument = c.id;
    std::memcpy(b.text2, "\3old", 4);
    HostEntryPoint(509, &b);
    EXPECT_EQ(BlockText(b.text2), c.name) << c.id;
  }
}

TEST_F(VariableSelectorsTest, MethodCallConvertsOutsideRealsAndKeepsTheDialogState) {
  // No method 3 exists: nothing runs, but the values are converted as a
  // call with them would be, and the process's dialog state comes back.
  Handle values = NewHandleClear(3 * sizeof(LangValue));
  LangValue* v = reinterpret_cast<LangValue*>(*values);
  v[0] = ExtendedReal(0.5);
  v[1] = ExtendedReal(6.25);
  v[2] = MakeLongint(3);
  v[1].flag = 1;
  process_.inFormDialog = 1;
  process_.dialogVariablesOn = 1;
  HostParamBlock b;
  b.longs[0] = 3;
  b.longs[1] = 2;
  b.handleOrPtr = values;
  HostEntryPoint(118, &b);
  v = reinterpret_cast<LangValue*>(*values);
  EXPECT_EQ(ExtendedOf(v[0]), 0.5);  // the result: extended again
  EXPECT_EQ(v[1].real, 6.25);        // a parameter: a double now
  EXPECT_EQ(v[1].flag, 0);
  EXPECT_EQ(v[2].longint, 3);
  EXPECT_EQ(process_.inFormDialog, 1);
  EXPECT_EQ(process_.dialogVariablesOn, 1);
  EXPECT_EQ(b.error, 0);
  // A count past the handle reads only what it holds.
  b.longs[1] = 50;
  HostEntryPoint(118, &b);
  DisposeHandle(values);
}

TEST_F(VariableSelectorsTest, AggregateOfAnUnknownCommandIsZero) {
  HostParamBlock b;
  b.real.value = 9;
  b.longs[0] = 5;
  HostEntryPoint(-510, &b);
  EXPECT_EQ(b.real.value, 0);
}

TEST_F(VariableSelectorsTest, PointerValuesCopyWholeVariablesAndElements) {
  Put("t", MakeText("abc"));
  LangValue list;
  NewLongintArrayValue(&list);
  ASSERT_TRUE(SetArrayElementCount(&list, 3));
  Put("list", list);

  // A whole variable comes as a copy of its own.
  PointerRecord whole = language::test::MakeVariablePointerRecord("t");
  LangValue out;
  HostParamBlock b;
  b.longAddresses[0] = &whole;
  b.handleOrPtr = &out;
  HostEntryPoint(585, &b);
  EXPECT_EQ(b.error, 0);
  ASSERT_EQ(out.type, kTextType);
  EXPECT_EQ(TextOf(out), "abc");
  EXPECT_NE(out.handle, Get("t").handle);
  DisposeValue(&out);

  // Writing an element copies it in and frees the caller's value.
  PointerRecord element = language::test::MakeVariablePointerRecord("list", kProcessScope, 2);
  LangValue seven = MakeLongint(7);
  b.longAddresses[0] = &element;
  b.handleOrPtr = &seven;
  HostEntryPoint(586, &b);
  EXPECT_EQ(b.error, 0);
  LangValue now = Get("list");
  EXPECT_EQ(GetLongintArrayElement(&now, 2), 7);
  EXPECT_EQ(seven.type, kUndefinedType);

  // Writing a whole variable frees what it held (the leak check sees it).
  LangValue replacement = MakeText("xyz");
  b.longAddresses[0] = &whole;
  b.handleOrPtr = &replacement;
  HostEntryPoint(586, &b);
  EXPECT_EQ(TextOf(Get("t")), "xyz");
}

TEST_F(VariableSelectorsTest, BadPointerRecordsDoNothing) {
  Put("t", MakeText("abc"));
  PointerRecord kind2 = language::test::MakeVariablePointerRecord("t");
  kind2.bytes[0] = 2;
  language::PointerTarget deep;
  deep.kind = language::kFieldPointerKind;
  deep.field.table = 1;
  deep.field.field = 1;
  PointerRecord longPath = language::MakePointerRecord(deep);
  const SInt16 six = 6;
  std::memcpy(longPath.bytes + 6, &six, 2);
  deep.field.table = 99;
  PointerRecord badTable = language::MakePointerRecord(deep);
  const struct {
    PointerRecord* record;
    SInt16 error;
  } cases[] = {{&kind2, -1}, {&longPath, -1}, {&badTable, 4001}, {nullptr, -1}};
  for (const auto& c : cases) {
    for (SInt32 selector : {585, 586}) {
      LangValue value = MakeLongint(5);
      HostParamBlock b;
      b.longAddresses[0] = c.record;
      b.handleOrPtr = &value;
      HostEntryPoint(selector, &b);
      EXPECT_EQ(b.error, c.error) << selector;
      if (selector == 586) {
        EXPECT_EQ(value.longint, 5);
      }
    }
  }
  EXPECT_EQ(TextOf(Get("t")), "abc");
}

}  // namespace
}  // namespace plugins
