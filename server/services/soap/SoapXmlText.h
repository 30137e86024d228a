// XML escaping of the texts that go into SOAP messages and WSDL documents:
// element content and attribute values alike, so "<", "&", ">" and both
// quotes are written as entities. Texts stay in the character set they came
// in (Mac Roman until the writer converts the whole message).
#pragma once

#include <string>
#include <string_view>

namespace server {

// Appends `text` to `out` with "&", "<", ">", '"' and "'" as entities.
void AppendXmlEscaped(std::string* out, std::string_view text);
// The escaped copy.
std::string XmlEscaped(std::string_view text);

}  // namespace server
