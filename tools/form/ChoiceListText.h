// Choice lists written as text ("NAME.list"): one item a line, which
// q7sample compiles into a structure's 'List' resource beside its forms
// (through the program's writer of choice lists, forms/entry/ChoiceLists.h).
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

}  // namespace toolsform
