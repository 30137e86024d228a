/*
 * Overlays one semicolon-separated parameter string on another: Split records where each field
 * lies, and Merge takes each new field that has text and the old one otherwise. Old "1;2;3;4" with
 * new "A;;C" gives "A;2;C;4".
 */
#include "forms/looks/ParamStringMerger.h"

#include <algorithm>

namespace forms {

// merged needs 256 bytes and must not share storage with the inputs, since its length is cleared
// before they are read. An empty newParams gives an empty result, not the old string.
ParamStringMerger::ParamStringMerger(ConstStr255Param oldParams, ConstStr255Param newParams,
                                     StringPtr merged) {
  merged[0] = 0;
  if (newParams[0] == 0) return;
  SplitString oldSplit;
  SplitString newSplit;
  Split(oldParams, &oldSplit);
  Split(newParams, &newSplit);
  Merge(oldSplit, newSplit, merged);
}

// Stores positions into text without copying it, so text must outlive the split.
void ParamStringMerger::Split(ConstStr255Param text, SplitString* split) {
  split->text = text;
  split->count = 0;
  int fieldStart = 1;
  bool sawSeparator = false;
  // The 49th separator ends the scan: the last field then holds the rest.
  for (int i = 1; i <= text[0] && split->count < kMaxFields - 1; ++i) {
    if (text[i] != ';') continue;
    split->start[split->count] = static_cast<UInt8>(fieldStart);
    split->length[split->count] = static_cast<UInt8>(i - fieldStart);
    ++split->count;
    fieldStart = i + 1;
    sawSeparator = true;
  }
  if (!sawSeparator) fieldStart = 1;
  // A separator at position 255 puts the next start at 256, which a byte cannot hold; it is cut to
  // 255 with length 0.
  split->start[split->count] = static_cast<UInt8>(std::min(fieldStart, 255));
  split->length[split->count] = static_cast<UInt8>(std::max(0, text[0] + 1 - fieldStart));
  ++split->count;
}

void ParamStringMerger::Merge(const SplitString& oldSplit, const SplitString& newSplit,
                              StringPtr merged) {
  merged[0] = 0;
  // Cuts whatever passes 255 characters, so the length byte cannot wrap.
  auto append = [merged](const unsigned char* from, int length) {
    int room = 255 - merged[0];
    int n = std::min(room, length);
    std::copy(from, from + n, merged + 1 + merged[0]);
    merged[0] = static_cast<unsigned char>(merged[0] + n);
  };
  const int fields = std::max(oldSplit.count, newSplit.count);
  for (int j = 0; j < fields; ++j) {
    if (j > 0) {
      static const unsigned char kSeparator = ';';
      append(&kSeparator, 1);
    }
    if (j < newSplit.count && newSplit.length[j] > 0) {
      append(newSplit.text + newSplit.start[j], newSplit.length[j]);
    } else if (j < oldSplit.count) {
      append(oldSplit.text + oldSplit.start[j], oldSplit.length[j]);
    }
  }
}

}  // namespace forms
