/*
 * Checks the chart module's host wrappers from both sides: what each one writes into the parameter
 * block it hands the host, and what it makes of the block that comes back. Most tests install a
 * recorder behind the real entry point, call a wrapper, then compare the recorded block or the
 * wrapper's outputs with a table of cases. The fixtures swap the host callback and the globals
 * pointer in SetUp and put the old ones back in TearDown, so no test may rely on state left by
 * another. Later fixtures add a balance check on printing sessions and a data file served by the
 * host's own record selectors.
 */
#include "chart/base/ChartHostWrappers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/ScriptedHostForTests.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Printing.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ProcessServices.h"
#include "plugins/host/RecordSelectorsTestSupport.h"

namespace chart_host_wrappers_test {
namespace {

// ---- What a wrapper wrote: every member of the block that is not zero,
// by name, as text (numbers in decimal, byte fields up to their last
// non-zero byte).
using Fields = std::map<std::string, std::string>;

// Cuts trailing zeros only, so a zero between other bytes stays and a leading length byte is part
// of the result. A field holding 2, 'h', 'i' and then zeros comes back as three characters, equal
// to P("hi"); an all-zero field comes back empty.
std::string Bytes(const unsigned char* p, size_t n) {
  while (n > 0 && p[n - 1] == 0) --n;
  return std::string(reinterpret_cast<const char*>(p), n);
}
std::string N(long long v) { return std::to_string(v); }
// Gives the address in decimal, the same form N gives for a positive number, so a pointer compares
// equal however the block stores it.
std::string A(const void* p) { return std::to_string(uintptr_t(p)); }
// Seventeen significant digits tell any two different doubles apart, while %g drops trailing
// zeros, so 2.5 still prints as "2.5" and can be written that way in a table.
std::string Real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Turns a block into a map that leaves out whatever is zero. Comparing whole maps therefore
// catches a stray field as well as a missing one. The price is that a field written as zero looks
// the same as one never touched. The internalCall member is not in the map, so the caller checks
// it separately.
Fields Written(const HostParamBlock& b) {
  Fields f;
  const auto number = [&f](const char* name, long long v) {
    if (v != 0) f[name] = N(v);
  };
  const auto address = [&f](const char* name, const void* p) {
    if (p != nullptr) f[name] = A(p);
  };
  // The text is taken from the field's first byte on. A length-prefixed text shows its length byte
  // and must be expected through P, while a zero-terminated name is expected as a plain literal.
  const auto bytes = [&f](const char* name, const unsigned char* p, size_t n) {
    if (std::string s = Bytes(p, n); !s.empty()) f[name] = s;
  };
  number("tableNumber", b.tableNumber);
  number("fieldNumber", b.fieldNumber);
  number("position", b.position);
  number("byte8", b.byte8);
  number("byte9", b.byte9);
  bytes("text", b.text, sizeof b.text);
  address("handleOrPtr", b.handleOrPtr);
  // These names count from 1 but the arrays from 0: "long4" is longs[3] and "address4" is
  // longAddresses[3]. Answers written further down use the array index, so keep the shift in mind
  // when matching the two.
  static const char* const kLongs[] = {"long1", "long2", "long3", "long4"};
  static const char* const kAddresses[] = {"address1", "address2", "address3", "address4"};
  for (int i = 0; i < 4; ++i) {
    number(kLongs[i], b.longs[i]);
    address(kAddresses[i], b.longAddresses[i]);
  }
  if (b.real.value != 0) f["real"] = Real(b.real.value);
  number("short1", b.short1);
  number("short2", b.short2);
  number("short3", b.short3);
  number("pointer", b.pointer);
  number("shortArgument", b.shortArgument);
  bytes("text2", b.text2, sizeof b.text2);
  number("textLength", b.textLength);
  address("textPointer", b.textPointer);
  number("byteArgument3", b.byteArgument3);
  number("lineCount", b.lineCount);
  bytes("name", b.name, sizeof b.name);
  return f;
}

// Serves the selectors given in the real entry point with a script: each
// call's block is kept as the host handed it on, then `answer` writes the
// host's side into it. The entry point's own services come back when it
// goes.
class RecordingSelectors {
 public:
  using Answer = std::function<void(SInt32 selector, HostParamBlock* block, int call)>;
  // Each handler captures this and the selector it was installed for, so the recorder has to stay
  // at one address for as long as the handlers are installed. Without an answer the block goes
  // back to the wrapper as it came.
  explicit RecordingSelectors(std::vector<SInt32> selectors, Answer answer = {})
      : selectors_(std::move(selectors)), answer_(std::move(answer)) {
    for (SInt32 s : selectors_)
      plugins::SetHostSelector(s, [this, s](HostParamBlock* b) {
        // The copy is taken before the answer runs, so calls holds what the wrapper sent and not
        // what the script wrote over it. As the entry is already added, the call number passed on
        // starts at 1.
        calls.push_back({s, *b});
        if (answer_) answer_(s, b, int(calls.size()));
      });
  }
  // The reset names no selector, so it is not limited to the ones this recorder installed. A
  // recorder that must keep answering should not share its scope with a shorter-lived one.
  ~RecordingSelectors() { plugins::ResetHostSelectorsForTests(); }
  // A copy would leave the installed handlers pointing at the first object, and its destructor
  // would take them away too early.
  RecordingSelectors(const RecordingSelectors&) = delete;
  RecordingSelectors& operator=(const RecordingSelectors&) = delete;

  // The block is held by value, but the pointers in it are not followed. After the wrapper returns
  // they may be compared, though a buffer the wrapper made for the call may already be gone.
  struct Call {
    SInt32 selector;
    HostParamBlock block;
  };
  std::vector<Call> calls;

 private:
  std::vector<SInt32> selectors_;
  Answer answer_;
};

// The module's calls go to the real entry point, as app/ installs it, with
// the module's globals in place.
class ChartHostWrappersTest : public ::testing::Test {
 protected:
  // The old values are saved before they are replaced, since TearDown has nothing else to restore
  // from. Version 2053 lies above the 1104 limit, so the hidden flag of a table counts unless a
  // test lowers the version.
  void SetUp() override {
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    savedGlobals_ = gChartGlobals;
    gChartGlobals = &globals_;
    globals_.hostVersion = 2053;
  }
  // globals_ dies with the fixture, so the module's pointer has to be moved off it here. The
  // selector reset also covers handlers a test put in without a recorder of its own.
  void TearDown() override {
    gChartGlobals = savedGlobals_;
    HostHooks().hostCallback = savedCallback_;
    plugins::ResetHostSelectorsForTests();
  }

  ChartGlobals globals_;

 private:
  HostCallbackProc savedCallback_ = nullptr;
  ChartGlobals* savedGlobals_ = nullptr;
};

// Nothing lies at these two addresses. They may be handed through and compared, but code that
// follows them would crash, so a test using them needs a scripted answer for the selector.
const ChartDialogRef kDialog = reinterpret_cast<ChartDialogRef>(uintptr_t(0x5000));
void* const kWindow = reinterpret_cast<void*>(uintptr_t(0x6000));
// This routine and the next are never run by these tests; their addresses are what the blocks are
// checked for.
void AreaRoutine(void**, const unsigned char*, intptr_t, HostAreaEvent*) {}
void EventRoutine(void*, EventRecord*, const unsigned char*, SInt16) {}
// Builds the expected form of a length-prefixed text: P("hi") is the byte 2 followed by "hi". The
// length is a single byte, so the text must not pass 255 characters. P("") is one zero byte, which
// Bytes would trim away, so it can't match an empty field.
std::string P(const char* text) { return std::string(1, char(std::strlen(text))) + text; }

// Every wrapper that calls the host writes only the fields its selector
// reads, over a block that is otherwise zero; the call is internal and the
// selector the one named.
TEST_F(ChartHostWrappersTest, EachWrapperFillsOnlyItsSelectorsFields) {
  const unsigned char kRef[] = "\x04[A]b";
  const unsigned char kTitle[] = "\x05Title";
  const unsigned char kHi[] = "\x02hi";
  // The literal is split because a hex escape takes in every hex digit that follows: in one piece,
  // a, b and c would become part of the escape. "\x03tip" can stay whole, as t is not a hex digit.
  const unsigned char kAbc[] =
      "\x03"
      "abc";
  const unsigned char kTip[] = "\x03tip";
  Rect rect{1, 2, 3, 4};
  HostVariable variable;
  Handle tokens = NewHandle(4);
  // The size matters: ChartSetArrayFromText is expected to send 7 in long2, the byte size of this
  // handle, next to the handle itself.
  Handle text = NewHandle(7);
  const SInt16 date[3] = {1, 2, 2003};
  const std::string dlg = A(kDialog);
  // A four-character constant is a number, so the block's long holds it and the table has to
  // expect its decimal text.
  const std::string mach = N(SInt32('MACH'));
  // Rows are independent of one another. Lambdas that capture by reference use the locals above,
  // which outlive the loop, so the addresses in the expected fields are the very ones the call
  // passes.
  struct Case {
    const char* wrapper;
    SInt32 selector;
    std::function<void()> call;
    // The complete set of non-zero fields, not a selection. The value "*" stands for a field that
    // must be there but whose value can't be known beforehand, as with address2 of
    // ChartFillArrayWithFields.
    Fields fields;
  };
  const Case cases[] = {
      {"ChartHostNextRecord", 3, [] { (void)ChartHostNextRecord(4); }, {{"tableNumber", "4"}}},
      {"ChartHostFirstRecord", 8, [] { (void)ChartHostFirstRecord(4); }, {{"tableNumber", "4"}}},
      {"ChartHostGotoSelectedRecord",
       5,
       [] { (void)ChartHostGotoSelectedRecord(4, 9); },
       {{"tableNumber", "4"}, {"position", "9"}, {"byte8", "1"}}},
      {"ChartHostRecordsInSelection",
       6,
       [] {
         // Left without a value on purpose in rows like this one: the wrapper needs somewhere to
         // write, but the test looks only at the block and never reads the output.
         SInt32 n;
         (void)ChartHostRecordsInSelection(4, &n);
       },
       {{"tableNumber", "4"}}},
      {"ChartHostSelectedRecordNumber",
       51,
       [] {
         SInt32 n;
         (void)ChartHostSelectedRecordNumber(4, &n);
       },
       {{"tableNumber", "4"}}},
      {"ChartHostSortSelection",
       13,
       [] { (void)ChartHostSortSelection(4); },
       {{"tableNumber", "4"}}},
      {"ChartHostQuerySelection",
       14,
       [] { (void)ChartHostQuerySelection(4); },
       {{"tableNumber", "4"}}},
      {"ChartHostCountTables",
       9,
       [] {
         SInt32 n;
         (void)ChartHostCountTables(&n);
       },
       {}},
      {"ChartHostCountFields",
       10,
       [] {
         SInt32 n;
         (void)ChartHostCountFields(4, &n);
       },
       {{"tableNumber", "4"}, {"long4", "911"}}},
      {"ChartHostGetTableInfo",
       11,
       [] {
         Boolean visible;
         Str255 name;
         (void)ChartHostGetTableInfo(4, &visible, name);
       },
       {{"tableNumber", "4"}, {"long4", "911"}}},
      {"ChartHostGetFieldInfo, user numbering",
       12,
       [] {
         // This row and the next send the same selector. The third argument alone makes the
         // difference: true puts 911 in long4, false leaves long4 zero.
         SInt16 type;
         UInt16 attributes;
         (void)ChartHostGetFieldInfo(4, 2, true, &type, &attributes, nullptr);
       },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}, {"long4", "911"}}},
      {"ChartHostGetFieldInfo, real numbering",
       12,
       [] {
         SInt16 type;
         (void)ChartHostGetFieldInfo(4, 2, false, &type, nullptr, nullptr);
       },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostGetFieldType",
       12,
       [] {
         // The type and length wrappers have no selector of their own. Both go through 12, the
         // field information call, and send the same fields as its real-numbering form, without
         // 911.
         SInt16 type;
         (void)ChartHostGetFieldType(4, 2, &type);
       },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostGetFieldLength",
       12,
       [] {
         SInt32 length;
         (void)ChartHostGetFieldLength(4, 2, &length);
       },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostVirtualStructure", 301, [] { (void)ChartHostVirtualStructure(); }, {}},
      {"ChartHostTableToVisible",
       382,
       [] { (void)ChartHostTableToVisible(4); },
       {{"tableNumber", "4"}}},
      {"ChartHostFieldToVisible",
       383,
       [] { (void)ChartHostFieldToVisible(4, 2); },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostTableFromVisible",
       302,
       [] { (void)ChartHostTableFromVisible(4); },
       {{"tableNumber", "4"}}},
      {"ChartHostFieldFromVisible",
       303,
       [] { (void)ChartHostFieldFromVisible(4, 2); },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostParseFieldName",
       50,
       [&] {
         SInt16 t, f;
         (void)ChartHostParseFieldName(kRef, &t, &f);
       },
       {{"text", P("[A]b")}}},
      {"ChartHostFormulaToTE",
       116,
       [&] {
         // The token handle travels in address1 here, while ChartHostConvertFormula below sends
         // the same handle in handleOrPtr. The two selectors read different members, so one can't
         // serve as a model for the other.
         Handle te;
         (void)ChartHostFormulaToTE(tokens, &te);
       },
       {{"address1", A(tokens)}}},
      {"ChartHostConvertFormula",
       162,
       [&] { (void)ChartHostConvertFormula(tokens); },
       {{"handleOrPtr", A(tokens)}}},
      // Form dialogs.
      {"ChartNewDialog", 200, [] { (void)ChartNewDialog(); }, {}},
      {"ChartLoadDialogForm",
       201,
       [&] { (void)ChartLoadDialogForm("ct_axis", kTitle, &rect, 3, 4, 1, kDialog); },
       {{"text", "ct_axis"},
        {"name", P("Title")},
        {"address2", A(&rect)},
        {"shortArgument", "3"},
        {"long3", "4"},
        {"byte8", "1"},
        {"address4", dlg}}},
      {"ChartOpenDialogWindow",
       203,
       [] { (void)ChartOpenDialogWindow(kDialog, nullptr, nullptr); },
       {{"address1", dlg}}},
      {"ChartRunDialogWithFilter",
       203,
       [] { (void)ChartRunDialogWithFilter(kDialog, EventRoutine, nullptr, nullptr); },
       {{"address1", dlg},
        {"address2", A(reinterpret_cast<void*>(EventRoutine))},
        {"long3", mach}}},
      {"ChartDisposeDialog", 202, [] { ChartDisposeDialog(kDialog); }, {{"address1", dlg}}},
      {"ChartEnterDialog", 226, [] { ChartEnterDialog(kDialog); }, {{"address1", dlg}}},
      {"ChartLeaveDialog", 227, [] { ChartLeaveDialog(kDialog); }, {{"address1", dlg}}},
      {"ChartPushDialogContext",
       215,
       [] {
         void* saved;
         ChartPushDialogContext(kDialog, &saved);
       },
       {{"address1", dlg}}},
      {"ChartPopDialogContext",
       216,
       [&] { ChartPopDialogContext(kDialog, &rect); },
       {{"address1", dlg}, {"address2", A(&rect)}}},
      {"ChartNameEquals",
       214,
       [&] { (void)ChartNameEquals(kAbc, "abc"); },
       {{"text", P("abc")}, {"name", "abc"}}},
      {"ChartGetDialogLong",
       207,
       [] { (void)ChartGetDialogLong(kDialog, "vLong"); },
       {{"address1", dlg}, {"name", "vLong"}}},
      {"ChartSetDialogLong",
       208,
       [] { ChartSetDialogLong(kDialog, "vLong", -5); },
       {{"address1", dlg}, {"name", "vLong"}, {"pointer", "-5"}}},
      {"ChartGetDialogReal",
       209,
       [] { (void)ChartGetDialogReal(kDialog, "vReal"); },
       {{"address1", dlg}, {"name", "vReal"}}},
      {"ChartSetDialogReal",
       210,
       [] { ChartSetDialogReal(kDialog, "vReal", 2.5); },
       {{"address1", dlg}, {"name", "vReal"}, {"real", "2.5"}}},
      {"ChartGetDialogText",
       211,
       [] {
         // The output buffer does not appear among the expected fields. The host answers in the
         // block's own text, and the wrapper copies from there afterwards.
         Str255 out;
         ChartGetDialogText(kDialog, "vText", out);
       },
       {{"address1", dlg}, {"name", "vText"}}},
      {"ChartSetDialogText",
       212,
       [&] { ChartSetDialogText(kDialog, "vText", kHi); },
       {{"address1", dlg}, {"name", "vText"}, {"text", P("hi")}}},
      {"ChartSetDialogValue",
       206,
       [&] { ChartSetDialogValue(kDialog, "v", &variable); },
       {{"address1", dlg}, {"name", "v"}, {"handleOrPtr", A(&variable)}}},
      {"ChartGetDialogDate",
       231,
       [] {
         // As with the text above, the caller's array is not sent. The setter in the next row does
         // fill the block: {1, 2, 2003} becomes short1, short2 and short3 in that order.
         SInt16 out[3];
         ChartGetDialogDate(kDialog, "vDate", out);
       },
       {{"address1", dlg}, {"name", "vDate"}}},
      {"ChartSetDialogDate",
       230,
       [&] { ChartSetDialogDate(kDialog, "vDate", date); },
       {{"address1", dlg},
        {"name", "vDate"},
        {"short1", "1"},
        {"short2", "2"},
        {"short3", "2003"}}},
      {"ChartSetDialogVariableFlag",
       204,
       [] { ChartSetDialogVariableFlag(kDialog, "v", 2); },
       {{"address1", dlg}, {"name", "v"}, {"byte8", "2"}}},
      {"ChartEnableDialogVariable",
       251,
       [] { ChartEnableDialogVariable(kDialog, "v", true); },
       {{"address1", dlg}, {"name", "v"}, {"byte8", "1"}}},
      {"ChartShowDialogVariable",
       232,
       [] { ChartShowDialogVariable(kDialog, "v", true); },
       {{"address1", dlg}, {"name", "v"}, {"long2", "1"}}},
      {"ChartSetDialogAreaProc",
       221,
       [] { ChartSetDialogAreaProc(kDialog, "area", AreaRoutine); },
       {{"address1", dlg},
        {"name", "area"},
        {"pointer", N(intptr_t(AreaRoutine))},
        {"long3", mach}}},
      {"ChartInvalDialogObject",
       244,
       [] { ChartInvalDialogObject(kDialog, "area"); },
       {{"address1", dlg}, {"name", "area"}}},
      {"ChartSetDialogRealOf",
       252,
       [] { ChartSetDialogRealOf(kDialog, "v", 1.5); },
       {{"address1", dlg}, {"name", "v"}, {"long2", "1"}, {"real", "1.5"}}},
      {"ChartSetDialogNothing",
       252,
       [] { ChartSetDialogNothing(kDialog, "v"); },
       {{"address1", dlg}, {"name", "v"}, {"long2", "5"}}},
      {"ChartGetDialogEvent",
       237,
       [] { ChartGetDialogEvent(kDialog, nullptr, nullptr, nullptr); },
       {{"address1", dlg}}},
      {"ChartGetDialogArraySize",
       242,
       [] { (void)ChartGetDialogArraySize(kDialog, "a"); },
       {{"address1", dlg}, {"name", "a"}}},
      {"ChartGetArrayLong",
       219,
       [] { (void)ChartGetArrayLong(kDialog, "a", 3); },
       {{"address1", dlg}, {"name", "a"}, {"long2", "3"}}},
      {"ChartGetArrayText",
       218,
       [] {
         // The element number goes in long2, as it does for the other calls on a single array
         // element, so element 3 is expected as "3" there.
         Str255 out;
         ChartGetArrayText(kDialog, "a", 3, out);
       },
       {{"address1", dlg}, {"name", "a"}, {"long2", "3"}}},
      {"ChartSetArrayText",
       229,
       [&] { ChartSetArrayText(kDialog, "a", 3, kHi); },
       {{"address1", dlg}, {"name", "a"}, {"long2", "3"}, {"text", P("hi")}}},
      {"ChartSetArrayNumber",
       240,
       [] { ChartSetArrayNumber(kDialog, "a", 3, 9); },
       {{"address1", dlg}, {"name", "a"}, {"long2", "3"}, {"long3", "9"}}},
      {"ChartDeleteArrayElements",
       243,
       [] { ChartDeleteArrayElements(kDialog, "a", 2, 4); },
       {{"address1", dlg}, {"name", "a"}, {"long2", "2"}, {"long3", "4"}}},
      {"ChartSetArrayFromText",
       241,
       [&] { ChartSetArrayFromText(kDialog, "a", text, 0); },
       {{"address1", dlg}, {"name", "a"}, {"handleOrPtr", A(text)}, {"long2", "7"}}},
      {"ChartClearArray",
       239,
       [] { ChartClearArray(kDialog, "a"); },
       {{"address1", dlg}, {"name", "a"}}},
      {"ChartNewTextArray",
       228,
       [] { ChartNewTextArray(kDialog, "a"); },
       {{"address1", dlg}, {"name", "a"}}},
      {"ChartFillArrayFromList",
       223,
       [] { ChartFillArrayFromList(kDialog, "a", 'STR#', 14510); },
       {{"address1", dlg}, {"name", "a"}, {"long2", N(SInt32('STR#'))}, {"long3", "14510"}}},
      {"ChartFillArrayWithTables, visible",
       224,
       [&] { ChartFillArrayWithTables(kDialog, "a", &rect, false); },
       {{"address1", dlg}, {"name", "a"}, {"handleOrPtr", A(&rect)}, {"long4", "911"}}},
      {"ChartFillArrayWithTables, all",
       224,
       [] { ChartFillArrayWithTables(kDialog, "a", nullptr, true); },
       {{"address1", dlg}, {"name", "a"}}},
      {"ChartFillArrayWithFields",
       225,
       [] { ChartFillArrayWithFields(kDialog, "a", 4, "\x07", false); },
       {{"address1", dlg},
        {"name", "a"},
        {"tableNumber", "4"},
        {"address2", "*"},
        {"long4", "911"}}},
      // Messages, processes, printing and the environment.
      {"ChartAlert", 249, [&] { ChartAlert(kHi); }, {{"address1", A(kHi)}}},
      {"ChartConfirm", 250, [&] { (void)ChartConfirm(kHi); }, {{"address1", A(kHi)}}},
      {"ChartCheckStackSpace", 255, [] { (void)ChartCheckStackSpace(4096); }, {{"long1", "4096"}}},
      {"ChartShowTip",
       305,
       [&] { ChartShowTip(kTip, &rect); },
       {{"text", P("tip")}, {"pointer", N(SInt32('TIPS'))}, {"address1", A(&rect)}}},
      {"ChartCallMethod",
       118,
       [&] { (void)ChartCallMethod(7, text, 2); },
       {{"long1", "7"}, {"handleOrPtr", A(text)}, {"long2", "2"}}},
      {"ChartFindMethod",
       117,
       [&] {
         // An output the block knows nothing of: the row expects the name in text and no address
         // for the number.
         SInt32 m;
         (void)ChartFindMethod(kAbc, &m);
       },
       {{"text", P("abc")}}},
      {"ChartSetWindowTitle",
       66,
       [&] { (void)ChartSetWindowTitle(kHi, kWindow); },
       {{"text", P("hi")}, {"handleOrPtr", A(kWindow)}, {"pointer", N(intptr_t(kWindow))}}},
      {"ChartWindowProcess",
       90,
       [] {
         SInt32 p;
         (void)ChartWindowProcess(kWindow, &p);
       },
       {{"handleOrPtr", A(kWindow)}}},
      {"ChartCurrentProcess",
       91,
       [] {
         SInt32 p;
         (void)ChartCurrentProcess(&p);
       },
       {}},
      {"ChartHostCurrentFormNumber", 80, [] { (void)ChartHostCurrentFormNumber(); }, {}},
      {"ChartGetDialogFormNumber",
       234,
       [] { (void)ChartGetDialogFormNumber(kDialog); },
       {{"address1", dlg}}},
      {"ChartToolBarState", 178, [] { (void)ChartToolBarState(); }, {}},
      {"ChartShowToolBar", 179, [] { ChartShowToolBar(2); }, {{"long1", "2"}}},
      {"ChartHostEnvironment", 56, [] { ChartHostEnvironment(); }, {}},
      {"ChartHostDocumentExists",
       127,
       [&] {
         // Besides the name, the row expects the two four-character codes in long3 and long4,
         // although the caller passes neither; the wrapper adds them itself.
         Boolean exists;
         (void)ChartHostDocumentExists(kAbc, &exists);
       },
       {{"text", P("abc")}, {"long3", N(SInt32('Q706'))}, {"long4", N(SInt32('CTDC'))}}},
  };
  // A fresh recorder for each row listens to that row's selector alone. A wrapper that used a
  // different selector would leave calls empty and stop the test at the count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrapper);
    RecordingSelectors host({c.selector});
    c.call();
    // Has to be an ASSERT, since the next line takes the first entry and an empty vector has none.
    ASSERT_EQ(host.calls.size(), 1u);
    const HostParamBlock& b = host.calls[0].block;
    EXPECT_EQ(b.internalCall, 1);
    // Not const, because a wildcard field that is present is overwritten with "*" before the
    // comparison. One that is missing is not added, so the comparison still fails for it.
    Fields fields = Written(b);
    // A pointer the wrapper made itself is only known to be there.
    for (auto& [name, value] : c.fields)
      if (value == "*" && fields.count(name) != 0) fields[name] = "*";
    EXPECT_EQ(fields, c.fields);
  }
  // The wrappers only pass these two handles along, so they stay the test's own and are freed once
  // no row needs them.
  DisposeHandle(tokens);
  DisposeHandle(text);
}

// The host's version and environment land in the module's globals.
TEST_F(ChartHostWrappersTest, EnvironmentGivesTheHostVersionWord) {
  // Both globals start at values the call has to change, otherwise the 2053 from SetUp would
  // satisfy the check even if nothing were written. No recorder is installed, so the entry point's
  // own service for selector 56 answers.
  globals_.hostVersion = 0;
  globals_.hostStoresDocuments = 1;
  ChartHostEnvironment();
  EXPECT_EQ(globals_.hostVersion, 2053);
  EXPECT_EQ(globals_.hostStoresDocuments, 0);
}

// A table counts as visible unless the host says it is hidden, and always
// under a host older than 1104.
TEST_F(ChartHostWrappersTest, TableVisibilityFollowsTheHiddenFlagAndTheHostVersion) {
  // One question to selector 11 per row: the version the module believes it runs under, the word
  // the host answers, and the visibility expected from both.
  struct Case {
    SInt16 version;
    SInt32 hidden;
    Boolean visible;
  };
  // Only the first row is hidden. A flag of 2 still counts as visible, so the wrapper must not
  // take every non-zero word as hidden, and 1103 is the last version below the limit, where even a
  // flag of 1 is ignored.
  const Case cases[] = {{2053, 1, false}, {2053, 0, true}, {2053, 2, true}, {1103, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.hidden);
    globals_.hostVersion = c.version;
    RecordingSelectors host({11}, [&c](SInt32, HostParamBlock* b, int) {
      // The host's side of the answer: the hidden flag in the first long and the name "T1" with
      // its length byte in text.
      b->longs[0] = c.hidden;
      b->text[0] = 2;
      b->text[1] = 'T';
      b->text[2] = '1';
    });
    // Starts as the opposite of the expected value, so a wrapper that leaves the output alone
    // fails.
    Boolean visible = !c.visible;
    Str255 name = {0};
    EXPECT_EQ(ChartHostGetTableInfo(1, &visible, name), 0);
    EXPECT_EQ(visible, c.visible);
    // Three bytes are the length byte and the two characters of "T1".
    EXPECT_EQ(Bytes(name, 3), P("T1"));
  }
}

// Names and references reach the host cut to 247 characters; shorter ones
// whole.
TEST_F(ChartHostWrappersTest, LongNamesReachTheHostCutTo247) {
  // One length byte and 250 characters, three more than the block takes. The bytes after them are
  // not set, so a wrapper must go by the length byte.
  Str255 long250;
  long250[0] = 250;
  std::memset(long250 + 1, 'm', 250);
  Str255 short10;
  short10[0] = 10;
  std::memset(short10 + 1, 's', 10);
  struct Case {
    const char* wrapper;
    SInt32 selector;
    std::function<void(ConstStr255Param)> call;
  };
  // Each of these wrappers puts its name into the block's text field, which is why one check on
  // text fits all four rows.
  const Case cases[] = {
      {"ChartFindMethod", 117,
       [](ConstStr255Param n) {
         SInt32 m;
         (void)ChartFindMethod(n, &m);
       }},
      {"ChartHostParseFieldName", 50,
       [](ConstStr255Param n) {
         SInt16 t, f;
         (void)ChartHostParseFieldName(n, &t, &f);
       }},
      {"ChartSetWindowTitle", 66,
       [](ConstStr255Param n) { (void)ChartSetWindowTitle(n, kWindow); }},
      {"ChartHostDocumentExists", 127,
       [](ConstStr255Param n) {
         Boolean exists;
         (void)ChartHostDocumentExists(n, &exists);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrapper);
    RecordingSelectors host({c.selector});
    c.call(long250);
    // Goes to the same recorder, so the short name is the second entry and shows that the cut
    // leaves a text below the limit alone.
    c.call(short10);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].block.text[0], 247);
    // Looks at the whole field and not only at the length byte. Had characters 248 to 250 been
    // copied too, the trimmed text would be 251 bytes long instead of 248.
    EXPECT_EQ(Bytes(host.calls[0].block.text, 256),
              std::string(1, char(247)) + std::string(247, 'm'));
    EXPECT_EQ(host.calls[1].block.text[0], 10);
  }
}

// Form, variable and object names longer than their field end within it,
// still zero-terminated; the form's title is cut to 81 characters.
TEST_F(ChartHostWrappersTest, ZeroTerminatedNamesEndWithinTheirField) {
  // 300 characters against a 256-byte field leave 255 and the closing zero.
  const std::string longName(300, 'v');
  Str255 title;
  title[0] = 200;
  std::memset(title + 1, 't', 200);
  // One recorder for both selectors keeps the calls in the order made: the form is entry 0, the
  // variable entry 1.
  RecordingSelectors host({201, 207});
  (void)ChartLoadDialogForm(longName.c_str(), title, nullptr, 0, 0, 0, nullptr);
  (void)ChartGetDialogLong(kDialog, longName.c_str());
  ASSERT_EQ(host.calls.size(), 2u);
  const HostParamBlock& form = host.calls[0].block;
  // The form's name has no length byte: all 255 bytes are characters, and byte 255, checked next,
  // is the zero that ends them.
  EXPECT_EQ(Bytes(form.text, sizeof form.text), std::string(255, 'v'));
  EXPECT_EQ(form.text[255], 0);
  // The title sits in name with a length byte in front, so 200 characters show as a length of 81.
  // In the call after it the same member carries a zero-terminated name instead.
  EXPECT_EQ(form.name[0], 81);
  EXPECT_EQ(HostBlockName(&host.calls[1].block), std::string(255, 'v'));
}

// The field under a point: a table of 0 or below asks for the table too
// (49) and takes the host's answer; a table given asks within it (48) and
// keeps the caller's. This host serves neither, so a host that does is
// scripted.
TEST_F(ChartHostWrappersTest, FieldAtPointChoosesItsSelectorByTheTableGiven) {
  struct Case {
    SInt16 table;
    SInt32 selector;
    SInt16 tableAfter, field;
  };
  // With table 0 the question goes to 49 and the host's table 3 comes back. With table 5 it goes
  // to 48, and the caller still has 5 afterwards.
  const Case cases[] = {{0, 49, 3, 4}, {-2, 49, 3, 4}, {5, 48, 5, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // Made anew for each row, so the count of one call below refers to this row alone.
    hosttest::ScriptedHost host;
    host.On(49, [](HostParamBlock* b) {
      b->tableNumber = 3;
      b->fieldNumber = 4;
    });
    host.On(48, [](HostParamBlock* b) {
      // A table number the caller must not get to see: for selector 48 the row expects 5 after the
      // call, so a wrapper copying the 8 fails.
      b->tableNumber = 8;
      b->fieldNumber = 6;
    });
    SInt16 table = c.table, field = 0;
    // Point lists the vertical coordinate first, so 40 is vertical and 30 horizontal. The block
    // takes them the other way round, which the unequal values bring to light.
    EXPECT_EQ(ChartHostFieldAtPoint(Point{40, 30}, &table, &field), 0);
    ASSERT_EQ(host.Calls().size(), 1u);
    const hosttest::HostCall& call = host.Calls()[0];
    EXPECT_EQ(call.selector, c.selector);
    EXPECT_TRUE(call.internal);
    // The table goes into the block as given, also when it is 0 or -2; choosing the selector does
    // not change the number sent.
    EXPECT_EQ(call.in.tableNumber, c.table);
    EXPECT_EQ(call.in.longs[0], 30);  // horizontal
    EXPECT_EQ(call.in.longs[1], 40);  // vertical
    EXPECT_EQ(table, c.tableAfter);
    EXPECT_EQ(field, c.field);
  }
}

// A dialog's passes: false until the host says the dialog is finished, each
// pass leaving the name of the object that ended it and the state byte.
TEST_F(ChartHostWrappersTest, DialogPassesRunUntilTheHostFinishesTheDialog) {
  const char* const kEnders[] = {"bNext", "bPrevious", "bOK"};
  // The script depends on the call number: passes 1 and 2 name a button and give state 7, and pass
  // 3 names "bOK", gives state 0 and sets byte9, the finished mark.
  RecordingSelectors host({203}, [&kEnders](SInt32, HostParamBlock* b, int call) {
    const char* ender = kEnders[call - 1];
    // On the way back the name has a length byte in front, unlike the zero-terminated names other
    // wrappers send in the same member.
    b->name[0] = UInt8(std::strlen(ender));
    std::memcpy(b->name + 1, ender, std::strlen(ender));
    b->byte8 = UInt8(call == 3 ? 0 : 7);
    b->byte9 = call == 3 ? 1 : 0;
  });
  std::vector<std::string> names;
  std::vector<int> states;
  Boolean finished = false;
  // Ends as soon as the wrapper answers true, so the number of collected names is also the number
  // of passes; the comparison with three names below depends on that.
  for (int pass = 0; pass < 5 && !finished; ++pass) {
    Str255 name = {0};
    // The script never answers 99, so a state byte the wrapper failed to write would show up in
    // the list.
    UInt8 state = 99;
    finished = ChartOpenDialogWindow(kDialog, name, &state);
    names.push_back(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    states.push_back(state);
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(names, (std::vector<std::string>{"bNext", "bPrevious", "bOK"}));
  EXPECT_EQ(states, (std::vector<int>{7, 7, 0}));
  // The same passes with the module's routine for the form's events.
  RecordingSelectors again({203}, [](SInt32, HostParamBlock* b, int) { b->byte9 = 1; });
  // The later recorder has taken over selector 203, so a single pass finishes. Null for both
  // outputs is allowed: the caller may want the finished answer alone.
  EXPECT_TRUE(ChartRunDialogWithFilter(kDialog, EventRoutine, nullptr, nullptr));
}

// Texts the host writes are read within their field and the wrapper's
// limit, however long the host says they are.
TEST_F(ChartHostWrappersTest, HostTextsAreReadWithinTheirLimits) {
  // Fills the field to its last byte and leaves no closing zero, while the length byte says
  // whatever the case wants. Only a limit in the wrapper can then end the text at the right place.
  const auto fill = [](unsigned char* field, size_t n, UInt8 length, char c) {
    field[0] = length;
    std::memset(field + 1, c, n - 1);
  };
  struct Case {
    const char* wrapper;
    SInt32 selector;
    std::function<void(HostParamBlock*)> answer;
    std::function<std::string()> read;
    // The smaller of the length given and the wrapper's limit. An array element of 200 characters
    // comes back as 80, whereas a dialog text of 255 comes back whole.
    size_t expected;
  };
  const Case cases[] = {
      {"ChartGetDialogText, 255", 211,
       [&](HostParamBlock* b) { fill(b->text, sizeof b->text, 255, 't'); },
       [] {
         Str255 out;
         ChartGetDialogText(kDialog, "v", out);
         return std::string(reinterpret_cast<char*>(out + 1), out[0]);
       },
       255},
      {"ChartGetArrayText, 200 given", 218,
       [&](HostParamBlock* b) { fill(b->text, sizeof b->text, 200, 'e'); },
       [] {
         Str255 out;
         ChartGetArrayText(kDialog, "a", 1, out);
         return std::string(reinterpret_cast<char*>(out + 1), out[0]);
       },
       80},
      {"ChartGetDialogEvent, object", 237,
       [&](HostParamBlock* b) { fill(b->name, sizeof b->name, 120, 'o'); },
       [] {
         // Object and variable are asked for in separate rows, each with null for the other
         // outputs, which shows that either can be left out. The object comes from the block's
         // name and the variable from its text.
         Str255 object;
         ChartGetDialogEvent(kDialog, object, nullptr, nullptr);
         return std::string(reinterpret_cast<char*>(object + 1), object[0]);
       },
       80},
      {"ChartGetDialogEvent, variable", 237,
       [&](HostParamBlock* b) { fill(b->text, sizeof b->text, 120, 'v'); },
       [] {
         Str255 variable;
         ChartGetDialogEvent(kDialog, nullptr, variable, nullptr);
         return std::string(reinterpret_cast<char*>(variable + 1), variable[0]);
       },
       80},
      {"ChartOpenDialogWindow, 255", 203,
       [&](HostParamBlock* b) { fill(b->name, sizeof b->name, 255, 'n'); },
       [] {
         Str255 name;
         (void)ChartOpenDialogWindow(kDialog, name, nullptr);
         return std::string(reinterpret_cast<char*>(name + 1), name[0]);
       },
       255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrapper);
    RecordingSelectors host({c.selector}, [&c](SInt32, HostParamBlock* b, int) { c.answer(b); });
    const std::string text = c.read();
    EXPECT_EQ(text.size(), c.expected);
    // Every character the script wrote is non-zero, so a zero here would mean the text was not
    // taken wholly from the filled field.
    EXPECT_EQ(text.find('\0'), std::string::npos);
  }
}

// The form event belongs to the dialog asked about only when the host names
// that dialog.
TEST_F(ChartHostWrappersTest, DialogEventSaysWhetherItIsTheDialogsOwn) {
  // The dialog itself, some other non-null address, and null. The last two must both answer false,
  // so a test for non-null alone would not do.
  for (void* owner : {static_cast<void*>(kDialog), kWindow, static_cast<void*>(nullptr)}) {
    // The owner is answered in the fourth address, called "address4" in the field maps above.
    RecordingSelectors host(
        {237}, [owner](SInt32, HostParamBlock* b, int) { b->longAddresses[3] = owner; });
    // Preset to the wrong answer, so the check needs a real write from the wrapper.
    Boolean mine = owner != kDialog;
    ChartGetDialogEvent(kDialog, nullptr, nullptr, &mine);
    EXPECT_EQ(mine, owner == kDialog);
  }
}

// Answers that are flags or numbers from a word of the block: a low byte,
// the host's -1 read as nothing, the neutral value on an error.
TEST_F(ChartHostWrappersTest, WordAnswersAreReadAsTheirRowsSay) {
  // Each row sets just the words its wrapper should read and leaves the rest as sent, so a wrapper
  // reading a neighbouring word gets a different number.
  struct Case {
    const char* wrapper;
    SInt32 selector;
    std::function<void(HostParamBlock*)> answer;
    std::function<SInt32()> call;
    SInt32 expected;
  };
  const unsigned char kMessage[] = "\x02ok";
  // The confirm rows show the low byte at work: 0x201 ends in 01 and means yes, while 0x200 ends
  // in 00 and means no though the word is not zero. The value on an error differs by wrapper: 0
  // for the tool bar, -1 for an array size, 1 for the current form number.
  const Case cases[] = {
      {"ChartToolBarState shown", 178, [](HostParamBlock* b) { b->longs[0] = 0x101; },
       [] { return SInt32(ChartToolBarState()); }, 1},
      {"ChartToolBarState not served", 178, [](HostParamBlock* b) { b->error = -1; },
       [] { return SInt32(ChartToolBarState()); }, 0},
      {"ChartConfirm accepted", 250, [](HostParamBlock* b) { b->longs[1] = 0x201; },
       [&] { return SInt32(ChartConfirm(kMessage)); }, 1},
      {"ChartConfirm refused", 250, [](HostParamBlock* b) { b->longs[1] = 0x200; },
       [&] { return SInt32(ChartConfirm(kMessage)); }, 0},
      {"ChartCheckStackSpace", 255, [](HostParamBlock* b) { b->longs[1] = 65536; },
       [] { return ChartCheckStackSpace(1024); }, 65536},
      {"ChartGetDialogArraySize", 242, [](HostParamBlock* b) { b->longs[1] = 6; },
       [] { return ChartGetDialogArraySize(kDialog, "a"); }, 6},
      {"ChartGetDialogArraySize, dead dialog", 242, [](HostParamBlock* b) { b->error = -1; },
       [] { return ChartGetDialogArraySize(kDialog, "a"); }, -1},
      {"ChartGetDialogLong", 207, [](HostParamBlock* b) { b->pointer = -42; },
       [] { return ChartGetDialogLong(kDialog, "v"); }, -42},
      {"ChartGetArrayLong", 219, [](HostParamBlock* b) { b->longs[2] = 31; },
       [] { return ChartGetArrayLong(kDialog, "a", 2); }, 31},
      {"ChartGetDialogFormNumber", 234, [](HostParamBlock* b) { b->longs[1] = 3; },
       [] { return SInt32(ChartGetDialogFormNumber(kDialog)); }, 3},
      {"ChartHostCurrentFormNumber", 80, [](HostParamBlock* b) { b->longs[0] = 4; },
       [] { return SInt32(ChartHostCurrentFormNumber()); }, 4},
      {"ChartHostCurrentFormNumber, no answer", 80, [](HostParamBlock* b) { b->error = -1; },
       [] { return SInt32(ChartHostCurrentFormNumber()); }, 1},
      {"ChartNameEquals", 214, [](HostParamBlock* b) { b->byte8 = 1; },
       [&] { return SInt32(ChartNameEquals(kMessage, "ok")); }, 1},
      {"ChartHostVirtualStructure", 301, [](HostParamBlock* b) { b->longs[0] = 1; },
       [] { return SInt32(ChartHostVirtualStructure()); }, 1},
      {"ChartCurrentProcess, error", 91,
       [](HostParamBlock* b) {
         // The block carries both a plausible number and an error. The error must win, so the 5
         // may not reach the caller.
         b->longs[0] = 5;
         b->error = -1;
       },
       [] {
         // Neither the host's 5 nor the expected 0, so an output left untouched is told apart from
         // one wrongly filled.
         SInt32 p = 77;
         (void)ChartCurrentProcess(&p);
         return p;
       },
       0},
      {"ChartWindowProcess", 90, [](HostParamBlock* b) { b->longs[0] = 6; },
       [] {
         SInt32 p = 0;
         (void)ChartWindowProcess(kWindow, &p);
         return p;
       },
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrapper);
    RecordingSelectors host({c.selector}, [&c](SInt32, HostParamBlock* b, int) { c.answer(b); });
    EXPECT_EQ(c.call(), c.expected);
  }
}

// The formula text goes to the host in a handle of its own and comes back
// from what the handle holds then, at most 255 characters; the handle is
// the wrapper's to free.
TEST_F(ChartHostWrappersTest, EditedFormulaComesBackFromTheHandle) {
  // grownTo is the size the scripted host gives the handle, answer the word it returns, and length
  // and changed are what the caller should find afterwards.
  struct Case {
    const char* what;
    Size grownTo;  // 0: the host leaves the text
    SInt32 answer;
    size_t length;
    Boolean changed;
  };
  // The last row returns 300 characters, of which 255 remain, since a length byte can't count
  // further.
  const Case cases[] = {{"left as it was", 0, 0, 5, false},
                        {"rewritten longer", 12, 1, 12, true},
                        {"past 255", 300, 1, 255, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The characters are copied out during the call, because the handle is gone once the wrapper
    // returns.
    std::string seen;
    RecordingSelectors host({248}, [&](SInt32, HostParamBlock* b, int) {
      auto h = static_cast<Handle>(b->handleOrPtr);
      // The handle's size alone tells the length: five bytes for "a + b", with neither a length
      // byte nor a closing zero.
      seen.assign(*h, size_t(GetHandleSize(h)));
      if (c.grownTo != 0) {
        // Resizing may move the block, so the handle is followed anew for the fill; a pointer
        // taken from it before this line must not be used after it.
        SetHandleSize(h, c.grownTo);
        ASSERT_EQ(MemError(), noErr);
        std::memset(*h, 'r', size_t(c.grownTo));
      }
      b->longs[0] = c.answer;
    });
    // Serves as input and output at once. Str255 has room for 255 characters, so the longest
    // result fits in place.
    Str255 text =
        "\x05"
        "a + b";
    EXPECT_EQ(ChartEditFormula(text), c.changed);
    EXPECT_EQ(seen, "a + b");
    EXPECT_EQ(text[0], c.length);
    if (c.grownTo != 0) {
      // With the length in byte 0, the index c.length is the last character; for the 300-byte case
      // that is 255, the final byte of the array.
      EXPECT_EQ(text[c.length], 'r');
    }
  }
}

// A dialog picture is a copy of the 'PICT' resource six zero bytes longer,
// handed over to the host; one the host refuses is freed again (the
// sanitizer run sees no leak).
TEST_F(ChartHostWrappersTest, DialogPictureIsACopyOfTheResourceHandedOver) {
  // The path comes from the environment, so the test needs Q7_RESOURCE_FILE set and fails at once
  // when it is not.
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  ASSERT_NE(resources, nullptr);
  // The file stays open over both rounds, because the wrapper looks the picture up by its number,
  // as the test does here.
  const SInt16 file = platform::OpenResFileAtPath(resources, fsRdPerm);
  ASSERT_GT(file, 0);
  PicHandle picture = GetPicture(9000);
  ASSERT_NE(picture, nullptr);
  // A copy of the bytes taken before any call, so the comparison below does not depend on what
  // becomes of the resource handle.
  const std::string original(*reinterpret_cast<Handle>(picture),
                             size_t(GetHandleSize(reinterpret_cast<Handle>(picture))));
  // 0 is a host that accepts the picture and -1 one that refuses it. Who owns the copy afterwards
  // depends on this value alone.
  for (SInt16 refusal : {SInt16(0), SInt16(-1)}) {
    SCOPED_TRACE(refusal);
    Handle given = nullptr;
    RecordingSelectors host({213}, [&](SInt32, HostParamBlock* b, int) {
      given = static_cast<Handle>(b->handleOrPtr);
      b->error = refusal;
    });
    ChartSetDialogPicture(kDialog, "vPicture", 9000);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(HostBlockName(&host.calls[0].block), "vPicture");
    ASSERT_NE(given, nullptr);
    // After a refusal the pointer in given is stale. It may be tested against null, as above, but
    // not followed, so the size and content checks are for the accepted round only.
    if (refusal != 0) continue;  // the wrapper's to free, and freed
    // An ASSERT, as the reads that follow go six bytes past the length of the original.
    ASSERT_EQ(size_t(GetHandleSize(given)), original.size() + 6);
    EXPECT_EQ(std::string(*given, original.size()), original);
    EXPECT_EQ(std::string(*given + original.size(), 6), std::string(6, '\0'));
    // The test stands in for the host that accepted the picture, and so has to free it.
    DisposeHandle(given);
  }
  CloseResFile(file);
}

// A picture the resources lack makes no call.
TEST_F(ChartHostWrappersTest, MissingDialogPictureMakesNoCall) {
  RecordingSelectors host({213});
  ChartSetDialogPicture(kDialog, "vPicture", 31999);
  // A wrapper that sent an empty handle to say there is no picture would fail here: the lookup
  // must come before the call.
  EXPECT_TRUE(host.calls.empty());
}

// The link services are not served: every wrapper answers its fixed value
// and writes the neutral outputs, with no host call.
TEST_F(ChartHostWrappersTest, LinkServicesAnswerWithoutTheHost) {
  // The recorder is there only to stay empty; a wrapper that asked the host through one of these
  // selectors would leave an entry.
  RecordingSelectors host({1, 2, 3});
  ChartLinkDescriptor link;
  // The reference and the name are filled so that ChartLinkChooseItem has something to change.
  link.reference = 12;
  link.name[0] = 3;
  std::memcpy(link.name + 1, "pub", 3);
  // The number and the handle both start non-neutral, so the 0 and the null after
  // ChartLinkFetchData must have been written by it.
  SInt32 value = 9;
  Handle data = reinterpret_cast<Handle>(&value);
  EXPECT_EQ(ChartLinkFetchData(&value, &data, &link), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(ChartLinkBindSubscriber(&link, 3), 0);
  // Even a link compared with itself is not the same item, so a caller can't use this to recognise
  // a link it already holds.
  EXPECT_FALSE(ChartLinkSameItem(&link, &link));
  // Works on a copy, because choosing overwrites the reference with the 44 passed in and empties
  // the name, while later calls still use link.
  ChartLinkDescriptor chosen = link;
  EXPECT_EQ(ChartLinkChooseItem(&chosen, 44, 0, 0), 1);
  EXPECT_EQ(chosen.reference, 44);
  EXPECT_EQ(chosen.name[0], 0);
  EXPECT_EQ(ChartLinkReportPublication(nullptr, &link, 1), 0);
  EXPECT_EQ(ChartLinkRelease(&link), 0);
  EXPECT_EQ(ChartLinkRemove(&link), 0);
  EXPECT_EQ(ChartLinkSendData(&link, 1, 2, 3, link.name, 4, nullptr), 0);
  // The name may be null: the answer is the same 0 as with a name.
  EXPECT_EQ(ChartLinkSendData(&link, 1, 2, 3, nullptr, 4, nullptr), 0);
  EXPECT_FALSE(ChartLinkServiceReady(&link));
  EXPECT_TRUE(host.calls.empty());
}

// The print job's session is shared as app/ shares it with plug-ins.
class ChartHostPrintingTest : public ChartHostWrappersTest {
 protected:
  // The base SetUp comes first, then the hooks, and the two counts last, so they are the state
  // just before the test body. Comparing with them, and not with zero, allows for a session held
  // elsewhere.
  void SetUp() override {
    ChartHostWrappersTest::SetUp();
    plugins::PrintSessionHooks() = {RetainPrintSession, ReleasePrintSession};
    users_ = PrintingSession().users;
    objects_ = platform::sim::LivePrintObjects();
  }
  // The counts are compared while the hooks are still installed. A test in this class therefore
  // has to release whatever it retained and end each job it began.
  void TearDown() override {
    // Nothing the wrappers took is left behind.
    EXPECT_EQ(PrintingSession().users, users_);
    EXPECT_EQ(platform::sim::LivePrintObjects(), objects_);
    plugins::PrintSessionHooks() = {};
    ChartHostWrappersTest::TearDown();
  }

 private:
  SInt32 users_ = 0;
  SInt32 objects_ = 0;
};

// Beginning a job answers the printing error as it stands, unchanged.
TEST_F(ChartHostPrintingTest, BeginPrintJobPassesThePrintingErrorOn) {
  // No error, a positive code and a negative one. All three fit in 16 bits, so the cast in the
  // comparison loses nothing.
  for (OSStatus error : {OSStatus(noErr), OSStatus(128), OSStatus(-30872)}) {
    SCOPED_TRACE(error);
    // Held by the test before the error is set, so there is a session to carry the error when the
    // job begins.
    RetainPrintSession();
    SetPrintSessionError(error);
    EXPECT_EQ(ChartBeginPrintJob(), SInt16(error));
    // Called after a failed begin as well; the user count in TearDown shows that the pair balances
    // in both cases.
    ChartEndPrintJob();
    // Cleared before the session is given up, so the error does not carry over into the next round
    // or the job below.
    SetPrintSessionError(noErr);
    ReleasePrintSession();
  }
  // With no session of anyone's before, the job makes and ends its own.
  EXPECT_EQ(ChartBeginPrintJob(), 0);
  // Read while the job is running: it shows the job holds a session, and TearDown later shows that
  // it let go of it.
  EXPECT_GT(PrintingSession().users, 0);
  ChartEndPrintJob();
}

// The print record: a classic record of fresh settings when the host has
// none current, a copy of the host's when it has; the session the host
// shared for the call is given back.
TEST_F(ChartHostPrintingTest, PrintRecordIsTheCallersOwnClassicRecord) {
  // No recorder is in place for this first half, so the entry point's own service answers.
  Handle record = nullptr;
  ChartGetPrintRecord(&record);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(GetHandleSize(record), kClassicPrintRecordSize);
  DisposeHandle(record);

  // Cleared and then marked at bytes 0 and 119, so that the comparison below can tell this record
  // from one of fresh settings.
  Handle current = NewHandleClear(kClassicPrintRecordSize);
  (*current)[0] = 0x0A;
  (*current)[119] = 0x5E;
  {
    // Lives in a block of its own, so the script that lends out current is gone before the handle
    // is freed.
    RecordingSelectors host(
        {130}, [current](SInt32, HostParamBlock* b, int) { b->handleOrPtr = current; });
    ChartGetPrintRecord(&record);
  }
  ASSERT_NE(record, nullptr);
  // Must be a different handle: the test frees both, and a shared one would be freed twice.
  EXPECT_NE(record, current);
  ASSERT_EQ(GetHandleSize(record), kClassicPrintRecordSize);
  EXPECT_EQ(std::memcmp(*record, *current, size_t(kClassicPrintRecordSize)), 0);
  DisposeHandle(record);
  DisposeHandle(current);
}

// ---- Over the real host's record and structure selectors, on a data file
// with a table of every field type and five records.

class ChartHostRecordsTest : public plugins::test::HostRecordFixture {
 protected:
  // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
  // here before going on without a data file.
  void SetUp() override {
    HostRecordFixture::SetUp();
    if (HasFatalFailure()) return;
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    savedGlobals_ = gChartGlobals;
    gChartGlobals = &globals_;
    globals_.hostVersion = 2053;
  }
  // The module is taken off this fixture's globals and callback first, and only then does the base
  // put away its own state.
  void TearDown() override {
    gChartGlobals = savedGlobals_;
    HostHooks().hostCallback = savedCallback_;
    HostRecordFixture::TearDown();
  }

  ChartGlobals globals_;

 private:
  HostCallbackProc savedCallback_ = nullptr;
  ChartGlobals* savedGlobals_ = nullptr;
};

// A string literal with its length byte written out, as the module's texts.
ConstStr255Param U(const char* s) { return reinterpret_cast<ConstStr255Param>(s); }
// Goes by the length byte alone, so an empty text gives "" whatever bytes follow it.
std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

TEST_F(ChartHostRecordsTest, StructureQuestionsAndTheirErrors) {
  using namespace recordtest;
  // The outputs are folded into one string, so that calls with different output types fit one
  // table. Type 1 and name "Amount" become "1 Amount".
  struct Case {
    const char* what;
    std::function<SInt16(std::string*)> call;  // the error; the output as text
    SInt16 error;
    std::string output;
  };
  // A local copy lets the lambdas capture the table number by value and not the fixture.
  const SInt16 people = people_;
  const Case cases[] = {
      {"fields of the table",
       [people](std::string* out) {
         SInt32 n = -7;
         const SInt16 e = ChartHostCountFields(people, &n);
         *out = N(n);
         return e;
       },
       0, "12"},
      {"fields of no table",
       [](std::string* out) {
         // On error 4001 the count must become 0, so 77 may not survive the call.
         SInt32 n = 77;
         const SInt16 e = ChartHostCountFields(999, &n);
         *out = N(n);
         return e;
       },
       4001, "0"},
      {"table name",
       [people](std::string* out) {
         Str255 name = "\x01x";
         Boolean visible = false;
         const SInt16 e = ChartHostGetTableInfo(people, &visible, name);
         *out = Text(name) + (visible ? " visible" : " hidden");
         return e;
       },
       0, "People visible"},
      {"name of no table stays",
       [](std::string* out) {
         // Here the preset name has to survive: an unknown table leaves the caller's name alone
         // and reports only the error.
         Str255 name = "\x01x";
         Boolean visible = false;
         const SInt16 e = ChartHostGetTableInfo(999, &visible, name);
         *out = Text(name);
         return e;
       },
       4001, "x"},
      {"field info",
       [people](std::string* out) {
         Str255 name;
         SInt16 type = 0;
         UInt16 attributes = 0;
         const SInt16 e = ChartHostGetFieldInfo(people, kReal, false, &type, &attributes, name);
         *out = N(type) + " " + Text(name);
         return e;
       },
       0, "1 Amount"},
      {"field info of no field",
       [people](std::string* out) {
         // Unlike the table name above, the field name is emptied on an error and the type becomes
         // -1. The expected text is thus "-1 " with nothing after the blank.
         Str255 name = "\x01x";
         SInt16 type = 0;
         const SInt16 e = ChartHostGetFieldInfo(people, 99, true, &type, nullptr, name);
         *out = N(type) + " " + Text(name);
         return e;
       },
       4003, "-1 "},
      {"field type",
       [people](std::string* out) {
         SInt16 type = 0;
         const SInt16 e = ChartHostGetFieldType(people, kDate, &type);
         *out = N(type);
         return e;
       },
       0, "4"},
      {"type of a field beyond the table",
       [people](std::string* out) {
         // The table has 12 fields, so 13 is the first number beyond it.
         SInt16 type = 0;
         const SInt16 e = ChartHostGetFieldType(people, 13, &type);
         *out = N(type);
         return e;
       },
       4003, "-1"},
      {"type in no table",
       [](std::string* out) {
         SInt16 type = 0;
         const SInt16 e = ChartHostGetFieldType(999, 1, &type);
         *out = N(type);
         return e;
       },
       4001, "-1"},
      {"alpha length",
       [people](std::string* out) {
         SInt32 length = 0;
         const SInt16 e = ChartHostGetFieldLength(people, kAlpha, &length);
         *out = N(length);
         return e;
       },
       0, "20"},
      {"a field reference",
       [](std::string* out) {
         // The length byte 0x0E is 14: eight characters for "[People]" and six for "Amount".
         SInt16 t = 0, f = 0;
         const SInt16 e = ChartHostParseFieldName(U("\x0E[People]Amount"), &t, &f);
         *out = N(t) + " " + N(f);
         return e;
       },
       0, N(people) + " 2"},
      {"a reference to nothing",
       [](std::string* out) {
         // Both start at 5, so the two zeros expected must have been written for the unknown name.
         SInt16 t = 5, f = 5;
         (void)ChartHostParseFieldName(U("\x09[Nobody]x"), &t, &f);
         *out = N(t) + " " + N(f);
         // A fixed 0 in place of the wrapper's own result, so this row checks the outputs and says
         // nothing about the error.
         return SInt16(0);
       },
       0, "0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    EXPECT_EQ(c.call(&out), c.error);
    EXPECT_EQ(out, c.output);
  }
  SInt32 tables = 0;
  EXPECT_EQ(ChartHostCountTables(&tables), 0);
  // At least, not exactly: a valid table number can't be above the count, but the file may hold
  // further tables.
  EXPECT_GE(tables, people_);
}

TEST_F(ChartHostRecordsTest, WalksTheSelectionThroughTheHost) {
  // Five records are selected, so valid positions run from 0 to 4.
  Select(5);
  SInt32 count = 0, position = -1;
  EXPECT_EQ(ChartHostRecordsInSelection(people_, &count), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(ChartHostFirstRecord(people_), 0);
  EXPECT_EQ(ChartHostNextRecord(people_), 0);
  EXPECT_EQ(ChartHostSelectedRecordNumber(people_, &position), 0);
  // Positions count from 0: the first record is 0, and one step on gives 1.
  EXPECT_EQ(position, 1);
  EXPECT_EQ(ChartHostGotoSelectedRecord(people_, 3), 0);
  EXPECT_EQ(ChartHostSelectedRecordNumber(people_, &position), 0);
  EXPECT_EQ(position, 3);
  EXPECT_TRUE(People().loaded);
  // In this selection position 3 is also record 3, which lets the host's own state confirm the
  // move.
  EXPECT_EQ(People().currentRecord, 3);
  // Outside the selection, and a table that does not exist.
  EXPECT_EQ(ChartHostGotoSelectedRecord(people_, 5), 4002);
  // Both are set away from 0, so the zeros checked after the two failing calls are the wrappers'
  // doing.
  count = position = 77;
  EXPECT_EQ(ChartHostRecordsInSelection(999, &count), 4001);
  EXPECT_EQ(ChartHostSelectedRecordNumber(999, &position), 4001);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(ChartHostSortSelection(999), 4001);
  EXPECT_EQ(ChartHostSortSelection(people_), 0);
}

// What this host does not serve answers -1, and every output the wrappers
// write "when no error" gets its neutral value.
TEST_F(ChartHostRecordsTest, UnservedSelectorsGiveNeutralOutputs) {
  const Point where{40, 30};
  // Table 0 picks selector 49. The field starts at 9 so that its reset to 0 can be seen.
  SInt16 table = 0, field = 9;
  EXPECT_EQ(ChartHostFieldAtPoint(where, &table, &field), -1);  // 49
  EXPECT_EQ(table, 0);
  EXPECT_EQ(field, 0);
  // Now a table is given, which picks 48. On an error the caller keeps the 5 and only the field is
  // reset.
  table = 5;
  field = 9;
  EXPECT_EQ(ChartHostFieldAtPoint(where, &table, &field), -1);  // 48
  EXPECT_EQ(table, 5);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(ChartHostPrepareCall(), -1);  // 65
  // Starts as true, so that false has to come from the wrapper when the host gives no answer.
  Boolean exists = true;
  EXPECT_EQ(ChartHostDocumentExists(U("\x03"
                                      "doc"),
                                    &exists),
            -1);  // 127
  EXPECT_FALSE(exists);
  // The length passed with it is 4, so the literal's closing zero is not part of the document.
  const char bytes[] = "CTDC";
  EXPECT_EQ(ChartHostSaveDocument(U("\x03"
                                    "doc"),
                                  'Q706', 'CTDC', bytes, 4),
            -1);  // 101
  // Any non-null address will do; it is there to be replaced by null and is never followed.
  Handle document = reinterpret_cast<Handle>(&table);
  EXPECT_EQ(ChartHostLoadDocument(U("\x03"
                                    "doc"),
                                  &document),
            -1);  // 100
  EXPECT_EQ(document, nullptr);
  // A method no one has: found as number 0.
  SInt32 method = 77;
  // The call succeeds even though there is no such method, so a caller has to look at the number
  // and not at the error.
  EXPECT_EQ(ChartFindMethod(U("\x04none"), &method), 0);  // 117
  EXPECT_EQ(method, 0);
  // No registered list: no structure of the user's own.
  EXPECT_FALSE(ChartHostVirtualStructure());  // 301
  Handle te = reinterpret_cast<Handle>(&table);
  // The tokens may be null here; the output is still set to null when the call fails.
  EXPECT_EQ(ChartHostFormulaToTE(nullptr, &te), -1);  // 116
  EXPECT_EQ(te, nullptr);
}

}  // namespace
}  // namespace chart_host_wrappers_test
