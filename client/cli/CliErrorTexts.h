// What a language error code means, for the person who ran a method: the
// client/server protocol carries the code alone, so q7cli reads the text
// from the language's own error lists in the application's compiled
// resources, found beside q7cli as the server finds them. Where the method
// and the line are, only the server's log says.
#pragma once

#include <cstdint>
#include <string>

namespace q7cli {

// The text of `code` as a method's end notice gives it (language errors as
// they are, system errors as 1000 + their magnitude or negative), in UTF-8;
// empty when the resources cannot be read or hold no text for the code.
std::string CliLanguageErrorText(int16_t code);

}  // namespace q7cli
