/*
 * Answers host callbacks that hand over tokenized code or source text in handles: it runs or
 * evaluates the code, turns it into text, makes it from a formula, or swaps its byte order.
 * Requests arrive in a HostParamBlock and results go back into the same block. External code
 * headed for a run or for text first passes through PrepareExternalCode, which works on a private
 * copy, whereas SwapExternalCode writes into the caller's handle itself. Runs also share the hook
 * table and the language error code, which is cleared before a run and read after it.
 */
#include "plugins/host/TokenizedCodeSelectors.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/ProcessDebugger.h"
#include "engine/structure/ResourceByteOrder.h"
#include "framework/core/CUniString.h"
#include "language/core/FormulaTokenizer.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/Statements.h"
#include "language/core/TokenizedCode.h"
#include "language/core/TokensToText.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"
#include "plugins/host/HostDialogFlags.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ValueImage.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessTable.h"

namespace plugins {
namespace {

// One table for the whole program, handed out by reference through CodeRunHooks, so a hook is
// installed by plain assignment.
CodeRunHookTable gCodeRunHooks;

// False starts the hold and true ends it, so the calls must come in pairs. Without an installed
// hook both do nothing.
void HoldUpdates(SInt16 process, bool release) {
  if (gCodeRunHooks.holdProcessUpdates != nullptr)
    gCodeRunHooks.holdProcessUpdates(process, release);
}

constexpr UInt32 kTokenTag = 'TOKN';
constexpr UInt32 kExternalTag = 'XTRN';
constexpr OSErr kErrNoHandle = -109;
constexpr OSErr kErrCannotConvert = -50;
// The type of method code for the byte-order walk.
constexpr ResType kMethodCodeType = 'CCQ7';
// The head of one-line method code the walk reads: four words, the line
// count, then the line's length word.
constexpr SInt32 kWalkHeadSize = 12;

// A null handle and a handle without a block both count as 0 bytes, so callers can compare sizes
// without a null test of their own.
Size HandleSize(Handle h) { return h != nullptr && *h != nullptr ? GetHandleSize(h) : 0; }

// What ReadHeader found. When present is false, version does not come from the data: it is
// kBareOlderCodeVersion or 0, depending on resource 'Q7T5' 128.
struct ExternalHeader {
  bool present = false;
  bool otherOrder = false;
  SInt32 version = 0;
};

ExternalHeader ReadHeader(Handle external) {
  ExternalHeader header;
  // The tag and the version take 8 bytes, so anything shorter counts as bare code.
  if (HandleSize(external) < 8) {
    header.version = ::GetResource('Q7T5', 128) != nullptr ? kBareOlderCodeVersion : 0;
    return header;
  }
  const UInt32 tag = platform::ReadBE32(*external);
  if (tag == kTokenTag || tag == platform::Swap32(kTokenTag)) {
    header.present = true;
    header.otherOrder = tag != kTokenTag;
    // The tag decides how the version is read: after a swapped tag the bytes 05 08 00 00 are read
    // little-endian and give 0x0805. Only the low 16 bits are kept.
    const UInt32 word =
        header.otherOrder ? platform::ReadLE32(*external + 4) : platform::ReadBE32(*external + 4);
    header.version = SInt32(word & 0xFFFF);
    return header;
  }
  header.version = ::GetResource('Q7T5', 128) != nullptr ? kBareOlderCodeVersion : 0;
  return header;
}

// A new line with the same header words and the tokens read one by one as
// stored; what cannot be read ends it.
Handle CopyTokenizedCode(Handle line) {
  Handle copy = language::NewTokenizedLine();
  if (copy == nullptr) return nullptr;
  std::memcpy(*copy, *line, language::kLineHeaderSize);
  // The copied header still holds the old line's token length. It goes back to 0 so that the
  // appended tokens are counted from an empty line.
  language::SetLineLength(copy, 0);
  SInt16 pos = 0;
  for (;;) {
    language::CodeToken tok;
    language::NextToken(line, &tok, &pos);
    if (tok.bytes[0] == language::kTokEndOfLine) break;
    if (language::AppendToken(copy, tok) != noErr) {
      DisposeHandle(copy);
      return nullptr;
    }
  }
  return copy;
}

// ---- 30, 31, 83, 84: running code.

bool GuardedInFirstProcess() {
  // All three must hold: the host supplies a guard word, it is nonzero, and process 1 is current.
  // RunCodeSelector then returns before it holds updates or writes to the block.
  const SInt16* guard = HostEntryHooks().guardedSection;
  return guard != nullptr && *guard != 0 && shell::GetCurrentProcessNumber() == 1;
}

// Runs the code (owned here) as statements or into *result.
void RunCode(Handle code, bool asStatements, LangValue* result) {
  // Statements have no result to hand back, and an evaluation may come without a place for one.
  // Both write into local, which is disposed below; a value written to the caller's result stays
  // the caller's.
  LangValue local;
  LangValue* into = asStatements || result == nullptr ? &local : result;
  // This descriptor is the one PopCodeDesc takes off after the run, so no return may be put
  // between the two calls.
  debugger::PushExternalCallBackDesc(0);
  language::ExecuteCode(nullptr, nullptr, code, asStatements, into, 0, 0, nullptr, 0, nullptr,
                        nullptr);
  debugger::PopCodeDesc();
  DisposeValue(&local);
  DisposeHandle(code);
}

void RunCodeSelector(HostParamBlock* block, bool fromText, bool asStatements) {
  if (GuardedInFirstProcess()) return;
  const SInt16 process = shell::GetCurrentProcessNumber();
  HoldUpdates(process, false);
  {
    // The inner block ends this object's life before the updates are released, so things are
    // undone in the reverse of the order they were set up.
    DialogFlagsCleared dialog;
    Handle code = nullptr;
    SInt16 result = noErr;
    Handle given = static_cast<Handle>(block->handleOrPtr);
    if (fromText) {
      code = language::NewTokenizedLine();
      if (code != nullptr && given != nullptr) {
        // The length is passed as a signed 16-bit number. Without the cap a text of 40000 bytes
        // would become -25536; with it, the first 32767 bytes are used.
        const SInt16 length = SInt16(std::min<Size>(HandleSize(given), 32767));
        language::TokenizeMethodText(nullptr, code, given, length, false);
      }
      if (code == nullptr) result = memFullErr;
    } else {
      result = PrepareExternalCode(given, &code);
    }
    // Set before the test so that a failed preparation reports its code although nothing runs.
    block->error = result;
    if (result == noErr) {
      // The error code is shared, so an error left by earlier code would otherwise be reported as
      // this run's.
      shell::LanguageErrorCode() = 0;
      LangValue* out = asStatements ? nullptr : ImageValue(block->longAddresses[0]);
      RunCode(code, asStatements, out);
      // Outside callers receive a real as an 80-bit extended; an internal call keeps the value as
      // the run left it.
      if (out != nullptr && !block->internalCall) ImageRealToExtended(out);
      block->error = shell::LanguageErrorCode();
    }
  }
  HoldUpdates(process, true);
}

// ---- 82: formula text into external code.

void ParseFormulaSelector(HostParamBlock* block) {
  Handle text = static_cast<Handle>(block->handleOrPtr);
  CUniString source;
  if (text != nullptr) source.FromChars(*text, SInt32(HandleSize(text)), 0);
  language::CParser parser;
  parser.Parse(nullptr, source, 0, nullptr);
  Handle code = parser.TakeCode();
  // If the header cannot be added, the bare code is dropped, so the caller gets code with a header
  // or nil, not something between.
  if (code != nullptr && AddExternalCodeHeader(code) != noErr) {
    DisposeHandle(code);
    code = nullptr;
  }
  block->longAddresses[0] = code;
}

// ---- 116, 185: external code as text.

std::string CodeText(Handle code) {
  language::CTokens2Text converter(code, nullptr);
  const std::u16string text = language::StripEmbeddedMarks(language::GetTokensText(&converter));
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t u : text) {
    // Each UTF-16 unit gives exactly one byte. The preset value is what remains if the conversion
    // stores nothing.
    UInt8 b = kUnmappedCharByte;
    UnicodeToMacRoman(u, &b);
    bytes.push_back(char(b));
  }
  return bytes;
}

// The block's fields swap roles compared with the run selectors: code comes in through
// longAddresses[0] and text goes out through handleOrPtr, which is nil after a failure.
void CodeToTextBlock(HostParamBlock* block) {
  Handle code = nullptr;
  block->error = PrepareExternalCode(static_cast<Handle>(block->longAddresses[0]), &code);
  block->handleOrPtr = nullptr;
  if (block->error != noErr) return;
  const std::string text = CodeText(code);
  DisposeHandle(code);
  Handle out = NewHandle(Size(text.size()) + 1);
  if (out == nullptr) {
    block->error = memFullErr;
    return;
  }
  std::memcpy(*out, text.data(), text.size());
  (*out)[text.size()] = 0;
  block->handleOrPtr = out;
}

// Until a text-editing model exists there is no TextEdit record to make.
void CodeToTextRecord(HostParamBlock* block) {
  block->error = -1;
  block->handleOrPtr = nullptr;
}

}  // namespace

CodeRunHookTable& CodeRunHooks() { return gCodeRunHooks; }

OSErr AddExternalCodeHeader(Handle code) {
  if (code == nullptr) return kErrNoHandle;
  // The old size is taken before growing because it is the number of bytes to move: a 34-byte line
  // becomes 66 bytes, with its 34 bytes moved to offset 32.
  const Size size = GetHandleSize(code);
  SetHandleSize(code, size + kExternalCodeHeaderSize);
  if (MemError() != noErr) return memFullErr;
  // Source and target overlap whenever the line is longer than the header, hence memmove. The
  // memset after it also provides the header's trailing zero bytes.
  std::memmove(*code + kExternalCodeHeaderSize, *code, size_t(size));
  std::memset(*code, 0, kExternalCodeHeaderSize);
  platform::WriteBE32(*code, kTokenTag);
  platform::WriteBE32(*code + 4, UInt32(kExternalCodeVersion));
  platform::WriteBE32(*code + 8, kExternalTag);
  return noErr;
}

SInt16 PrepareExternalCode(Handle external, Handle* code) {
  *code = nullptr;
  if (external == nullptr) return kErrNoHandle;
  const ExternalHeader header = ReadHeader(external);
  if (header.present && header.version < kOldestExternalCodeVersion) return kErrCannotConvert;
  const Size skip = header.present ? kExternalCodeHeaderSize : 0;
  const Size size = HandleSize(external) - skip;
  // A line is at least its header: the interpreter reads its words.
  if (size < Size(language::kLineHeaderSize)) return kErrCannotConvert;
  Handle copy = NewHandle(size + language::kLineSlack);
  if (copy == nullptr) return memFullErr;
  std::memset(*copy, 0, size_t(size + language::kLineSlack));
  std::memcpy(*copy, *external + skip, size_t(size));
  // Older bare code must be converted before validation, which checks the current layout. The
  // converted line replaces the copy, and the copy is disposed in either case.
  if (!header.present && header.version == kBareOlderCodeVersion) {
    Handle converted = nullptr;
    const OSErr err = language::ConvertOldFormatLine(copy, &converted);
    DisposeHandle(copy);
    if (err != noErr || converted == nullptr) return err != noErr ? err : OSErr(memFullErr);
    copy = converted;
  }
  SInt16 result = language::ValidateTokenizedCode(nullptr, copy);
  // Only bare code without the 'Q7T5' resource gets this second attempt; a faulty line with a
  // header is refused at once. The rebuilt line must pass the same validation.
  if (result != noErr && !header.present && header.version == 0) {
    // Bare code may hold tokens the reader can take as they are stored.
    Handle rebuilt = CopyTokenizedCode(copy);
    DisposeHandle(copy);
    if (rebuilt == nullptr) return memFullErr;
    copy = rebuilt;
    result = language::ValidateTokenizedCode(nullptr, copy);
  }
  if (result != noErr) {
    DisposeHandle(copy);
    return result;
  }
  *code = copy;
  return noErr;
}

OSErr SwapExternalCode(Handle external) {
  if (external == nullptr) return kErrNoHandle;
  const ExternalHeader header = ReadHeader(external);
  if (header.present && header.version < kOldestExternalCodeVersion) return kErrCannotConvert;
  // Bare code of the older layout has no walk here.
  if (!header.present && header.version == kBareOlderCodeVersion) return kErrCannotConvert;
  const Size skip = header.present ? kExternalCodeHeaderSize : 0;
  const Size total = HandleSize(external);
  if (total < skip) return kErrCannotConvert;
  const Size size = total - skip;
  // The size has to fit the walk's 16-bit length word as a positive number.
  if (size > 32767) return kErrCannotConvert;
  // Code in our order goes to the other; code in the other (or bare code,
  // which a caller converts because it came from the other) comes to ours.
  const bool toOurs = !header.present || header.otherOrder;
  // The conversion runs on a scratch buffer dressed up as one-line method code, so a walk that
  // fails halfway has not touched the handle.
  std::vector<UInt8> walk(size_t(kWalkHeadSize + size), 0);
  // The made-up head must be in the same order as the code behind it. For code coming to our
  // order, a size of 34 is stored as the bytes 22 00, and the walk turns it round with the rest.
  auto putWord = [&walk, toOurs](size_t at, UInt16 v) {
    const UInt16 stored = toOurs ? platform::Swap16(v) : v;
    platform::WriteBE16(walk.data() + at, stored);
  };
  putWord(8, 1);
  putWord(10, UInt16(size));
  std::memcpy(walk.data() + kWalkHeadSize, *external + skip, size_t(size));
  if (toOurs)
    ConvertResourceFromFile(true, kMethodCodeType, SInt32(walk.size()), walk.data());
  else
    ConvertResourceToFile(true, kMethodCodeType, SInt32(walk.size()), walk.data());
  if (ConversionOverrun()) return kErrCannotConvert;
  // The header is outside the walk, so its words are swapped here, and only once the walk has
  // succeeded. Version bytes 00 00 08 05 become 05 08 00 00.
  if (header.present)
    for (Size i = 0; i < kExternalCodeHeaderSize; i += 4)
      platform::WriteBE32(*external + i, platform::Swap32(platform::ReadBE32(*external + i)));
  std::memcpy(*external + skip, walk.data() + kWalkHeadSize, size_t(size));
  return noErr;
}

// In the four run selectors the first flag says whether the handle holds text (30, 31) or external
// code (83, 84), the second whether it runs as statements (30, 83) or is evaluated (31, 84).
void RegisterTokenizedCodeSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(82, ParseFormulaSelector);
  add(30, [](HostParamBlock* b) { RunCodeSelector(b, true, true); });
  add(31, [](HostParamBlock* b) { RunCodeSelector(b, true, false); });
  add(83, [](HostParamBlock* b) { RunCodeSelector(b, false, true); });
  add(84, [](HostParamBlock* b) { RunCodeSelector(b, false, false); });
  add(116, CodeToTextRecord);
  add(185, CodeToTextBlock);
  add(162,
      [](HostParamBlock* b) { b->error = SwapExternalCode(static_cast<Handle>(b->handleOrPtr)); });
}

}  // namespace plugins
