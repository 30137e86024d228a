// Helpers of the language core's tests: values made in one call, strings and
// handles read back as std::string, and a fixture that puts every library's
// state back after each case.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/TextSettings.h"
#include "language/core/ArrayStorage.h"
#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ResetForTests.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/ResetForTests.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/TestTempFolder.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ResetForTests.h"
#include "shell/TaskUser.h"

namespace language::test {

struct PStr {
  explicit PStr(std::string_view s) {
    b[0] = UInt8(s.size());
    std::memcpy(b + 1, s.data(), s.size());
  }
  operator StringPtr() { return b; }  // NOLINT: passed where the calls take strings
  Str255 b = {0};
};

// Stores a method of one empty line in the current structure file; answers
// its code id.
inline SInt16 StoreOneLineMethod() {
  Handle line = NewHandleClear(kLineHeaderSize + kLineSlack);
  Handle lines = NewHandle(sizeof(Handle));
  MethodLines(lines)[0] = line;
  SInt16 id = 0;
  EXPECT_EQ(SaveMethodResource(&id, lines, -1, nullptr), noErr);
  DisposeMethodLines(lines);
  return id;
}

// The application's own method "m" (code id 7, its code run by the runner
// the test installs), as while a form of the program runs.
inline void InstallApplicationMethodM() {
  ApplicationMethods().table = new ApplicationMethodTable;
  ApplicationMethod m;
  MakePString("m", m.name, 1);
  m.codeId = 7;
  m.lineCount = -1;
  m.code = NewHandleClear(sizeof(Handle));
  ApplicationMethods().table->entries.push_back(m);
  shell::CurrentProcessRecord()->useApplicationForms = 1;
}

inline std::string Str(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

inline std::string HandleText(Handle h) {
  return h == nullptr ? std::string() : std::string(*h, GetHandleSize(h));
}

// The text as a method's string literal. A literal keeps 80 characters (the
// tokenizer drops the rest), so a longer text, such as a path in a scratch
// folder under a deep TMPDIR, goes as literals of at most 80 bytes joined by
// "+", none cut inside a UTF-8 sequence. A literal has no escape: a text
// with a double quote fails the case.
inline std::string MethodLiteral(std::string_view text) {
  constexpr size_t kLiteralLimit = 80;
  if (text.find('"') != std::string_view::npos)
    ADD_FAILURE() << "a method literal cannot hold a double quote: " << text;
  auto continues = [&](size_t at) { return (UInt8(text[at]) & 0xC0) == 0x80; };
  std::string joined;
  size_t at = 0;
  do {
    size_t end = std::min(at + kLiteralLimit, text.size());
    while (end < text.size() && end > at + 1 && continues(end)) --end;
    joined += (at == 0 ? "\"" : "+\"") + std::string(text.substr(at, end - at)) + "\"";
    at = end;
  } while (at < text.size());
  return joined;
}

inline Handle NewTextHandle(std::string_view s) {
  Handle h = NewHandle(Size(s.size()));
  std::memcpy(*h, s.data(), s.size());
  return h;
}

inline LangValue MakeText(std::string_view s) {
  LangValue v;
  EXPECT_TRUE(MakeTextValue(&v, s.data(), SInt32(s.size())));
  return v;
}
inline std::string TextOf(const LangValue& v) {
  return v.handle == nullptr ? std::string() : std::string(*v.handle, v.size);
}
inline LangValue MakeAlpha(std::string_view s) {
  LangValue v;
  v.type = kAlphaType;
  v.string[0] = UInt8(s.size());
  std::memcpy(v.string + 1, s.data(), s.size());
  return v;
}
inline LangValue MakeFixed(SInt16 declared, std::string_view s) {
  LangValue v = MakeAlpha(s);
  v.type = kFixedStringType;
  v.declaredLength = declared;
  return v;
}
inline LangValue MakeReal(double d) {
  LangValue v;
  v.type = kRealType;
  v.real = d;
  return v;
}
inline LangValue MakeLongint(SInt32 n, UInt8 type = kLongintType) {
  LangValue v;
  v.type = type;
  v.longint = n;
  return v;
}
inline LangValue MakeInteger(SInt16 n) {
  LangValue v;
  v.type = kIntegerType;
  v.integer = n;
  return v;
}
inline LangValue MakeBoolean(bool b) {
  LangValue v;
  v.type = kBooleanType;
  v.boolean = b ? 1 : 0;
  return v;
}
inline LangValue MakeDate(SInt16 day, SInt16 month, SInt16 year) {
  LangValue v;
  v.type = kDateType;
  v.date = DateRecord{day, month, year};
  return v;
}
inline LangValue MakeInt64(SInt64 n) {
  LangValue v;
  v.type = kInt64Type;
  v.int64 = Int64FromValue(n);
  return v;
}
// A picture (10) or BLOB (30) holding the bytes.
inline LangValue MakeData(UInt8 type, std::string_view bytes) {
  LangValue v;
  v.type = type;
  v.handle = bytes.empty() ? nullptr : NewTextHandle(bytes);
  v.size = SInt32(bytes.size());
  return v;
}
inline LangValue MakeTextArray(std::initializer_list<std::string_view> elements) {
  LangValue v;
  NewTextArrayValue(&v);
  for (std::string_view e : elements) EXPECT_TRUE(AppendArrayElement(&v, PStr(e)));
  return v;
}
inline LangValue MakeRealArray(std::initializer_list<double> elements) {
  LangValue v;
  NewRealArrayValue(&v);
  for (double e : elements) EXPECT_TRUE(AppendRealArrayElement(&v, e));
  return v;
}
inline LangValue MakeLongintArray(std::initializer_list<SInt32> elements) {
  LangValue v;
  NewLongintArrayValue(&v);
  for (SInt32 e : elements) EXPECT_TRUE(AppendArrayNumber(&v, e));
  return v;
}
// A two-dimensional array of longint rows; each row's selected element is
// its last.
inline LangValue MakeTwoDimLongintArray(std::initializer_list<std::initializer_list<SInt32>> rows) {
  LangValue v;
  v.type = kTwoDimArrayType;
  v.array.count = SInt32(rows.size());
  v.array.storage = NewHandleClear(ArrayStorageBytes(kTwoDimArrayType, 0, v.array.count));
  SInt32 i = 1;
  for (auto& r : rows) {
    LangValue row = MakeLongintArray(r);
    row.array.current = SInt16(r.size());
    ArrayRow stored;
    ValueToRow(&row, &stored);
    StoreArrayElement(v.array.storage, i++ * SInt32(sizeof(ArrayRow)), stored);
  }
  return v;
}
inline std::string ElementText(const LangValue& v, SInt32 i) {
  Str255 s;
  GetTextArrayElement(&v, i, s, 255);
  return Str(s);
}

// Single tokens, for lines built token by token.
inline CodeToken Op(UInt8 code) {
  CodeToken t;
  MakeOperatorToken(&t, code);
  return t;
}
inline CodeToken Mark(UInt8 kind) {
  CodeToken t;
  MakeMarkToken(&t, kind);
  return t;
}
inline CodeToken Param(SInt16 n) {
  CodeToken t;
  MakeParameterToken(&t, n);
  return t;
}

// A variable of the scope in the current process; the table takes the
// value over, handles and all.
inline void PutVariable(std::string_view name, LangValue v, UInt8 scope = kProcessScope) {
  ASSERT_TRUE(GetVariableTable(nullptr, scope)->SetValue(PStr(name), &v, nullptr, nullptr));
}
// A shallow look at a variable (undefined when missing).
inline LangValue GetVariable(std::string_view name, UInt8 scope = kProcessScope) {
  LangValue v;
  GetVariableTable(nullptr, scope)->GetValue(PStr(name), &v, nullptr, nullptr, nullptr);
  return v;
}

// Switches the double-byte script on for one scope.
struct DoubleByteScriptScope {
  DoubleByteScriptScope() {
    TextSettings().doubleByteScriptActive = 1;
    platform::sim::SetDoubleByteScript(true);
  }
  ~DoubleByteScriptScope() {
    TextSettings().doubleByteScriptActive = 0;
    platform::sim::SetDoubleByteScript(false);
  }
};

// A resource file whose STR# 91 items name themselves ("91.n"), opened in a
// folder of its own, and the error dialog's first lines recorded in place of
// being shown: a test sees which text a report chose.
class ErrorFirstLines {
 public:
  void Start(int count) {
    dir_ = platform::test::MakeTempFolder("q7texts");
    ASSERT_FALSE(dir_.empty());
    const std::string path = dir_ + "/texts.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    ASSERT_GT(platform::OpenResFileAtPath(path, fsRdWrPerm), 0);
    std::string data = {char(count >> 8), char(count & 0xFF)};
    for (int i = 1; i <= count; ++i) {
      const std::string item = "91." + std::to_string(i);
      data += char(item.size());
      data += item;
    }
    Handle h = NewHandle(Size(data.size()));
    std::memcpy(*h, data.data(), data.size());
    AddResource(h, 'STR#', 91, nullptr);
    current_ = this;
    shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
      current_->shown.push_back(r.lines[0]);
      return shell::ErrorDialogAnswer{};
    };
    shell::ErrorReports().errorDialogsOn = 1;
  }
  void Stop() {
    shell::ErrorReports().errorDialogsOn = 0;
    platform::CloseAllResFiles();
    platform::test::RemoveTempFolder(dir_);
    current_ = nullptr;
  }

  std::vector<std::string> shown;

 private:
  static inline ErrorFirstLines* current_ = nullptr;
  std::string dir_;
};

class LanguageFixture : public ::testing::Test {
 protected:
  void SetUp() override { handlesAtStart_ = platform::sim::LiveHandleCount(); }
  void TearDown() override {
    language::ResetForTests();
    shell::ResetForTests();
    framework::ResetForTests();
    platform::ResetForTests();
  }
  // Handles made since the case started and still alive.
  SInt32 NewHandles() const { return platform::sim::LiveHandleCount() - handlesAtStart_; }

  SInt32 handlesAtStart_ = 0;
};

// A process context of the case's own, with its variable tables and call
// chain, a local table and a method frame in force, and runtime errors
// recorded without a dialog. Fixtures that need more add it after SetUp and
// undo it before TearDown.
class ProcessLanguageFixture : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    process_.mayInteract = 0;
    process_.variables = NewProcessVariableTable();
    platform::gProcessGlobals.processContext = &process_;
    debugger::InitCallChainOwner();
    debugger::InitProcessDebugger(&process_);
    CreateInterprocessVariables();
    SetLocalVariableTable(locals_);
    CurrentMethodFrame() = &frame_;
    shell::LanguageErrorCode() = 0;
  }
  void TearDown() override {
    CurrentMethodFrame() = nullptr;
    SetLocalVariableTable(nullptr);
    locals_->Release();
    debugger::ReleaseProcessDebugger(&process_);
    debugger::ResetForTests();
    ReleaseProcessVariableTable(process_.variables);
    process_.variables = nullptr;
    platform::gProcessGlobals.processVariables = nullptr;
    platform::gProcessGlobals.processContext = nullptr;
    LanguageFixture::TearDown();
  }

  void Put(std::string_view name, LangValue v, UInt8 scope = kProcessScope) {
    PutVariable(name, v, scope);
  }
  LangValue Get(std::string_view name, UInt8 scope = kProcessScope) {
    return GetVariable(name, scope);
  }

  shell::taskuser process_;
  VQ7Variables* locals_ = new VQ7Variables;
  MethodFrame frame_;
};

// A reference slot to the variable (process scope), one element of it when
// `element` is not -1.
inline CommandParam VariableParam(std::string_view name, SInt32 element = -1) {
  CommandParam p;
  p.kind = kParamVariable;
  p.name[0] = UInt8(name.size());
  std::memcpy(p.name + 1, name.data(), name.size());
  p.elementIndex = element;
  p.scope = kProcessScope;
  return p;
}

// A variable pointer record: the variable of that name in the scope, one
// element of it when `element` is not -1.
inline PointerRecord MakeVariablePointerRecord(std::string_view name, UInt8 scope = kProcessScope,
                                               SInt32 element = -1) {
  PointerTarget target;
  target.kind = kVariablePointerKind;
  target.scope = scope;
  target.name[0] = UInt8(name.size());
  std::memcpy(target.name + 1, name.data(), name.size());
  target.elementIndex = element;
  return MakePointerRecord(target);
}

// A table reference slot ([table]), or a field's ([table]field) when `field`
// is not 0.
inline CommandParam TableParam(SInt16 table, SInt16 field = 0) {
  CommandParam p;
  p.kind = kParamField;
  p.field.table = table;
  p.field.field = field;
  return p;
}

// An operator marker slot (`code` as the parser gives it: 4 `<`, 5 `>` ...).
inline CommandParam OperatorParam(UInt8 code) {
  CommandParam p;
  p.kind = kParamOperator;
  p.operatorCode = code;
  return p;
}

// Command routines called with argument blocks the case builds.
class CommandArgsFixture : public ProcessLanguageFixture {
 protected:
  // One argument block over the slots given, with the case's frame.
  CommandArgs Args(std::vector<CommandSlot> slots) {
    slots_ = std::move(slots);
    CommandArgs args;
    args.frame = &frame_;
    args.params = slots_.data();
    args.count = SInt16(slots_.size());
    return args;
  }
  SInt16 Error() const { return shell::LanguageErrorCode(); }

  std::vector<CommandSlot> slots_;
};

}  // namespace language::test
