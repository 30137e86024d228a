// The texts of watch labels and values. The words are the application's
// ('STR#' 852 and the lists the items name), the symbols the language's, so
// a translated language pack changes what the lists show and nothing else.

#include "language/core/WatchTexts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "language/core/DisplayTexts.h"
#include "language/core/Expressions.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "language/core/WatchItems.h"
#include "shell/LanguageSymbols.h"

namespace language {

// Builds watch texts by adding pieces to Pascal strings. The helpers here hand their pieces to
// AppendWatchText, where size counts the length byte too: size 32 with 28 characters used has room
// for 3, and the rest is cut without notice. The text must therefore hold a valid length before
// the first call. FormatWatchValue sits on top: it formats a value with element errors kept quiet,
// then has AppendWatchLevelNote name the call level of a pointer to a local variable.
void AppendWatchText(StringPtr text, SInt16 size, ConstStr255Param add) {
  const SInt16 room = SInt16(std::max(0, size - 1 - text[0]));
  const SInt16 n = std::min<SInt16>(add[0], room);
  std::memcpy(text + 1 + text[0], add + 1, size_t(n));
  text[0] = UInt8(text[0] + n);
}

void AppendWatchCString(StringPtr text, SInt16 size, const char* add) {
  Str255 p;
  MakePString(add, p, SInt16(std::min<size_t>(std::strlen(add), 255)));
  AppendWatchText(text, size, p);
}

void AppendWatchListText(StringPtr text, SInt16 size, SInt16 list, SInt16 item) {
  Str255 word;
  GetIndStringText(word, list, item);
  AppendWatchText(text, size, word);
}

void AppendWatchNumber(StringPtr text, SInt16 size, SInt64 number) {
  const std::string digits = std::to_string(number);
  Str255 p;
  MakePString(digits.data(), p, SInt16(digits.size()));
  AppendWatchText(text, size, p);
}

void AppendWatchSymbol(StringPtr text, SInt16 size, SInt16 symbol) {
  AppendWatchText(text, size, shell::LanguageSymbol(symbol));
}

void AppendWatchBlank(StringPtr text, SInt16 size) {
  AppendWatchText(text, size, shell::LanguageSymbols().separator);
}

void AppendWatchSeparated(StringPtr text, SInt16 size, ConstStr255Param add) {
  Str255 frame;
  GetIndStringText(frame, kWatchTexts, kWatchSeparatorItem);
  Str255 caret = {2, '^', '0'};
  // The position counts from 1, and 0 means that the frame has no place mark; the frame then goes
  // in front of the added text as it is.
  const SInt16 at = FindPStringBinary(caret, frame);
  if (frame[0] == 0 || at == 0) {
    AppendWatchText(text, size, frame);
    AppendWatchText(text, size, add);
    return;
  }
  Str255 joined;
  // Take a frame of a blank and (^0): the mark is at 3, so the first two characters go before the
  // added text and the tail starts at 5, past both characters of the mark.
  SubPString(joined, 256, frame, 1, SInt16(at - 1));
  AppendWatchText(joined, 256, add);
  Str255 tail;
  SubPString(tail, 256, frame, SInt16(at + 2), 255);
  AppendWatchText(joined, 256, tail);
  AppendWatchText(text, size, joined);
}

void AppendBracketedTableName(StringPtr text, SInt16 size, SInt16 table) {
  AppendWatchSymbol(text, size, kWatchSymbolTableOpen);
  const std::string name = OpenTableStructures().Name(table);
  Str255 p;
  MakePString(name.data(), p, SInt16(std::min<size_t>(name.size(), 255)));
  AppendWatchText(text, size, p);
  AppendWatchSymbol(text, size, kWatchSymbolTableClose);
}

UInt32 WatchFrameStamp(MethodFrame* frame) {
  debugger::AStack* chain = debugger::RunningCallChain();
  // A stamp of 0 stands for no level: nothing is running, or the frame is not on the chain. A null
  // frame means the top level.
  if (chain == nullptr) return 0;
  if (frame == nullptr) return chain->GetTopStamp();
  debugger::AStackEntry entry;
  return chain->FindEntryByFrame(frame, &entry) ? entry.stamp : 0;
}

void AppendWatchLevelNote(StringPtr text, SInt16 size, UInt32 stamp, MethodFrame* frame) {
  debugger::AStack* chain = debugger::RunningCallChain();
  if (chain == nullptr || stamp == 0) return;
  if (frame != nullptr && stamp == WatchFrameStamp(frame)) return;
  for (SInt32 n = 0; n < chain->Count(); ++n) {
    debugger::AStackEntry entry;
    // The stamp, not the place in the chain, identifies the level; a stamp that no running level
    // has ends the loop without a note.
    if (!chain->GetEntry(n, &entry) || entry.stamp != stamp) continue;
    if (frame != nullptr && entry.frame == frame) return;
    if (entry.descriptor == nullptr) return;
    Str255 name;
    entry.descriptor->GetDisplayName(name, 256, true);
    Str255 note = {2, ' ', '('};
    AppendWatchText(note, 256, name);
    Str255 close = {1, ')'};
    AppendWatchText(note, 256, close);
    AppendWatchText(text, size, note);
    return;
  }
}

void FormatWatchValue(const LangValue* value, SInt32 element, StringPtr text, SInt16 size,
                      SInt32 flags, MethodFrame* frame) {
  // The guard lasts to the end of the function, the early return included, and covers both the
  // formatting and the reading of the element.
  StQuietElementErrors quiet;
  FormatValueForDisplay(value, element, text, size, WatchDisplayOptions(flags));
  // A pointer to a local variable names the level it belongs to when that
  // is not the level shown.
  LangValue shown;
  const LangValue* pointer = value;
  // An index equal to the count is allowed because arrays also have an element 0.
  if (value->type == kPointerArrayType && element >= 0 && element <= value->array.count) {
    GetArrayElementValue(value, element, -1, true, &shown);
    pointer = &shown;
  } else if (element != -1 && value->type != kPointerType) {
    // Nothing has been read into shown yet, so leaving here skips no cleanup.
    return;
  }
  if (pointer->type == kPointerType) {
    const PointerTarget target = ReadPointerRecord(PointerValueRecord(pointer));
    if (target.kind == kVariablePointerKind && target.scope == kLocalScope && target.name[0] != 0)
      AppendWatchLevelNote(text, size, UInt32(target.localTableKey), frame);
  }
  DisposeValue(&shown);
}

// The earlier setting is kept rather than taken to be off, so guards can be nested: the inner one
// puts back true and the outer one the first value.
StQuietElementErrors::StQuietElementErrors() : saved_(ElementErrorsQuiet()) {
  ElementErrorsQuiet() = true;
}

StQuietElementErrors::~StQuietElementErrors() { ElementErrorsQuiet() = saved_; }

}  // namespace language
