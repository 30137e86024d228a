// The texts the host wrappers put into the host's block and read back out
// of it. Every read stays within the field it reads: a length byte the host
// left beyond the field's size is cut to what the field holds, and a name
// with no terminator ends at the field's end.
#pragma once

#include <cstddef>

#include "chart/base/ChartHostBlock.h"
#include "platform/MacTypes.h"

// The longest table, field, method or document name the host takes in
// `text`.
inline constexpr size_t kChartHostNameLimit = 247;
// The longest text a selector answers in `name` or `text` for a dialog
// object or an array element.
inline constexpr size_t kChartHostShortTextLimit = 80;
// The longest window title a form takes.
inline constexpr size_t kChartHostTitleLimit = 81;

// epText receives the length-prefixed text, cut to `limit` characters (nil:
// empty).
void ChartBlockPutText(EntryPointParams* block, ConstStr255Param text, size_t limit = 255);
// `out` receives epText's length-prefixed contents, at most `limit`.
void ChartBlockGetText(EntryPointParams* block, StringPtr out, size_t limit = 255);
// epText receives the zero-terminated string, at most 255 characters.
void ChartBlockPutTextZ(EntryPointParams* block, const char* text);
// epLongName receives the zero-terminated variable or object name (the
// program's own callers' name area), at most 255 characters (nil: empty).
void ChartBlockPutName(EntryPointParams* block, const char* name);
// epLongName receives a length-prefixed text cut to `limit` characters.
void ChartBlockPutNameText(EntryPointParams* block, ConstStr255Param text, size_t limit);
// `out` receives the length-prefixed name the host answered in epLongName, at
// most `limit`.
void ChartBlockGetAnsweredName(EntryPointParams* block, StringPtr out, size_t limit);
