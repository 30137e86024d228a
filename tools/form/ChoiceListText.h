// Choice lists written as text ("NAME.list"): one item a line, which
// q7sample compiles into a structure's 'List' resource beside its forms, and
// the writer of that resource's bytes (the entry checks' reader is
// forms/entry/ChoiceListItems.h).
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace toolsform {

// Reads a list's text: every line that is not blank and does not start with
// '#' is an item, without the spaces around it. False with `*error` naming
// `fileName`, the line and the fault (an item longer than 255 characters).
bool ParseChoiceListText(const std::string& text, const std::string& fileName,
                         std::vector<std::string>* items, std::string* error);

// The bytes of a 'List' resource holding the items as one level: the
// 44-byte header, then each item's marker word 1 and 50-byte block (a text
// of fewer than 32 characters inside it, a longer one after it), then the
// word 0.
std::vector<UInt8> WriteChoiceList(const std::vector<std::string>& items);

}  // namespace toolsform
