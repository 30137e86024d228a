/*
 * Turns names into pointer values and back, and tests pointers for nil. Commands pass pointers
 * around as a PointerRecord and unpack it into a PointerTarget to see its kind, scope, name or
 * element. 304 parses a name, 308 takes the running object's record and 363 the default table; all
 * three return theirs through SetPointerResult. 315 and 394 read a pointer argument and share
 * IsNilPointer, so they agree on what nil is.
 */
#include "language/commands/PointerCommands.h"

#include <algorithm>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/ProgramNames.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "platform/Script.h"
#include "shell/LanguageSymbols.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

constexpr UInt8 kInterprocessChar = 0xD7;
// The interprocess prefix is compared on at most this many characters.
constexpr SInt16 kPrefixCompareLength = 21;
constexpr SInt16 kLocalMarkSymbol = 12;

// Removes the interprocess prefix (or the single interprocess character)
// from the front of the name; true when there was one.
bool StripInterprocessPrefix(StringPtr name) {
  ConstStringPtr prefix = InterprocessNamePrefix();
  // A longer prefix is compared, and later removed, on its first 21 characters only.
  const SInt16 compared = std::min<SInt16>(prefix[0], kPrefixCompareLength);
  // An empty prefix must be skipped: comparing zero bytes succeeds, and every name would then
  // count as interprocess.
  if (compared > 0 && name[0] >= compared &&
      std::memcmp(name + 1, prefix + 1, size_t(compared)) == 0) {
    DeletePStringChars(name, 1, compared);
    return true;
  }
  if (name[0] >= 1 && name[1] == kInterprocessChar) {
    DeletePStringChars(name, 1, 1);
    return true;
  }
  return false;
}

// Appends what fits into 255 characters and drops the rest: with 250 in place and 10 to add, 5 are
// copied.
void AppendPString(StringPtr to, ConstStr255Param from) {
  const SInt16 room = SInt16(255 - to[0]);
  const SInt16 n = std::min<SInt16>(from[0], room);
  std::memcpy(to + 1 + to[0], from + 1, size_t(n));
  to[0] = UInt8(to[0] + n);
}

}  // namespace

// Splits off an element number in braces, then the scope prefix. "arr{12}" has open = 4 and close
// = 7, so two digits are copied, elementIndex becomes 12 and the name is cut to "arr". A malformed
// text still gives a record, with elementIndex -1 and the braces left in the name; the caller
// decides what to do about the flag.
PointerRecord PointerRecordFromName(ConstStr255Param text, bool* malformed) {
  Str255 name;
  std::memcpy(name, text, size_t(text[0]) + 1);
  TruncatePString(name, kObjectNameLength);
  NormalizeInterprocessName(name);

  SInt16 open = 0;
  SInt16 close = 0;
  bool inBraces = false;
  bool bad = false;
  const ScriptCode script = GetSystemScript();
  for (SInt16 i = 1; i <= name[0]; ++i) {
    const SInt16 byteType = CharacterByteType(name + 1, SInt16(i - 1), script);
    // In a two-byte script a later byte of a character can have the value of a brace, so only
    // single and first bytes are examined.
    if (byteType == smLastByte || byteType == smMiddleByte) continue;
    const UInt8 c = name[i];
    if (c == '{') {
      open = i;
      inBraces = true;
    } else if (c == '}') {
      close = i;
      inBraces = false;
    } else if (inBraces && (c < '0' || c > '9')) {
      bad = true;
    }
  }
  PointerTarget target;
  target.kind = kVariablePointerKind;
  // -1 means the whole variable, not an element; 394 reports it unchanged.
  target.elementIndex = -1;
  if (open != 0 && close != 0 && open < close && !bad) {
    Str255 digits;
    digits[0] = UInt8(close - open - 1);
    std::memcpy(digits + 1, name + open + 1, digits[0]);
    target.elementIndex = PStringToLong(digits);
    name[0] = UInt8(open - 1);
  } else if (open != 0 || close != 0) {
    // One brace without the other, or a closing brace ahead of the last opening one.
    bad = true;
  }
  *malformed = bad;
  // Anything without the prefix is a process variable; a local scope is not produced from a name
  // here.
  target.scope = StripInterprocessPrefix(name) ? kInterprocessScope : kProcessScope;
  TruncatePString(name, kObjectNameLength);
  std::memcpy(target.name, name, size_t(name[0]) + 1);
  return MakePointerRecord(target);
}

void SetPointerResult(CommandArgs* args, const PointerRecord& record) {
  if (args->result == nullptr) return;
  // The old value is released before it is overwritten, as its storage would otherwise be lost.
  DisposeValue(args->result);
  *args->result = LangValue{};
  // A failed allocation leaves -108 in LastFileError and the value nil.
  (void)SetPointerValueRecord(args->result, record);
}

// Nil depends on the kind: a field pointer needs both table and field at 0, a variable pointer an
// empty name. Table 3 with field 0 points to a table and is not nil.
bool IsNilPointer(const PointerRecord& record) {
  const PointerTarget target = ReadPointerRecord(record);
  if (target.kind == kFieldPointerKind) return target.field.table == 0 && target.field.field == 0;
  return target.name[0] == 0;
}

void Command304(CommandArgs* args, const CommandConstants&) {
  Str255 text;
  ParamText(args, 1, text);
  bool malformed = false;
  const PointerRecord record = PointerRecordFromName(text, &malformed);
  if (malformed) RaiseArgumentError(kErrMalformedElementName);
  SetPointerResult(args, record);
}

void Command308(CommandArgs* args, const CommandConstants&) {
  PointerTarget nil;
  nil.kind = kFieldPointerKind;
  // The nil record stays the answer when there is no current process or it has no running object.
  PointerRecord record = MakePointerRecord(nil);
  if (shell::taskuser* process = shell::CurrentProcessRecord()) {
    // The form run time and the trigger caller keep the running object's
    // record there while its method runs.
    if (const auto* self = static_cast<const PointerRecord*>(SelfReference(*process)))
      record = *self;
  }
  SetPointerResult(args, record);
}

void Command315(CommandArgs* args, const CommandConstants&) {
  const LangValue* value = ArgumentValue(*args, 1);
  // A missing argument or a value of another type counts as nil too, and the type is checked
  // before the record is read.
  const bool nil =
      value == nullptr || value->type != kPointerType || IsNilPointer(PointerValueRecord(value));
  SetBoolean(args, nil);
}

// A table number above 0 gives a field pointer with no field set, which stands for the table. Zero
// or less gives a variable pointer without a name, which IsNilPointer takes as nil.
PointerRecord TableOrNamelessVariablePointer(SInt16 table) {
  PointerTarget target;
  if (table > 0) {
    target.kind = kFieldPointerKind;
    target.field.table = table;
  } else {
    target.kind = kVariablePointerKind;
    target.scope = kProcessScope;
    target.elementIndex = -1;
  }
  return MakePointerRecord(target);
}

void Command363(CommandArgs* args, const CommandConstants&) {
  SetPointerResult(args, TableOrNamelessVariablePointer(DefaultTable()));
}

void Command394(CommandArgs* args, const CommandConstants&) {
  const LangValue* value = ArgumentValue(*args, 1);
  // These starting values are the answer for a nil pointer or a value that is no pointer: empty
  // name, 0 and 0.
  Str255 name = {0};
  SInt32 second = 0;
  SInt32 third = 0;
  if (value != nullptr && value->type == kPointerType) {
    const PointerRecord record = PointerValueRecord(value);
    if (!IsNilPointer(record)) {
      const PointerTarget target = ReadPointerRecord(record);
      if (target.kind == kFieldPointerKind) {
        // A field pointer leaves the name empty and gives table and field; a variable pointer
        // gives its name and element, with the third value 0. For "arr{12}" that is "arr", 12 and
        // 0.
        second = target.field.table;
        third = target.field.field;
      } else {
        if (target.scope == kLocalScope)
          AppendPString(name, shell::LanguageSymbol(kLocalMarkSymbol));
        // Puts back the prefix that 304 strips; a process variable gets no mark.
        if (target.scope == kInterprocessScope) AppendPString(name, InterprocessNamePrefix());
        AppendPString(name, target.name);
        second = target.elementIndex;
      }
    }
  }
  // Stored in every case, so the variables do not keep values from an earlier call.
  StoreTextInVariableArgument(*args, 2, name);
  SetArgumentLong(*args, 3, second);
  SetArgumentLong(*args, 4, third);
}

void RegisterPointerCommands() {
  RegisterCommandRoutine(304, Command304);
  RegisterCommandRoutine(308, Command308);
  RegisterCommandRoutine(315, Command315);
  RegisterCommandRoutine(363, Command363);
  RegisterCommandRoutine(394, Command394);
}

}  // namespace language::commands
