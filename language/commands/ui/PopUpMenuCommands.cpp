/*
 * Builds a temporary menu from a text, shows it and answers the number of the item chosen. The
 * text is cut at separators, then into pieces that fit a Pascal string, and each piece becomes a
 * ParsedItem whose parts are applied to the newly appended item. Two-byte text skips this parsing
 * and goes to the menu whole. Command542 owns both the text handle and the menu and releases them
 * before it returns.
 */
#include "language/commands/ui/PopUpMenuCommands.h"

#include <algorithm>

#include "framework/system/TextSettings.h"
#include "language/commands/ui/UiCommandFamilies.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

namespace language::commands {

namespace {

constexpr UInt8 kCarriageReturn = 13;
constexpr UInt16 kIgnoredCommandKey = 27;
constexpr UInt16 kEncodingCommandKey = 28;
// A pop-up menu at a given point opens this far below it.
constexpr SInt16 kPopUpOffset = 4;

// What the metacharacters of one item say.
struct ParsedItem {
  Str255 text = {0};
  UInt8 style = 0;
  UInt16 mark = 0;
  UInt16 command = 0;
  // Also carries the text encoding when command is kEncodingCommandKey.
  SInt16 icon = 0;
  bool disabled = false;
  bool separator = false;
};

// Zero means the letter names no style, which ParseItem uses to leave "<" in the text.
UInt8 StyleOf(UInt8 c) {
  switch (c) {
    case 'B': return bold;
    case 'I': return italic;
    case 'U': return underline;
    case 'O': return outline;
    case 'S': return shadow;
    default: return 0;
  }
}

// Cannot outgrow the Str255, because ParseItem adds at most one character for each source
// character.
void AddCharacter(ParsedItem* item, UInt8 c) { item->text[++item->text[0]] = c; }

// Collects the parts in one pass, so their order in the source does not matter: "Enc^5" followed
// by "/" and byte 28 gives text "Enc", icon 5 and command 28.
ParsedItem ParseItem(ConstStr255Param source) {
  ParsedItem item;
  const UInt8 length = source[0];
  const UInt8* s = source + 1;
  for (UInt8 i = 0; i < length; ++i) {
    const UInt8 c = s[i];
    const bool last = i + 1 == length;
    // Tested before the last-character case, so "Name(" disables the item and loses its
    // parenthesis, while "End!" keeps its mark character.
    if (c == '(') {
      item.disabled = true;
      if (!last && s[i + 1] == '-') {
        item.separator = true;
        ++i;
      }
    } else if (last) {
      AddCharacter(&item, c);  // a metacharacter with nothing after it
    } else if (c == '!') {
      item.mark = s[++i];
    } else if (c == '/') {
      item.command = s[++i];
    } else if (c == '^') {
      item.icon = SInt16(s[++i] - '0');
    } else if (c == '<' && StyleOf(s[i + 1]) != 0) {
      // Styles accumulate: "A<I<U" combines italic 2 and underline 4 into 6.
      item.style |= StyleOf(s[++i]);
    } else {
      AddCharacter(&item, c);
    }
  }
  if (item.command == kIgnoredCommandKey) item.command = 0;
  return item;
}

// The length must lie between 0 and 255, since it is stored in the single length byte.
void AppendPiece(MenuRef menu, const UInt8* bytes, SInt32 length, bool literal) {
  Str255 item;
  item[0] = UInt8(length);
  if (length > 0) BlockMoveData(bytes, item + 1, length);
  AppendMenuItemWithMetachars(menu, item, literal);
}

}  // namespace

void AppendMenuItemWithMetachars(MenuRef menu, ConstStr255Param item, bool literal) {
  if (TextSettings().doubleByteScriptActive != 0) {
    // The menu parses two-byte text itself, never splitting a character.
    if (literal)
      (void)AppendMenuItemText(menu, item);
    else
      AppendMenu(menu, item);
    return;
  }
  if (literal || item[0] < 2) {
    (void)AppendMenuItemText(menu, item);
    return;
  }
  const ParsedItem parsed = ParseItem(item);
  // After a failed append the item count would point at an earlier item, which would then receive
  // these attributes.
  if (AppendMenuItemText(menu, parsed.text) != noErr) return;
  const MenuItemIndex at = CountMenuItems(menu);
  SetItemStyle(menu, at, parsed.style);
  if (parsed.disabled) (void)ChangeMenuItemAttributes(menu, at, kMenuItemAttrDisabled, 0);
  if (parsed.separator) (void)ChangeMenuItemAttributes(menu, at, kMenuItemAttrSeparator, 0);
  if (parsed.mark != 0) SetItemMark(menu, at, parsed.mark);
  // For the encoding key the digit is not an icon, so it is left for the encoding call below.
  if (parsed.command != kEncodingCommandKey) SetItemIcon(menu, at, parsed.icon);
  if (parsed.command == kEncodingCommandKey)
    (void)SetMenuItemTextEncoding(menu, at, UInt32(parsed.icon));
  else if (parsed.command != 0)
    SetItemCmd(menu, at, parsed.command);
}

void AppendMenuItemsFromText(MenuRef menu, Handle text) {
  if (menu == nullptr || text == nullptr || *text == nullptr) return;
  const SInt32 size = SInt32(GetHandleSize(text));
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*text);
  SInt32 start = 0;
  const bool literal = size > 0 && bytes[0] == kLiteralItemsMark;
  if (literal) start = 1;
  auto isSeparator = [&](UInt8 c) {
    return literal ? c == kLiteralItemsMark : c == ';' || c == kCarriageReturn;
  };
  // Runs one step past the last byte so that the end of the text closes the final item.
  for (SInt32 i = start; i <= size; ++i) {
    if (i < size && !isSeparator(bytes[i])) continue;
    // For "a;" both i and start reach 2, the size, and no empty item follows; in "a;;b" the empty
    // item lies before the end and is kept.
    if (i == size && i == start) break;  // nothing after the last separator
    // One item, cut into pieces of the longest length.
    SInt32 from = start;
    // The body runs at least once, so an empty item is appended too. A 300-byte item gives pieces
    // of 255 and 45, and 510 bytes give exactly two.
    do {
      const SInt32 piece = std::min(kMenuItemTextLimit, i - from);
      AppendPiece(menu, bytes + from, piece, literal);
      from += piece;
    } while (from < i);
    start = i + 1;
  }
}

// UniqueID looks at resources, so ids held by menus created in memory are skipped here.
MenuID FreeMenuID() {
  MenuID id = UniqueID('MENU');
  while (GetMenuHandle(id) != nullptr && id < 32767) ++id;
  return id;
}

// POP UP MENU: the number of the item chosen, 0 when none was or the first
// parameter is not a text.
void Command542(CommandArgs* args, const CommandConstants&) {
  // Set first so that the early returns below answer 0.
  SetNumber(args, 0);
  Point where{0, 0};
  // A position needs both parameters, 3 horizontal and 4 vertical; with fewer, the menu opens
  // beside the mouse.
  if (args->count >= 4) {
    where = Point{ParamShort(args, 4), ParamShort(args, 3)};
    LocalToGlobal(&where);
    where.v = SInt16(where.v + kPopUpOffset);
  } else {
    GetGlobalMouse(&where);
    where = Point{SInt16(where.v + 1), SInt16(where.h + 1)};
  }
  Handle items = GetArgumentTextHandle(*args, 1);
  if (items == nullptr) return;
  const MenuID id = FreeMenuID();
  MenuRef menu = NewMenu(id, nullptr);
  if (menu == nullptr) {
    DisposeHandle(items);
    return;
  }
  AppendMenuItemsFromText(menu, items);
  DisposeHandle(items);
  // Position -1 puts the menu among the pop-up menus, outside the menu bar, where PopUpMenuSelect
  // can find it.
  InsertMenu(menu, -1);
  const SInt32 wanted = args->count >= 2 ? ParamLong(args, 2) : 1;
  // A default past the end becomes the last item: 9 with three items gives 3.
  const SInt16 popUpItem = SInt16(std::min<SInt32>(wanted, CountMenuItems(menu)));
  const SInt32 chosen = PopUpMenuSelect(menu, where.v, where.h, popUpItem);
  // The menu leaves the menu list before its reference is released.
  DeleteMenu(id);
  DisposeMenu(menu);
  // The result holds the menu id in the high word and the item in the low word, so only the low
  // word is answered.
  SetNumber(args, SInt32(chosen & 0xFFFF));
}

void RegisterPopUpMenuCommands() { RegisterCommandRoutine(542, Command542); }

}  // namespace language::commands
