// The watch items the template tags need: variables, tables, fields and
// expressions. A field and an expression keep their tokenized line and are
// read by evaluating it, so that they see exactly what a method line would
// (current record, access checks, relations); a variable is read and written
// through the variable tables so that a loop can move its array's selected
// element without copying the array.

#include "language/core/WatchItems.h"

#include <cstring>

#include "engine/index/selection/Selection.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "language/core/DisplayTexts.h"
#include "language/core/EditorServices.h"
#include "language/core/FieldOperands.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"

namespace language {

namespace {

// 'STR#' 852: the watch texts; item 2 leads an evaluation's error number.
constexpr SInt16 kWatchTextsList = 852;
constexpr SInt16 kWatchErrorPrefixItem = 2;

UInt8 WatchScope(SInt32 type) {
  return type == kWatchInterprocessVariable ? UInt8(kInterprocessScope) : UInt8(kProcessScope);
}

// A line holding the one token, for items read by evaluation.
Handle LineOfToken(const CodeToken& token) {
  Handle line = NewTokenizedLine();
  if (line == nullptr) return nullptr;
  if (AppendToken(line, token) != noErr) {
    DisposeHandle(line);
    return nullptr;
  }
  return line;
}

// Evaluates a line in the running process; the error it met (0 none).
SInt16 EvaluateLine(Handle code, LangValue* out) {
  *out = LangValue{};
  if (code == nullptr) return 0;
  const SInt16 error = RunCodeForDebugger(nullptr, code, out);
  if (error != 0) DisposeValue(out);
  return error;
}

// The item one token names; nil for any other token.
AWatch* NewWatchFromToken(const CodeToken& token) {
  const UInt8* b = token.bytes;
  switch (TokenKind(b)) {
    case kTokField: {
      const SInt16 field = TokenWord(b, 2);
      const SInt16 table = TokenWord(b, 4);
      if (TokenWord(b, 6) != 0) return nullptr;  // a subfield reads as an expression
      if (field == 0) return new AWatchFile(table);
      return new AWatchField(table, field);
    }
    case kTokProcessVar:
    case kTokInterprocessVar: {
      Str255 name;
      MakePString(b + 3, name, std::min<SInt16>(b[2], 31));
      return new AWatchVariable(
          TokenKind(b) == kTokProcessVar ? kWatchProcessVariable : kWatchInterprocessVariable,
          name);
    }
    default: return nullptr;
  }
}

// "{" number "}" at *pos: the number truncated toward zero.
bool ReadElementIndex(Handle code, SInt16* pos, SInt32* index) {
  CodeToken token;
  NextToken(code, &token, pos);
  if (TokenKind(token.bytes) != kTokOpenBrace) return false;
  NextToken(code, &token, pos);
  if (TokenKind(token.bytes) != kTokConstant) return false;
  const UInt8 sub = token.bytes[2];
  double number = 0;
  if (sub == kConstReal)
    number = TokenReal(token.bytes);
  else if (sub == kConstLong)
    number = SInt32(UInt32(TokenWord(token.bytes, 4)) << 16 | UInt16(TokenWord(token.bytes, 6)));
  else
    return false;
  if (!(number > -2147483648.0 && number < 2147483648.0)) return false;
  NextToken(code, &token, pos);
  if (TokenKind(token.bytes) != kTokCloseBrace) return false;
  *index = SInt32(number);
  return true;
}

// What follows a named item: nothing, or one or two element indexes
// (anything after the second is not looked at). False for anything else.
bool ApplyIndexes(AWatch* item, Handle code, SInt16 pos) {
  CodeToken token;
  SInt16 peek = pos;
  NextToken(code, &token, &peek);
  if (TokenKind(token.bytes) == kTokEndOfLine) return true;
  auto* indexable = dynamic_cast<AWatchIndexable*>(item);
  SInt32 index = 0;
  if (indexable == nullptr || !ReadElementIndex(code, &pos, &index)) return false;
  indexable->SetElementIndex(index);
  peek = pos;
  NextToken(code, &token, &peek);
  if (TokenKind(token.bytes) == kTokEndOfLine) return true;
  if (!ReadElementIndex(code, &pos, &index)) return false;
  indexable->SetElementIndex2(index);
  return true;
}

}  // namespace

void AWatch::GetValue(LangValue* out) { *out = LangValue{}; }

bool AWatch::SetValue(LangValue* value) {
  (void)value;
  return false;
}

UInt8 AWatch::GetValueKind(SInt32* length) {
  LangValue value;
  GetValue(&value);
  const UInt8 type = value.type;
  *length = IsArrayType(type) ? value.array.count : value.size;
  DisposeValue(&value);
  return type;
}

AWatchVariable::AWatchVariable(SInt32 type, ConstStr255Param name) : AWatchIndexable(type) {
  CopyPString(name, name_, sizeof name_);
}

void AWatchVariable::GetValue(LangValue* out) {
  *out = LangValue{};
  VQ7Variables* table = GetVariableTable(nullptr, WatchScope(Type()));
  LangValue whole;
  if (table == nullptr || !table->GetValue(name_, &whole, nullptr, nullptr, nullptr)) return;
  if (GetElementIndex() == -1) {
    CopyValue(&whole, out);
    return;
  }
  VariableRef ref;
  CopyPString(name_, ref.name, sizeof ref.name);
  ref.scope = WatchScope(Type());
  ref.elementIndex = GetElementIndex();
  ref.elementIndex2 = GetElementIndex2();
  GetVariableRefValue(&ref, out);
}

bool AWatchVariable::SetValue(LangValue* value) {
  VQ7Variables* table = GetVariableTable(nullptr, WatchScope(Type()));
  if (table == nullptr) return false;
  if (GetElementIndex() == -2) {
    // The selected-element number: changed in place, the elements stay.
    LangValue whole;
    SInt32 number = 0;
    if (!table->GetValue(name_, &whole, nullptr, nullptr, nullptr) || !IsArrayType(whole.type))
      return false;
    if (value->type == kLongintType)
      number = value->longint;
    else if (value->type == kIntegerType)
      number = value->integer;
    else if (value->type == kRealType)
      number = SInt32(value->real);
    else
      return false;
    if (number < 0 || number > whole.array.count) return false;
    whole.array.current = SInt16(number);
    return table->SetValue(name_, &whole, nullptr, nullptr);
  }
  VariableRef ref;
  CopyPString(name_, ref.name, sizeof ref.name);
  ref.scope = WatchScope(Type());
  ref.elementIndex = GetElementIndex();
  ref.elementIndex2 = GetElementIndex2();
  return SetVariableRefTyped(&ref, value, true);
}

UInt8 AWatchVariable::GetValueKind(SInt32* length) {
  // Read without copying: a loop asks for the kind of a large array at
  // every turn.
  VQ7Variables* table = GetVariableTable(nullptr, WatchScope(Type()));
  LangValue whole;
  *length = 0;
  if (GetElementIndex() != -1 || table == nullptr ||
      !table->GetValue(name_, &whole, nullptr, nullptr, nullptr))
    return AWatch::GetValueKind(length);
  *length = IsArrayType(whole.type) ? whole.array.count : whole.size;
  return whole.type;
}

void AWatchFile::GetValue(LangValue* out) {
  *out = LangValue{};
  if (table_ <= 0) return;
  out->type = kLongintType;
  out->longint = SelectionCount(table_);
}

void AWatchField::GetValue(LangValue* out) {
  CodeToken token;
  MakeFieldToken(&token, table_, field_, nullptr, 0);
  Handle line = LineOfToken(token);
  (void)EvaluateLine(line, out);
  if (line) DisposeHandle(line);
}

bool AWatchField::SetValue(LangValue* value) {
  CodeToken token;
  MakeFieldToken(&token, table_, field_, nullptr, 0);
  AssignFieldArgument(token, value);
  return true;
}

AWatchExpression::AWatchExpression(TableStructure* context, Handle code)
    : AWatch(kWatchExpression), context_(context), code_(code) {}

AWatchExpression::~AWatchExpression() {
  if (code_) DisposeHandle(code_);
}

void AWatchExpression::GetValue(LangValue* out) {
  (void)context_;  // the running process's default table is the one evaluated with
  error_ = EvaluateLine(code_, out);
}

AWatch* NewWatchFromText(TableStructure* context, Handle code) {
  if (code == nullptr) return nullptr;
  SInt16 pos = 0;
  CodeToken first;
  NextToken(code, &first, &pos);
  AWatch* item = NewWatchFromToken(first);
  if (item != nullptr && !ApplyIndexes(item, code, pos)) {
    delete item;
    item = nullptr;
  }
  if (item == nullptr) return new AWatchExpression(context, code);
  DisposeHandle(code);
  return item;
}

void GetFieldWatchNumbers(const AWatch* item, SInt16* table, SInt16* field) {
  *table = *field = 0;
  if (const auto* f = dynamic_cast<const AWatchField*>(item)) {
    *table = f->Table();
    *field = f->Field();
  }
}

void WatchErrorText(const AWatch* item, Str255 out) {
  out[0] = 0;
  const SInt16 error = item ? item->LastError() : 0;
  if (error == 0) {
    // Nothing failed: the value is simply undefined, and says so.
    const LangValue undefined;
    FormatValueForDisplay(&undefined, kDisplayWholeArray, out, 256, 0);
    return;
  }
  GetIndStringText(out, kWatchTextsList, kWatchErrorPrefixItem);
  Str255 number;
  NumToString(error, number);
  InsertPString(number, out, SInt16(out[0] + 1));
}

}  // namespace language
