#include "chart/base/ChartHostWrappers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/PrintRecords.h"
#include "platform/Memory.h"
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

std::string Bytes(const unsigned char* p, size_t n) {
  while (n > 0 && p[n - 1] == 0) --n;
  return std::string(reinterpret_cast<const char*>(p), n);
}
std::string N(long long v) { return std::to_string(v); }
std::string A(const void* p) { return std::to_string(uintptr_t(p)); }
std::string Real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

Fields Written(const HostParamBlock& b) {
  Fields f;
  const auto number = [&f](const char* name, long long v) {
    if (v != 0) f[name] = N(v);
  };
  const auto address = [&f](const char* name, const void* p) {
    if (p != nullptr) f[name] = A(p);
  };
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
  explicit RecordingSelectors(std::vector<SInt32> selectors, Answer answer = {})
      : selectors_(std::move(selectors)), answer_(std::move(answer)) {
    for (SInt32 s : selectors_)
      plugins::SetHostSelector(s, [this, s](HostParamBlock* b) {
        calls.push_back({s, *b});
        if (answer_) answer_(s, b, int(calls.size()));
      });
  }
  ~RecordingSelectors() { plugins::ResetHostSelectorsForTests(); }
  RecordingSelectors(const RecordingSelectors&) = delete;
  RecordingSelectors& operator=(const RecordingSelectors&) = delete;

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
  void SetUp() override {
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    savedGlobals_ = gChartGlobals;
    gChartGlobals = &globals_;
    globals_.hostVersion = 2053;
  }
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

const ChartDialogRef kDialog = reinterpret_cast<ChartDialogRef>(uintptr_t(0x5000));
void* const kWindow = reinterpret_cast<void*>(uintptr_t(0x6000));
void AreaRoutine(void**, const unsigned char*, intptr_t, HostAreaEvent*) {}
void EventRoutine(void*, EventRecord*, const unsigned char*, SInt16) {}
std::string P(const char* text) { return std::string(1, char(std::strlen(text))) + text; }

// Every wrapper that calls the host writes only the fields its selector
// reads, over a block that is otherwise zero; the call is internal and the
// selector the one named.
TEST_F(ChartHostWrappersTest, EachWrapperFillsOnlyItsSelectorsFields) {
  const unsigned char kRef[] = "\x04[A]b";
  const unsigned char kTitle[] = "\x05Title";
  const unsigned char kHi[] = "\x02hi";
  const unsigned char kAbc[] = "\x03"
                               "abc";
  const unsigned char kTip[] = "\x03tip";
  Rect rect{1, 2, 3, 4};
  HostVariable variable;
  Handle tokens = NewHandle(4);
  Handle text = NewHandle(7);
  const SInt16 date[3] = {1, 2, 2003};
  const std::string dlg = A(kDialog);
  const std::string mach = N(SInt32('MACH'));
  struct Case {
    const char* wrapper;
    SInt32 selector;
    std::function<void()> call;
    Fields fields;
  };
  const Case cases[] = {
      {"ChartHostNextRecord", 3, [] { (void)ChartHostNextRecord(4); }, {{"tableNumber", "4"}}},
      {"ChartHostFirstRecord", 8, [] { (void)ChartHostFirstRecord(4); }, {{"tableNumber", "4"}}},
      {"ChartHostGotoSelectedRecord", 5, [] { (void)ChartHostGotoSelectedRecord(4, 9); },
       {{"tableNumber", "4"}, {"position", "9"}, {"byte8", "1"}}},
      {"ChartHostRecordsInSelection", 6,
       [] {
         SInt32 n;
         (void)ChartHostRecordsInSelection(4, &n);
       },
       {{"tableNumber", "4"}}},
      {"ChartHostSelectedRecordNumber", 51,
       [] {
         SInt32 n;
         (void)ChartHostSelectedRecordNumber(4, &n);
       },
       {{"tableNumber", "4"}}},
      {"ChartHostSortSelection", 13, [] { (void)ChartHostSortSelection(4); },
       {{"tableNumber", "4"}}},
      {"ChartHostQuerySelection", 14, [] { (void)ChartHostQuerySelection(4); },
       {{"tableNumber", "4"}}},
      {"ChartHostCountTables", 9,
       [] {
         SInt32 n;
         (void)ChartHostCountTables(&n);
       },
       {}},
      {"ChartHostCountFields", 10,
       [] {
         SInt32 n;
         (void)ChartHostCountFields(4, &n);
       },
       {{"tableNumber", "4"}, {"long4", "911"}}},
      {"ChartHostGetTableInfo", 11,
       [] {
         Boolean visible;
         Str255 name;
         (void)ChartHostGetTableInfo(4, &visible, name);
       },
       {{"tableNumber", "4"}, {"long4", "911"}}},
      {"ChartHostGetFieldInfo, user numbering", 12,
       [] {
         SInt16 type;
         UInt16 attributes;
         (void)ChartHostGetFieldInfo(4, 2, true, &type, &attributes, nullptr);
       },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}, {"long4", "911"}}},
      {"ChartHostGetFieldInfo, real numbering", 12,
       [] {
         SInt16 type;
         (void)ChartHostGetFieldInfo(4, 2, false, &type, nullptr, nullptr);
       },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostGetFieldType", 12,
       [] {
         SInt16 type;
         (void)ChartHostGetFieldType(4, 2, &type);
       },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostGetFieldLength", 12,
       [] {
         SInt32 length;
         (void)ChartHostGetFieldLength(4, 2, &length);
       },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostVirtualStructure", 301, [] { (void)ChartHostVirtualStructure(); }, {}},
      {"ChartHostTableToVisible", 382, [] { (void)ChartHostTableToVisible(4); },
       {{"tableNumber", "4"}}},
      {"ChartHostFieldToVisible", 383, [] { (void)ChartHostFieldToVisible(4, 2); },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostTableFromVisible", 302, [] { (void)ChartHostTableFromVisible(4); },
       {{"tableNumber", "4"}}},
      {"ChartHostFieldFromVisible", 303, [] { (void)ChartHostFieldFromVisible(4, 2); },
       {{"tableNumber", "4"}, {"fieldNumber", "2"}}},
      {"ChartHostParseFieldName", 50,
       [&] {
         SInt16 t, f;
         (void)ChartHostParseFieldName(kRef, &t, &f);
       },
       {{"text", P("[A]b")}}},
      {"ChartHostFormulaToTE", 116,
       [&] {
         Handle te;
         (void)ChartHostFormulaToTE(tokens, &te);
       },
       {{"address1", A(tokens)}}},
      {"ChartHostConvertFormula", 162, [&] { (void)ChartHostConvertFormula(tokens); },
       {{"handleOrPtr", A(tokens)}}},
      // Form dialogs.
      {"ChartNewDialog", 200, [] { (void)ChartNewDialog(); }, {}},
      {"ChartLoadDialogForm", 201,
       [&] { (void)ChartLoadDialogForm("ct_axis", kTitle, &rect, 3, 4, 1, kDialog); },
       {{"text", "ct_axis"},
        {"name", P("Title")},
        {"address2", A(&rect)},
        {"shortArgument", "3"},
        {"long3", "4"},
        {"byte8", "1"},
        {"address4", dlg}}},
      {"ChartOpenDialogWindow", 203, [] { (void)ChartOpenDialogWindow(kDialog, nullptr, nullptr); },
       {{"address1", dlg}}},
      {"ChartRunDialogWithFilter", 203,
       [] { (void)ChartRunDialogWithFilter(kDialog, EventRoutine, nullptr, nullptr); },
       {{"address1", dlg},
        {"address2", A(reinterpret_cast<void*>(EventRoutine))},
        {"long3", mach}}},
      {"ChartDisposeDialog", 202, [] { ChartDisposeDialog(kDialog); }, {{"address1", dlg}}},
      {"ChartEnterDialog", 226, [] { ChartEnterDialog(kDialog); }, {{"address1", dlg}}},
      {"ChartLeaveDialog", 227, [] { ChartLeaveDialog(kDialog); }, {{"address1", dlg}}},
      {"ChartPushDialogContext", 215,
       [] {
         void* saved;
         ChartPushDialogContext(kDialog, &saved);
       },
       {{"address1", dlg}}},
      {"ChartPopDialogContext", 216, [&] { ChartPopDialogContext(kDialog, &rect); },
       {{"address1", dlg}, {"address2", A(&rect)}}},
      {"ChartNameEquals", 214, [&] { (void)ChartNameEquals(kAbc, "abc"); },
       {{"text", P("abc")}, {"name", "abc"}}},
      {"ChartGetDialogLong", 207, [] { (void)ChartGetDialogLong(kDialog, "vLong"); },
       {{"address1", dlg}, {"name", "vLong"}}},
      {"ChartSetDialogLong", 208, [] { ChartSetDialogLong(kDialog, "vLong", -5); },
       {{"address1", dlg}, {"name", "vLong"}, {"pointer", "-5"}}},
      {"ChartGetDialogReal", 209, [] { (void)ChartGetDialogReal(kDialog, "vReal"); },
       {{"address1", dlg}, {"name", "vReal"}}},
      {"ChartSetDialogReal", 210, [] { ChartSetDialogReal(kDialog, "vReal", 2.5); },
       {{"address1", dlg}, {"name", "vReal"}, {"real", "2.5"}}},
      {"ChartGetDialogText", 211,
       [] {
         Str255 out;
         ChartGetDialogText(kDialog, "vText", out);
       },
       {{"address1", dlg}, {"name", "vText"}}},
      {"ChartSetDialogText", 212, [&] { ChartSetDialogText(kDialog, "vText", kHi); },
       {{"address1", dlg}, {"name", "vText"}, {"text", P("hi")}}},
      {"ChartSetDialogValue", 206, [&] { ChartSetDialogValue(kDialog, "v", &variable); },
       {{"address1", dlg}, {"name", "v"}, {"handleOrPtr", A(&variable)}}},
      {"ChartGetDialogDate", 231,
       [] {
         SInt16 out[3];
         ChartGetDialogDate(kDialog, "vDate", out);
       },
       {{"address1", dlg}, {"name", "vDate"}}},
      {"ChartSetDialogDate", 230, [&] { ChartSetDialogDate(kDialog, "vDate", date); },
       {{"address1", dlg},
        {"name", "vDate"},
        {"short1", "1"},
        {"short2", "2"},
        {"short3", "2003"}}},
      {"ChartSetDialogVariableFlag", 204, [] { ChartSetDialogVariableFlag(kDialog, "v", 2); },
       {{"address1", dlg}, {"name", "v"}, {"byte8", "2"}}},
      {"ChartEnableDialogVariable", 251, [] { ChartEnableDialogVariable(kDialog, "v", true); },
       {{"address1", dlg}, {"name", "v"}, {"byte8", "1"}}},
      {"ChartShowDialogVariable", 232, [] { ChartShowDialogVariable(kDialog, "v", true); },
       {{"address1", dlg}, {"name", "v"}, {"long2", "1"}}},
      {"ChartSetDialogAreaProc", 221, [] { ChartSetDialogAreaProc(kDialog, "area", AreaRoutine); },
       {{"address1", dlg},
        {"name", "area"},
        {"pointer", N(intptr_t(AreaRoutine))},
        {"long3", mach}}},
      {"ChartInvalDialogObject", 244, [] { ChartInvalDialogObject(kDialog, "area"); },
       {{"address1", dlg}, {"name", "area"}}},
      {"ChartSetDialogRealOf", 252, [] { ChartSetDialogRealOf(kDialog, "v", 1.5); },
       {{"address1", dlg}, {"name", "v"}, {"long2", "1"}, {"real", "1.5"}}},
      {"ChartSetDialogNothing", 252, [] { ChartSetDialogNothing(kDialog, "v"); },
       {{"address1", dlg}, {"name", "v"}, {"long2", "5"}}},
      {"ChartGetDialogEvent", 237,
       [] { ChartGetDialogEvent(kDialog, nullptr, nullptr, nullptr); }, {{"address1", dlg}}},
      {"ChartGetDialogArraySize", 242, [] { (void)ChartGetDialogArraySize(kDialog, "a"); },
       {{"address1", dlg}, {"name", "a"}}},
      {"ChartGetArrayLong", 219, [] { (void)ChartGetArrayLong(kDialog, "a", 3); },
       {{"address1", dlg}, {"name", "a"}, {"long2", "3"}}},
      {"ChartGetArrayText", 218,
       [] {
         Str255 out;
         ChartGetArrayText(kDialog, "a", 3, out);
       },
       {{"address1", dlg}, {"name", "a"}, {"long2", "3"}}},
      {"ChartSetArrayText", 229, [&] { ChartSetArrayText(kDialog, "a", 3, kHi); },
       {{"address1", dlg}, {"name", "a"}, {"long2", "3"}, {"text", P("hi")}}},
      {"ChartSetArrayNumber", 240, [] { ChartSetArrayNumber(kDialog, "a", 3, 9); },
       {{"address1", dlg}, {"name", "a"}, {"long2", "3"}, {"long3", "9"}}},
      {"ChartDeleteArrayElements", 243, [] { ChartDeleteArrayElements(kDialog, "a", 2, 4); },
       {{"address1", dlg}, {"name", "a"}, {"long2", "2"}, {"long3", "4"}}},
      {"ChartSetArrayFromText", 241, [&] { ChartSetArrayFromText(kDialog, "a", text, 0); },
       {{"address1", dlg}, {"name", "a"}, {"handleOrPtr", A(text)}, {"long2", "7"}}},
      {"ChartClearArray", 239, [] { ChartClearArray(kDialog, "a"); },
       {{"address1", dlg}, {"name", "a"}}},
      {"ChartNewTextArray", 228, [] { ChartNewTextArray(kDialog, "a"); },
       {{"address1", dlg}, {"name", "a"}}},
      {"ChartFillArrayFromList", 223, [] { ChartFillArrayFromList(kDialog, "a", 'STR#', 14510); },
       {{"address1", dlg}, {"name", "a"}, {"long2", N(SInt32('STR#'))}, {"long3", "14510"}}},
      {"ChartFillArrayWithTables, visible", 224,
       [&] { ChartFillArrayWithTables(kDialog, "a", &rect, false); },
       {{"address1", dlg}, {"name", "a"}, {"handleOrPtr", A(&rect)}, {"long4", "911"}}},
      {"ChartFillArrayWithTables, all", 224,
       [] { ChartFillArrayWithTables(kDialog, "a", nullptr, true); },
       {{"address1", dlg}, {"name", "a"}}},
      {"ChartFillArrayWithFields", 225,
       [] { ChartFillArrayWithFields(kDialog, "a", 4, "\x07", false); },
       {{"address1", dlg},
        {"name", "a"},
        {"tableNumber", "4"},
        {"address2", "*"},
        {"long4", "911"}}},
      // Messages, processes, printing and the environment.
      {"ChartAlert", 249, [&] { ChartAlert(kHi); }, {{"address1", A(kHi)}}},
      {"ChartConfirm", 250, [&] { (void)ChartConfirm(kHi); }, {{"address1", A(kHi)}}},
      {"ChartCheckStackSpace", 255, [] { (void)ChartCheckStackSpace(4096); },
       {{"long1", "4096"}}},
      {"ChartShowTip", 305, [&] { ChartShowTip(kTip, &rect); },
       {{"text", P("tip")}, {"pointer", N(SInt32('TIPS'))}, {"address1", A(&rect)}}},
      {"ChartCallMethod", 118, [&] { (void)ChartCallMethod(7, text, 2); },
       {{"long1", "7"}, {"handleOrPtr", A(text)}, {"long2", "2"}}},
      {"ChartFindMethod", 117,
       [&] {
         SInt32 m;
         (void)ChartFindMethod(kAbc, &m);
       },
       {{"text", P("abc")}}},
      {"ChartSetWindowTitle", 66, [&] { (void)ChartSetWindowTitle(kHi, kWindow); },
       {{"text", P("hi")}, {"handleOrPtr", A(kWindow)}, {"pointer", N(intptr_t(kWindow))}}},
      {"ChartWindowProcess", 90,
       [] {
         SInt32 p;
         (void)ChartWindowProcess(kWindow, &p);
       },
       {{"handleOrPtr", A(kWindow)}}},
      {"ChartCurrentProcess", 91,
       [] {
         SInt32 p;
         (void)ChartCurrentProcess(&p);
       },
       {}},
      {"ChartHostCurrentFormNumber", 80, [] { (void)ChartHostCurrentFormNumber(); }, {}},
      {"ChartGetDialogFormNumber", 234, [] { (void)ChartGetDialogFormNumber(kDialog); },
       {{"address1", dlg}}},
      {"ChartToolBarState", 178, [] { (void)ChartToolBarState(); }, {}},
      {"ChartShowToolBar", 179, [] { ChartShowToolBar(2); }, {{"long1", "2"}}},
      {"ChartHostEnvironment", 56, [] { ChartHostEnvironment(); }, {}},
      {"ChartHostDocumentExists", 127,
       [&] {
         Boolean exists;
         (void)ChartHostDocumentExists(kAbc, &exists);
       },
       {{"text", P("abc")}, {"long3", N(SInt32('Q706'))}, {"long4", N(SInt32('CTDC'))}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrapper);
    RecordingSelectors host({c.selector});
    c.call();
    ASSERT_EQ(host.calls.size(), 1u);
    const HostParamBlock& b = host.calls[0].block;
    EXPECT_EQ(b.internalCall, 1);
    Fields fields = Written(b);
    // A pointer the wrapper made itself is only known to be there.
    for (auto& [name, value] : c.fields)
      if (value == "*" && fields.count(name) != 0) fields[name] = "*";
    EXPECT_EQ(fields, c.fields);
  }
  DisposeHandle(tokens);
  DisposeHandle(text);
}

}  // namespace
}  // namespace chart_host_wrappers_test
