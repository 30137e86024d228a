// Tests only: a loaded fixture module with a process area and a scratch
// block of module values, and helpers that lay out and read module values
// (texts, fixed-length strings, reals, BLOBs, arrays, pointer records) at
// model addresses. Runtime messages are counted through the error dialog,
// and commands called by number are recorded by stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/ValueOperators.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleFixture.h"
#include "language/module/CompiledModuleLayout.h"
#include "language/module/CompiledRuntimeRoutines.h"
#include "language/module/CompiledValues.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::module::testing {

// One command call a stand-in saw: its number and its arguments, a
// reference as its kind, name and element index, a value as its longint.
struct RecordedCommand {
  SInt16 number = 0;
  std::vector<CommandParam> params;  // kind 0 marks a value slot
  std::vector<SInt32> values;        // a value slot's longint (0 for a reference)
  UInt32 reserveDuring = 0;          // the process area's stack reserve during the call
};

class CompiledValuesTest : public ::testing::Test {
 public:
  static std::vector<RecordedCommand>& Commands() {
    static std::vector<RecordedCommand> commands;
    return commands;
  }
  static int& Messages() {
    static int messages = 0;
    return messages;
  }

 protected:
  static constexpr UInt32 kSlotBytes = 300;
  static constexpr UInt32 kSlots = 12;

  void SetUp() override {
    CompiledProcessArea() = 0;
    CompiledResultCode() = 0;
    shell::LanguageErrorCode() = 0;
    Messages() = 0;
    Commands().clear();
    shell::CurrentErrorReportingServices().runMessageDialog = [](const std::string*) {
      ++Messages();
    };
    CommandDispatchSeams().yieldIfSliceExpired = [] {};
  }
  void TearDown() override {
    if (CompiledProcessArea() != 0) CallCompiledHost(kFreeProcessArea);
    // The process table stays the fixture's.
    CompiledHost().handles.Forget(CompiledHeaderWord(kProcessTableWord));
    CallCompiledHost(kUnloadModule);
    // Whatever module values still hold goes with them.
    CompiledHandleRegistry& handles = CompiledHost().handles;
    for (UInt32 id = 1; handles.Count() > 0 && id < 1000000; ++id) handles.Dispose(id);
    if (scratch_ != nullptr) {
      CompiledHost().map.Unmap(scratchBase_);
      DisposeHandle(scratch_);
    }
    scratch_ = nullptr;
    scratchBase_ = 0;
    ResetCompiledHost();
    module_.reset();
    CompiledRuntimeSeams() = CompiledRuntimeHooks{};
    MethodCallSeams().freeStack = &CountedFreeStack;
    ResetCommandDispatcherForTests();
    platform::sim::ResetMemoryHooks();
    shell::ResetErrorReporting();
  }

  // Loads the fixture module (runtime checks as asked), creates the process
  // area and maps the scratch block.
  void Load(bool checks) {
    module_ = std::make_unique<CompiledModuleFixture>();
    CompiledModuleFixture& module_ = *this->module_;
    module_.SetHeaderWord(kOptionWord, checks ? kRuntimeChecksBit : 0);
    module_.Install();
    CallCompiledHost(kLoadModule);
    ASSERT_EQ(CompiledResultCode(), 0);
    CallCompiledHost(kCreateProcessArea);
    ASSERT_NE(CompiledProcessArea(), 0u);
    scratch_ = NewHandleClear(kSlotBytes * kSlots + 8);
    HLock(scratch_);
    scratchBase_ = CompiledHost().map.Map(scratch_);
    ASSERT_NE(scratchBase_, 0u);
  }

  // The address of scratch slot n; a tracked slot has 6 bytes of prefix
  // room before it.
  UInt32 Slot(UInt32 n) const { return scratchBase_ + 8 + n * kSlotBytes; }
  UInt8* At(UInt32 address, UInt32 length = 1) {
    return CompiledHost().map.Resolve(address, length);
  }

  UInt32 NewHandleWord(const std::string& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    const UInt32 id = CompiledHost().handles.Register(h);
    ownedIds_.push_back(id);
    return id;
  }
  std::string HandleText(UInt32 id) {
    Handle h = CompiledHost().handles.Lookup(id);
    if (h == nullptr) return "<none>";
    return std::string(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
  }

  // Module values.
  UInt32 PutText(UInt32 address, const std::string& text, bool withHandle = true) {
    UInt8* v = At(address, 14);
    std::memset(v, 0, 14);
    v[0] = kTextType;
    v[1] = kUntrackedFlag;
    platform::WriteBE16(v + 2, UInt16(text.size()));
    platform::WriteBE32(v + 4, withHandle ? NewHandleWord(text) : 0);
    return address;
  }
  std::string TextAt(UInt32 address) {
    const UInt8* v = At(address, 8);
    Handle h = CompiledHost().handles.Lookup(platform::ReadBE32(v + 4));
    if (h == nullptr) return platform::ReadBE16(v + 2) == 0 ? "" : "<no handle>";
    const UInt32 length = platform::ReadBE16(v + 2);
    if (length > UInt32(GetHandleSize(h))) return "<damaged>";
    return std::string(reinterpret_cast<const char*>(*h), length);
  }
  bool TextHasHandle(UInt32 address) {
    return CompiledHost().handles.Lookup(platform::ReadBE32(At(address, 8) + 4)) != nullptr;
  }
  UInt32 PutFixed(UInt32 address, UInt16 capacity, const std::string& text) {
    UInt8* v = At(address, 5 + capacity);
    v[0] = kFixedStringType;
    v[1] = kUntrackedFlag;
    platform::WriteBE16(v + 2, capacity);
    v[4] = UInt8(text.size());
    std::memcpy(v + 5, text.data(), text.size());
    return address;
  }
  std::string FixedAt(UInt32 address) {
    const UInt8* v = At(address, 5);
    return std::string(reinterpret_cast<const char*>(At(address + 5, v[4])), v[4]);
  }
  UInt32 PutReal(UInt32 address, double value) {
    UInt8* v = At(address, 10);
    v[0] = kRealType;
    v[1] = kUntrackedFlag;
    platform::WriteBE64(v + 2, std::bit_cast<UInt64>(value));
    return address;
  }
  double RealAt(UInt32 address) {
    return std::bit_cast<double>(platform::ReadBE64(At(address + 2, 8)));
  }
  UInt32 PutLong(UInt32 address, UInt8 type, SInt32 value) {
    UInt8* v = At(address, 6);
    v[0] = type;
    v[1] = kUntrackedFlag;
    platform::WriteBE32(v + 2, UInt32(value));
    return address;
  }
  SInt32 LongAt(UInt32 address) { return SInt32(platform::ReadBE32(At(address + 2, 4))); }
  // A BLOB (30) or module picture (10): size at +2, handle at +6.
  UInt32 PutBlob(UInt32 address, UInt8 type, const std::string& bytes, bool withHandle = true) {
    UInt8* v = At(address, 10);
    v[0] = type;
    v[1] = kUntrackedFlag;
    platform::WriteBE32(v + 2, withHandle ? UInt32(bytes.size()) : 0);
    platform::WriteBE32(v + 6, withHandle ? NewHandleWord(bytes) : 0);
    return address;
  }
  // Makes the value at address tracked: flag byte 0 and a counter.
  void Track(UInt32 address, UInt32 counter) {
    At(address)[1] = 0;
    platform::WriteBE32(At(address - 4, 4), counter);
  }
  UInt32 CounterOf(UInt32 address) { return platform::ReadBE32(At(address - 4, 4)); }

  // An array value: count (highest index), element data bytes.
  UInt32 PutArray(UInt32 address, UInt8 type, SInt32 count, const std::vector<UInt8>& data) {
    UInt8* v = At(address, 12);
    std::memset(v, 0, 12);
    v[0] = type;
    v[1] = kUntrackedFlag;
    platform::WriteBE32(v + 2, UInt32(count));
    platform::WriteBE32(v + 6, NewHandleWord(std::string(data.begin(), data.end())));
    return address;
  }
  UInt8* ElementData(UInt32 address) {
    Handle h = CompiledHost().handles.Lookup(platform::ReadBE32(At(address + 6, 4)));
    return h == nullptr ? nullptr : reinterpret_cast<UInt8*>(*h);
  }

  // A module pointer record designating a variable by compiled name.
  static std::vector<UInt8> VariableRecord(UInt8 kind, UInt32 word, SInt32 element = -1) {
    std::vector<UInt8> record(42, 0);
    record[0] = 1;
    record[2] = 5;
    record[3] = kind;
    platform::WriteBE32(record.data() + 4, word);
    platform::WriteBE32(record.data() + 34, UInt32(element));
    return record;
  }
  // A module pointer record designating a field (field 0: a table).
  static std::vector<UInt8> FieldRecord(SInt16 field, SInt16 table,
                                        const std::vector<SInt16>& path = {}) {
    std::vector<UInt8> record(42, 0);
    platform::WriteBE16(record.data() + 2, UInt16(field));
    platform::WriteBE16(record.data() + 4, UInt16(table));
    platform::WriteBE16(record.data() + 6, UInt16(path.size()));
    for (size_t i = 0; i < path.size(); ++i)
      platform::WriteBE16(record.data() + 8 + 2 * i, UInt16(path[i]));
    return record;
  }
  UInt32 PutPointer(UInt32 address, const std::vector<UInt8>& record) {
    UInt8* v = At(address, 6);
    v[0] = kPointerType;
    v[1] = kUntrackedFlag;
    platform::WriteBE32(
        v + 2, record.empty() ? 0 : NewHandleWord(std::string(record.begin(), record.end())));
    return address;
  }

  // Stand-ins that record the commands called by number.
  static void RecordCommand(CommandArgs* args, const CommandConstants&) {
    RecordedCommand call;
    // Operators run without a command number of their own.
    call.number = args->command != 0 ? args->command : SInt16(std::abs(CurrentCommandNumber()));
    for (SInt16 i = 1; i <= args->count; ++i) {
      // The error operator's entry is the code itself.
      if (call.number == kRaiseErrorOperator && i == 1) {
        CommandParam none;
        none.kind = 0;
        call.params.push_back(none);
        call.values.push_back(SInt32(reinterpret_cast<std::intptr_t>(args->params[0])));
        continue;
      }
      if (CommandParam* p = ArgumentParam(*args, i)) {
        call.params.push_back(*p);
        call.values.push_back(0);
      } else {
        CommandParam none;
        none.kind = 0;
        call.params.push_back(none);
        LangValue* v = ArgumentValue(*args, i);
        call.values.push_back(v == nullptr ? 0 : v->longint);
      }
    }
    if (CompiledProcessArea() != 0) {
      const UInt8* fields = CompiledHost().map.Resolve(CompiledProcessArea(), kAreaFixedBytes);
      call.reserveDuring = platform::ReadBE32(fields + kAreaStackReserve);
    }
    Commands().push_back(call);
  }
  static void StandIn(std::initializer_list<SInt16> numbers) {
    for (SInt16 n : numbers) ASSERT_TRUE(RegisterCommandRoutine(n, &RecordCommand)) << n;
  }

  std::unique_ptr<CompiledModuleFixture> module_;
  Handle scratch_ = nullptr;
  UInt32 scratchBase_ = 0;
  std::vector<UInt32> ownedIds_;
};

inline CompiledCallWords Words(std::initializer_list<UInt32> r) {
  CompiledCallWords words;
  size_t i = 0;
  for (UInt32 w : r) words.r[i++] = w;
  return words;
}

}  // namespace language::module::testing
