/*
 * Trims the lines of a text into items and stops at the first one that is too long, leaving the
 * earlier ones in the list.
 */
#include "tools/form/ChoiceListText.h"

#include <sstream>

namespace toolsform {

bool ParseChoiceListText(const std::string& text, const std::string& fileName,
                         std::vector<std::string>* items, std::string* error) {
  items->clear();
  std::istringstream in(text);
  std::string line;
  SInt32 number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Counting the carriage return as blank lets CRLF texts read alike; spaces inside an item
    // stay.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const size_t last = line.find_last_not_of(" \t\r");
    std::string item = line.substr(first, last - first + 1);
    if (item.size() > 255) {
      *error = fileName + ":" + std::to_string(number) + ": an item is at most 255 characters";
      return false;
    }
    items->push_back(std::move(item));
  }
  return true;
}

}  // namespace toolsform
