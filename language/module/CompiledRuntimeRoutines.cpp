/*
 * Carries out the helper routines that compiled module code calls: strings, arithmetic,
 * comparisons, conversions, clearing of values and calls of commands. Values are named by 32-bit
 * model addresses; a routine turns them into host pointers with CompiledAt and gives up, mostly
 * with a log line, when it gets null. CallCompiledRuntimeRoutine takes a slot number and the
 * register words, picks the routine and packs its result and outcome into the answer. An outcome
 * other than kContinue has to be passed up, since it ends the compiled method. Commands go through
 * the shared current command number and result, and the process area holds the abort flag and the
 * stack reserve.
 */
#include "language/module/CompiledRuntimeRoutines.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "language/core/CommandCalls.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "language/module/CompiledTransfers.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::module {

// Created at the first use and handed out by reference, so that the installer can assign the
// hooks. Callers test each hook before using it, because it may be empty.
CompiledRuntimeHooks& CompiledRuntimeSeams() {
  static CompiledRuntimeHooks hooks;
  return hooks;
}

void CompiledBeep() {
  if (auto beep = CompiledRuntimeSeams().beep) beep(10);
}

namespace {

// Returns nothing so that void routines can log and leave in one statement.
void LogDamaged(const char* routine) {
  platform::Logf(platform::LogLevel::kError,
                 "compiled module: %s met a damaged value or one outside the module's memory",
                 routine);
}

// --- Strings.

// An operand of a string routine: a text (true) or a fixed-length string.
bool ReadOperand(UInt32 address, bool text, CompiledBytes* out) {
  // A text value takes eight bytes; its payload, a length word and a handle word, starts at +2.
  if (text) {
    const UInt8* value = CompiledAt(address, 8);
    return value != nullptr && ReadCompiledTextPayload(value + 2, out);
  }
  // The five header bytes are checked first because the length at +4 decides how many characters
  // from +5 on have to be checked next.
  const UInt8* fixed = CompiledAt(address, 5);
  const UInt8* characters = fixed == nullptr ? nullptr : CompiledAt(address + 5, fixed[4]);
  if (characters == nullptr) return false;
  // The operand is copied out, so a routine may write its destination even when that is the
  // operand itself.
  out->assign(characters, characters + fixed[4]);
  return true;
}

// Stores a result into a text destination, cut to 32767 bytes. A failed
// allocation leaves the destination as it was.
void StoreTextResult(UInt32 d, const CompiledBytes& bytes) {
  UInt8* value = CompiledAt(d, 8);
  if (value == nullptr) return LogDamaged("a text routine");
  const UInt32 length = std::min<UInt32>(UInt32(bytes.size()), kCompiledTextLimit);
  (void)WriteCompiledTextPayload(value + 2, bytes.data(), length);
}

// Stores a result into a fixed-length string, cut to its capacity; with
// checks on a cut shows -4 before the copy (after it when `reportAfter`).
void StoreFixedResult(UInt32 d, const CompiledBytes& bytes, bool reportAfter = false) {
  UInt32 capacity = 0;
  UInt8* value = CompiledFixedString(d, &capacity);
  if (value == nullptr) return LogDamaged("a string routine");
  // With a capacity of 5, a result of 8 bytes is a cut: five characters are stored and the length
  // byte becomes 5. Bytes past the new length keep their old contents.
  const bool cut = bytes.size() > capacity;
  if (cut && CompiledChecksOn() && !reportAfter) ReportCompiledError(kCompiledStringCut);
  value = CompiledFixedString(d, &capacity);
  const UInt32 length = std::min<UInt32>(UInt32(bytes.size()), capacity);
  if (length > 0) std::memcpy(value + 5, bytes.data(), length);
  value[4] = UInt8(length);
  if (cut && CompiledChecksOn() && reportAfter) ReportCompiledError(kCompiledStringCut);
}

// Serves all eight concatenation slots. Both operands are read before anything is stored, so d may
// be a or b; if either cannot be read, the destination stays as it was.
void Concat(UInt32 d, bool textResult, UInt32 a, bool aText, UInt32 b, bool bText) {
  CompiledBytes first;
  CompiledBytes second;
  if (!ReadOperand(a, aText, &first) || !ReadOperand(b, bText, &second))
    return LogDamaged("a concatenation");
  // The full result is joined first and cut only when it is stored: texts of 32760 and 20 bytes
  // make 32780, of which 32767 are kept.
  first.insert(first.end(), second.begin(), second.end());
  if (textResult)
    StoreTextResult(d, first);
  else
    StoreFixedResult(d, first);
}

void EmptyFixed(UInt32 d) {
  // Clearing the length byte is enough to empty the string. Unlike StoreFixedResult this stays
  // silent when the address is outside the memory.
  if (UInt8* value = CompiledAt(d, 5)) value[4] = 0;
}

// --- Pointer records.

// The 42-byte record of the pointer value at address, or null without one.
const UInt8* PointerRecordOf(UInt32 address) {
  const UInt8* value = CompiledAt(address, 6);
  Handle h = value == nullptr ? nullptr : CompiledHandle(value + 2);
  // A block shorter than the record counts as no pointer, so callers may read all 42 bytes. The
  // pointer returned leads into the handle's block and holds only until that block is resized or
  // disposed of.
  if (h == nullptr || *h == nullptr || UInt32(GetHandleSize(h)) < kCompiledPointerRecordBytes)
    return nullptr;
  return reinterpret_cast<const UInt8*>(*h);
}

// The model address a variable record designates, or 0 for another kind.
UInt32 RecordTarget(const UInt8* record) {
  return CompiledNameTarget(record[3], platform::ReadBE32(record + 4));
}

bool SamePointerTargets(const UInt8* p, const UInt8* q) {
  // Two records with different kinds can still match if both kinds are non-zero; a zero kind
  // matches only another zero kind.
  if ((p[0] != 0) != (q[0] != 0)) return false;
  if (p[0] != 0) {
    const UInt32 target = RecordTarget(p);
    // A name that leads nowhere gives 0 and matches nothing, not even an identical record.
    // Otherwise the target and the element index at +34 must both agree.
    return target != 0 && target == RecordTarget(q) &&
           platform::ReadBE32(p + 34) == platform::ReadBE32(q + 34);
  }
  // These six bytes include the path count at +6, so both records have the same count when the
  // paths are compared.
  if (std::memcmp(p + 2, q + 2, 6) != 0) return false;
  // At most 17 path words fit the record.
  const UInt32 path = std::min<UInt32>(platform::ReadBE16(p + 6), 17);
  return std::memcmp(p + 8, q + 8, 2 * path) == 0;
}

// --- Commands.

// A variable reference to the value at a model address, as the compiled
// locals and pointers name one: kind 9, a compiled name of kind 3.
CommandParam CompiledAddressParam(UInt32 address) {
  // The two name bytes and the address fall at +2, +3 and +4 of a variable record, where
  // RecordTarget and ClearVariableByPointer read them. The element index -1 names the value as a
  // whole.
  CommandParam param;
  param.kind = kParamVariable;
  param.marker = 1;
  param.name[0] = 5;
  param.name[1] = 3;
  platform::WriteBE32(param.name + 2, address);
  param.elementIndex = -1;
  param.scope = 1;  // process scope
  return param;
}

void RunCommand(SInt16 number, std::initializer_list<void*> arguments) {
  std::vector<void*> slots(arguments);
  // ExecuteCommandByNumber is handed only the argument slots and their count, so the number must
  // be in the shared place before the call. The arguments are pointers to the caller's objects,
  // which have to live until the command returns.
  CurrentCommandNumber() = number;
  CurrentCommandResult() = nullptr;
  ExecuteCommandByNumber(slots.data(), SInt16(slots.size()));
}

LangValue LongintArgument(SInt32 n) {
  LangValue value;
  value.type = kLongintType;
  value.longint = n;
  return value;
}

// The declaring command that clears an array of a kind (0 for none).
SInt16 DeclaringCommand(UInt8 kind) {
  // The two-dimensional kind is not listed: ClearArrayByCommand first replaces it by the kind of
  // its rows.
  switch (kind) {
    case kRealArrayType: return 219;
    case kIntegerArrayType: return 220;
    case kLongintArrayType: return 221;
    case kDateArrayType: return 224;
    case kTextArrayType: return 222;
    case kPictureArrayType: return 279;
    case kPointerArrayType: return 280;
    case kBooleanArrayType: return 223;
    case kStringArrayType: return 218;
    default: return 0;
  }
}

// The element size of a string array: the first word of its element data.
SInt32 StringElementSize(const UInt8* array) {
  Handle data = CompiledHandle(array + 6);
  if (data == nullptr || *data == nullptr || GetHandleSize(data) < 2) return 0;
  return platform::ReadBE16(reinterpret_cast<const UInt8*>(*data));
}

// Empties an array by declaring it again with size 0. The command gets a reference to the array at
// target, while value is only read to find the kind and the string size.
void ClearArrayByCommand(UInt32 target, const UInt8* value) {
  UInt8 kind = value[0];
  const UInt8* sizing = value;  // whose element data gives a string array's size
  bool twoDimensional = false;
  // A two-dimensional value does not tell what its rows hold, so the kind is taken from the first
  // row in its data. Without a complete first row there is nothing to go by and the array is left
  // alone.
  if (kind == kTwoDimArrayType) {
    Handle rows = CompiledHandle(value + 6);
    if (rows == nullptr || *rows == nullptr || GetHandleSize(rows) < 12) return;
    sizing = reinterpret_cast<const UInt8*>(*rows);
    kind = sizing[0];
    twoDimensional = true;
  }
  const SInt16 command = DeclaringCommand(kind);
  if (command == 0) return;
  CommandParam param = CompiledAddressParam(target);
  LangValue zero = LongintArgument(0);
  LangValue secondZero = LongintArgument(0);
  if (kind == kStringArrayType) {
    // The command takes one less than the stored element size: 21 in the data gives 20 here. This
    // argument comes before the array reference, unlike for the other kinds.
    LangValue size = LongintArgument(StringElementSize(sizing) - 1);
    if (twoDimensional)
      RunCommand(command, {&size, &param, &zero, &secondZero});
    else
      RunCommand(command, {&size, &param, &zero});
  } else if (twoDimensional) {
    // Both dimensions are given as 0.
    RunCommand(command, {&param, &zero, &secondZero});
  } else {
    RunCommand(command, {&param, &zero});
  }
}

// Shared by the two command slots. The hook runs the command, and afterwards the abort flag in the
// process area decides whether the compiled method goes on.
CompiledOutcome CallCommand(SInt16 number, SInt16 count, UInt32 block, bool anyFlag) {
  CurrentCommandNumber() = number;
  if (auto call = CompiledRuntimeSeams().callCommand) {
    call(number, count, block);
  } else {
    platform::Logf(platform::LogLevel::kWarning,
                   "compiled module: command %d called from module code is not run here", number);
  }
  const UInt32 area = CompiledProcessArea();
  UInt8* flag = area == 0 ? nullptr : CompiledAt(area + kAreaAbortFlag, 1);
  // With the flag at 2, CallCommandFromCompiled continues and leaves it set, while
  // CallCommandFromCompiledAny clears it and unwinds; 1 unwinds in both. Clearing it keeps the
  // next command call from unwinding for the same request.
  if (flag == nullptr || *flag == 0 || (!anyFlag && *flag != 1)) return CompiledOutcome::kContinue;
  *flag = 0;
  return CompiledOutcome::kUnwindRequested;
}

// A BLOB (size at +2, handle at +6) becomes a copy of the bytes of a
// handle; without one it frees its own. memFullErr leaves it as it was.
OSErr CopyIntoBlob(UInt8* target, Handle bytes) {
  if (bytes == nullptr) {
    DisposeCompiledHandleWord(target + 6);
    platform::WriteBE32(target + 2, 0);
    return noErr;
  }
  // The bytes go through a buffer of their own, so the source may be the handle the target already
  // holds.
  const CompiledBytes copy(reinterpret_cast<const UInt8*>(*bytes),
                           reinterpret_cast<const UInt8*>(*bytes) + GetHandleSize(bytes));
  // The size word is written only after the bytes are stored, so that after a failure size and
  // handle still belong together.
  if (!StoreCompiledHandleBytes(target + 6, copy.data(), UInt32(copy.size()))) return memFullErr;
  platform::WriteBE32(target + 2, UInt32(copy.size()));
  return noErr;
}

// The error is shown here, but the method stops only if the caller returns this outcome.
CompiledOutcome FatalError(SInt16 code) {
  ReportCompiledError(code);
  CompiledBeep();
  return CompiledOutcome::kUnwindRequested;
}

}  // namespace

CompiledOutcome CallCommandFromCompiled(SInt16 number, SInt16 count, UInt32 block) {
  return CallCommand(number, count, block, false);
}

CompiledOutcome CallCommandFromCompiledAny(SInt16 number, SInt16 count, UInt32 block) {
  return CallCommand(number, count, block, true);
}

// Gives 0 within the host's tolerance, 1 when a is the smaller and -1 otherwise. The sign is the
// reverse of CompareRealsOrdered: for a = 1 and b = 2 this gives 1 and the other -1. An operand
// that cannot be read gives -1 in both.
SInt32 CompareRealsCompiled(UInt32 a, UInt32 b) {
  double x = 0;
  double y = 0;
  if (!ReadCompiledReal(a, &x) || !ReadCompiledReal(b, &y)) {
    LogDamaged("a real comparison");
    return -1;
  }
  if (std::fabs(y - x) <= CompiledHost().tolerance) return 0;
  return x < y ? 1 : -1;
}

SInt32 CompareRealsOrdered(UInt32 a, UInt32 b) {
  double x = 0;
  double y = 0;
  if (!ReadCompiledReal(a, &x) || !ReadCompiledReal(b, &y)) {
    LogDamaged("a real comparison");
    return -1;
  }
  if (std::fabs(y - x) <= CompiledHost().tolerance) return 0;
  // Catches equal infinities: their difference is not a number, so the tolerance test above does
  // not hold for them.
  if (x == y) return 0;
  return x > y ? 1 : -1;
}

// An equality test only: 0 for the same target and 1 for anything else, with no order between
// pointers.
SInt32 ComparePointerTargets(UInt32 p, UInt32 q) {
  const UInt8* first = PointerRecordOf(p);
  const UInt8* second = PointerRecordOf(q);
  // Two values without a usable record count as equal; one with and one without differ.
  if (first == nullptr || second == nullptr) return first == second ? 0 : 1;
  return SamePointerTargets(first, second) ? 0 : 1;
}

void TextFromString(UInt32 d, UInt32 s) {
  CompiledBytes bytes;
  if (!ReadOperand(s, false, &bytes)) return LogDamaged("TextFromString");
  StoreTextResult(d, bytes);
}

void TextFromText(UInt32 d, UInt32 s) {
  UInt8* target = CompiledAt(d, 8);
  const UInt8* source = CompiledAt(s, 8);
  if (target == nullptr || source == nullptr) return LogDamaged("TextFromText");
  // A source without a handle is an empty text, so the destination frees its own handle and gets
  // the length 0 instead of allocating an empty block.
  if (CompiledHandle(source + 4) == nullptr) {
    DisposeCompiledHandleWord(target + 4);
    platform::WriteBE16(target + 2, 0);
    return;
  }
  CompiledBytes bytes;
  if (!ReadCompiledTextPayload(source + 2, &bytes)) return LogDamaged("TextFromText");
  // The destination gets bytes of its own; the two values never share a handle.
  StoreTextResult(d, bytes);
}

void StringFromString(UInt32 d, UInt32 s) {
  CompiledBytes bytes;
  if (!ReadOperand(s, false, &bytes)) return LogDamaged("StringFromString");
  StoreFixedResult(d, bytes);
}

void StringFromText(UInt32 d, UInt32 s) {
  CompiledBytes bytes;
  if (!ReadOperand(s, true, &bytes)) return LogDamaged("StringFromText");
  StoreFixedResult(d, bytes);
}

// The eight entries differ only in the flags given to Concat: whether the result is a text, and
// whether each operand is a text or a fixed string. The forms ending in ToString cut to the
// destination's capacity, the others to the text limit.
void ConcatTextText(UInt32 d, UInt32 a, UInt32 b) { Concat(d, true, a, true, b, true); }
void ConcatStringText(UInt32 d, UInt32 a, UInt32 b) { Concat(d, true, a, false, b, true); }
void ConcatTextString(UInt32 d, UInt32 a, UInt32 b) { Concat(d, true, a, true, b, false); }
void ConcatStringString(UInt32 d, UInt32 a, UInt32 b) { Concat(d, true, a, false, b, false); }
void ConcatTextTextToString(UInt32 d, UInt32 a, UInt32 b) { Concat(d, false, a, true, b, true); }
void ConcatStringTextToString(UInt32 d, UInt32 a, UInt32 b) { Concat(d, false, a, false, b, true); }
void ConcatTextStringToString(UInt32 d, UInt32 a, UInt32 b) { Concat(d, false, a, true, b, false); }
void ConcatStringStringToString(UInt32 d, UInt32 a, UInt32 b) {
  Concat(d, false, a, false, b, false);
}

void CharOfString(UInt32 d, UInt32 s, SInt32 i) {
  const UInt8* source = CompiledAt(s, 5);
  if (source == nullptr) return LogDamaged("CharOfString");
  // Positions count from the length byte at +4: in "abc", position 2 is the byte at s + 6, the b,
  // and position 0 yields the length byte itself. The upper end is the current length, not the
  // capacity.
  const UInt8* character = i >= 0 && i <= source[4] ? CompiledAt(s + 4 + UInt32(i), 1) : nullptr;
  if (character == nullptr) {
    EmptyFixed(d);
    if (CompiledChecksOn()) ReportCompiledError(kCompiledPositionOutside);
    return;
  }
  StoreFixedResult(d, CompiledBytes{*character});
}

void CharOfText(UInt32 d, UInt32 s, SInt32 i) {
  CompiledBytes text;
  if (!ReadOperand(s, true, &text)) return LogDamaged("CharOfText");
  // Here positions start at 1, and 0 is refused, since a text has no length byte in front of its
  // characters.
  if (i < 1 || UInt32(i) > text.size()) {
    // The destination is emptied with or without checks, so the code that follows does not find
    // the previous character in it.
    EmptyFixed(d);
    if (CompiledChecksOn()) ReportCompiledError(kCompiledPositionOutside);
    return;
  }
  StoreFixedResult(d, CompiledBytes{text[size_t(i - 1)]});
}

// Multiplied as unsigned words, because signed overflow is undefined in C++. The product keeps its
// low 32 bits: 65536 times 65536 gives 0.
SInt32 MultiplyLongints(SInt32 a, SInt32 b) { return SInt32(UInt32(a) * UInt32(b)); }

// The quotient is cut towards zero, so -7 by 2 gives -3.
CompiledOutcome DivideLongints(SInt32 a, SInt32 b, SInt32* result) {
  *result = 0;
  // The result is already 0 at this point. With checks off a division by zero therefore yields 0
  // and the method goes on; with checks on it ends the method.
  if (b == 0) {
    return CompiledChecksOn() ? FatalError(kCompiledDivisionByZero) : CompiledOutcome::kContinue;
  }
  // The smallest longint divided by -1 wraps to itself.
  *result = b == -1 ? SInt32(0u - UInt32(a)) : a / b;
  return CompiledOutcome::kContinue;
}

// The remainder takes the sign of the dividend: -7 by 2 leaves -1. A divisor of -1 is answered
// with 0 directly, since the smallest longint by -1 overflows in the processor's division.
CompiledOutcome RemainderLongints(SInt32 a, SInt32 b, SInt32* result) {
  *result = 0;
  if (b == 0) {
    return CompiledChecksOn() ? FatalError(kCompiledRemainderByZero) : CompiledOutcome::kContinue;
  }
  *result = b == -1 ? 0 : a % b;
  return CompiledOutcome::kContinue;
}

void StringFromPString(UInt32 d, UInt32 s) {
  // The length byte has to be readable before it can say how much of the string to check.
  const UInt8* length = CompiledAt(s, 1);
  const UInt8* string = length == nullptr ? nullptr : CompiledAt(s, 1 + UInt32(*length));
  if (string == nullptr) return LogDamaged("StringFromPString");
  // The last argument asks for the report after the copy, so the destination already holds the
  // shortened string when the error is shown.
  StoreFixedResult(d, CompiledBytes(string + 1, string + 1 + string[0]), true);
}

// The caller must provide room for the length byte and all characters: the buffer carries no
// capacity, so only its place in the module's memory can be checked. A fixed string has at most
// 255 characters, which the length byte can hold.
void PStringFromString(UInt32 d, UInt32 s) {
  CompiledBytes bytes;
  if (!ReadOperand(s, false, &bytes)) return LogDamaged("PStringFromString");
  UInt8* buffer = CompiledAt(d, 1 + UInt32(bytes.size()));
  if (buffer == nullptr) return LogDamaged("PStringFromString");
  buffer[0] = UInt8(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer + 1, bytes.data(), bytes.size());
}

// The value at a is the left operand and also receives the result: code 2 with 7 at a and 2 at b
// leaves 5 at a. An unknown code leaves a unchanged.
void ApplyRealOperator(SInt32 code, UInt32 b, UInt32 a) {
  double x = 0;
  double y = 0;
  if (!ReadCompiledReal(a, &x) || !ReadCompiledReal(b, &y)) return LogDamaged("ApplyRealOperator");
  switch (code) {
    case 0: x += y; break;
    case 2: x -= y; break;
    case 4: x *= y; break;
    // There is no test for zero: a zero divisor gives the infinity or not-a-number of
    // floating-point division and no error.
    case 6: x /= y; break;
    // Rounds down, not towards zero: -7 by 2 gives -4, where DivideLongints gives -3.
    case 22: x = std::floor(x / y); break;
    default: return;
  }
  (void)WriteCompiledReal(a, x);
}

// Frees what a compiled method's locals own. The list holds a 16-bit count and that many 32-bit
// offsets of bare handle words, then a second count and the offsets of whole values; the offsets
// are relative to base.
void DisposeCompiledLocals(UInt32 list, UInt32 base) {
  const UInt8* head = CompiledAt(list, 2);
  if (head == nullptr) return LogDamaged("DisposeCompiledLocals");
  const UInt32 handles = platform::ReadBE16(head);
  // The two extra bytes cover the second count, which follows the handle offsets directly.
  const UInt8* words = CompiledAt(list + 2, 4 * handles + 2);
  if (words == nullptr) return LogDamaged("DisposeCompiledLocals");
  for (UInt32 i = 0; i < handles; ++i) {
    // The word is cleared as well, so that a second disposal finds nothing.
    if (UInt8* local = CompiledAt(base + platform::ReadBE32(words + 4 * i), 4))
      DisposeCompiledHandleWord(local);
  }
  // With three handles the second count lies at list + 14 and the value offsets start at list +
  // 16.
  const UInt32 valuesAt = list + 2 + 4 * handles;
  const UInt32 values = platform::ReadBE16(words + 4 * handles);
  const UInt8* offsets = CompiledAt(valuesAt + 2, 4 * values);
  if (offsets == nullptr) return LogDamaged("DisposeCompiledLocals");
  for (UInt32 i = 0; i < values; ++i) {
    const UInt32 address = base + platform::ReadBE32(offsets + 4 * i);
    const UInt8* value = CompiledAt(address, 2);
    // An undefined value owns nothing, and one outside the memory is passed over so that the
    // remaining locals are still cleared.
    if (value == nullptr || value[0] == kUndefinedType) continue;
    CommandParam param = CompiledAddressParam(address);
    // The error code is set to 0 for the command and put back afterwards, so that clearing a local
    // neither runs under an error of the method nor changes the code the method leaves behind.
    const SInt16 savedError = shell::LanguageErrorCode();
    shell::LanguageErrorCode() = 0;
    RunCommand(-89, {&param});
    shell::LanguageErrorCode() = savedError;
  }
}

void CompareDates(UInt32 result, UInt32 a, UInt32 b) {
  const UInt8* first = CompiledAt(a, 8);
  const UInt8* second = CompiledAt(b, 8);
  UInt8* answer = CompiledAt(result, 2);
  if (first == nullptr || second == nullptr || answer == nullptr) return LogDamaged("CompareDates");
  SInt16 order = 0;
  // The word at +6 weighs most and the one at +2 least; the first difference decides. With 1999
  // against 2000 at +6 the answer is -1, whatever the other words hold.
  for (UInt32 at : {6u, 4u, 2u}) {
    const SInt16 x = SInt16(platform::ReadBE16(first + at));
    const SInt16 y = SInt16(platform::ReadBE16(second + at));
    if (x != y) {
      order = x < y ? -1 : 1;
      break;
    }
  }
  // The order is stored as a 16-bit word at the result address; the routine itself returns
  // nothing.
  platform::WriteBE16(answer, UInt16(order));
}

// The target ends up with a handle of its own, so both BLOBs can be cleared independently. The
// return value is noErr, paramErr for a bad address or memFullErr.
OSErr CopyBlobValue(UInt32 d, UInt32 s) {
  UInt8* target = CompiledAt(d, 10);
  const UInt8* source = CompiledAt(s, 10);
  if (target == nullptr || source == nullptr) {
    LogDamaged("CopyBlobValue");
    return paramErr;
  }
  return CopyIntoBlob(target, CompiledHandle(source + 6));
}

void ClearCompiledValue(UInt32 v) {
  UInt8* value = CompiledAt(v, 10);
  if (value == nullptr) return LogDamaged("ClearCompiledValue");
  // Frees only what a value owns through a handle and leaves its type as it is. Numbers, dates and
  // fixed strings keep their contents, whereas ClearVariableByPointer resets those too.
  switch (value[0]) {
    case kTextType:
      DisposeCompiledHandleWord(value + 4);
      platform::WriteBE16(value + 2, 0);
      break;
    case kPictureFieldType:
      // A picture field's own picture (flag byte 1) belongs to the record.
      if (value[1] != 1) DisposeCompiledHandleWord(value + 2);
      break;
    case kPointerType: DisposeCompiledHandleWord(value + 2); break;
    case kPictureType:
    case kBlobType:
      DisposeCompiledHandleWord(value + 6);
      platform::WriteBE32(value + 2, 0);
      break;
    default: break;
  }
}

CompiledOutcome AbortCompiledMethod() {
  // The outcome only asks for unwinding; the result code tells that the reason was an abort.
  CompiledResultCode() = kCompiledAbortResult;
  return CompiledOutcome::kUnwindRequested;
}

// Overwrites one character in place, so the target's length does not change. Only the first
// character of the source is used, and it is read before the target is touched. Unlike CharOfText,
// this reports a bad position even when checks are off.
void SetCharInValue(UInt32 d, UInt32 s, SInt32 i) {
  const UInt8* source = CompiledAt(s, 2);
  UInt8* target = CompiledAt(d, 2);
  if (source == nullptr || target == nullptr) return LogDamaged("SetCharInValue");
  // Other source types are ignored without a message.
  if (source[0] != kTextType && source[0] != kFixedStringType) return;
  CompiledBytes character;
  if (!ReadCompiledString(s, &character)) return LogDamaged("SetCharInValue");
  if (character.empty()) return ReportCompiledError(kCompiledEmptyCharacter);
  if (target[0] == kTextType) {
    UInt8* text = CompiledAt(d, 8);
    CompiledBytes bytes;
    if (text == nullptr || !ReadCompiledTextPayload(text + 2, &bytes))
      return LogDamaged("SetCharInValue");
    Handle h = CompiledHandle(text + 4);
    // The position must lie within the present text: a text of three characters accepts 1 to 3,
    // and nothing is appended. The handle is tested too, because the character is written straight
    // into its block.
    if (i < 1 || UInt32(i) > bytes.size() || h == nullptr)
      return ReportCompiledError(kCompiledPositionOutside);
    reinterpret_cast<UInt8*>(*h)[i - 1] = character[0];
  } else if (target[0] == kFixedStringType) {
    const UInt8* fixed = CompiledAt(d, 5);
    UInt8* at =
        fixed != nullptr && i >= 0 && i <= fixed[4] ? CompiledAt(d + 4 + UInt32(i), 1) : nullptr;
    if (at == nullptr) return ReportCompiledError(kCompiledPositionOutside);
    *at = character[0];
  }
}

// Like CopyBlobValue, but the source keeps its handle word at +2 and has no size before it; the
// new size comes from the handle itself.
OSErr CopyHandleIntoBlob(UInt32 d, UInt32 s) {
  UInt8* target = CompiledAt(d, 10);
  const UInt8* source = CompiledAt(s, 6);
  if (target == nullptr || source == nullptr) {
    LogDamaged("CopyHandleIntoBlob");
    return paramErr;
  }
  return CopyIntoBlob(target, CompiledHandle(source + 2));
}

// Hands the block over without copying it: the target, which keeps its handle at +2, first frees
// the one it had.
void MoveBlobHandle(UInt32 d, UInt32 s) {
  UInt8* target = CompiledAt(d, 6);
  UInt8* source = CompiledAt(s, 10);
  if (target == nullptr || source == nullptr) return LogDamaged("MoveBlobHandle");
  // If both words already name the same handle, disposing of it would free the very block that is
  // being moved.
  if (platform::ReadBE32(target + 2) != platform::ReadBE32(source + 6))
    DisposeCompiledHandleWord(target + 2);
  platform::WriteBE32(target + 2, platform::ReadBE32(source + 6));
  // The handle has one owner from now on: the source lets go of it, so that
  // clearing both values cannot dispose of it twice.
  platform::WriteBE32(source + 6, 0);
  // With handle and size both 0 the source is a proper empty BLOB and can be used again.
  platform::WriteBE32(source + 2, 0);
}

void ClearVariableByPointer(UInt32 reference) {
  const UInt8* name = CompiledAt(reference, 8);
  if (name == nullptr) return LogDamaged("ClearVariableByPointer");
  // Only a compiled name, marked by 5, leads to a model address; references with another mark are
  // left alone without a message.
  if (name[2] != 5) return;
  const UInt32 target = CompiledNameTarget(name[3], platform::ReadBE32(name + 4));
  UInt8* value = target == 0 ? nullptr : CompiledAt(target, 10);
  if (value == nullptr) return;
  // The change is counted before the type is looked at, so it counts even for a type that has
  // nothing to clear below.
  CountCompiledChange(target);
  value = CompiledAt(target, 10);
  // Puts the variable back to the empty value of its type; the type byte itself stays.
  switch (value[0]) {
    case kRealType: std::memset(value + 2, 0, 8); break;
    case kTextType:
      DisposeCompiledHandleWord(value + 4);
      platform::WriteBE16(value + 2, 0);
      break;
    case kPictureFieldType:
    case kPointerType: DisposeCompiledHandleWord(value + 2); break;
    case kDateType: std::memset(value + 2, 0, 6); break;
    case kBooleanType: value[2] = 0; break;
    case kIntegerType: platform::WriteBE16(value + 2, 0); break;
    case kLongintType:
    case kTimeType: platform::WriteBE32(value + 2, 0); break;
    case kPictureType:
    case kBlobType:
      DisposeCompiledHandleWord(value + 6);
      platform::WriteBE32(value + 2, 0);
      break;
    case kFixedStringType: value[4] = 0; break;
    default:
      // Relies on the array kinds forming one unbroken range of type numbers from the
      // two-dimensional to the boolean array.
      if (value[0] >= kTwoDimArrayType && value[0] <= kBooleanArrayType) {
        UInt8 copy[10];
        // The type and the handle word are taken from a copy, so they do not depend on the
        // variable's memory while the declaring command works on it.
        std::memcpy(copy, value, sizeof copy);
        ClearArrayByCommand(target, copy);
      }
      break;
  }
}

// Index 0 is accepted along with 1 to size: for size 5, 0 to 5 pass, while -1 and 6 end the
// method. Only the low byte of the type word counts, and an undefined array refuses every index.
CompiledOutcome CheckArrayIndex(UInt32 typeWord, SInt32 size, SInt32 index) {
  if ((typeWord & 0xFF) == kUndefinedType || index > size || index < 0)
    return FatalError(kCompiledIndexOutOfRange);
  return CompiledOutcome::kContinue;
}

CompiledOutcome CheckLowerBound(SInt32 a, SInt32 b) {
  // Equal values pass; only a below b ends the method.
  return a < b ? FatalError(kCompiledBelowLowerBound) : CompiledOutcome::kContinue;
}

// Runs on entry to a compiled routine and does two things: with checks on it logs the routine's
// name, and in either case it checks that enough stack is left.
CompiledOutcome CheckCompiledRoutineEntry(UInt32 /*ignored*/, SInt32 amount) {
  const UInt32 area = CompiledProcessArea();
  if (CompiledChecksOn()) {
    if (auto log = CompiledRuntimeSeams().logMethodCall) {
      const UInt8* fields = area == 0 ? nullptr : CompiledAt(area, kAreaFixedBytes);
      Str255 name;
      // Starts as an empty string, which is what gets logged when the name cannot be reached.
      name[0] = 0;
      if (fields != nullptr) {
        const UInt32 at = platform::ReadBE32(fields + kAreaRoutineName);
        UInt8* first = at == 0 ? nullptr : CompiledAt(at, 1);
        // The name's first byte also carries the in-use mark. It is taken off while the name is
        // read, so that the reader sees the plain byte, and set again straight afterwards.
        if (first != nullptr) {
          *first &= UInt8(~kRoutineNameInUse);
          ReadRunningRoutineName(at, name);
          *first |= kRoutineNameInUse;
        }
      }
      log(name);
    }
  }
  UInt8* fields = area == 0 ? nullptr : CompiledAt(area, kAreaFixedBytes);
  // Without a process area there is no reserve to compare with, so the routine may run.
  if (fields == nullptr) return CompiledOutcome::kContinue;
  // Slot 39: the running process's free stack as the method calls count it.
  const SInt64 room = SInt64(MethodCallSeams().freeStack()) + amount;
  // The sum is formed in 64 bits, so a negative amount lowers it without wrapping. With 20000
  // bytes free and an amount of -6000 the room is 14000, which fails against a reserve of 16000.
  if (room >= SInt64(platform::ReadBE32(fields + kAreaStackReserve)))
    return CompiledOutcome::kContinue;
  // The reserve is changed before the error is raised, so compiled routines entered while it is
  // handled are measured against this value and not against the one that has just failed.
  platform::WriteBE32(fields + kAreaStackReserve, kLoweredStackReserve);
  // The operator's one entry is the code itself, not a value.
  RunCommand(kRaiseErrorOperator,
             {reinterpret_cast<void*>(static_cast<std::intptr_t>(kCompiledStackOverflow))});
  // The area is looked up again after the command. The reserve goes back to its initial value, not
  // to the one found on entry.
  if (UInt8* again = CompiledAt(area, kAreaFixedBytes))
    platform::WriteBE32(again + kAreaStackReserve, kInitialStackReserve);
  // Asks for a return from this routine, not for the unwinding that the fatal errors request.
  return CompiledOutcome::kReturnRequested;
}

void DisposeCompiledHandle(UInt32 handleWord) {
  if (handleWord != 0) CompiledHost().handles.Dispose(handleWord);
}

// The exponent comes first: with 3 at e and 2 at x the result is 8. It is both stored at r and
// returned, because the caller also gets it as the floating-point answer of slot 44.
double RaiseToPower(UInt32 e, UInt32 x, UInt32 r) {
  double exponent = 0;
  double base = 0;
  if (!ReadCompiledReal(e, &exponent) || !ReadCompiledReal(x, &base)) {
    LogDamaged("RaiseToPower");
    return 0;
  }
  const double result = std::pow(base, exponent);
  (void)WriteCompiledReal(r, result);
  return result;
}

// Codes 1 and 3 turn a 32-bit and a 16-bit integer into a real, 2 and 4 go the other way with
// rounding, and 5 negates a real. Unreadable operands and other codes change nothing and are not
// logged.
void ConvertNumber(SInt32 code, UInt32 source, UInt32 destination) {
  double real = 0;
  switch (code) {
    case 1:
      if (const UInt8* at = CompiledAt(source, 4))
        (void)WriteCompiledReal(destination, double(SInt32(platform::ReadBE32(at))));
      break;
    case 2:
      if (UInt8* at = CompiledAt(destination, 4); at != nullptr && ReadCompiledReal(source, &real))
        platform::WriteBE32(at, UInt32(RoundCompiledReal(real)));
      break;
    case 3:
      if (const UInt8* at = CompiledAt(source, 2))
        (void)WriteCompiledReal(destination, double(SInt16(platform::ReadBE16(at))));
      break;
    case 4:
      // Only the low 16 bits of the rounded number are stored, so 70000 would leave 4464.
      if (UInt8* at = CompiledAt(destination, 2); at != nullptr && ReadCompiledReal(source, &real))
        platform::WriteBE16(at, UInt16(RoundCompiledReal(real)));
      break;
    case 5:
      if (ReadCompiledReal(source, &real)) (void)WriteCompiledReal(destination, -real);
      break;
    default: break;
  }
}

const std::array<CompiledRuntimeSlot, kCompiledRuntimeSlots>& CompiledRuntimeTable() {
  using enum CompiledSlotState;
  // A row's position is its slot number and has to agree with the cases in
  // CallCompiledRuntimeRoutine: CompareDates is row 27 and case 27. A row added in the middle
  // would shift all names after it.
  static const std::array<CompiledRuntimeSlot, kCompiledRuntimeSlots> table = {{
      {"CallCommandFromCompiled", kPartly},
      {"CompareRealsCompiled", kBuilt},
      {"ComparePointerTargets", kBuilt},
      {"TextFromString", kBuilt},
      {"TextFromText", kBuilt},
      {"StringFromString", kBuilt},
      {"StringFromText", kBuilt},
      {"ConcatTextText", kBuilt},
      {"ConcatStringText", kBuilt},
      {"ConcatTextString", kBuilt},
      {"ConcatStringString", kBuilt},
      {"ConcatTextTextToString", kBuilt},
      {"ConcatStringTextToString", kBuilt},
      {"ConcatTextStringToString", kBuilt},
      {"ConcatStringStringToString", kBuilt},
      {"CharOfString", kBuilt},
      {"CharOfText", kBuilt},
      {"MultiplyLongints", kBuilt},
      {"DivideLongints", kPartly},
      {"RemainderLongints", kPartly},
      {"StringFromPString", kBuilt},
      {"PStringFromString", kBuilt},
      {"ApplyRealOperator", kBuilt},
      {"DisposeCompiledLocals", kBuilt},
      {"MakeCompiledPointer", kBuilt},
      {"TransferCompiledValue", kPartly},
      {"CopyPointerValue", kBuilt},
      {"CompareDates", kBuilt},
      {"PointerToCommandParam", kPartly},
      {"CopyBlobValue", kBuilt},
      {"ClearCompiledValue", kBuilt},
      {"AbortCompiledMethod", kPartly},
      {"SetCharInValue", kBuilt},
      {"CallPluginFromCompiled", kPartly},
      {"CopyHandleIntoBlob", kBuilt},
      {"MoveBlobHandle", kBuilt},
      {"ClearVariableByPointer", kBuilt},
      {"CheckArrayIndex", kPartly},
      {"CheckLowerBound", kPartly},
      {"CheckCompiledRoutineEntry", kPartly},
      {"CompiledNoOperation", kBuilt},
      {"CompareRealsOrdered", kBuilt},
      {"BreakIntoDebugger", kNotBuilt},
      {"DisposeCompiledHandle", kBuilt},
      {"RaiseToPower", kBuilt},
      {"ConvertNumber", kBuilt},
      {"CallCommandFromCompiledAny", kPartly},
  }};
  return table;
}

// The register words arrive unsigned and hold addresses or numbers depending on the slot; s reads
// one as a signed number. Routines without a result leave the answer as it was created.
CompiledCallAnswer CallCompiledRuntimeRoutine(UInt32 slot, const CompiledCallWords& words) {
  const auto& r = words.r;
  const auto s = [&](size_t i) { return SInt32(r[i]); };
  CompiledCallAnswer answer;
  switch (slot) {
    // Number and count are the low 16 bits read as signed, so the word 0xFFFF is command -1.
    case 0: answer.outcome = CallCommandFromCompiled(SInt16(r[0]), SInt16(r[1]), r[2]); break;
    case 1: answer.r3 = CompareRealsCompiled(r[0], r[1]); break;
    case 2: answer.r3 = ComparePointerTargets(r[0], r[1]); break;
    case 3: TextFromString(r[0], r[1]); break;
    case 4: TextFromText(r[0], r[1]); break;
    case 5: StringFromString(r[0], r[1]); break;
    case 6: StringFromText(r[0], r[1]); break;
    case 7: ConcatTextText(r[0], r[1], r[2]); break;
    case 8: ConcatStringText(r[0], r[1], r[2]); break;
    case 9: ConcatTextString(r[0], r[1], r[2]); break;
    case 10: ConcatStringString(r[0], r[1], r[2]); break;
    case 11: ConcatTextTextToString(r[0], r[1], r[2]); break;
    case 12: ConcatStringTextToString(r[0], r[1], r[2]); break;
    case 13: ConcatTextStringToString(r[0], r[1], r[2]); break;
    case 14: ConcatStringStringToString(r[0], r[1], r[2]); break;
    case 15: CharOfString(r[0], r[1], s(2)); break;
    case 16: CharOfText(r[0], r[1], s(2)); break;
    case 17: answer.r3 = MultiplyLongints(s(0), s(1)); break;
    // The quotient goes straight into r3, which is 0 after a division by zero.
    case 18: answer.outcome = DivideLongints(s(0), s(1), &answer.r3); break;
    case 19: answer.outcome = RemainderLongints(s(0), s(1), &answer.r3); break;
    case 20: StringFromPString(r[0], r[1]); break;
    case 21: PStringFromString(r[0], r[1]); break;
    case 22: ApplyRealOperator(s(0), r[1], r[2]); break;
    case 23: DisposeCompiledLocals(r[0], r[1]); break;
    case 24: MakeCompiledPointer(r[0], r[1], UInt16(r[2])); break;
    case 26: CopyPointerValue(r[0], r[1]); break;
    case 27: CompareDates(r[0], r[1], r[2]); break;
    case 29: answer.r3 = CopyBlobValue(r[0], r[1]); break;
    case 30: ClearCompiledValue(r[0]); break;
    case 31: answer.outcome = AbortCompiledMethod(); break;
    case 32: SetCharInValue(r[0], r[1], s(2)); break;
    case 34: answer.r3 = CopyHandleIntoBlob(r[0], r[1]); break;
    case 35: MoveBlobHandle(r[0], r[1]); break;
    case 36: ClearVariableByPointer(r[0]); break;
    case 37:
      answer.outcome = CheckArrayIndex(r[0], s(1), s(2));
      // The first word is handed back in r3, whatever the outcome, so the check leaves the
      // caller's value in place.
      answer.r3 = s(0);
      break;
    case 38:
      answer.outcome = CheckLowerBound(s(0), s(1));
      answer.r3 = s(0);
      break;
    case 39: answer.outcome = CheckCompiledRoutineEntry(r[0], s(1)); break;
    case 40: answer.r3 = s(0); break;
    case 41: answer.r3 = CompareRealsOrdered(r[0], r[1]); break;
    case 43: DisposeCompiledHandle(r[0]); break;
    // The one slot that answers in the floating-point register.
    case 44: answer.f1 = RaiseToPower(r[0], r[1], r[2]); break;
    case 45: ConvertNumber(s(0), r[1], r[2]); break;
    case 46: answer.outcome = CallCommandFromCompiledAny(SInt16(r[0]), SInt16(r[1]), r[2]); break;
    case 25:
    case 28:
    case 33:
    case 42:
      // Their blocks hold the addresses of language values or a routine
      // descriptor to call: nothing the model can follow.
      platform::Logf(platform::LogLevel::kWarning,
                     "compiled module: runtime routine %u is not reached through its slot here",
                     slot);
      break;
    // A slot number beyond the table does nothing and is not logged.
    default: break;
  }
  return answer;
}

}  // namespace language::module
