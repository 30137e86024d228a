// The language's name tables, built at start-up from the application's
// resources: the command names of 'STR#' 8 sorted for lookup by name, the
// commands grouped by theme ('FON#' 4 gives each command's theme, 'STR#' 4
// the theme names) for the theme menus, and, in a double-byte script, the
// symbols of 'STR#' 104 sorted by text and by length for the tokenizer.
//
// Item n of 'STR#' 8 names command n; an empty item, or one that starts with
// the at sign, names no command a user can type (it may still be printed).
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace shell {

inline constexpr SInt16 kCommandNameListId = 8;
inline constexpr SInt16 kThemeNameListId = 4;
inline constexpr ResType kCommandThemeResType = 'FON#';
inline constexpr SInt16 kCommandThemeResId = 4;
// A theme menu holds at most this many commands; the rest are left out.
inline constexpr size_t kThemeCommandLimit = 50;

struct LanguageNameTables {
  // 'STR#' 8 as read at start-up: texts[n - 1] is item n (length-prefixed
  // bytes), so lookups never go back to the resource.
  std::vector<std::vector<UInt8>> commandNames;
  // Item numbers of the commands, sorted by name in the database order.
  std::vector<SInt16> nameIndex;
  // 'FON#' 4 as read, with the byte of every item that is no command set to 0.
  std::vector<UInt8> themeBytes;
  // themes[t - 1]: the command numbers of theme t, in number order.
  std::vector<std::vector<SInt16>> themes;
  std::vector<std::vector<UInt8>> themeNames;  // 'STR#' 4 items
  // Theme numbers with a name (no leading at sign) and at least one command,
  // sorted by theme name.
  std::vector<SInt16> themeIndex;
  // Double-byte script only: 'STR#' 104 item numbers sorted by text, and
  // sorted by text length (longest first); empty otherwise.
  std::vector<std::vector<UInt8>> symbolTexts;  // 'STR#' 104 items
  std::vector<SInt16> symbolsByText;
  std::vector<SInt16> symbolsByLength;
};
LanguageNameTables& LanguageNames();

// Start-up, in this order (the slot StartupStep::kBuildLanguageTables), with
// the current resource file as the chain to read from.
void BuildFunctionThemeTables();
void ResortLanguageNameIndexes();
void BuildCommandNameIndexes();
// The three above, reading from the application's resource file.
void BuildLanguageTables();

// Command number of the item named `name` in the sorted index, 0 when none.
SInt16 SearchCommandNameIndex(ConstStr255Param name);
// Item n of 'STR#' 8 as read at start-up (empty out of range).
void CommandNameText(SInt16 n, Str255 out);
// Item of 'STR#' 104 equal to `text` (double-byte index), 0 when none.
SInt16 SearchSymbolIndex(ConstStr255Param text);

void ResetLanguageNameTables();

}  // namespace shell
