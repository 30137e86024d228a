#include "chart/base/ChartValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostWrappers.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/RecordSelectorsTestSupport.h"

namespace chart_value_test {
namespace {

std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}
std::string Text(Handle h) {
  return h != nullptr && *h != nullptr ? std::string(*h, size_t(GetHandleSize(h))) : std::string();
}
void SetText(StringPtr out, const std::string& text) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}
Handle NewText(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  std::memcpy(*h, text.data(), text.size());
  return h;
}

// The module's value calls over the real host entry point, as app/
// installs it, on a table of every field type holding five records
// (record n: name "P<n>", real n + 0.5, date 1.1.(2000 + n), boolean n odd,
// integer n, longint 10n, time 60n).
class ChartValueTest : public plugins::test::HostRecordFixture {
 protected:
  void SetUp() override {
    HostRecordFixture::SetUp();
    if (HasFatalFailure()) return;
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    savedGlobals_ = gChartGlobals;
    gChartGlobals = &globals_;
    globals_.hostVersion = 2053;
    globals_.listChars[0] = '[';
    globals_.listChars[1] = ']';
    Select(kPeople);
  }
  void TearDown() override {
    gChartGlobals = savedGlobals_;
    HostHooks().hostCallback = savedCallback_;
    plugins::ResetHostSelectorsForTests();
    HostRecordFixture::TearDown();
  }
  void MakeCurrent(SInt32 position) {
    ASSERT_EQ(ChartHostGotoSelectedRecord(people_, position), noErr);
  }
  // Counts the calls of a selector, which then serves nothing.
  int* CountCalls(SInt32 selector) {
    static int calls;
    calls = 0;
    plugins::SetHostSelector(selector, [](HostParamBlock*) { ++calls; });
    return &calls;
  }

  ChartGlobals globals_;

 private:
  HostCallbackProc savedCallback_ = nullptr;
  ChartGlobals* savedGlobals_ = nullptr;
};

TEST_F(ChartValueTest, FieldValuesComeInTheSlotOfTheirType) {
  using namespace recordtest;
  MakeCurrent(3);
  struct Case {
    SInt16 field;
    SInt16 type;
    std::function<void(const ChartValue&)> check;
  };
  const Case cases[] = {
      {kAlpha, kChartValueAlpha, [](const ChartValue& v) { EXPECT_EQ(Text(v.alpha), "P3"); }},
      {kReal, kChartValueReal, [](const ChartValue& v) { EXPECT_EQ(v.real, 3.5); }},
      {kDate, kChartValueDate,
       [](const ChartValue& v) {
         EXPECT_EQ(v.date.day, 1);
         EXPECT_EQ(v.date.month, 1);
         EXPECT_EQ(v.date.year, 2003);
       }},
      {kBoolean, kChartValueBoolean, [](const ChartValue& v) { EXPECT_EQ(v.boolean, 1); }},
      {kInteger, kChartValueInteger, [](const ChartValue& v) { EXPECT_EQ(v.integer, 3); }},
      {kLongint, kChartValueLongint, [](const ChartValue& v) { EXPECT_EQ(v.longint, 30); }},
      {kTime, kChartValueTime, [](const ChartValue& v) { EXPECT_EQ(v.longint, 180); }},
      {kText, kChartValueText, [](const ChartValue& v) { EXPECT_EQ(Text(v.text.handle), ""); }},
      {kPicture, kChartValuePicture, [](const ChartValue& v) { EXPECT_EQ(Text(v.handle), ""); }},
      {kBlob, kChartValueBlob, [](const ChartValue& v) { EXPECT_EQ(Text(v.handle), ""); }},
      // A type without a slot of the module's: only the type comes.
      {kWide, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ChartValue v;
    ASSERT_EQ(ChartHostGetFieldValue(people_, c.field, &v), noErr);
    if (c.check) {
      EXPECT_EQ(v.type, c.type);
      c.check(v);
    } else {
      EXPECT_EQ(v.type, SInt16(Structure().Field(c.field).Type()));
      EXPECT_EQ(v.integer, 0);
      EXPECT_EQ(v.longint, 0);
    }
  }
}

TEST_F(ChartValueTest, FieldCallErrorsLeaveTheValueAndGiveNilHandles) {
  MakeCurrent(1);
  struct Case {
    SInt16 table, field, error;
  };
  const Case cases[] = {{SInt16(people_), 99, 4003}, {99, 1, 4001}, {0, 1, 4001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ChartValue v;
    v.type = 42;
    v.integer = 7;
    EXPECT_EQ(ChartHostGetFieldValue(c.table, c.field, &v), c.error);
    EXPECT_EQ(v.type, 42);
    EXPECT_EQ(v.integer, 7);
    Handle h = reinterpret_cast<Handle>(1);
    EXPECT_EQ(ChartHostGetFieldHandle(c.table, c.field, &h), c.error);
    EXPECT_EQ(h, nullptr);
  }
  // No record loaded: the record buffer is missing.
  Select(kPeople);
  ChartValue v;
  EXPECT_EQ(ChartHostGetFieldValue(people_, recordtest::kAlpha, &v), 4004);
}

// A text or picture handed to a field becomes the field's own copy; the
// handle given is used up (the sanitizer sees no leak and no double free).
TEST_F(ChartValueTest, SetFieldValueStoresTextsAndPicturesAndUsesTheHandleUp) {
  using namespace recordtest;
  MakeCurrent(2);
  platform::sim::SetMoveOnResize(true);
  for (SInt16 field : {SInt16(kText), SInt16(kPicture), SInt16(kBlob)}) {
    SCOPED_TRACE(field);
    const std::string bytes = "value of field " + std::to_string(field);
    ASSERT_EQ(ChartHostSetFieldValue(people_, field, NewText(bytes)), noErr);
    Handle stored = nullptr;
    ASSERT_EQ(ChartHostGetFieldHandle(people_, field, &stored), noErr);
    EXPECT_EQ(Text(stored), bytes);
  }
  EXPECT_NE(People().modified, 0);
  // A bad field keeps the handle with its caller.
  Handle kept = NewText("kept");
  EXPECT_EQ(ChartHostSetFieldValue(people_, 99, kept), 4003);
  EXPECT_EQ(Text(kept), "kept");
  DisposeHandle(kept);
  platform::sim::SetMoveOnResize(false);
}

// The host may draw while it stores a field: it finds the module's window
// as the port, clipped to the whole window; the caller's port and the
// window's own clip come back after.
TEST_F(ChartValueTest, SetFieldValueDrawsInTheModulesWindowAndPutsThePortBack) {
  GrafPtr original = nullptr;
  GetPort(&original);
  const Rect frame = {40, 40, 140, 240};
  WindowRef window = NewCWindow(nullptr, &frame, reinterpret_cast<ConstStr255Param>("\x05Chart"),
                                false, 0, nullptr, false, 0);
  ASSERT_NE(window, nullptr);
  globals_.callerWindow = window;
  SetPortWindowPort(window);
  const Rect small = {1, 2, 3, 4};
  ClipRect(&small);
  GWorldPtr other = nullptr;
  const Rect world = {0, 0, 8, 8};
  ASSERT_EQ(NewGWorld(&other, 32, &world, nullptr, nullptr, 0), noErr);
  SetGWorld(other, nullptr);
  static GrafPtr seenPort;
  static Rect seenClip;
  plugins::SetHostSelector(18, [](HostParamBlock* b) {
    GetPort(&seenPort);
    RgnHandle clip = NewRgn();
    GetClip(clip);
    GetRegionBounds(clip, &seenClip);
    DisposeRgn(clip);
    b->error = 4003;  // the handle stays the caller's
  });
  Handle value = NewText("x");
  EXPECT_EQ(ChartHostSetFieldValue(people_, recordtest::kPicture, value), 4003);
  DisposeHandle(value);
  EXPECT_EQ(seenPort, GrafPtr(GetWindowPort(window)));
  Rect bounds;
  GetPortBounds(GetWindowPort(window), &bounds);
  EXPECT_EQ(std::memcmp(&seenClip, &bounds, sizeof bounds), 0);
  GrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, GrafPtr(other));
  SetPortWindowPort(window);
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect kept;
  GetRegionBounds(clip, &kept);
  DisposeRgn(clip);
  EXPECT_EQ(std::memcmp(&kept, &small, sizeof small), 0);
  SetPort(original);
  DisposeWindow(window);
  DisposeGWorld(other);
  globals_.callerWindow = nullptr;
}

TEST_F(ChartValueTest, FormulasTokenizeAndEvaluateForTheCurrentRecord) {
  MakeCurrent(4);
  ChartValue v;
  const std::string sum = "3+4";
  ASSERT_EQ(ChartHostEvaluateText(&v, sum.data(), SInt32(sum.size())), noErr);
  EXPECT_EQ(v.type, kChartValueReal);
  EXPECT_EQ(v.real, 7);
  // A field of the current record inside the formula.
  const std::string field = "[People]Small*2";
  ASSERT_EQ(ChartHostEvaluateText(&v, field.data(), SInt32(field.size())), noErr);
  EXPECT_EQ(v.type, kChartValueReal);
  EXPECT_EQ(v.real, 8);
  // Tokenised once, evaluated as the record changes.
  Handle tokens = nullptr;
  Handle text = NewText("[People]Count+1");
  ASSERT_EQ(ChartHostTokenize(text, &tokens), noErr);
  DisposeHandle(text);
  ASSERT_NE(tokens, nullptr);
  for (SInt32 position : {0, 2}) {
    MakeCurrent(position);
    ASSERT_EQ(ChartHostEvaluate(&v, tokens), noErr);
    EXPECT_EQ(v.type, kChartValueReal);
    EXPECT_EQ(v.real, 10 * position + 1);
  }
  DisposeHandle(tokens);
  const std::string statements = "$x:=1";
  EXPECT_EQ(ChartHostExecuteFormula(statements.data(), SInt32(statements.size())), noErr);
}

TEST(ChartConvertHostValueTest, HostTypesMapOntoTheModulesTypes) {
  Handle picture = NewHandle(4);
  struct Case {
    UInt8 hostType;
    SInt16 type;
  };
  const Case cases[] = {
      {kRealType, kChartValueReal},       {kTextType, kChartValueText},
      {kDateType, kChartValueDate},       {kBooleanType, kChartValueBoolean},
      {kLongintType, kChartValueLongint}, {kPictureType, kChartValuePicture},
      {kTimeType, kChartValueTime},       {kFixedStringType, kChartValueAlpha},
      {kAlphaType, kChartValueNone},      {kPictureFieldType, kChartValueNone},
      {kUndefinedType, kChartValueNone},  {kIntegerType, kChartValueNone},
      {kBlobType, kChartValueNone},       {kRealArrayType, kChartValueNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.hostType));
    HostValue host{};
    host.type = c.hostType;
    host.real = 2.25;
    host.longint = 99;
    host.boolean = 1;
    host.date = {3, 4, 2005};
    host.size = 12;
    host.handle = picture;
    host.string[0] = 255;
    std::memset(host.string + 1, 'x', 255);
    ChartValue v;
    v.integer = 5;
    ChartConvertHostValue(host, &v);
    EXPECT_EQ(v.type, c.type);
    switch (c.type) {
      case kChartValueReal: EXPECT_EQ(v.real, 2.25); break;
      case kChartValueText:
        EXPECT_EQ(v.text.handle, picture);
        EXPECT_EQ(v.text.indicator, 12);
        break;
      case kChartValueDate: EXPECT_EQ(v.date.year, 2005); break;
      case kChartValueBoolean: EXPECT_EQ(v.boolean, 1); break;
      case kChartValueLongint:
      case kChartValueTime: EXPECT_EQ(v.longint, 99); break;
      case kChartValuePicture: EXPECT_EQ(v.handle, picture); break;
      // A host string of 255 characters keeps all of them.
      case kChartValueAlpha: EXPECT_EQ(Text(v.alpha), std::string(255, 'x')); break;
      default:
        EXPECT_EQ(v.handle, nullptr);
        EXPECT_EQ(v.integer, 0);
        break;
    }
  }
  DisposeHandle(picture);
}

TEST_F(ChartValueTest, FormattingGoesThroughTheHostOrCopiesTextsWithoutAFormat) {
  const auto format = [](const ChartValue& v, const char* with, std::string* out) {
    Str255 f = {0};
    if (with != nullptr) SetText(f, with);
    Handle text = reinterpret_cast<Handle>(1);
    const SInt16 err = ChartHostFormatValue(v, 0, 0, with != nullptr ? f : nullptr, &text);
    *out = Text(text);
    if (err != noErr) {
      EXPECT_EQ(text, nullptr);
    }
    DisposeHandle(err == noErr ? text : nullptr);
    return err;
  };
  std::string out;
  ChartValue integer;
  integer.type = kChartValueInteger;
  integer.integer = 42;
  ASSERT_EQ(format(integer, nullptr, &out), noErr);
  EXPECT_EQ(out, "42");
  ChartValue real;
  real.type = kChartValueReal;
  real.real = 2.5;
  ASSERT_EQ(format(real, nullptr, &out), noErr);
  EXPECT_EQ(out, "2.5");
  // A boolean goes as the integer 0 or 1, through the same format.
  std::string one;
  integer.integer = 1;
  ASSERT_EQ(format(integer, "###0.00", &one), noErr);
  ChartValue boolean;
  boolean.type = kChartValueBoolean;
  boolean.boolean = 1;
  ASSERT_EQ(format(boolean, "###0.00", &out), noErr);
  EXPECT_EQ(out, one);
  EXPECT_NE(out, "1");
  // With a format an alpha value goes through the host's alpha format.
  ChartValue alpha;
  alpha.type = kChartValueAlpha;
  SetText(alpha.alpha, "abc");
  ASSERT_EQ(format(alpha, "", &out), noErr);  // an empty format is none
  EXPECT_EQ(out, "abc");

  // Without a format, alpha and text values are copied without a call; a
  // type with no rule is refused without one.
  int* calls = CountCalls(47);
  ASSERT_EQ(format(alpha, nullptr, &out), noErr);
  EXPECT_EQ(out, "abc");
  ChartValue text;
  text.type = kChartValueText;
  const std::string long_text(100, 't');
  text.text.handle = NewText(long_text);
  ASSERT_EQ(format(text, nullptr, &out), noErr);
  EXPECT_EQ(out, long_text);
  for (SInt16 type :
       {SInt16(kChartValuePicture), SInt16(kChartValueBlob), SInt16(kChartValueNone), SInt16(5)}) {
    ChartValue other;
    other.type = type;
    EXPECT_EQ(format(other, "###", &out), -1) << type;
  }
  EXPECT_EQ(*calls, 0);
  // A text with a format comes back as its first 81 characters.
  plugins::ResetHostSelectorsForTests();
  ASSERT_EQ(format(text, "###", &out), noErr);
  EXPECT_EQ(out, std::string(81, 't'));
  DisposeHandle(text.text.handle);
}

// What selector 47 is handed for each type: the value in its type's field,
// the format in epName (81 characters at most), the date or time format
// number in epLong2; nothing else. The answer is read within epName.
TEST_F(ChartValueTest, FormattingFillsOnlyTheFieldsTheHostReadsForEachType) {
  static std::vector<HostParamBlock> seen;
  seen.clear();
  plugins::SetHostSelector(47, [](HostParamBlock* b) {
    seen.push_back(*b);
    // A length byte beyond the field: the answer stops at its 81 bytes.
    b->text2[0] = 255;
    std::memset(b->text2 + 1, 'r', sizeof b->text2 - 1);
  });
  const std::string longFormat(100, 'f');
  Str255 format;
  SetText(format, longFormat);
  struct Case {
    const char* what;
    ChartValue value;
    std::function<void(const HostParamBlock&)> check;
  };
  ChartValue real, date, time, integer, longint, alpha, boolean;
  real.type = kChartValueReal;
  real.real = 1.25;
  date.type = kChartValueDate;
  date.date = {5, 6, 2007};
  time.type = kChartValueTime;
  time.longint = 3600;
  integer.type = kChartValueInteger;
  integer.integer = -3;
  longint.type = kChartValueLongint;
  longint.longint = 123456;
  alpha.type = kChartValueAlpha;
  SetText(alpha.alpha, "abc");
  boolean.type = kChartValueBoolean;
  boolean.boolean = 1;
  const Case cases[] = {
      {"real", real, [](const HostParamBlock& b) { EXPECT_EQ(b.real.value, 1.25); }},
      {"date", date,
       [](const HostParamBlock& b) {
         EXPECT_EQ(b.date.year, 2007);
         EXPECT_EQ(b.longs[1], 7);  // the date format number
       }},
      {"time", time,
       [](const HostParamBlock& b) {
         EXPECT_EQ(b.pointer, 3600);
         EXPECT_EQ(b.longs[1], 9);  // the time format number
       }},
      {"integer", integer, [](const HostParamBlock& b) { EXPECT_EQ(b.shortArgument, -3); }},
      {"longint", longint, [](const HostParamBlock& b) { EXPECT_EQ(b.pointer, 123456); }},
      {"alpha", alpha, [](const HostParamBlock& b) { EXPECT_EQ(Text(b.text), "abc"); }},
      {"boolean", boolean,
       [](const HostParamBlock& b) {
         EXPECT_EQ(b.longs[0], kChartValueInteger);
         EXPECT_EQ(b.shortArgument, 1);
         EXPECT_EQ(b.longs[1], 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    Handle text = nullptr;
    ASSERT_EQ(ChartHostFormatValue(c.value, 7, 9, format, &text), noErr);
    EXPECT_EQ(Text(text), std::string(81, 'r'));
    DisposeHandle(text);
    ASSERT_EQ(seen.size(), 1u);
    const HostParamBlock& b = seen[0];
    EXPECT_EQ(b.longs[0],
              c.value.type == kChartValueBoolean ? SInt16(kChartValueInteger) : c.value.type);
    EXPECT_EQ(Text(b.text2), std::string(81, 'f'));
    EXPECT_EQ(b.internalCall, 1);
    c.check(b);
    // Every field a type does not name stays zero.
    if (c.value.type != kChartValueAlpha) {
      EXPECT_EQ(b.text[0], 0);
    }
    if (c.value.type != kChartValueReal) {
      EXPECT_EQ(b.real.value, 0);
    }
    if (c.value.type != kChartValueDate) {
      EXPECT_EQ(b.date.year, 0);
    }
    EXPECT_EQ(b.handleOrPtr, nullptr);
    EXPECT_EQ(b.tableNumber, 0);
  }
}

// Texts the host writes are read within their fields, whatever their
// length bytes say.
TEST_F(ChartValueTest, AnAlphaValueIsReadWithinItsField) {
  plugins::SetHostSelector(17, [](HostParamBlock* b) {
    b->longs[0] = kChartValueAlpha;
    b->text2[0] = 200;
    std::memset(b->text2 + 1, 'a', sizeof b->text2 - 1);
  });
  ChartValue v;
  ASSERT_EQ(ChartHostGetFieldValue(1, 1, &v), noErr);
  EXPECT_EQ(v.type, kChartValueAlpha);
  EXPECT_EQ(Text(v.alpha), std::string(80, 'a'));
}

TEST_F(ChartValueTest, NamesOfTablesAndFieldsForTheUser) {
  using namespace recordtest;
  Str255 out = {0};
  ChartFieldTitle(people_, kAlpha, out);
  EXPECT_EQ(Text(out), "[People]Name");
  // Beyond the structure both names are "??".
  ChartFieldTitle(99, 1, out);
  EXPECT_EQ(Text(out), "[??]??");
  ChartFieldTitle(people_, 99, out);
  EXPECT_EQ(Text(out), "[People]??");
  ChartFieldReferenceText(people_, kReal, out);
  EXPECT_EQ(Text(out), "[People]Amount");
  // A field it cannot name empties the reference; a table leaves it.
  ChartFieldReferenceText(people_, 99, out);
  EXPECT_EQ(Text(out), "");
  SetText(out, "before");
  ChartFieldReferenceText(99, 1, out);
  EXPECT_EQ(Text(out), "before");
}

TEST_F(ChartValueTest, ListPositionsSkipTheFieldsAndTablesTheListLeavesOut) {
  using namespace recordtest;
  EXPECT_EQ(ChartFieldFromListIndex(people_, 0, nullptr), 0);
  EXPECT_EQ(ChartFieldFromListIndex(people_, 3, nullptr), 3);
  // Reals (type 1) and texts (2) left out: the second listed is the picture.
  const char skip[] = {1, 2, 0};
  EXPECT_EQ(ChartFieldFromListIndex(people_, 2, skip), kPicture);
  EXPECT_EQ(ChartFieldFromListIndex(99, 1, nullptr), -1);
  EXPECT_EQ(ChartTableFromListIndex(people_), people_);
}

}  // namespace
}  // namespace chart_value_test
