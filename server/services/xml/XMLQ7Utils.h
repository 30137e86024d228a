// Small questions asked of the XML library by several commands: whether it
// can write an encoding, and an attribute's name and value as the SAX
// reader's start-element callback receives them.
#pragma once

#include <string>
#include <xercesc/framework/XMLAttr.hpp>

namespace server::xml::XMLQ7Utils {

// True when the library has a transcoder for the encoding name (any case).
bool isSupportedEncoding(const std::u16string& name);
// The attribute's qualified name and its (normalised) value.
std::u16string GetAttrName(const xercesc::XMLAttr& attribute);
std::u16string GetAttrValue(const xercesc::XMLAttr& attribute);

}  // namespace server::xml::XMLQ7Utils
