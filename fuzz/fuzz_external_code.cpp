// External tokenized code handed to the host as a plug-in could: the input
// is the code handle's bytes, with or without the 32-byte external header.
//
// 162 either converts the code or answers an error and leaves every byte as
// it was; code with the header that converts comes back whole from a second
// conversion. 83 and 84 run only code that passes validation and leave no
// language error behind; 185 answers a zero-terminated text exactly when it
// answers no error.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/base/ByteSwap.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace {

shell::taskuser gProcess;
language::MethodFrame gFrame;

Handle HandleOf(const uint8_t* data, size_t size) {
  Handle h = NewHandle(Size(size));
  if (h == nullptr) std::abort();
  if (size > 0) std::memcpy(*h, data, size);
  return h;
}

bool Same(Handle h, const uint8_t* data, size_t size) {
  return size_t(GetHandleSize(h)) == size && (size == 0 || std::memcmp(*h, data, size) == 0);
}

// Once per run, also under the replay main (which calls no initializer).
void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  FSRef templates{std::string(Q7_SOURCE_DIR) + "/resources/ByteSwap.txt"};
  if (LoadByteSwapTemplates(templates) != noErr) std::abort();
  // A process with its variables, as the code runs of a plug-in find it.
  gProcess.variables = NewProcessVariableTable();
  platform::gProcessGlobals.processContext = &gProcess;
  debugger::InitCallChainOwner();
  debugger::InitProcessDebugger(&gProcess);
  CreateInterprocessVariables();
  language::CurrentMethodFrame() = &gFrame;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  SetUpOnce();
  // The long constant 42 assigned to a variable, with the external header.
  std::vector<uint8_t> seed(32, 0);
  platform::WriteBE32(seed.data(), 'TOKN');
  platform::WriteBE32(seed.data() + 4, 0x0805);
  platform::WriteBE32(seed.data() + 8, 'XTRN');
  const std::vector<uint8_t> tokens = {9, 0, 1, 'v', 7, 0, 2, 0, 9, 0, 0, 0, 0, 42, 8, 0};
  std::vector<uint8_t> line(16, 0);
  platform::WriteBE16(line.data() + 2, UInt16(tokens.size()));
  line.insert(line.end(), tokens.begin(), tokens.end());
  line.resize(line.size() + 4, 0);
  seed.insert(seed.end(), line.begin(), line.end());
  fuzz::SeedCorpus(argc, argv, seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  const bool header =
      size >= 4 && (platform::ReadBE32(data) == 'TOKN' || platform::ReadBE32(data) == 'NKOT');
  Handle code = HandleOf(data, size);
  HostParamBlock block;
  block.handleOrPtr = code;
  plugins::HostEntryPoint(162, &block);
  if (block.error != 0) {
    if (!Same(code, data, size)) std::abort();
  } else if (header) {
    plugins::HostEntryPoint(162, &block);
    if (block.error != 0 || !Same(code, data, size)) std::abort();
  }
  DisposeHandle(code);

  for (SInt32 selector : {83, 84}) {
    code = HandleOf(data, size);
    LangValue result;
    block = HostParamBlock{};
    block.handleOrPtr = code;
    block.longAddresses[0] = &result;
    plugins::HostEntryPoint(selector, &block);
    if (shell::LanguageErrorCode() != 0) std::abort();
    if (!Same(code, data, size)) std::abort();
    DisposeValue(&result);
    DisposeHandle(code);
    language::CurrentMethodFrame() = &gFrame;
  }

  code = HandleOf(data, size);
  block = HostParamBlock{};
  block.longAddresses[0] = code;
  plugins::HostEntryPoint(185, &block);
  Handle text = static_cast<Handle>(block.handleOrPtr);
  if ((block.error == 0) != (text != nullptr)) std::abort();
  if (text != nullptr) {
    const Size n = GetHandleSize(text);
    if (n < 1 || (*text)[n - 1] != 0) std::abort();
    DisposeHandle(text);
  }
  DisposeHandle(code);
  return 0;
}
