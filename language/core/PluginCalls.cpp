/*
 * Calls plug-in routines from tokenized code, as a statement or as a function inside an
 * expression. CallPluginRoutine finds the routine of the token, gives each parameter a byte buffer
 * sized by its kind, fills the buffers from the argument list and passes their addresses to the
 * installed hook. Afterwards it turns the result word into the operand and stores the buffers back
 * into the variables they came from. Handles travel through the buffers as raw bytes, so ownership
 * moves by hand: what filling gives to a buffer, the write-back must store or dispose.
 */
#include "language/core/PluginCalls.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "debugger/LineBreaks.h"
#include "framework/system/Int64Words.h"
#include "language/core/CommandStandIns.h"
#include "language/core/Expressions.h"
#include "language/core/MethodFrame.h"
#include "language/core/PluginRoutines.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language {

// Folds three alternative kind numbers into the ones the switches below know. CallPluginRoutine
// applies it to the result and to the parameters before it sizes or fills anything.
SInt8 NormalizePluginKind(SInt8 kind) {
  switch (kind) {
    case 18: return kPluginExtended;
    case 19: return kPluginVariable;
    case 20: return kPluginInt16;
    default: return kind;
  }
}

// The table is created on first use and returned by reference, so hooks are installed by assigning
// to its members.
PluginCallHooksTable& PluginCallHooks() {
  static PluginCallHooksTable hooks;
  return hooks;
}

// The size in bytes of what a parameter's address points to. The three real kinds share 10 bytes,
// though two of them store a double at the front. A string has a length byte and 255 characters. 0
// means a kind without a buffer, whose address is passed as null.
SInt32 PluginBufferSize(SInt8 kind) {
  switch (kind) {
    case kPluginInt16: return 2;
    case kPluginInt32:
    case kPluginTime: return 4;
    case kPluginReal:
    case kPluginExtended:
    case kPluginDouble: return 10;
    case kPluginString: return 256;
    case kPluginText: return sizeof(PluginTextArea);
    case kPluginDate: return 6;
    case kPluginPicture:
    case kPluginBlob: return sizeof(Handle);
    case kPluginPointer: return sizeof(PointerRecord);
    case kPluginInt64: return 8;
    case kPluginVariable:
    case kPluginRawVariable: return sizeof(LangValue);
    default: return 0;
  }
}

namespace {

// One parameter while a call is made: its buffer, and the variable it goes
// back to (none when the argument was not a plain variable).
struct PluginParameter {
  SInt8 kind = kPluginNoKind;
  std::vector<UInt8> buffer;
  // Set when the argument was a variable standing alone. ReadValueArgument then fills in just the
  // name and scope, while ReadVariableArgument also sets the element index and call number.
  bool hasVariable = false;
  VariableRef variable;
};

// Copies raw bytes, which avoids any alignment demand on the byte vector. The buffer must already
// hold sizeof v bytes, and a handle inside v is shared afterwards, not duplicated.
template <typename T>
void PutInBuffer(std::vector<UInt8>& buffer, const T& v) {
  std::memcpy(buffer.data(), &v, sizeof v);
}
template <typename T>
T TakeFromBuffer(const std::vector<UInt8>& buffer) {
  T v{};
  std::memcpy(&v, buffer.data(), sizeof v);
  return v;
}

// Types without a number, such as texts and booleans, count as 0.
double PluginRealOf(const LangValue& value) {
  switch (value.type) {
    case kRealType: return value.real;
    case kLongintType:
    case kTimeType: return double(value.longint);
    case kInt64Type: return Int64ToReal(&value.int64);
    default: return 0.0;
  }
}

// Fills a parameter's buffer from the argument's value. A picture's or a
// BLOB's handle goes over as it is: *handedOver is then set and the value
// must not dispose it.
void FillPluginBuffer(PluginParameter& p, LangValue& value, bool* handedOver) {
  *handedOver = false;
  std::vector<UInt8>& b = p.buffer;
  // The buffer arrives zeroed, so a string parameter whose argument has another type stays an
  // empty string.
  switch (p.kind) {
    case kPluginInt16: {
      // A real is rounded with halves away from zero: 2.5 gives 3 and -2.5 gives -3. A boolean
      // counts here as 0 or 1 but not for the 32-bit kind, which in turn accepts a time.
      SInt16 n = 0;
      if (value.type == kRealType)
        n = SInt16(std::lround(value.real));
      else if (value.type == kLongintType)
        n = SInt16(value.longint);
      else if (value.type == kInt64Type)
        n = Int64ToInteger(&value.int64);
      else if (value.type == kBooleanType)
        n = value.boolean != 0 ? 1 : 0;
      PutInBuffer(b, n);
      break;
    }
    case kPluginInt32: {
      SInt32 n = 0;
      if (value.type == kRealType)
        n = SInt32(std::lround(value.real));
      else if (value.type == kLongintType || value.type == kTimeType)
        n = value.longint;
      else if (value.type == kInt64Type)
        n = Int64ToLongint(&value.int64);
      PutInBuffer(b, n);
      break;
    }
    case kPluginReal:
    case kPluginDouble: PutInBuffer(b, PluginRealOf(value)); break;
    case kPluginExtended: PutInBuffer(b, platform::DoubleToX80(PluginRealOf(value))); break;
    case kPluginString: {
      if (value.type == kTextType) {
        // The length has to fit the string's first byte, so a text of 300 characters passes its
        // first 255.
        const SInt32 n = value.size > 255 ? 255 : value.size;
        b[0] = UInt8(n);
        if (n > 0 && value.handle != nullptr) std::memcpy(&b[1], *value.handle, size_t(n));
      } else if (value.type == kFixedStringType || value.type == kAlphaType) {
        // The extra byte is the length byte: "abc" copies 4 bytes.
        std::memcpy(b.data(), value.string, size_t(value.string[0]) + 1);
      }
      break;
    }
    case kPluginText: {
      PluginTextArea area;
      if (value.type == kTextType) {
        area.length = SInt16(value.size);
        // An empty text without a handle gets a new empty one. The value gives up its handle here,
        // so handedOver stays false and the caller's DisposeValue finds nothing to release.
        area.text = value.handle != nullptr ? value.handle : NewHandle(0);
        value.handle = nullptr;  // the copy evaluation made goes to the buffer
        value.size = 0;
      } else if (value.type == kFixedStringType || value.type == kAlphaType) {
        area.length = value.string[0];
        area.text = NewHandle(area.length);
        // If the allocation failed, the null handle makes PluginBufferValue read the text back
        // with size 0.
        if (area.text != nullptr && area.length > 0)
          std::memcpy(*area.text, value.string + 1, size_t(area.length));
      } else {
        area.text = NewHandle(0);
      }
      PutInBuffer(b, area);
      break;
    }
    case kPluginDate: {
      const SInt16 words[3] = {value.type == kDateType ? value.date.day : SInt16(0),
                               value.type == kDateType ? value.date.month : SInt16(0),
                               value.type == kDateType ? value.date.year : SInt16(0)};
      std::memcpy(b.data(), words, sizeof words);
      break;
    }
    case kPluginPicture:
    case kPluginBlob: {
      const UInt8 wanted = p.kind == kPluginPicture ? kPictureType : kBlobType;
      // An argument of another type passes a null handle. handedOver then stays false, so the
      // caller still disposes that value.
      Handle h = value.type == wanted ? value.handle : nullptr;
      *handedOver = h != nullptr;
      PutInBuffer(b, h);
      break;
    }
    case kPluginTime: PutInBuffer(b, value.type == kTimeType ? value.longint : SInt32(0)); break;
    case kPluginPointer: {
      PointerRecord record{};
      if (value.type == kPointerType) {
        record = PointerValueRecord(&value);
      } else {
        // Any other type becomes the record of a field pointer target that has nothing further
        // set.
        PointerTarget none;
        none.kind = kFieldPointerKind;
        record = MakePointerRecord(none);
      }
      PutInBuffer(b, record);
      break;
    }
    case kPluginInt64: {
      Int64Words n{0, 0};
      if (value.type == kInt64Type)
        n = value.int64;
      else if (value.type == kRealType)
        ConvertToInt64(&n, &value.real);
      else if (value.type == kLongintType || value.type == kTimeType)
        LongintToInt64(&n, value.longint);
      // Stored as one native 64-bit number, not as the language's two words; PluginBufferValue
      // converts it back.
      PutInBuffer(b, Int64Value(n));
      break;
    }
    default: break;
  }
}

// The value a parameter's buffer holds after the call; the caller owns it.
LangValue PluginBufferValue(const PluginParameter& p) {
  LangValue v;
  const std::vector<UInt8>& b = p.buffer;
  switch (p.kind) {
    case kPluginInt16:
      v.type = kLongintType;
      // Reading it as a signed 16-bit number keeps the sign: the bytes FF FF come back as -1. The
      // language value is a longint for both integer kinds.
      v.longint = TakeFromBuffer<SInt16>(b);
      break;
    case kPluginInt32:
      v.type = kLongintType;
      v.longint = TakeFromBuffer<SInt32>(b);
      break;
    case kPluginReal:
    case kPluginDouble:
      v.type = kRealType;
      v.real = TakeFromBuffer<double>(b);
      break;
    case kPluginExtended:
      v.type = kRealType;
      v.real = platform::X80ToDouble(TakeFromBuffer<extended80>(b));
      break;
    case kPluginString: MakeTextValue(&v, &b[1], b[0]); break;
    case kPluginText: {
      const PluginTextArea area = TakeFromBuffer<PluginTextArea>(b);
      v.type = kTextType;
      v.handle = area.text;
      // The length is taken from the area because the plug-in may have changed it along with the
      // text; a null handle counts as empty.
      v.size = area.text != nullptr ? area.length : 0;
      break;
    }
    case kPluginDate: {
      SInt16 words[3];
      std::memcpy(words, b.data(), sizeof words);
      v.type = kDateType;
      v.date.day = words[0];
      v.date.month = words[1];
      v.date.year = words[2];
      break;
    }
    case kPluginPicture:
    case kPluginBlob: {
      v.type = p.kind == kPluginPicture ? kPictureType : kBlobType;
      v.handle = TakeFromBuffer<Handle>(b);
      // The size is taken from the handle as it is after the call, since the plug-in may have
      // resized or replaced it.
      v.size = v.handle != nullptr ? SInt32(GetHandleSize(v.handle)) : 0;
      break;
    }
    case kPluginTime:
      v.type = kTimeType;
      v.longint = TakeFromBuffer<SInt32>(b);
      break;
    case kPluginPointer: SetPointerValueRecord(&v, TakeFromBuffer<PointerRecord>(b)); break;
    case kPluginInt64:
      v.type = kInt64Type;
      v.int64 = Int64FromValue(TakeFromBuffer<SInt64>(b));
      break;
    default: break;
  }
  return v;
}

bool PluginIsPlainVariable(UInt8 kind) {
  return kind == kTokProcessVar || kind == kTokLocalVar || kind == kTokInterprocessVar;
}

UInt8 PluginScopeOfToken(UInt8 kind) {
  if (kind == kTokLocalVar) return kLocalScope;
  if (kind == kTokInterprocessVar) return kInterprocessScope;
  return kProcessScope;
}

// The token after a variable decides whether it is the whole argument: in v;w the variable v can
// be written back, in v+1 it cannot.
bool PluginEndsArgument(UInt8 kind) { return kind == kTokSeparator || kind == kTokCloseParen; }

// Reads the argument of a by-reference parameter (kinds 10 and 15): a
// variable or an element is read and remembered; anything else is evaluated,
// thrown away and leaves the parameter undefined. Answers true when the
// argument list ended with it.
bool ReadVariableArgument(PluginParameter& p, LineCursor* cursor) {
  LangValue value;
  // Kept so that the argument can be evaluated from its beginning if it turns out not to be a lone
  // variable.
  const SInt16 start = cursor->position;
  const UInt8 first = PeekExprToken(cursor)[0];
  if (PluginIsPlainVariable(first) || first == kTokDereference || first == kTokIndirectVar) {
    TargetReference target;
    SInt32 key = 0;
    ParseReference(&target, &key, cursor);
    const UInt8 next = PeekExprToken(cursor)[0];
    if (target.kind == kTargetVariable && PluginEndsArgument(next) &&
        shell::LanguageErrorCode() == 0) {
      // Takes the separator or closing parenthesis off the line; on the other path the evaluation
      // does that.
      ReadExprToken(cursor);
      p.hasVariable = true;
      std::memcpy(p.variable.name, target.name, sizeof target.name);
      p.variable.elementIndex = target.elementIndex;
      p.variable.scope = target.scope;
      // The key found with the target comes first; when it is 0, the one ParseReference answered
      // is used.
      p.variable.callNumber = target.localTableKey != 0 ? target.localTableKey : key;
      GetVariableRefValue(&p.variable, &value);
      // The value is not disposed here, because the buffer now holds the same handles.
      PutInBuffer(p.buffer, value);
      return next == kTokCloseParen;
    }
    cursor->position = start;
  }
  EvaluateExpression(&value, cursor);
  DisposeValue(&value);
  PutInBuffer(p.buffer, LangValue{});
  // Zero means the expression did not stop at a separator, so no further argument follows.
  return cursor->endedWithSeparator == 0;
}

// Reads the argument of a parameter of any other kind into its buffer.
bool ReadValueArgument(PluginParameter& p, LineCursor* cursor) {
  // Looks ahead first to learn whether the argument is a lone variable, then goes back and
  // evaluates it from the start in either case.
  const SInt16 start = cursor->position;
  const UInt8* token = PeekExprToken(cursor);
  if (PluginIsPlainVariable(token[0])) {
    Str31 name;
    // Str31 holds 31 characters, so a stored length of 40 would copy 31.
    const UInt8 n = token[2] > 31 ? 31 : token[2];
    name[0] = n;
    std::memcpy(name + 1, token + 3, n);
    const UInt8 scope = PluginScopeOfToken(token[0]);
    ReadExprToken(cursor);
    if (PluginEndsArgument(PeekExprToken(cursor)[0])) {
      p.hasVariable = true;
      std::memcpy(p.variable.name, name, sizeof name);
      p.variable.scope = scope;
    }
    cursor->position = start;
  }
  LangValue value;
  EvaluateExpression(&value, cursor);
  bool handedOver = false;
  FillPluginBuffer(p, value, &handedOver);
  // Must come before DisposeValue, which would otherwise release the picture or BLOB the buffer
  // now refers to.
  if (handedOver) value.handle = nullptr;
  DisposeValue(&value);
  return cursor->endedWithSeparator == 0;
}

// The value a parameter takes when no argument is given.
void FillMissingArgument(PluginParameter& p) {
  // FillPluginBuffer has no case for these two kinds, so their undefined value is put in directly.
  if (p.kind == kPluginVariable || p.kind == kPluginRawVariable) {
    PutInBuffer(p.buffer, LangValue{});
    return;
  }
  LangValue undefined;
  bool handedOver = false;
  // Yields zeros for the numeric kinds, an empty string or an empty text handle. An undefined
  // value has no picture or BLOB to hand over, so the flag needs no check.
  FillPluginBuffer(p, undefined, &handedOver);
}

// Result areas that the result word points to.
struct PluginResultAreas {
  // The result word can hold the address of one of these members, so the structure must live until
  // ResultWordToOperand has read it.
  Str255 string = {0};
  PluginTextArea text;
  SInt16 date[3] = {0, 0, 0};
  UInt8 number[10] = {0};
};

// Results that fit the word start as a small number, the others as the address of their area. The
// 2 given for a picture or BLOB is recognized later as no handle.
uintptr_t PrepareResultWord(SInt8 kind, PluginResultAreas& areas) {
  switch (kind) {
    case kPluginInt16: return 1;
    case kPluginInt32:
    case kPluginTime:
    case kPluginPicture:
    case kPluginBlob: return 2;
    case kPluginString: return reinterpret_cast<uintptr_t>(areas.string);
    case kPluginText: return reinterpret_cast<uintptr_t>(&areas.text);
    case kPluginDate: return reinterpret_cast<uintptr_t>(areas.date);
    case kPluginInt64:
    case kPluginExtended:
    case kPluginDouble: return reinterpret_cast<uintptr_t>(areas.number);
    default: return 0;
  }
}

void ResultWordToOperand(SInt8 kind, uintptr_t word, PluginResultAreas& areas, LangValue* out) {
  switch (kind) {
    case kPluginInt16:
    case kPluginInt32:
      out->type = kRealType;
      // Takes the low 32 bits and restores the sign, so a word of 0xFFFFFFFF gives -1.0. Both
      // integer kinds become reals in the expression.
      out->real = double(SInt32(UInt32(word)));
      break;
    case kPluginTime:
      out->type = kTimeType;
      out->longint = SInt32(UInt32(word));
      break;
    case kPluginPicture:
    case kPluginBlob: {
      // The word still holds its starting value of 2 when the routine set no handle, and the
      // result is then an empty picture or BLOB.
      Handle h = word == 2 ? nullptr : reinterpret_cast<Handle>(word);
      out->type = kind == kPluginPicture ? kPictureType : kBlobType;
      out->handle = h;
      out->size = h != nullptr ? SInt32(GetHandleSize(h)) : 0;
      break;
    }
    case kPluginString: MakeTextValue(out, areas.string + 1, areas.string[0]); break;
    case kPluginText:
      out->type = kTextType;
      // The handle passes to the operand as it is, so the area must not be disposed as well.
      out->handle = areas.text.text;
      out->size = areas.text.text != nullptr ? areas.text.length : 0;
      break;
    case kPluginDate:
      out->type = kDateType;
      out->date.day = areas.date[0];
      out->date.month = areas.date[1];
      out->date.year = areas.date[2];
      break;
    case kPluginInt64: {
      SInt64 n = 0;
      std::memcpy(&n, areas.number, sizeof n);
      out->type = kInt64Type;
      out->int64 = Int64FromValue(n);
      break;
    }
    case kPluginExtended: {
      extended80 x;
      std::memcpy(&x, areas.number, sizeof x);
      out->type = kRealType;
      out->real = platform::X80ToDouble(x);
      break;
    }
    case kPluginDouble: {
      double d = 0;
      std::memcpy(&d, areas.number, sizeof d);
      out->type = kRealType;
      out->real = d;
      break;
    }
    default: break;
  }
}

void RaisePluginError(SInt16 code, LineCursor* cursor) {
  // Without a cursor there is no code or position to report the error against.
  if (cursor == nullptr) return;
  ReportRuntimeError(code, 0, cursor->code, cursor->errorPosition, nullptr, 0);
}

// A token whose routine is gone (its plug-in no longer loaded, or never),
// named by what the token named, unless an earlier error is pending.
void RaiseUnresolvedPluginReference(const UInt8* token) {
  if (shell::LanguageErrorCode() != 0) return;
  Str255 text = {0};
  // A reference by id has no name to show and is reported with an empty text. Otherwise token + 2
  // is a length byte followed by the name.
  const bool byName = token != nullptr && !(token[2] == kPluginRefById && token[3] == 2);
  if (byName) std::memcpy(text, token + 2, size_t(token[2]) + 1);
  ReportPluginNotFound(text);
}

// Writes a parameter's buffer back into the variable it came from; a value
// with nowhere to go is disposed.
void WriteBackParameter(PluginParameter& p) {
  if (p.kind == kPluginVariable || p.kind == kPluginRawVariable) {
    // Picks up the value as the plug-in left it, including any handle it changed.
    LangValue value = TakeFromBuffer<LangValue>(p.buffer);
    if (p.hasVariable) {
      SetPendingAccess(&p.variable);
      StoreVariableValue(&p.variable, &value, p.variable.callNumber);
      // A stored element is copied; a whole value now belongs to the variable.
      if (p.variable.elementIndex != -1 && !IsArrayType(value.type)) DisposeValue(&value);
    }
    // Without a variable the buffer holds an undefined value (or what the
    // plug-in made of it, which is its own).
    return;
  }
  LangValue value = PluginBufferValue(p);
  if (p.hasVariable)
    SetVariableConverted(nullptr, p.variable.scope, p.variable.name, &value, true, true, nullptr,
                         nullptr);
  // Runs with or without a variable, which also releases the text, picture or BLOB handle that
  // filling the buffer had taken over.
  DisposeValue(&value);
}

// A null operand means a statement. An unresolved routine, or a result that does not suit the use,
// returns before the argument list is read.
void CallPluginRoutine(const UInt8* token, LangValue* operand, LineCursor* cursor) {
  const bool asFunction = operand != nullptr;
  const SInt16 routine = FindPluginRoutineOfToken(token);
  const std::vector<PluginRoutine>& routines = PluginRoutineTables().routines;
  // Routine numbers start at 1, so anything below means the token was not resolved.
  if (routine < 1 || size_t(routine) > routines.size()) {
    RaiseUnresolvedPluginReference(token);
    return;
  }
  const PluginRoutine& entry = routines[size_t(routine) - 1];
  const SInt8 resultKind = NormalizePluginKind(entry.resultKind);
  if (!asFunction && resultKind != kPluginNoKind) {
    RaisePluginError(kErrPluginResultUnused, cursor);
    return;
  }
  if (asFunction && resultKind == kPluginNoKind) {
    RaisePluginError(kErrPluginNoResult, cursor);
    return;
  }

  // Sized once and never grown: the addresses point into the buffers of these parameters and must
  // stay valid through the call.
  std::vector<PluginParameter> params(entry.parameterKinds.size());
  std::vector<void*> addresses(params.size(), nullptr);
  for (size_t i = 0; i < params.size(); i++) {
    params[i].kind = NormalizePluginKind(entry.parameterKinds[i]);
    params[i].variable.scope = kProcessScope;
    params[i].buffer.assign(size_t(PluginBufferSize(params[i].kind)), 0);
    if (!params[i].buffer.empty()) addresses[i] = params[i].buffer.data();
  }

  // The argument list: a routine called without parentheses, or whose list
  // ends early, gets undefined values for the rest.
  bool listEnded = true;
  if (cursor != nullptr && cursor->code != nullptr && PeekExprToken(cursor)[0] == kTokOpenParen) {
    ReadExprToken(cursor);
    // An empty pair of parentheses ends the list at once, and the parameters are then filled as
    // missing.
    listEnded = PeekExprToken(cursor)[0] == kTokCloseParen;
    if (listEnded) ReadExprToken(cursor);
  }
  for (PluginParameter& p : params) {
    if (listEnded || p.buffer.empty()) {
      if (!listEnded && p.buffer.empty()) {
        // A kind without a buffer still takes its argument off the line.
        LangValue skipped;
        EvaluateExpression(&skipped, cursor);
        DisposeValue(&skipped);
        listEnded = cursor->endedWithSeparator == 0;
        continue;
      }
      FillMissingArgument(p);
      continue;
    }
    if (p.kind == kPluginVariable || p.kind == kPluginRawVariable)
      listEnded = ReadVariableArgument(p, cursor);
    else
      listEnded = ReadValueArgument(p, cursor);
  }

  PluginResultAreas areas;
  uintptr_t resultWord = PrepareResultWord(resultKind, areas);
  debugger::DismissDebugWindow();
  // With no hook installed nothing is called, and the steps below work on the buffers and result
  // word as they were prepared.
  if (PluginCallHooks().call != nullptr)
    IgnoreError(
        PluginCallHooks().call(routine, addresses.data(), SInt16(params.size()), &resultWord),
        "a routine the host could not call leaves its buffers as they were filled");
  // Whatever frame the call left as current is replaced by the cursor's before the result and
  // parameters are stored.
  if (cursor != nullptr) CurrentMethodFrame() = cursor->frame;

  if (asFunction) {
    DisposeValue(operand);
    ResultWordToOperand(resultKind, resultWord, areas, operand);
  }
  // Runs in parameter order, so when one variable is passed twice the later parameter's value is
  // the one that stays.
  for (PluginParameter& p : params)
    if (!p.buffer.empty()) WriteBackParameter(p);
}

}  // namespace

// An empty detail stands for a routine whose name is not known.
void ReportPluginNotFound(ConstStr255Param detail) {
  // The runtime error dialog's first line of a plug-in command not found
  // ('STR#' 91).
  constexpr SInt16 kPluginNotFoundLine = 100;
  shell::ReportExternalCallError(kPluginNotFoundLine, kErrPluginNotFound, detail);
}

void RunPluginStatement(const UInt8* token, LineCursor* cursor) {
  CallPluginRoutine(token, nullptr, cursor);
}

void RunPluginFunction(const UInt8* token, LangValue* operand, LineCursor* cursor) {
  // Clears the operand first, because the error paths return without touching it. A successful
  // call disposes it again, so DisposeValue must leave a value that can be disposed twice.
  DisposeValue(operand);
  CallPluginRoutine(token, operand, cursor);
}

void ResetPluginCallsForTests() { PluginCallHooks() = PluginCallHooksTable{}; }

}  // namespace language
