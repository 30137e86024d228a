// XML escaping of SOAP texts.
#include "server/services/soap/SoapXmlText.h"

namespace server {

// Replaces the five XML special characters by entities byte by byte, so bytes above 127 pass
// through unchanged. Escape a text once only: a second pass turns "&lt;" into "&amp;lt;".
// XmlEscaped runs the same loop on an empty string.
void AppendXmlEscaped(std::string* out, std::string_view text) {
  out->reserve(out->size() + text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out->append("&amp;"); break;
      case '<': out->append("&lt;"); break;
      case '>': out->append("&gt;"); break;
      case '"': out->append("&quot;"); break;
      case '\'': out->append("&apos;"); break;
      default: out->push_back(c); break;
    }
  }
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  AppendXmlEscaped(&out, text);
  return out;
}

}  // namespace server
