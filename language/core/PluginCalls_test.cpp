/*
 * Runs short tokenized lines that call plug-in routines, and checks what reaches the routine and
 * what comes back into variables and results. A test puts PluginRoutine records straight into
 * PluginRoutineTables() and sets gHost.body to play the routine. The call hook leads to FakeCall,
 * which notes the call in gHost and then runs that body on the real parameter buffers and result
 * word. Variables, error code and gHost are read afterwards. Since gHost and the routine tables
 * are global, what one case leaves there is still present for the next unless it is cleared.
 */
#include "language/core/PluginCalls.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/Int64Words.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/PluginRoutines.h"
#include "language/core/Statements.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "platform/Extended80.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace language {
namespace {

using test::LineBuilder;
using test::MakeData;
using test::MakeLongint;
using test::MakeReal;
using test::PStr;

// What the fake host saw of the last call, and what the routine does.
struct FakeHost {
  SInt16 calls = 0;
  SInt16 routine = 0;
  SInt16 count = 0;
  std::vector<void*> buffers;
  std::function<void(void** buffers, uintptr_t* result)> body;
};
// Global because the call hook is a plain function pointer and cannot carry state of its own.
FakeHost gHost;

OSErr FakeCall(SInt16 routine, void** parameters, SInt16 count, uintptr_t* result) {
  gHost.calls++;
  gHost.routine = routine;
  gHost.count = count;
  // Copies the addresses, not the buffers behind them, so a test that wants a buffer's contents
  // takes them in the body, during the call.
  gHost.buffers.assign(parameters, parameters + count);
  // Runs after the fields are filled in, because a body may itself read gHost.routine to tell
  // which routine it is playing.
  if (gHost.body) gHost.body(parameters, result);
  return noErr;
}

// A process with its variables and a method frame; plug-in routines declared
// by name, called through the fake host.
class PluginCallsTest : public test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    gHost = FakeHost{};
    PluginCallHooks().call = FakeCall;
  }
  void TearDown() override {
    // Drops the body with its captures, which may refer to locals of the test that has just ended.
    gHost = FakeHost{};
    ProcessLanguageFixture::TearDown();
  }

  // Appends to the table, so within a fresh table the first routine declared is number 1, the next
  // 2. The plugin field stays 0, which leaves the routine reachable by name but not by a stored
  // reference. An index made earlier lacks the new position, so it is disposed and the next lookup
  // by name builds a new one.
  void Declare(std::string_view name, std::vector<SInt8> kinds, SInt8 result) {
    PluginRoutine r;
    // The extra byte is the length prefix; name is a Str63, so at most 63 characters fit.
    std::memcpy(r.name, PStr(name), size_t(name.size()) + 1);
    r.parameterKinds = std::move(kinds);
    r.resultKind = result;
    PluginRoutineTables().routines.push_back(r);
    DisposePluginRoutineIndex();
  }
  void Run(LineBuilder& line) {
    LangValue result;
    ExecuteCode(nullptr, nullptr, line.Get(), true, &result, 0, 0, nullptr, 0, nullptr, nullptr);
  }
  SInt16 Error() const { return shell::LanguageErrorCode(); }
  // Handles made since `before`, less the line's own and the routine index
  // the first lookup by name makes.
  SInt32 HandlesLeftBy(LineBuilder& line) {
    (void)FindPluginRoutineByName(PStr("?"), false);
    line.Get();
    const SInt32 before = NewHandles();
    Run(line);
    return NewHandles() - before;
  }
};

// Reads parameter buffer i (0-based) in place, so assigning to the result is how a body changes an
// argument. T has to be the form the declared kind is handed over in, since nothing here checks
// it.
template <typename T>
T& Buffer(void** buffers, int i) {
  return *static_cast<T*>(buffers[i]);
}

// The routine adds 1 each time, and the variable shows whether that came back. With n = 41 a call
// with n leaves 42, while a call with n+0 leaves 41, because the buffer then belongs to an
// expression. A real 2.6 passed as a 32-bit integer arrives as 3, is bumped to 4, and n stays a
// real.
TEST_F(PluginCallsTest, NumberParametersGoBackOnlyIntoAVariablePassedAlone) {
  struct Case {
    const char* what;
    SInt8 kind;
    bool plainVariable;  // else the argument is "n+0"
    LangValue start;
    UInt8 typeAfter;
    double after;
  };
  // Each routine adds 1 to its buffer, in the buffer's own form.
  const Case cases[] = {
      {"longint, variable", kPluginInt32, true, MakeLongint(41), kLongintType, 42},
      {"longint, expression", kPluginInt32, false, MakeLongint(41), kLongintType, 41},
      {"longint from a real, rounded", kPluginInt32, true, MakeReal(2.6), kRealType, 4},
      {"16-bit, variable", kPluginInt16, true, MakeLongint(7), kLongintType, 8},
      {"old 16-bit alias", 20, true, MakeLongint(7), kLongintType, 8},
      {"real as a double both ways", kPluginReal, true, MakeReal(1.25), kRealType, 2.25},
      {"double", kPluginDouble, true, MakeReal(-3.5), kRealType, -2.5},
      {"extended", kPluginExtended, true, MakeReal(0.5), kRealType, 1.5},
      {"8-byte integer", kPluginInt64, true, test::MakeInt64(5000000000LL), kInt64Type,
       5000000001.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRoutineTables() = PluginRoutineState{};
    Declare("PL_Bump", {c.kind}, 0);
    // The alias 20 becomes kind 1 here, so the body needs a branch only for the current kinds.
    const SInt8 kind = NormalizePluginKind(c.kind);
    gHost.body = [kind](void** b, uintptr_t*) {
      switch (kind) {
        case kPluginInt16: Buffer<SInt16>(b, 0) += 1; break;
        case kPluginInt32: Buffer<SInt32>(b, 0) += 1; break;
        case kPluginInt64: Buffer<SInt64>(b, 0) += 1; break;
        case kPluginExtended: {
          // Copied out and back with memcpy, so the body assumes nothing about the buffer's
          // alignment for an 80-bit value. The addition itself is done as a double, which is exact
          // for 0.5 + 1.
          extended80 x;
          std::memcpy(&x, b[0], sizeof x);
          x = platform::DoubleToX80(platform::X80ToDouble(x) + 1);
          std::memcpy(b[0], &x, sizeof x);
          break;
        }
        default: Buffer<double>(b, 0) += 1; break;
      }
    };
    Put("n", c.start);
    LineBuilder line;
    line.Plugin("PL_Bump").Open().Var("n");
    if (!c.plainVariable) line.Op(kOpAdd).Long(0);
    line.Close();
    Run(line);
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(gHost.calls, 1);
    const LangValue n = Get("n");
    EXPECT_EQ(n.type, c.typeAfter);
    switch (n.type) {
      case kLongintType: EXPECT_EQ(n.longint, c.after); break;
      case kRealType: EXPECT_DOUBLE_EQ(n.real, c.after); break;
      case kInt64Type: EXPECT_EQ(double(Int64Value(n.int64)), c.after); break;
      default: ADD_FAILURE() << "type " << int(n.type);
    }
    // Sets the call count back to 0, so the next case can again expect exactly one call.
    gHost = FakeHost{};
  }
}

// The body changes the first byte through the handle it receives, and the variable must show it
// afterwards: "abc" becomes "Xbc" with the size still 3.
TEST_F(PluginCallsTest, PictureAndBlobArgumentsAreHandedOverAsTheValuesHandle) {
  for (SInt8 kind : {kPluginPicture, kPluginBlob}) {
    SCOPED_TRACE(int(kind));
    PluginRoutineTables() = PluginRoutineState{};
    Declare("PL_Touch", {kind}, 0);
    const UInt8 type = kind == kPluginPicture ? kPictureType : kBlobType;
    Put("p", MakeData(type, "abc"));
    Handle seen = nullptr;
    Size seenSize = 0;
    gHost.body = [&](void** b, uintptr_t*) {
      seen = Buffer<Handle>(b, 0);
      // Returns without touching the handle, so that a missing one is reported by the assertion
      // after the run instead of crashing inside the body.
      if (seen == nullptr) return;
      seenSize = GetHandleSize(seen);
      (*seen)[0] = 'X';
    };
    LineBuilder line;
    line.Plugin("PL_Touch").Open().Var("p").Close();
    EXPECT_EQ(HandlesLeftBy(line), 0);  // the handed-over handle was not leaked
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seenSize, 3);
    const LangValue p = Get("p");
    ASSERT_EQ(p.type, type);
    EXPECT_EQ(std::string(*p.handle, size_t(p.size)), "Xbc");
  }
}

// A refused call must be stopped before the host is reached, so each error case expects 0 calls
// besides its error code. The reference case fails because no plug-in is registered, so id 12345
// matches nothing.
TEST_F(PluginCallsTest, ResultKindsDecideWhereARoutineMayBeCalled) {
  Declare("PL_Proc", {}, 0);
  Declare("PL_Func", {}, kPluginInt32);
  struct Case {
    const char* what;
    std::function<void(LineBuilder&)> build;
    SInt16 error;
    SInt16 calls;
  };
  const Case cases[] = {
      {"procedure as a statement", [](LineBuilder& b) { b.Plugin("PL_Proc"); }, 0, 1},
      {"function as a statement", [](LineBuilder& b) { b.Plugin("PL_Func"); },
       kErrPluginResultUnused, 0},
      {"procedure in an expression", [](LineBuilder& b) { b.Var("r").Assign().Plugin("PL_Proc"); },
       kErrPluginNoResult, 0},
      {"unknown routine", [](LineBuilder& b) { b.Plugin("PL_None").Open().Long(1).Close(); },
       kErrPluginNotFound, 0},
      {"reference to a plug-in not loaded", [](LineBuilder& b) { b.PluginRef(12345, 1); },
       kErrPluginNotFound, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The code set by one case would otherwise still be there when the next is checked.
    shell::LanguageErrorCode() = 0;
    gHost.calls = 0;
    LineBuilder line;
    c.build(line);
    Run(line);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(gHost.calls, c.calls);
  }
}

// The routines are numbered in the order declared, 1 to 4, and the body picks its answer by that
// number. The 32-bit integer result arrives as a real, while the time keeps its own type.
TEST_F(PluginCallsTest, ResultWordsBecomeValues) {
  Declare("PL_Int", {}, kPluginInt32);
  Declare("PL_Time", {}, kPluginTime);
  Declare("PL_Str", {}, kPluginString);
  Declare("PL_Dbl", {}, kPluginDouble);
  gHost.body = [](void**, uintptr_t* result) {
    switch (gHost.routine) {
      case 1:
      // Going through UInt32 leaves the upper half of a 64-bit result word zero, giving
      // 4294967291. The value is -5 only if the low 32 bits are taken as signed.
      case 2: *result = uintptr_t(UInt32(SInt32(-5))); break;
      // For a string or a double the result word already holds the address of an area, so the body
      // writes there and leaves the word alone. The 3 bytes are the length 2 and "hi".
      case 3: std::memcpy(reinterpret_cast<UInt8*>(*result), "\x02hi", 3); break;
      case 4: {
        const double d = 6.5;
        std::memcpy(reinterpret_cast<void*>(*result), &d, sizeof d);
        break;
      }
    }
  };
  struct Case {
    const char* routine;
    UInt8 type;
  };
  const Case cases[] = {
      {"PL_Int", kRealType}, {"PL_Time", kTimeType}, {"PL_Str", kTextType}, {"PL_Dbl", kRealType}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    LineBuilder line;
    line.Var("r").Assign().Plugin(c.routine);
    Run(line);
    EXPECT_EQ(Error(), 0);
    const LangValue r = Get("r");
    ASSERT_EQ(r.type, c.type);
    if (c.type == kRealType) {
      // gHost.routine still names the routine just called, which tells the double's 6.5 from the
      // integer's -5.
      EXPECT_DOUBLE_EQ(r.real, gHost.routine == 4 ? 6.5 : -5);
    }
    if (c.type == kTimeType) {
      EXPECT_EQ(r.longint, -5);
    }
    if (c.type == kTextType) {
      EXPECT_EQ(test::TextOf(r), "hi");
    }
  }
}

// Only the first of three declared parameters is passed, yet the routine gets three buffers: 4,
// then 0, then a value of undefined type.
TEST_F(PluginCallsTest, MissingArgumentsOfAFunctionArriveUndefined) {
  Declare("PL_Three", {kPluginInt32, kPluginInt32, kPluginVariable}, kPluginInt32);
  // Starts at -1 so that the 0 expected later can only have come from the buffer.
  SInt32 second = -1;
  UInt8 thirdType = 0;
  gHost.body = [&](void** b, uintptr_t* result) {
    second = Buffer<SInt32>(b, 1);
    thirdType = Buffer<LangValue>(b, 2).type;
    *result = uintptr_t(Buffer<SInt32>(b, 0));
  };
  Put("n", MakeLongint(9));
  LineBuilder line;
  line.Var("r").Assign().Plugin("PL_Three").Open().Long(4).Close().Op(kOpAdd).Var("n");
  Run(line);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(gHost.count, 3);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(thirdType, kUndefinedType);
  // The line went on after the call: 4 + 9.
  EXPECT_DOUBLE_EQ(Get("r").real, 13);
}

// The body replaces v's longint by a new text and shortens t in its own handle. That accounts for
// the one handle left: v held none before and now owns one, and t had one before and after.
TEST_F(PluginCallsTest, AVariableByReferenceIsStoredBackWhole) {
  Declare("PL_Ref", {kPluginRawVariable, kPluginText}, 0);
  gHost.body = [](void** b, uintptr_t*) {
    LangValue& v = Buffer<LangValue>(b, 0);
    // The old value is released before it is overwritten, as a value that owned a handle would
    // otherwise lose its last reference to it.
    DisposeValue(&v);
    v = test::MakeText("from plug-in");
    PluginTextArea& t = Buffer<PluginTextArea>(b, 1);
    SetHandleSize(t.text, 2);
    // The handle is dereferenced only after the resize, which may move its block. The length field
    // is set as well, so that it agrees with the new size.
    std::memcpy(*t.text, "ok", 2);
    t.length = 2;
  };
  Put("v", MakeLongint(1));
  Put("t", test::MakeText("long text"));
  LineBuilder line;
  line.Plugin("PL_Ref").Open().Var("v").Sep().Var("t").Close();
  // The text made by the plug-in now belongs to v; nothing else is left.
  EXPECT_EQ(HandlesLeftBy(line), 1);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(test::TextOf(Get("v")), "from plug-in");
  EXPECT_EQ(test::TextOf(Get("t")), "ok");
}

}  // namespace
}  // namespace language
