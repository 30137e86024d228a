/*
 * Asks the XML library's transcoding service for a throwaway transcoder to learn whether an
 * encoding name can be used, and copies a SAX attribute's name and value into UTF-16 strings the
 * caller owns.
 */
#include "server/services/xml/XMLQ7Utils.h"

#include <memory>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

#include "server/services/xml/XmlLibrary.h"

namespace server::xml::XMLQ7Utils {

using xercesc::XMLPlatformUtils;
using xercesc::XMLTransService;

bool isSupportedEncoding(const std::u16string& name) {
  // The service pointer is null until the library is initialised, and until then no encoding
  // counts as supported.
  if (name.empty() || XMLPlatformUtils::fgTransService == nullptr) return false;
  XMLTransService::Codes code = XMLTransService::Ok;
  std::unique_ptr<xercesc::XMLTranscoder> transcoder(
      XMLPlatformUtils::fgTransService->makeNewTranscoderFor(name.c_str(), code, 1024,
                                                             XMLPlatformUtils::fgMemoryManager));
  return transcoder != nullptr && code == XMLTransService::Ok;
}

std::u16string GetAttrName(const xercesc::XMLAttr& attribute) {
  return XmlText(attribute.getQName());
}

std::u16string GetAttrValue(const xercesc::XMLAttr& attribute) {
  return XmlText(attribute.getValue());
}

}  // namespace server::xml::XMLQ7Utils
