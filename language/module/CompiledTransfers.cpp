/*
 * Moves values between the language's LangValue and the big-endian values a compiled module keeps
 * in its memory, in either direction. A transfer starts at a module address and walks a list of
 * steps, indexes and pointer follows, until it stands on a whole value, an array element, a BLOB
 * byte or a field; fields are handed to the command dispatcher. A second form of the same walk
 * fills a command parameter from a pointer instead of moving data. A successful write takes over
 * the handle a LangValue owns, or frees it once its bytes are copied, while a read gives the
 * LangValue a copy of its own. Array data reached on the way stays locked until the Transfer
 * object is destroyed, so element addresses hold while handles are made or resized.
 */
#include "language/module/CompiledTransfers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandStandIns.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "language/module/CompiledRuntimeRoutines.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace language::module {

namespace {

// A language value without type yet.
constexpr UInt8 kLangUnfixed = kCompiledUnfixedType;
// At most this many path words fit a field record.
constexpr UInt32 kMaxPathWords = 17;
// The operators that reach a field for a transfer.
constexpr SInt16 kReadFieldOperator = 2049, kWriteFieldOperator = 2050;
constexpr SInt16 kReadFieldElementOperator = 2064, kWriteFieldElementOperator = 2065;

// These return void so that a void function can report and leave in one statement, as in return
// TypeMismatch().
void TypeMismatch() { ReportCompiledError(kCompiledTypeMismatch); }
void BadElementAccess() { ReportCompiledError(kCompiledBadElementAccess); }

// Frees what v owns by its type, keeping the type (the language side of
// ClearCompiledValue).
void ClearLangValueContents(LangValue* v) {
  switch (v->type) {
    case kTextType:
    case kPictureType:
    case kBlobType:
    case kPointerType:
      if (v->handle != nullptr) DisposeHandle(v->handle);
      v->handle = nullptr;
      v->size = 0;
      break;
    default: break;
  }
}

// Puts bytes into v's handle, resized or made; false when memory runs out.
bool StoreLangHandle(LangValue* v, const UInt8* bytes, UInt32 length) {
  if (v->handle != nullptr) {
    // MemError speaks for the latest memory call, so it is read directly after the resize. On
    // failure v keeps its old size.
    SetHandleSize(v->handle, Size(length));
    if (MemError() != noErr) return false;
  } else {
    v->handle = NewHandle(Size(length));
    if (v->handle == nullptr) return false;
  }
  // The block may have moved during the resize, so *v->handle is read here and not earlier. For
  // the same reason bytes must not point into v's own handle. A length of 0 leaves an empty
  // handle, not a null one.
  if (length > 0) std::memcpy(*v->handle, bytes, length);
  v->size = SInt32(length);
  return true;
}

// Takes v's handle into a handle word (the word's own handle disposed of
// first); v lets go of it.
void MoveLangHandleInto(LangValue* v, UInt8* word) {
  CompiledHandleRegistry& handles = CompiledHost().handles;
  Handle current = CompiledHandle(word);
  // When the word already names v's handle, disposing of the word's content would free the very
  // data being stored, so v just lets go.
  if (current != nullptr && current == v->handle) {
    v->handle = nullptr;
    v->size = 0;
    return;
  }
  DisposeCompiledHandleWord(word);
  platform::WriteBE32(word, handles.Register(v->handle));
  v->handle = nullptr;
  v->size = 0;
}

// Shared by pictures and BLOBs. The bytes are copied, so h stays with its owner; an unfixed v
// takes the given type and a v of another type is refused.
void HandleToValue(Handle h, UInt32 size, LangValue* v, UInt8 type) {
  if (v->type == kLangUnfixed) {
    v->type = type;
    v->handle = nullptr;
    v->size = 0;
  }
  if (v->type != type) return TypeMismatch();
  // Size 0 is settled before h is looked at, so an empty picture or BLOB may have a null handle
  // without counting as an error.
  if (size == 0) {
    if (v->handle != nullptr) DisposeHandle(v->handle);
    v->handle = nullptr;
    v->size = 0;
    return;
  }
  // The size comes from the module's value and is held against the real handle before any byte is
  // read. On failure v keeps the content it had.
  if (h == nullptr || *h == nullptr || size > UInt32(GetHandleSize(h))) {
    platform::Log(platform::LogLevel::kError,
                  "compiled module: a picture or BLOB is larger than its handle");
    return;
  }
  // The bytes are copied out first because StoreLangHandle makes or resizes a handle, which can
  // move h's block while it is being read.
  const CompiledBytes bytes(reinterpret_cast<const UInt8*>(*h),
                            reinterpret_cast<const UInt8*>(*h) + size);
  (void)StoreLangHandle(v, bytes.data(), size);
}

// --- Numbers.

struct Number {
  // isReal tells which of the other two members holds the number. Whole numbers stay whole, so a
  // longint is not rounded on its way through.
  bool isReal = false;
  double real = 0;
  SInt32 whole = 0;
};

// Fills out only when v is one of the four number types. On false the caller must not use out.
bool LangNumber(const LangValue* v, Number* out) {
  switch (v->type) {
    case kRealType: *out = {true, v->real, 0}; return true;
    case kIntegerType: *out = {false, 0, v->integer}; return true;
    case kLongintType:
    case kTimeType: *out = {false, 0, v->longint}; return true;
    default: return false;
  }
}

double AsReal(const Number& n) { return n.isReal ? n.real : double(n.whole); }
SInt32 AsLongint(const Number& n) { return n.isReal ? RoundCompiledReal(n.real) : n.whole; }
// Keeps the low 16 bits and does not clamp: 70000 becomes 4464 and 40000 becomes -25536. The
// unsigned steps make the cut explicit.
SInt16 AsInteger(const Number& n) { return SInt16(UInt16(UInt32(AsLongint(n)))); }

// Stores a number into v by v's type; a v of type 12 becomes `made`.
bool NumberIntoLangValue(const Number& n, UInt8 made, LangValue* v) {
  // Only an unfixed v takes on the source's type. One that already has a type keeps it and the
  // number is converted, so a real read into a longint is rounded.
  if (v->type == kLangUnfixed) v->type = made;
  switch (v->type) {
    case kRealType: v->real = AsReal(n); return true;
    case kIntegerType: v->integer = AsInteger(n); return true;
    case kLongintType:
    case kTimeType: v->longint = AsLongint(n); return true;
    default: TypeMismatch(); return false;
  }
}

Number RealNumber(const UInt8* at) {
  return {true, std::bit_cast<double>(platform::ReadBE64(at)), 0};
}
Number WholeNumber(SInt32 n) { return {false, 0, n}; }

// --- Pointer records.

const UInt8* ModuleRecordOf(const UInt8* value) {
  // A pointer value holds a handle word at offset 2, and the handle holds the record. A handle too
  // short for a full record counts as none. The result points into the handle's block, so callers
  // copy the record before doing anything that may move memory.
  Handle h = CompiledHandle(value + 2);
  if (h == nullptr || *h == nullptr || UInt32(GetHandleSize(h)) < kCompiledPointerRecordBytes)
    return nullptr;
  return reinterpret_cast<const UInt8*>(*h);
}

// The record of a pointer value, made (zero-filled) when it has none.
UInt8* EnsurePointerRecord(UInt8* value) {
  if (const UInt8* record = ModuleRecordOf(value)) return const_cast<UInt8*>(record);
  // A zero-filled record has 0 in its first byte, which marks a field record, here with field 0
  // and table 0.
  UInt8 zeros[kCompiledPointerRecordBytes] = {};
  DisposeCompiledHandleWord(value + 2);
  if (!StoreCompiledHandleBytes(value + 2, zeros, kCompiledPointerRecordBytes)) return nullptr;
  // The record is looked up again because the store above gave the word a new handle.
  return const_cast<UInt8*>(ModuleRecordOf(value));
}

FieldRefWords FieldWordsOf(const UInt8* bytes) {
  FieldRefWords words;
  words.field = SInt16(platform::ReadBE16(bytes));
  words.table = SInt16(platform::ReadBE16(bytes + 2));
  words.pathCount = SInt16(platform::ReadBE16(bytes + 4));
  // At most five path words are copied, and a negative count copies none. With a count of 2 the
  // words at offsets 6 and 8 are read.
  const UInt32 count = std::min<UInt32>(UInt32(std::max<SInt16>(words.pathCount, 0)), 5);
  for (UInt32 i = 0; i < count; ++i) words.path[i] = SInt16(platform::ReadBE16(bytes + 6 + 2 * i));
  return words;
}

// --- The walk.

// Where the walk stands: a value's bytes, and its model address when it has
// one (a row of a two-dimensional array lives in element data instead).
struct Target {
  UInt8* bytes = nullptr;
  // 0 means no address. Such a value gets no change count, and a fixed string, which is found by
  // address, transfers nothing.
  UInt32 address = 0;
};

// A real index is rounded. A missing index or one that is not a number gives 0, which selects
// element 0 and raises no error here.
SInt32 IndexOf(const LangValue* index) {
  if (index == nullptr) return 0;
  switch (index->type) {
    case kRealType: return RoundCompiledReal(index->real);
    case kIntegerType: return index->integer;
    case kLongintType:
    case kTimeType: return index->longint;
    default: return 0;
  }
}

// Strings, booleans and BLOBs are absent because Element works out their position by itself. Any
// other type gives 0, which Element treats as a bad access.
UInt32 ElementBytes(UInt8 arrayType) {
  switch (arrayType) {
    case kTwoDimArrayType: return 12;
    case kRealArrayType: return 8;
    case kIntegerArrayType: return 2;
    case kLongintArrayType: return 4;
    case kDateArrayType: return 6;
    case kTextArrayType: return 6;
    case kPictureArrayType: return 4;
    case kPointerArrayType: return kCompiledPointerRecordBytes;
    default: return 0;
  }
}

// Relies on the array type constants being consecutive, from the two-dimensional array to the
// boolean array.
bool IsCompiledArray(UInt8 type) { return type >= kTwoDimArrayType && type <= kBooleanArrayType; }

// Carries one value in one direction. The steps are held by reference and must outlive the object,
// and v_ may be null only for FillParam, which does not use it.
class Transfer {
 public:
  friend CompiledOutcome language::module::PointerToCommandParam(CommandParam*, UInt32,
                                                                 const CompiledSteps&, UInt32);
  Transfer(LangValue* v, const CompiledSteps& steps, bool toCompiled)
      : v_(v), steps_(steps), toCompiled_(toCompiled) {}
  ~Transfer() {
    // Restores the state each handle had before, so one that was already locked stays locked. The
    // handles must still exist at this point.
    for (auto& [h, state] : locked_) HSetState(h, state);
  }

  CompiledOutcome Run(UInt32 c) {
    Target t{CompiledAt(c, kCompiledValueBytes), c};
    if (t.bytes == nullptr) {
      platform::Log(platform::LogLevel::kError,
                    "compiled module: a transfer names a variable outside the module's memory");
      return CompiledOutcome::kContinue;
    }
    // The first step picks the route. An empty list moves the variable itself; for a follow, k is
    // passed as 1 because the follow at 0 is already used up.
    if (Step(0).kind == CompiledStep::kIndex) return LeadingIndexes(t, 0);
    if (Step(0).kind == CompiledStep::kFollow) return FollowValue(t, 1);
    return WholeValue(t);
  }

 private:
  // A step beyond the list is a default-made one, so callers can look one step ahead without
  // checking the length.
  CompiledStep Step(size_t k) const { return k < steps_.size() ? steps_[k] : CompiledStep{}; }

  // Element d of the array value t: its bytes inside the locked element
  // data, or null (with the error shown) when d is out of range.
  UInt8* Element(const Target& t, SInt32 d, CompiledOutcome* outcome) {
    *outcome = CompiledOutcome::kContinue;
    const UInt8 type = t.bytes[0];
    const SInt32 count = SInt32(platform::ReadBE32(t.bytes + 2));
    // Element 0 exists beside elements 1 to count, so a count of 3 accepts 0 to 3. For a BLOB the
    // count is its size in bytes, and an index equal to it gets past this test and is left to the
    // bound on the data below.
    if (CompiledChecksOn() && (type == kUndefinedType || d > count || d < 0)) {
      ReportCompiledError(kCompiledIndexOutOfRange);
      CompiledBeep();
      *outcome = CompiledOutcome::kUnwindRequested;
      return nullptr;
    }
    Handle data = CompiledHandle(t.bytes + 6);
    UInt64 at = 0;
    UInt64 size = ElementBytes(type);
    if (type == kStringArrayType) {
      // String data begins with a 16-bit slot width, followed by slots of that width. With a width
      // of 21, element 3 starts at 2 + 3 * 21 = 65 and has one length byte and up to 20
      // characters. Data too short to hold the width gives 0 and is refused below.
      const UInt32 w = data != nullptr && *data != nullptr && GetHandleSize(data) >= 2
                           ? platform::ReadBE16(reinterpret_cast<const UInt8*>(*data))
                           : 0;
      at = 2 + UInt64(std::max(d, 0)) * w;
      size = w;
    } else if (type == kBooleanArrayType) {
      // Eight elements share a byte, so element 11 is in byte 1. ElementValue picks bit 3 out of
      // it.
      at = UInt64(std::max(d, 0)) / 8;
      size = 1;
    } else if (type == kBlobType) {
      at = UInt64(std::max(d, 0));
      size = 1;
    } else {
      // 64-bit arithmetic keeps a large index from wrapping round to a small offset that would
      // pass the bound below.
      at = UInt64(std::max(d, 0)) * size;
    }
    // Whatever the checks, an element is only read inside its data.
    if (d < 0 || size == 0 || data == nullptr || *data == nullptr ||
        at + size > UInt64(GetHandleSize(data))) {
      BadElementAccess();
      return nullptr;
    }
    // The address returned points inside the block, and storing a value may make or resize other
    // handles, so the block has to stay put until the transfer is over.
    Lock(data);
    return reinterpret_cast<UInt8*>(*data) + at;
  }

  void Lock(Handle h) {
    // A handle is noted once. A second entry would record the locked state, and the destructor,
    // going through the list in order, would restore that last and leave the handle locked.
    for (auto& [held, state] : locked_)
      if (held == h) return;
    locked_.emplace_back(h, HGetState(h));
    HLock(h);
  }

  // Step 1: indexes at the head of the list walk pointer arrays and the rows
  // of two-dimensional arrays.
  CompiledOutcome LeadingIndexes(Target t, size_t k) {
    while (true) {
      CompiledOutcome outcome;
      const UInt8 type = t.bytes[0];
      // Only containers that can lead to a pointer are walked here. An element of a plain array is
      // reached through a pointer, by way of ElementOf.
      if (type != kPointerArrayType && type != kTwoDimArrayType) {
        BadElementAccess();
        return CompiledOutcome::kContinue;
      }
      // Element has already reported the error when it returns null; outcome says whether the
      // module is to be unwound.
      UInt8* element = Element(t, IndexOf(Step(k).index), &outcome);
      if (element == nullptr) return outcome;
      const CompiledStep next = Step(k + 1);
      if (type == kPointerArrayType) {
        if (next.kind == CompiledStep::kEnd) return WholePointer(element);
        // The element is itself a pointer record, not a value with a handle, so it is followed in
        // place. k + 2 passes over this index and the follow.
        if (next.kind == CompiledStep::kFollow) return FollowRecord(element, k + 2);
        BadElementAccess();
        return CompiledOutcome::kContinue;
      }
      // A list that ends on a whole row moves nothing and reports nothing.
      if (next.kind == CompiledStep::kEnd) return CompiledOutcome::kContinue;
      if (next.kind == CompiledStep::kFollow) {
        BadElementAccess();
        return CompiledOutcome::kContinue;
      }
      // A row is laid out like an array value, so the loop can treat it as the next container. It
      // has no model address of its own.
      t = Target{element, 0};
      ++k;
    }
  }

  // A pointer value's own record (step 3's -1, or the list's first -1).
  CompiledOutcome FollowValue(const Target& t, size_t k) {
    const UInt8* record = t.bytes[0] == kPointerType ? ModuleRecordOf(t.bytes) : nullptr;
    if (record == nullptr) {
      // With checks on, a pointer without a target unwinds the module; with checks off the error
      // is reported and execution goes on.
      if (CompiledChecksOn()) {
        ReportCompiledError(kCompiledNoPointerTarget);
        return CompiledOutcome::kUnwindRequested;
      }
      BadElementAccess();
      return CompiledOutcome::kContinue;
    }
    UInt8 copy[kCompiledPointerRecordBytes];
    // The copy keeps the record valid while the following steps make handles, run a field command
    // or even write to this same pointer.
    std::memcpy(copy, record, sizeof copy);
    return FollowRecord(copy, k);
  }

  // Step 2: the field, table or variable a record designates.
  CompiledOutcome FollowRecord(const UInt8* record, size_t k) {
    // Byte 0 tells the two kinds of record apart: 0 is a field or table, anything else a variable.
    // For a variable, byte 3 is its kind and offset 4 holds the number from which the address is
    // found.
    if (record[0] == 0) return FieldTransfer(record, k);
    const UInt32 address = CompiledNameTarget(record[3], platform::ReadBE32(record + 4));
    UInt8* bytes = address == 0 ? nullptr : CompiledAt(address, kCompiledValueBytes);
    if (bytes == nullptr) {
      BadElementAccess();
      return CompiledOutcome::kContinue;
    }
    const Target t{bytes, address};
    const SInt32 element = SInt32(platform::ReadBE32(record + kCompiledPointerElement));
    // An element of -1 means the variable as a whole, so the next step decides. Any other number
    // is an index stored in the pointer, used before the remaining steps: element 4 of a
    // two-dimensional array followed by index 2 gives row 4, column 2.
    if (element == -1) return StepOn(t, k);
    return ElementOf(t, element, k);
  }

  CompiledOutcome FieldTransfer(const UInt8* record, size_t k) {
    // A read replaces v's content, so what v owns is freed before the command stores its result.
    if (!toCompiled_) ClearLangValueContents(v_);
    CommandParam field;
    field.kind = kParamField;
    field.marker = 1;
    field.field = FieldWordsOf(record + 2);
    const CompiledStep next = Step(k);
    std::vector<void*> arguments{&field, v_};
    // Declared outside the block below because arguments keeps its address until the command has
    // run.
    LangValue index;
    if (next.kind == CompiledStep::kIndex) {
      index.type = kLongintType;
      index.longint = IndexOf(next.index);
      arguments.push_back(&index);
    }
    const bool indexed = next.kind == CompiledStep::kIndex;
    // The dispatcher is given the operator's number negated: -2049 reads a field, -2050 writes it,
    // and with an index these become -2064 and -2065.
    CurrentCommandNumber() =
        SInt16(-(toCompiled_ ? (indexed ? kWriteFieldElementOperator : kWriteFieldOperator)
                             : (indexed ? kReadFieldElementOperator : kReadFieldOperator)));
    CurrentCommandResult() = nullptr;
    ExecuteCommandByNumber(arguments.data(), SInt16(arguments.size()));
    // A write uses v up, as the other writes do, so what it still owns is freed once the command
    // is done.
    if (toCompiled_) ClearLangValueContents(v_);
    return CompiledOutcome::kContinue;
  }

  // Step 3: the step that follows a value.
  CompiledOutcome StepOn(const Target& t, size_t k) {
    // k names the step after the value t. A follow or an index uses that step up, so both pass on
    // k + 1.
    const CompiledStep step = Step(k);
    if (step.kind == CompiledStep::kEnd) return WholeValue(t);
    if (step.kind == CompiledStep::kFollow) return FollowValue(t, k + 1);
    return ElementOf(t, IndexOf(step.index), k + 1);
  }

  // Step 4: element d of t; k is the step after the index.
  CompiledOutcome ElementOf(Target t, SInt32 d, size_t k) {
    while (true) {
      const UInt8 type = t.bytes[0];
      // Values of these types move nothing and report nothing, unlike the other non-array types
      // refused next.
      if ((type >= kInt64Type && type <= 29) || type > kBlobType) return CompiledOutcome::kContinue;
      // An undefined value is let through on purpose: Element reports it as out of range when
      // checks are on and as a bad access when they are off.
      if (!IsCompiledArray(type) && type != kBlobType && type != kUndefinedType) {
        BadElementAccess();
        return CompiledOutcome::kContinue;
      }
      CompiledOutcome outcome;
      UInt8* element = Element(t, d, &outcome);
      if (element == nullptr) return outcome;
      // For a two-dimensional array the outer array is counted in the first round. The row taken
      // next has address 0, so one write is not counted twice.
      if (toCompiled_ && t.address != 0) CountCompiledChange(t.address);
      const CompiledStep next = Step(k);
      if (type == kTwoDimArrayType) {
        // A two-dimensional array needs a second index. Without one nothing is moved, and
        // following a row is an error.
        if (next.kind != CompiledStep::kIndex) {
          if (next.kind == CompiledStep::kFollow) BadElementAccess();
          return CompiledOutcome::kContinue;
        }
        // For indexes 2 and 5, d is 2 in the first round and picks the row; then the row becomes
        // the array, d becomes 5 and k moves past the second index.
        t = Target{element, 0};
        d = IndexOf(next.index);
        ++k;
        continue;
      }
      if (type == kPointerArrayType) {
        if (next.kind == CompiledStep::kEnd) return WholePointer(element);
        if (next.kind == CompiledStep::kFollow) return FollowRecord(element, k + 1);
        BadElementAccess();
        return CompiledOutcome::kContinue;
      }
      // An element of any other array type is a final value, so no step may come after it.
      if (next.kind != CompiledStep::kEnd) {
        BadElementAccess();
        return CompiledOutcome::kContinue;
      }
      ElementValue(type, t.bytes, element, d);
      return CompiledOutcome::kContinue;
    }
  }

  // Slot 28's walk: p receives the variable or field the pointer designates.
  CompiledOutcome FillParam(CommandParam* p, UInt32 c, UInt32 flags) {
    Target t{CompiledAt(c, kCompiledValueBytes), c};
    // Where this walk stops early without a report, p keeps what the caller put there, except for
    // an element index set on the way.
    if (t.bytes == nullptr) return CompiledOutcome::kContinue;
    size_t k = 0;
    while (Step(k).kind == CompiledStep::kIndex) {
      const UInt8 type = t.bytes[0];
      if (type != kPointerArrayType && type != kTwoDimArrayType) return CompiledOutcome::kContinue;
      const SInt32 e = IndexOf(Step(k).index);
      CompiledOutcome outcome;
      UInt8* element = Element(t, e, &outcome);
      if (element == nullptr) return outcome;
      // Set before it is known whether a follow comes next. A variable record replaces it later
      // with its own element, while a field record leaves it.
      p->elementIndex = e;
      const CompiledStep next = Step(k + 1);
      if (type == kTwoDimArrayType) {
        if (next.kind == CompiledStep::kFollow) ReportCompiledError(kCompiledBadPointerKind);
        if (next.kind != CompiledStep::kIndex) return CompiledOutcome::kContinue;
        t = Target{element, 0};
        ++k;
        continue;
      }
      if (next.kind != CompiledStep::kFollow) return CompiledOutcome::kContinue;
      UInt8 copy[kCompiledPointerRecordBytes];
      std::memcpy(copy, element, sizeof copy);
      return ParamFromRecord(p, copy, k + 2, flags);
    }
    if (Step(k).kind != CompiledStep::kFollow) return CompiledOutcome::kContinue;
    const UInt8* record = t.bytes[0] == kPointerType ? ModuleRecordOf(t.bytes) : nullptr;
    if (record == nullptr) {
      // With checks off a pointer without a record leaves p unchanged and execution goes on.
      if (!CompiledChecksOn()) return CompiledOutcome::kContinue;
      ReportCompiledError(kCompiledNoPointerTarget);
      return CompiledOutcome::kUnwindRequested;
    }
    UInt8 copy[kCompiledPointerRecordBytes];
    std::memcpy(copy, record, sizeof copy);
    return ParamFromRecord(p, copy, k + 1, flags);
  }

  CompiledOutcome ParamFromRecord(CommandParam* p, const UInt8* record, size_t k, UInt32 flags) {
    if (record[0] == 0) {
      const bool table = platform::ReadBE16(record + 2) == 0;
      // Bit 0 of flags allows a field and bit 1 a table, a table being a record whose field word
      // is 0. So flags 1 refuses a table, flags 3 takes both and flags 0 refuses both; with checks
      // off nothing is refused.
      if (CompiledChecksOn() && !((flags & 1) != 0 && !table) && !((flags & 2) != 0 && table)) {
        ReportCompiledError(kCompiledNoPointerTarget);
        return CompiledOutcome::kUnwindRequested;
      }
      p->kind = kParamField;
      p->marker = 1;
      p->field = FieldWordsOf(record + 2);
      return CompiledOutcome::kContinue;
    }
    const UInt8 kind = record[3];
    if (kind != 1 && kind != 3 && kind != 7) {
      ReportCompiledError(kCompiledBadPointerKind);
      return CompiledOutcome::kContinue;
    }
    p->kind = kParamVariable;
    p->marker = 1;
    std::memset(p->name, 0, sizeof p->name);
    // The six bytes are copied raw, in the module's byte order: the byte at offset 2, the kind and
    // the four bytes that locate the variable.
    std::memcpy(p->name, record + 2, 6);
    p->elementIndex = SInt32(platform::ReadBE32(record + kCompiledPointerElement));
    p->scope = kind == 1 ? 2 : 1;
    // An index in the step list takes precedence over the element stored in the pointer.
    if (Step(k).kind == CompiledStep::kIndex) p->elementIndex = IndexOf(Step(k).index);
    return CompiledOutcome::kContinue;
  }

  // Used for elements of pointer arrays, which hold the record directly. Pointer variables reach
  // theirs through a handle, in WholeValue.
  CompiledOutcome WholePointer(UInt8* record) {
    if (toCompiled_)
      LangValueToPointer(v_, record);
    else
      PointerToLangValue(record, v_);
    return CompiledOutcome::kContinue;
  }

  // A whole compiled value and v.
  CompiledOutcome WholeValue(const Target& t) {
    // The type is in byte 0 and the content starts at offset 2. The module's own type decides the
    // form, and v is converted to it or refused.
    UInt8* p = t.bytes;
    const UInt8 type = p[0];
    // Only a value that is stored counts a change: a mismatch leaves the
    // destination as it was.
    if (toCompiled_ && t.address != 0 && WriteAccepted(type)) CountCompiledChange(t.address);
    Number n;
    if (toCompiled_) {
      switch (type) {
        case kRealType:
          if (!LangNumber(v_, &n)) return Mismatch();
          platform::WriteBE64(p + 2, std::bit_cast<UInt64>(AsReal(n)));
          break;
        case kTextType: LangValueToText(v_, p + 2); break;
        case kDateType:
          if (v_->type != kDateType) return Mismatch();
          platform::WriteBE16(p + 2, UInt16(v_->date.day));
          platform::WriteBE16(p + 4, UInt16(v_->date.month));
          platform::WriteBE16(p + 6, UInt16(v_->date.year));
          break;
        case kBooleanType:
          if (v_->type != kBooleanType) return Mismatch();
          p[2] = v_->boolean;
          break;
        case kIntegerType:
          if (!LangNumber(v_, &n)) return Mismatch();
          platform::WriteBE16(p + 2, UInt16(AsInteger(n)));
          break;
        case kLongintType:
        case kTimeType:
          if (!LangNumber(v_, &n)) return Mismatch();
          platform::WriteBE32(p + 2, UInt32(AsLongint(n)));
          break;
        case kPictureType:
        case kBlobType:
          if (v_->type != type) return Mismatch();
          // The size has to be written first, because handing over the handle sets v's size to 0.
          platform::WriteBE32(p + 2, UInt32(v_->size));
          MoveLangHandleInto(v_, p + 6);
          break;
        case kPointerType:
          // A pointer variable without a record gets an empty one first, so there is always a
          // place to write into.
          if (UInt8* record = EnsurePointerRecord(p)) LangValueToPointer(v_, record);
          break;
        case kFixedStringType: {
          UInt32 capacity = 0;
          // The characters live outside the value and are found by its address. The string starts
          // 4 bytes into what is returned, with its length byte first.
          if (UInt8* fixed = t.address != 0 ? CompiledFixedString(t.address, &capacity) : nullptr)
            LangValueToPString(v_, fixed + 4, capacity);
          break;
        }
        default:
          // An array named as a whole stands for the 16-bit number at offset 10; its elements are
          // not touched. The read below does the same.
          if (IsCompiledArray(type)) {
            if (!LangNumber(v_, &n)) return Mismatch();
            platform::WriteBE16(p + 10, UInt16(AsInteger(n)));
          }
          break;
      }
      return CompiledOutcome::kContinue;
    }
    switch (type) {
      case kRealType: NumberIntoLangValue(RealNumber(p + 2), kRealType, v_); break;
      case kTextType: (void)TextToLangValue(p + 2, v_); break;
      case kDateType:
        if (v_->type == kLangUnfixed) v_->type = kDateType;
        if (v_->type != kDateType) return Mismatch();
        v_->date.day = SInt16(platform::ReadBE16(p + 2));
        v_->date.month = SInt16(platform::ReadBE16(p + 4));
        v_->date.year = SInt16(platform::ReadBE16(p + 6));
        break;
      case kBooleanType:
        if (v_->type == kLangUnfixed) v_->type = kBooleanType;
        if (v_->type != kBooleanType) return Mismatch();
        v_->boolean = p[2];
        break;
      case kIntegerType:
        // The 16 bits are sign-extended, so 0xFFFF reads as -1, and an unfixed v becomes a
        // longint, not an integer.
        NumberIntoLangValue(WholeNumber(SInt16(platform::ReadBE16(p + 2))), kLongintType, v_);
        break;
      case kLongintType:
      case kTimeType:
        // Passing the type itself lets an unfixed v become a time when the module's value is one.
        NumberIntoLangValue(WholeNumber(SInt32(platform::ReadBE32(p + 2))), type, v_);
        break;
      case kPictureType:
        HandleToPictureValue(CompiledHandle(p + 6), platform::ReadBE32(p + 2), v_);
        break;
      case kBlobType:
        HandleToBlobValue(CompiledHandle(p + 6), platform::ReadBE32(p + 2), v_);
        break;
      case kPointerType:
        // Reading can change the module as well: a pointer without a record is given a zero-filled
        // one, and v receives a copy of that.
        if (const UInt8* record = EnsurePointerRecord(p)) PointerToLangValue(record, v_);
        break;
      case kFixedStringType: {
        UInt32 capacity = 0;
        const UInt8* fixed = t.address != 0 ? CompiledFixedString(t.address, &capacity) : nullptr;
        // A length byte above the capacity would read past the string, so such a value is skipped
        // and v stays as it was.
        if (fixed != nullptr && fixed[4] <= capacity) PStringToLangValue(fixed + 4, v_);
        break;
      }
      default:
        if (IsCompiledArray(type))
          NumberIntoLangValue(WholeNumber(SInt16(platform::ReadBE16(p + 10))), kLongintType, v_);
        break;
    }
    return CompiledOutcome::kContinue;
  }

  // Repeats the type tests that WholeValue's write branch and its helpers make. The two must
  // change together, or a refused write would count as a change.
  bool WriteAccepted(UInt8 type) const {
    Number n;
    switch (type) {
      case kRealType:
      case kIntegerType:
      case kLongintType:
      case kTimeType: return LangNumber(v_, &n);
      case kTextType:
      case kFixedStringType: return v_->type == kTextType || v_->type == kFixedStringType;
      case kDateType:
      case kBooleanType:
      case kPictureType:
      case kBlobType:
      case kPointerType: return v_->type == type;
      default: return IsCompiledArray(type) && LangNumber(v_, &n);
    }
  }

  CompiledOutcome Mismatch() {
    TypeMismatch();
    return CompiledOutcome::kContinue;
  }

  // One element of an array (or a BLOB's byte) and v.
  void ElementValue(UInt8 type, UInt8* array, UInt8* e, SInt32 d) {
    Number n;
    // The lowest bit comes first: for element 11, 11 % 8 is 3 and the mask is 8. Element has
    // already refused a negative d.
    const UInt8 bit = UInt8(1u << (UInt32(d) % 8));
    if (toCompiled_) {
      switch (type) {
        case kRealArrayType:
          if (!LangNumber(v_, &n)) return TypeMismatch();
          platform::WriteBE64(e, std::bit_cast<UInt64>(AsReal(n)));
          break;
        case kIntegerArrayType:
          if (!LangNumber(v_, &n)) return TypeMismatch();
          platform::WriteBE16(e, UInt16(AsInteger(n)));
          break;
        case kLongintArrayType:
          if (!LangNumber(v_, &n)) return TypeMismatch();
          platform::WriteBE32(e, UInt32(AsLongint(n)));
          break;
        case kDateArrayType:
          if (v_->type != kDateType) return TypeMismatch();
          platform::WriteBE16(e, UInt16(v_->date.day));
          platform::WriteBE16(e + 2, UInt16(v_->date.month));
          platform::WriteBE16(e + 4, UInt16(v_->date.year));
          break;
        // A text element is six bytes, a length word followed by a handle word, the same form as
        // the content of a text variable.
        case kTextArrayType: LangValueToText(v_, e); break;
        case kPictureArrayType:
          if (v_->type != kPictureType) return TypeMismatch();
          MoveLangHandleInto(v_, e);
          break;
        case kStringArrayType: {
          Handle data = CompiledHandle(array + 6);
          const UInt32 w = platform::ReadBE16(reinterpret_cast<const UInt8*>(*data));
          // One byte of the slot holds the length, which leaves w - 1 for characters. Element
          // refuses a width of 0, so this cannot wrap, and it has also checked the data handle
          // read above.
          LangValueToPString(v_, e, w - 1);
          break;
        }
        case kBooleanArrayType:
          if (v_->type != kBooleanType) return TypeMismatch();
          *e = v_->boolean != 0 ? UInt8(*e | bit) : UInt8(*e & ~bit);
          break;
        case kBlobType:
          // Any number is accepted and its low eight bits are stored, so 300 becomes 44.
          if (!LangNumber(v_, &n)) return TypeMismatch();
          *e = UInt8(UInt32(AsLongint(n)));
          break;
        default: break;
      }
      return;
    }
    switch (type) {
      case kRealArrayType: NumberIntoLangValue(RealNumber(e), kRealType, v_); break;
      case kIntegerArrayType:
        NumberIntoLangValue(WholeNumber(SInt16(platform::ReadBE16(e))), kLongintType, v_);
        break;
      case kLongintArrayType:
        NumberIntoLangValue(WholeNumber(SInt32(platform::ReadBE32(e))), kLongintType, v_);
        break;
      case kDateArrayType:
        if (v_->type == kLangUnfixed) v_->type = kDateType;
        if (v_->type != kDateType) return TypeMismatch();
        v_->date.day = SInt16(platform::ReadBE16(e));
        v_->date.month = SInt16(platform::ReadBE16(e + 2));
        v_->date.year = SInt16(platform::ReadBE16(e + 4));
        break;
      case kTextArrayType: (void)TextToLangValue(e, v_); break;
      case kPictureArrayType: {
        Handle h = CompiledHandle(e);
        // A picture element is a bare handle word with no size beside it, so the handle's own size
        // is used.
        HandleToPictureValue(h, h == nullptr ? 0 : UInt32(GetHandleSize(h)), v_);
        break;
      }
      case kStringArrayType: {
        Handle data = CompiledHandle(array + 6);
        const UInt32 w = platform::ReadBE16(reinterpret_cast<const UInt8*>(*data));
        // The length byte must fit its slot, at most 20 for a width of 21, or the copy would run
        // into the next element.
        if (w == 0 || e[0] > w - 1) {
          BadElementAccess();
          return;
        }
        PStringToLangValue(e, v_);
        break;
      }
      case kBooleanArrayType:
        if (v_->type == kLangUnfixed) v_->type = kBooleanType;
        if (v_->type != kBooleanType) return TypeMismatch();
        // The bit is turned into exactly 0 or 1, whatever its place in the byte.
        v_->boolean = (*e & bit) != 0 ? 1 : 0;
        break;
      case kBlobType: NumberIntoLangValue(WholeNumber(*e), kLongintType, v_); break;
      default: break;
    }
  }

  LangValue* v_;
  const CompiledSteps& steps_;
  bool toCompiled_;
  std::vector<std::pair<Handle, SInt8>> locked_;
};

}  // namespace

OSErr TextToLangValue(const UInt8* lengthWord, LangValue* v) {
  CompiledBytes bytes;
  if (!ReadCompiledTextPayload(lengthWord, &bytes)) {
    platform::Log(platform::LogLevel::kError,
                  "compiled module: a text's length runs past its handle");
    return paramErr;
  }
  if (v->type == kLangUnfixed) {
    v->type = kTextType;
    // The handle field means nothing while v is unfixed, so it is cleared before StoreLangHandle
    // could take it for a handle to resize.
    v->handle = nullptr;
    v->size = 0;
  }
  if (v->type == kTextType)
    return StoreLangHandle(v, bytes.data(), UInt32(bytes.size())) ? noErr : memFullErr;
  if (v->type == kFixedStringType) {
    // A fixed string silently takes what fits: 12 characters into a declared length of 10 store
    // 10. The clamp keeps the length within its single byte.
    const UInt32 length = std::min<UInt32>(UInt32(bytes.size()),
                                           UInt32(std::clamp<SInt16>(v->declaredLength, 0, 255)));
    if (length > 0) std::memcpy(v->string + 1, bytes.data(), length);
    v->string[0] = UInt8(length);
    return noErr;
  }
  TypeMismatch();
  return paramErr;
}

void LangValueToText(LangValue* v, UInt8* lengthWord) {
  if (v->type == kTextType) {
    // A text longer than a payload's length word can say is cut.
    const UInt32 length =
        v->handle == nullptr ? 0
                             : std::min<UInt32>(UInt32(std::max<SInt32>(v->size, 0)),
                                                std::min<UInt32>(kCompiledTextLimit,
                                                                 UInt32(GetHandleSize(v->handle))));
    // The length is worked out before this line because the move clears v's handle and size. The
    // handle goes over whole; when a text is too long, only the length word is cut.
    MoveLangHandleInto(v, lengthWord + 2);
    platform::WriteBE16(lengthWord, UInt16(length));
    return;
  }
  if (v->type == kFixedStringType) {
    (void)WriteCompiledTextPayload(lengthWord, v->string + 1, v->string[0]);
    return;
  }
  TypeMismatch();
}

void HandleToPictureValue(Handle h, UInt32 size, LangValue* v) {
  HandleToValue(h, size, v, kPictureType);
}

void HandleToBlobValue(Handle h, UInt32 size, LangValue* v) {
  HandleToValue(h, size, v, kBlobType);
}

// Turns a module record into the language's form. Everything is copied first, then the numbers the
// language reads are put into the machine's own byte order and the other bytes stay as they are.
PointerRecord LanguagePointerRecord(const UInt8* record) {
  PointerRecord out;
  std::memcpy(out.bytes, record, kCompiledPointerRecordBytes);
  auto half = [&](UInt32 at) {
    const SInt16 word = SInt16(platform::ReadBE16(record + at));
    std::memcpy(out.bytes + at, &word, 2);
  };
  if (record[0] != 0) {
    // Only the element number is converted. The four bytes at offset 4 stay big-endian, and
    // ModulePointerRecord copies them back unchanged.
    const SInt32 element = SInt32(platform::ReadBE32(record + kCompiledPointerElement));
    std::memcpy(out.bytes + kCompiledPointerElement, &element, 4);
    return out;
  }
  half(2);
  half(4);
  half(6);
  const UInt32 path = std::min<UInt32>(platform::ReadBE16(record + 6), kMaxPathWords);
  // Path words follow the three fixed ones from offset 8, so a count of 2 converts those at 8 and
  // 10.
  for (UInt32 i = 0; i < path; ++i) half(8 + 2 * i);
  return out;
}

// The reverse of LanguagePointerRecord, and the two must convert the same offsets or a pointer
// would not survive the trip there and back.
void ModulePointerRecord(const PointerRecord& record, UInt8* out) {
  std::memcpy(out, record.bytes, kCompiledPointerRecordBytes);
  auto half = [&](UInt32 at) {
    SInt16 word = 0;
    std::memcpy(&word, record.bytes + at, 2);
    platform::WriteBE16(out + at, UInt16(word));
  };
  if (record.bytes[0] != 0) {
    SInt32 element = 0;
    std::memcpy(&element, record.bytes + kCompiledPointerElement, 4);
    platform::WriteBE32(out + kCompiledPointerElement, UInt32(element));
    return;
  }
  SInt16 path = 0;
  // The count is read from the language record, where it is already in machine order.
  std::memcpy(&path, record.bytes + 6, 2);
  half(2);
  half(4);
  half(6);
  for (UInt32 i = 0; i < std::min<UInt32>(UInt32(std::max<SInt16>(path, 0)), kMaxPathWords); ++i)
    half(8 + 2 * i);
}

void PointerToLangValue(const UInt8* record, LangValue* v) {
  if (v->type == kLangUnfixed) {
    v->type = kPointerType;
    v->handle = nullptr;
  }
  if (v->type != kPointerType) return TypeMismatch();
  // The old record is disposed of and the handle cleared first, so the new record is stored into
  // an empty value.
  if (v->handle != nullptr) DisposeHandle(v->handle);
  v->handle = nullptr;
  (void)SetPointerValueRecord(v, LanguagePointerRecord(record));
}

void LangValueToPointer(LangValue* v, UInt8* record) {
  if (v->type != kPointerType) return TypeMismatch();
  if (v->handle == nullptr || *v->handle == nullptr ||
      UInt32(GetHandleSize(v->handle)) < kCompiledPointerRecordBytes) {
    // A pointer with no usable record is stored as all zeros, the same form EnsurePointerRecord
    // makes for an empty pointer.
    std::memset(record, 0, kCompiledPointerRecordBytes);
    return;
  }
  PointerRecord copy;
  std::memcpy(copy.bytes, *v->handle, kCompiledPointerRecordBytes);
  ModulePointerRecord(copy, record);
  // The record has been copied, so v gives up its handle here; after a successful write v is a
  // pointer without a record.
  DisposeHandle(v->handle);
  v->handle = nullptr;
}

void PStringToLangValue(const UInt8* string, LangValue* v) {
  if (v->type == kLangUnfixed) {
    v->type = kFixedStringType;
    // An unfixed v is given the longest length a length byte can express, so nothing is cut.
    v->declaredLength = 255;
  }
  if (v->type == kTextType) {
    (void)StoreLangHandle(v, string + 1, string[0]);
    return;
  }
  if (v->type == kFixedStringType) {
    const UInt32 length =
        std::min<UInt32>(string[0], UInt32(std::clamp<SInt16>(v->declaredLength, 0, 255)));
    // memmove allows the source to overlap v's own string.
    std::memmove(v->string + 1, string + 1, length);
    v->string[0] = UInt8(length);
    return;
  }
  TypeMismatch();
}

void LangValueToPString(LangValue* v, UInt8* buffer, UInt32 capacity) {
  // The length is stored in one byte, so no buffer takes more than 255 characters.
  capacity = std::min<UInt32>(capacity, 255);
  CompiledBytes characters;
  if (v->type == kTextType) {
    if (v->handle != nullptr && *v->handle != nullptr) {
      const UInt32 length =
          std::min<UInt32>(UInt32(std::max<SInt32>(v->size, 0)), UInt32(GetHandleSize(v->handle)));
      characters.assign(reinterpret_cast<const UInt8*>(*v->handle),
                        reinterpret_cast<const UInt8*>(*v->handle) + length);
    }
  } else if (v->type == kFixedStringType) {
    characters.assign(v->string + 1, v->string + 1 + v->string[0]);
  } else {
    return TypeMismatch();
  }
  // The string is cut either way; checks only decide whether that is reported. Twelve characters
  // into a capacity of 10 store 10.
  if (characters.size() > capacity && CompiledChecksOn()) ReportCompiledError(kCompiledStringCut);
  const UInt32 length = std::min<UInt32>(UInt32(characters.size()), capacity);
  if (length > 0) std::memcpy(buffer + 1, characters.data(), length);
  buffer[0] = UInt8(length);
  // A text is used up by the write, like other values that own a handle. A fixed string owns none
  // and keeps its content.
  if (v->type == kTextType) {
    if (v->handle != nullptr) DisposeHandle(v->handle);
    v->handle = nullptr;
    v->size = 0;
  }
}

// Makes the value at d a pointer to target. If target holds a field parameter, that field is what
// the pointer designates, otherwise the variable at target.
void MakeCompiledPointer(UInt32 d, UInt32 target, UInt16 firstWord) {
  UInt8* value = CompiledAt(d, 6);
  if (value == nullptr) return;
  UInt8 record[kCompiledPointerRecordBytes] = {};
  const UInt8* parameter = CompiledAt(target, 18);
  if (parameter != nullptr && parameter[0] == kParamField && parameter[1] == 1) {
    // The first word of the record stays 0, which marks it as a field record.
    std::memcpy(record + 2, parameter + 2, 16);
  } else {
    // Written big-endian, so the high byte of firstWord lands in byte 0, which must not be 0 for a
    // variable: 0x0100 puts 1 there.
    platform::WriteBE16(record, firstWord);
    record[2] = 5;
    record[3] = 3;
    platform::WriteBE32(record + 4, target);
    // -1 makes the pointer designate the whole variable and not an element.
    platform::WriteBE32(record + kCompiledPointerElement, UInt32(-1));
  }
  // The record is always a new one: a pointer's old one is disposed of;
  // the word of a value of any other type is no handle.
  if (value[0] == kPointerType)
    DisposeCompiledHandleWord(value + 2);
  else
    platform::WriteBE32(value + 2, 0);
  if (!StoreCompiledHandleBytes(value + 2, record, kCompiledPointerRecordBytes)) return;
  // Set only after the record is stored, so a failed store does not turn another kind of value
  // into a pointer.
  value[0] = kPointerType;
  value[1] = kUntrackedFlag;
}

// Gives d a record of its own, so disposing of one pointer later leaves the other intact. The type
// bytes are neither checked nor set, so both values must already be pointers.
void CopyPointerValue(UInt32 d, UInt32 s) {
  UInt8* target = CompiledAt(d, 6);
  const UInt8* source = CompiledAt(s, 6);
  if (target == nullptr || source == nullptr) return;
  const UInt8* record = ModuleRecordOf(source);
  if (record == nullptr) {
    // Copying an empty pointer empties the target too.
    DisposeCompiledHandleWord(target + 2);
    return;
  }
  UInt8 copy[kCompiledPointerRecordBytes];
  // The source record is copied out first because making the target's record can move the source's
  // block.
  std::memcpy(copy, record, sizeof copy);
  if (UInt8* own = EnsurePointerRecord(target)) std::memcpy(own, copy, sizeof copy);
}

CompiledOutcome TransferCompiledValue(LangValue* v, UInt32 c, const CompiledSteps& steps,
                                      bool toCompiled) {
  Transfer transfer(v, steps, toCompiled);
  return transfer.Run(c);
}

CompiledOutcome PointerToCommandParam(CommandParam* p, UInt32 c, const CompiledSteps& steps,
                                      UInt32 flags) {
  // The value is null and the direction is unused, since FillParam works on p alone. Locks taken
  // during the walk are undone on return, after p has been filled with copies.
  Transfer transfer(nullptr, steps, false);
  return transfer.FillParam(p, c, flags);
}

}  // namespace language::module
