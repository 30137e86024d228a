// The pop-up menu command (542) and the item text it is built from: items
// separated by ';' or a carriage return, each written with the menu item
// metacharacters, which are parsed here so that the menu receives the
// text, mark, style, command key and icon of each item separately.
//
// Metacharacters, in an item of two characters or more that is not literal:
//   !c      the item's mark is c
//   (       the item is disabled; "(-" makes it a separator line
//   /c      the command key c (27 is ignored; 28 makes the ^ digit the
//           item's text encoding instead of its icon)
//   <B <I <U <O <S   bold, italic, underline, outline, shadow; "<" before
//           any other character stays in the text
//   ^n      the icon number n (a digit)
// A mark, command key, "<" or "^" with nothing after it stays in the text.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"

namespace language::commands {

// The longest item; a longer one is cut into items of this length.
inline constexpr SInt32 kMenuItemTextLimit = 255;
// A text starting with this byte is literal, with the byte as the only
// separator.
inline constexpr UInt8 kLiteralItemsMark = 1;

// Appends one item: its metacharacters parsed unless `literal`; on a
// two-byte script system the menu's own parsing takes the text whole.
void AppendMenuItemWithMetachars(MenuRef menu, ConstStr255Param item, bool literal);
// Splits the text into items and appends each with
// AppendMenuItemWithMetachars. A separator at the very end adds no item.
void AppendMenuItemsFromText(MenuRef menu, Handle text);
// The first menu id from UniqueID('MENU') on that names no menu.
MenuID FreeMenuID();

void Command542(CommandArgs* args, const CommandConstants&);

}  // namespace language::commands
