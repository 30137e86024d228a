#include "tools/form/ChoiceListText.h"

#include <sstream>

namespace toolsform {

namespace {

constexpr size_t kHeaderSize = 44;
constexpr size_t kBlockSize = 50;
constexpr size_t kShortTextRoom = 31;

void Word(std::vector<UInt8>& b, UInt16 v) {
  b.push_back(UInt8(v >> 8));
  b.push_back(UInt8(v));
}

}  // namespace

bool ParseChoiceListText(const std::string& text, const std::string& fileName,
                         std::vector<std::string>* items, std::string* error) {
  items->clear();
  std::istringstream in(text);
  std::string line;
  SInt32 number = 0;
  while (std::getline(in, line)) {
    ++number;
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

std::vector<UInt8> WriteChoiceList(const std::vector<std::string>& items) {
  std::vector<UInt8> b(kHeaderSize, 0);
  b[36] = 255;
  for (const std::string& text : items) {
    Word(b, 1);
    std::vector<UInt8> block(kBlockSize, 0);
    const bool longText = text.size() > kShortTextRoom;
    if (!longText) {
      block[10] = UInt8(text.size());
      std::copy(text.begin(), text.end(), block.begin() + 11);
    }
    block[47] = longText ? 1 : 0;
    b.insert(b.end(), block.begin(), block.end());
    if (longText) {
      b.push_back(UInt8(text.size()));
      b.insert(b.end(), text.begin(), text.end());
    }
  }
  Word(b, 0);
  return b;
}

}  // namespace toolsform
