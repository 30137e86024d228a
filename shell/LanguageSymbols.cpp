/*
 * Fills one static table of short length-prefixed texts from three string lists and hands out
 * pointers into it. ReadLanguageSymbols must run after AppGlobals().doubleByteScript is settled,
 * because it picks the separator from that flag once. Pointers from LanguageSymbol lead into the
 * shared table, so a later read or reset changes what they show.
 */
#include "shell/LanguageSymbols.h"

#include <cstring>

#include "framework/system/ProgramNames.h"
#include "framework/system/StringLists.h"
#include "shell/ApplicationGlobals.h"

namespace shell {
namespace {

constexpr UInt8 kDefaultInterprocessPrefix[] = {1, 0xD7};
constexpr SInt16 kPointerMarkItem = 8;
constexpr SInt16 kWildcardItem = 3;

void ReadSymbolText(SInt16 n, SInt16 listId, SInt16 item) {
  Str255 text;
  GetIndStringText(text, listId, item);
  auto& slot = LanguageSymbols().texts[size_t(n)];
  // An item of 4 characters such as "long" is stored with length 3, as "lon".
  slot[0] = text[0] > kLanguageSymbolLimit ? kLanguageSymbolLimit : text[0];
  std::memcpy(slot.data() + 1, text + 1, slot[0]);
}

}  // namespace

LanguageSymbolState& LanguageSymbols() {
  static LanguageSymbolState state;
  return state;
}

void ReadLanguageSymbols() {
  LanguageSymbolState& symbols = LanguageSymbols();
  for (SInt16 item = 1; item <= 39; ++item) {
    if (item == kSymbolPointerMark)
      ReadSymbolText(item, kLanguageSymbolMoreListId, kPointerMarkItem);
    else
      ReadSymbolText(item, kLanguageSymbolListId, item);
  }
  for (SInt16 item = 1; item <= 7; ++item)
    ReadSymbolText(SInt16(39 + item), kLanguageSymbolMoreListId, item);
  symbols.separator[1] = AppGlobals().doubleByteScript ? UInt8(' ') : kOperatorSpacingChar;
  Str255 wildcard;
  GetIndStringText(wildcard, kLanguageWildcardListId, kWildcardItem);
  // An empty item leaves the wildcard as it was.
  if (wildcard[0] > 0) symbols.wildcard = wildcard[1];
  ConstStringPtr mark = LanguageSymbol(kSymbolInterprocessMark);
  // The + 1 takes the length byte along, so at most 4 bytes are copied.
  if (mark[0] > 0) std::memcpy(InterprocessNamePrefix(), mark, size_t(mark[0]) + 1);
}

ConstStringPtr LanguageSymbol(SInt16 n) {
  static constexpr UInt8 kEmpty[1] = {0};
  if (n < 1 || n > kLanguageSymbolCount) return kEmpty;
  return LanguageSymbols().texts[size_t(n)].data();
}

void ResetLanguageSymbols() {
  LanguageSymbols() = LanguageSymbolState{};
  std::memcpy(InterprocessNamePrefix(), kDefaultInterprocessPrefix,
              sizeof kDefaultInterprocessPrefix);
}

}  // namespace shell
