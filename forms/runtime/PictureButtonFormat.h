// The item formats of picture buttons, picture menus, indicators and the
// web's picture clicks: a display format cut at the language's list
// separator (the parameter separator of the language symbols, ";" in the
// usual configuration) into items, read left to right. Numbers are read as
// StringToNum reads them (a sign, then decimal digits); an empty or missing
// item reads 0. An indicator's format is minimum, maximum, a third number,
// step, option word and a label that may itself hold separators; a picture
// button's is columns, rows, the picture reference, options and ticks.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace forms {

struct PictureButtonSpec {
  // The items in order, separators removed; an empty format has none.
  std::vector<std::string> items;

  // Whether item i (from 0) was present, empty or not.
  bool Has(size_t i) const { return i < items.size(); }
  // Item i as a number: 0 when missing or empty.
  SInt32 Number(size_t i) const;
  // The text from item i to the end, the separators between kept: the
  // trailing text of a format (an indicator's label); empty past the end.
  std::string Rest(size_t i) const;
  // The separator the items were cut at.
  std::string separator;
};

// Cuts a display format (at most 255 characters) into its items.
void ParsePictureButtonSpec(ConstStr255Param format, PictureButtonSpec* fields);

}  // namespace forms
