// Text across the driver boundary. The driver manager's narrow API carries
// UTF-8; the program keeps its texts in Mac Roman (language values, error
// texts) or UTF-16 (CUniString). Characters that Mac Roman lacks become '?'.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/CUniString.h"

std::string OdbcMacRomanToUtf8(std::string_view macRoman);
std::string OdbcUtf8ToMacRoman(std::string_view utf8);
// Invalid UTF-8 reads byte by byte as Windows Latin, so that a driver that
// answers in its own 8-bit set still reads.
CUniString OdbcUtf8ToUniString(std::string_view utf8);
std::string OdbcUniStringToUtf8(const CUniString& text);
