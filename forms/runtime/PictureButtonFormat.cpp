/*
 * Cuts a format into text items once and then reads them on demand, as numbers or as rejoined
 * trailing text. The parser stores the separator it cut at beside the items, so Rest puts back
 * what was removed even if the language's symbol has changed since.
 */
#include "forms/runtime/PictureButtonFormat.h"

#include <algorithm>

#include "platform/TextUtils.h"
#include "shell/LanguageSymbols.h"

namespace forms {

SInt32 PictureButtonSpec::Number(size_t i) const {
  if (!Has(i) || items[i].empty()) return 0;
  Str255 text;
  // A Str255 has a one-byte length, so at most 255 characters of an item are read.
  const size_t n = std::min<size_t>(items[i].size(), 255);
  text[0] = UInt8(n);
  std::copy_n(items[i].begin(), n, text + 1);
  SInt32 value = 0;
  StringToNum(text, &value);
  return value;
}

std::string PictureButtonSpec::Rest(size_t i) const {
  std::string out;
  for (size_t k = i; k < items.size(); ++k) {
    if (k > i) out += separator;
    out += items[k];
  }
  return out;
}

void ParsePictureButtonSpec(ConstStr255Param format, PictureButtonSpec* fields) {
  fields->items.clear();
  ConstStringPtr symbol = shell::LanguageSymbol(shell::kSymbolParameterSeparator);
  fields->separator.assign(reinterpret_cast<const char*>(symbol + 1), symbol[0]);
  if (format == nullptr || format[0] == 0) return;
  const std::string text(reinterpret_cast<const char*>(format + 1), format[0]);
  // Without a separator (the symbols not read) the whole text is one item.
  if (fields->separator.empty()) {
    // The loop below would never end here: an empty separator is found at start itself and moves
    // it by nothing.
    fields->items.push_back(text);
    return;
  }
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(fields->separator, start);
    if (at == std::string::npos) {
      fields->items.push_back(text.substr(start));
      return;
    }
    fields->items.push_back(text.substr(start, at - start));
    // For "7;" start becomes 2, the text's length, where substr still gives an empty string, so a
    // trailing separator yields a last empty item.
    start = at + fields->separator.size();
  }
}

}  // namespace forms
