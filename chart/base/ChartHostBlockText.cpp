/*
 * Moves texts between the callers' strings and two areas of the host's block, epText and
 * epLongName. The local helpers do the copying and take the area's size, so the public functions
 * only choose area, form and limit.
 */
#include "chart/base/ChartHostBlockText.h"

#include <algorithm>
#include <cstring>

namespace {

void PutPascal(unsigned char* field, size_t fieldSize, ConstStr255Param text, size_t limit) {
  // The length byte takes one byte of the field, hence fieldSize - 1. A 200-character text with a
  // limit of 80 is stored as 80 characters.
  const size_t length = text != nullptr ? std::min({size_t(text[0]), limit, fieldSize - 1}) : 0;
  field[0] = UInt8(length);
  if (length != 0) std::memcpy(field + 1, text + 1, length);
}

void GetPascal(const unsigned char* field, size_t fieldSize, StringPtr out, size_t limit) {
  if (out == nullptr) return;
  const size_t length = std::min({size_t(field[0]), limit, fieldSize - 1, size_t(255)});
  out[0] = UInt8(length);
  if (length != 0) std::memcpy(out + 1, field + 1, length);
}

void PutZero(unsigned char* field, size_t fieldSize, const char* text) {
  const size_t length = text != nullptr ? strnlen(text, fieldSize - 1) : 0;
  if (length != 0) std::memcpy(field, text, length);
  // The length stops at fieldSize - 1, so the terminator always has room, and a nil text becomes
  // an empty string.
  field[length] = 0;
}

}  // namespace

void ChartBlockPutText(EntryPointParams* block, ConstStr255Param text, size_t limit) {
  PutPascal(epText(*block), kEpTextSize, text, limit);
}

void ChartBlockGetText(EntryPointParams* block, StringPtr out, size_t limit) {
  GetPascal(epText(*block), kEpTextSize, out, limit);
}

void ChartBlockPutTextZ(EntryPointParams* block, const char* text) {
  PutZero(epText(*block), kEpTextSize, text);
}

void ChartBlockPutName(EntryPointParams* block, const char* name) {
  PutZero(epLongName(*block), kEpLongNameSize, name);
}

void ChartBlockPutNameText(EntryPointParams* block, ConstStr255Param text, size_t limit) {
  PutPascal(epLongName(*block), kEpLongNameSize, text, limit);
}

void ChartBlockGetAnsweredName(EntryPointParams* block, StringPtr out, size_t limit) {
  GetPascal(epLongName(*block), kEpLongNameSize, out, limit);
}
