// The WSDL writer.
//
// The document is written in Mac Roman (method names and comments are) and
// converted to UTF-8 once by the buffer pool. The tabs and blanks inside the
// types section are the ones clients of this server have always received.
#include "server/services/soap/WsdlWriter.h"

#include <cstring>
#include <set>

#include "engine/structure/PseudoResources.h"
#include "language/core/LangValue.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/services/soap/NetBufferPool.h"
#include "server/services/soap/ProcInfo.h"
#include "server/services/soap/SoapEnvelope.h"
#include "server/services/soap/SoapHelpers.h"
#include "server/services/soap/SoapXmlText.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/web/protocol/HttpReplyHead.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {

namespace {

// Builds the WSDL text as one string and answers a web request with it. SendWsdl takes path, Host
// field, port and security from the request and hands them to BuildWsdl, which picks rpc or
// document style from the path and lets a WsdlDocument append the text section by section.
// SendWsdl then converts the text to UTF-8 in a buffer pool and only afterwards writes the HTTP
// head, because the head states the converted length. The methods come from the ProcInfoManager,
// whose cells also keep a method's comment once LoadCommentText has read it.
constexpr const char* kWsdlNamespace = "http://schemas.xmlsoap.org/wsdl/";
constexpr const char* kWsdlHttpNamespace = "http://schemas.xmlsoap.org/wsdl/http/";
constexpr const char* kWsdlSoapNamespace = "http://schemas.xmlsoap.org/wsdl/soap/";
constexpr const char* kSoapHttpTransport = "http://schemas.xmlsoap.org/soap/http";
constexpr const char* kNoDocumentation = "no documentation is available";
constexpr OSType kCommentRecordTag = 'HECO';
constexpr UInt32 kCommentRecordVersion = 128;

std::string WsdlTabs(int n) { return std::string(size_t(n), '\t'); }

std::string WsdlEsc(const std::string& text) { return XmlEscaped(text); }

// The result serves both as the ending of the "ArrayOf..." type name and as the XML Schema type of
// the items. It must stay in step with ArrayTypeName, which arguments use to refer to the type
// defined here.
const char* WsdlArrayFamily(UInt8 type) {
  switch (type) {
    case kRealArrayType: return "float";
    case kIntegerArrayType:
    case kLongintArrayType: return "int";
    case kDateArrayType: return "date";
    case kBooleanArrayType: return "boolean";
    default: return "string";
  }
}

// Arrays refer to a type this document defines itself (tns:), other types to XML Schema (xsd:). A
// type without an XML Schema name is described as a string.
std::string WsdlArgumentType(UInt8 type) {
  if (IsSoapArrayType(type)) return std::string("tns:") + ArrayTypeName(type);
  const char* name = XsdNameOfLangType(type, 0);
  return std::string("xsd:") + (name ? name : "string");
}

// A published method with its raw, unescaped name. The cell belongs to the ProcInfoManager and is
// only borrowed while the document is built.
struct WsdlMethod {
  std::string name;
  ProcInfoCell* cell;
};

// Collects one document in one style. Build appends to out_ and resets neither it nor typesOpen_,
// so each document needs a new object.
class WsdlDocument {
 public:
  WsdlDocument(bool document, std::string service, std::string ns)
      : document_(document), service_(std::move(service)), ns_(std::move(ns)) {}

  // Opens the types section on first use, so a document without arrays or method elements gets
  // none. In document style byArray changes only the white space between the attributes.
  void OpenTypes(bool byArray) {
    if (typesOpen_) return;
    typesOpen_ = true;
    // The attribute value is left open here; each branch below begins with the closing quote.
    out_ += "<types><schema targetNamespace=\"" + WsdlEsc(ns_);
    if (!document_) {
      out_ += std::string("\"\t\t\txmlns=\"") + kXmlSchemaNamespace + "\"\t\t\txmlns:SOAP-ENC=\"" +
              kSoap11EncodingNamespace + "\">\n";
    } else if (byArray) {
      out_ += std::string("\" \t\t\telementFormDefault=\"qualified\" \t\t\txmlns=\"") +
              kXmlSchemaNamespace + "\" \t\t\txmlns:SOAP-ENC=\"" + kSoap11EncodingNamespace +
              "\">\n";
    } else {
      out_ += std::string("\" elementFormDefault=\"qualified\" xmlns=\"") + kXmlSchemaNamespace +
              "\" xmlns:SOAP-ENC=\"" + kSoap11EncodingNamespace + "\">\n";
    }
  }

  // Defines the array type that WsdlArgumentType refers to: a restriction of the SOAP array in rpc
  // style, a sequence of "item" elements in document style.
  void ArrayDefinition(const char* family) {
    OpenTypes(true);
    out_ += std::string("<complexType name=\"ArrayOf") + family;
    if (!document_) {
      // The wsdl prefix is declared on the type itself, because the definitions element binds that
      // namespace only as the default and wsdl:arrayType needs a prefix.
      out_ += std::string("\" xmlns:wsdl=\"") + kWsdlNamespace + "\">" + WsdlTabs(3) +
              "<complexContent>" + WsdlTabs(4) + "<restriction base=\"SOAP-ENC:Array\">" +
              WsdlTabs(5) + "<attribute ref=\"SOAP-ENC:arrayType\" wsdl:arrayType=\"xsd:" + family +
              "[]\"/>" + WsdlTabs(4) + "</restriction>" + WsdlTabs(3) + "</complexContent>" +
              WsdlTabs(2) + "</complexType>\n";
    } else {
      // The item type carries no prefix: the schema element has made XML Schema the default
      // namespace.
      out_ += "\">" + WsdlTabs(9) + " <sequence>" + WsdlTabs(10) +
              "<element minOccurs=\"0\" maxOccurs=\"unbounded\" name=\"item\" nillable=\"true\" "
              "type=\"" +
              family + "\"/>" + WsdlTabs(9) + " </sequence>" + WsdlTabs(8) + "</complexType>\n";
    }
  }

  // Writes the wrapper element of a method in document style. Direction 0 gives the inputs under
  // the method's name, 1 the outputs under the name plus "Response"; Messages refers to these
  // elements by the same names.
  void MethodElement(const WsdlMethod& m, UInt32 direction) {
    OpenTypes(false);
    out_ += "<element name=\"" + WsdlEsc(m.name) + (direction == 1 ? "Response" : "") +
            "\"> <complexType> <sequence>";
    for (auto& a : m.cell->arguments) {
      if (UInt32(a->direction) != direction) continue;
      out_ += "<element minOccurs=\"1\" maxOccurs=\"1\" name=\"" + WsdlEsc(a->Name()) +
              "\" type=\"" + WsdlArgumentType(a->type) + "\"/>\n";
    }
    out_ += "</sequence></complexType></element>\n";
  }

  // Writes a message for each method even when it has no argument in this direction, because the
  // portType names both a Request and a Response for every operation.
  void Messages(const std::vector<WsdlMethod>& methods, SInt32 direction) {
    for (const WsdlMethod& m : methods) {
      const char* suffix = direction == 0 ? "Request" : "Response";
      out_ += "\t<message name=\"" + WsdlEsc(m.name) + suffix + "\">\n";
      const bool has = direction == 0 ? m.cell->HasInput() : m.cell->HasOutput();
      // Document style has a single part pointing at the wrapper element. HasInput and HasOutput
      // also decide in Build whether that element is written, so the part and its element appear
      // together.
      if (document_) {
        if (has)
          out_ += std::string("\t\t<part name=\"") +
                  (direction == 0 ? "Qseven_ArgIn" : "Qseven_ArgOut") +
                  "\" element=\"tns:" + WsdlEsc(m.name) + (direction == 0 ? "" : "Response") +
                  "\"/>\n";
      } else {
        // In rpc style each argument of this direction is a part of its own.
        for (auto& a : m.cell->arguments)
          if (a->direction == direction)
            out_ += "\t\t<part name=\"" + WsdlEsc(a->Name()) + "\" type=\"" +
                    WsdlArgumentType(a->type) + "\"/>\n";
      }
      out_ += "\t</message>\n";
    }
  }

  void BodyElement() {
    if (document_)
      out_ += "\t\t\t\t<soap:body use=\"literal\" namespace=\"" + WsdlEsc(ns_) + "\"/>\n";
    else
      out_ += "\t\t\t\t<soap:body use=\"encoded\" namespace=\"" + WsdlEsc(ns_) +
              "\" encodingStyle=\"" + kSoap11EncodingNamespace + "\"/>\n";
  }

  std::string Build(const std::string& url, const std::string& host, SInt32 port, bool secure);

 private:
  bool document_;
  std::string service_, ns_;
  // Set by OpenTypes; tells Build whether there is a types section to close.
  bool typesOpen_ = false;
  std::string out_;
};

// Appends the sections in the order WSDL lays down: types, messages, portType, binding, service.
// Names must match across them, since each section refers to earlier ones by name.
std::string WsdlDocument::Build(const std::string& url, const std::string& host, SInt32 port,
                                bool secure) {
  const std::string S = WsdlEsc(service_);
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
  out_ += "<!-- this WSDL file was automatically generated by Q7 -->\n";
  out_ += "<definitions name=\"" + S + "\" targetNamespace=\"" + WsdlEsc(ns_) + "\"";
  // The loop below writes these values as they are, so the namespace from the settings is escaped
  // here.
  const std::pair<const char*, std::string> bindings[] = {
      {"xmlns", kWsdlNamespace},
      {"xmlns:http", kWsdlHttpNamespace},
      {"xmlns:SOAP-ENC", kSoap11EncodingNamespace},
      {"xmlns:soap", kWsdlSoapNamespace},
      {"xmlns:tns", WsdlEsc(ns_)},
      {"xmlns:xsd", kXmlSchemaNamespace},
      {"xmlns:xsi", kXmlSchemaInstanceNamespace},
  };
  for (const auto& [name, value] : bindings) out_ += std::string(" ") + name + "=\"" + value + "\"";
  out_ += ">\n";

  ProcInfoManager* manager = PublishedMethods();
  std::vector<WsdlMethod> methods;
  if (manager != nullptr) {
    if (manager->CollectTypes())
      out_ += "<!--\nSome errors were encountered when generating the WSDL:\n" + manager->messages +
              "-->\n";
    // FirstPublished and NextPublished walk the manager's own position; a result of 0 or less ends
    // the walk.
    for (SInt16 p = manager->FirstPublished(); p > 0; p = manager->NextPublished()) {
      SInt16 codeId = 0;
      Str31 name = {0};
      (void)language::ProjectMethodAt(p, &codeId, name);
      ProcInfoCell* cell = manager->FindById(codeId);
      // A method without a cell is left out of every section, as none of its arguments would be
      // known.
      if (cell == nullptr) continue;
      // The name is a Pascal string: byte 0 holds the length and the characters start at byte 1.
      methods.push_back({std::string(reinterpret_cast<const char*>(name + 1), name[0]), cell});
    }
    std::set<std::string> families;
    // The list ends at the first undefined type. Several array types share a family, so the set
    // keeps each definition single: text and string arrays both give "string", but ArrayOfstring
    // is written once.
    for (UInt8 type : manager->argumentTypes) {
      if (type == kUndefinedType) break;
      if (!IsSoapArrayType(type)) continue;
      if (families.insert(WsdlArrayFamily(type)).second) ArrayDefinition(WsdlArrayFamily(type));
    }
  }
  if (document_) {
    // All request elements come before all response elements, inside the schema that the arrays
    // may already have opened.
    for (const WsdlMethod& m : methods)
      if (m.cell->HasInput()) MethodElement(m, 0);
    for (const WsdlMethod& m : methods)
      if (m.cell->HasOutput()) MethodElement(m, 1);
  }
  if (typesOpen_) out_ += "</schema>" + WsdlTabs(9) + " </types>\n";
  Messages(methods, 0);
  Messages(methods, 1);
  // Without methods there is nothing to bind, so the document ends here, with no portType, binding
  // or service.
  if (methods.empty()) {
    out_ += "<!-- Sorry, no methods have been published on this server -->\n";
    out_ += "</definitions>\n";
    return out_;
  }
  // The portType name ends in the style, as in "SvcRPC" or "SvcDocument". The binding below spells
  // the same endings out and must be changed together with this one.
  const char* style = document_ ? "Document" : "RPC";
  out_ += "\t<portType name=\"" + S + style + "\">\n";
  for (const WsdlMethod& m : methods) {
    const std::string M = WsdlEsc(m.name);
    out_ += "\t\t<operation name=\"" + M + "\">\n";
    out_ += "\t\t\t<input message=\"tns:" + M + "Request\"/>\n";
    out_ += "\t\t\t<output message=\"tns:" + M + "Response\"/>\n";
    out_ += "\t\t</operation>\n";
  }
  out_ += "\t</portType>\n";
  out_ += "\t<binding name=\"" + S + "Binding\" type=\"tns:" + S;
  if (document_)
    out_ += std::string("Document\">\n\t\t<soap:binding style=\"document\" transport=\"") +
            kSoapHttpTransport + "\"/>\n";
  else
    out_ += std::string("RPC\">\n\t\t<soap:binding style=\"rpc\" transport=\"") +
            kSoapHttpTransport + "\"/>\n";
  for (const WsdlMethod& m : methods) {
    const std::string M = WsdlEsc(m.name);
    // The comment is read on first need and kept in the cell. The flag is separate from the text
    // so that a method without a comment is not looked up again.
    if (!m.cell->documentationLoaded) {
      m.cell->documentation = LoadCommentText('CCHE', m.cell->methodId);
      m.cell->documentationLoaded = true;
    }
    out_ += "\t\t<operation name=\"" + M + "\">\n";
    out_ += "<documentation>" +
            WsdlEsc(m.cell->documentation.empty() ? kNoDocumentation : m.cell->documentation) +
            "</documentation>\n";
    // The action is service name, "#" and method name, for example "Svc#Texts".
    out_ += "\t\t\t<soap:operation soapAction=\"" + S + "#" + M +
            (document_ ? "\" style=\"document\"/>\n" : "\"/>\n");
    out_ += "\t\t\t<input>\n";
    BodyElement();
    out_ += "\t\t\t</input>\n\t\t\t<output>\n";
    BodyElement();
    out_ += "\t\t\t</output>\n\t\t</operation>\n";
  }
  out_ += "\t</binding>\n";
  std::string address = secure ? "https://" : "http://";
  if (IsPlainHostField(host)) {
    address += host;
    if (port != 80 && port != 443 && host.find(':') == std::string::npos && !secure)
      address += ":" + std::to_string(port);
  }
  address += document_ ? "/Q7SOAP/DOC" : "/Q7SOAP/";
  out_ += "\t<service name=\"" + S + "\">\n\t\t<documentation></documentation>\n";
  out_ += "\t\t<port name=\"" + S + "Port\" binding=\"tns:" + S + "Binding\">\n";
  out_ += "\t\t\t<soap:address location=\"" + WsdlEsc(address) + "\"/>\n";
  out_ += "\t\t</port>\n\t</service>\n";
  out_ += "</definitions>\n";
  (void)url;
  return out_;
}

bool WsdlUrlBeginsNoCase(const std::string& url, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (url.size() < n) return false;
  // The casts to UInt8 matter: toupper is undefined for negative values, which a plain char above
  // 127 can have.
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(UInt8(url[i])) != std::toupper(UInt8(prefix[i]))) return false;
  return true;
}

// Only fills the head buffer and the log record; SendWsdl does the sending. The length must be
// that of the body after conversion, as it becomes both Content-Length and the logged byte count.
void WsdlSendWsdlHead(WebTaskFields& web, HandleBuffer* head, SInt32 status, const char* reason,
                      SInt32 length) {
  const bool http11 = web.context->GetVersion() >= kHttp11;
  std::string text = std::string(http11 ? "HTTP/1.1 " : "HTTP/1.0 ") + std::to_string(status) +
                     " " + reason + "\r\n";
  text += std::string("Server: ") + GetWebServerBanner(true) + "\r\n";
  text += "Pragma: no-cache\r\n";
  Str255 date;
  MakeHttpDate(date, 0);
  text += "Date: " + std::string(reinterpret_cast<const char*>(date + 1), date[0]) + "\r\n";
  text += "Content-Type: text/xml\r\n";
  text += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  (void)PutBufferBytes(head, text.data(), SInt32(text.size()));
  WebLogRecord& record = web.context->LogRecord();
  record.status = SInt16(status);
  record.byteCount = length;
}

}  // namespace

// Each name is "ArrayOf" plus the family WsdlArrayFamily gives for the same type; a type added to
// one switch must be added to the other.
const char* ArrayTypeName(UInt8 type) {
  switch (type) {
    case kRealArrayType: return "ArrayOffloat";
    case kIntegerArrayType:
    case kLongintArrayType: return "ArrayOfint";
    case kDateArrayType: return "ArrayOfdate";
    case kBooleanArrayType: return "ArrayOfboolean";
    default: return "ArrayOfstring";
  }
}

// First finds the end of the host part, checking its characters, then accepts either nothing more
// or a colon with one to five digits. In "[::1]:8080" the bracket closes at index 4, so end is 5
// and four digits remain.
bool IsPlainHostField(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  size_t end = host.size();
  // A bracketed address is handled apart because its own colons must not be taken for the start of
  // a port.
  if (host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return false;
    for (size_t i = 1; i < close; ++i)
      if (!std::isxdigit(UInt8(host[i])) && host[i] != ':' && host[i] != '.') return false;
    end = close + 1;
  } else {
    const size_t colon = host.find(':');
    if (colon != std::string::npos) end = colon;
    if (end == 0) return false;
    for (size_t i = 0; i < end; ++i)
      if (!std::isalnum(UInt8(host[i])) && host[i] != '-' && host[i] != '.') return false;
  }
  if (end == host.size()) return true;
  if (host[end] != ':' || end + 1 == host.size() || host.size() - end - 1 > 5) return false;
  // This also refuses a second colon: in "h:80:80" the five characters "80:80" pass the length
  // test but not this one.
  for (size_t i = end + 1; i < host.size(); ++i)
    if (!std::isdigit(UInt8(host[i]))) return false;
  return true;
}

// Only the beginning of the path counts, in any letter case, so "/q7wsdl/doc" also selects
// document style.
std::string BuildWsdl(const std::string& url, const std::string& host, SInt32 port, bool secure) {
  const WebSettings& settings = CurrentWebSettings();
  WsdlDocument document(WsdlUrlBeginsNoCase(url, "/Q7WSDL/DOC"), settings.vSoapServiceName,
                        settings.vSoapNamespace);
  return document.Build(url, host, port, secure);
}

// Buffer 0 holds the head and buffer 1 the body, so walking the pool sends them in that order.
// Running out of buffers returns -108 (memFullErr) before anything is sent or marked as replied.
SInt16 SendWsdl(WebTaskFields& web) {
  Net_BufferPool pool;
  HandleBuffer* head = pool.AddBuffer(0);
  if (head == nullptr) return -108;
  if (!server::xml::XmlLibrariesInitialised()) {
    HttpReplyContext reply;
    (void)WriteHttpReplyHead(head, 0, 500, "XML parser not Loaded", 0, nullptr, nullptr, &reply);
    web.context->LogRecord().status = 500;
    web.context->LogRecord().byteCount = 0;
  } else {
    std::string host;
    (void)web.context->HasHeaderField("Host", &host);
    const std::string document =
        BuildWsdl(web.context->GetPath(), host, WebServer().port, web.context->IsSecure(web));
    HandleBuffer* body = pool.AddBuffer(1);
    if (body == nullptr || body == head) return -108;
    (void)PutBufferBytes(body, document.data(), SInt32(document.size()));
    (void)pool.ConvertToUtf8();
    // The length is taken after the conversion, which can lengthen the text: e acute is one byte
    // in Mac Roman and two in UTF-8. It is also taken while the head buffer is still empty, so it
    // covers the body alone.
    WsdlSendWsdlHead(web, head, 200, "OK", pool.GetTotalLength());
  }
  // Marked before sending, so the request counts as answered even when SendRaw fails; a failure
  // only stops the remaining buffers.
  web.replySent = 1;
  SInt32 length = 0;
  for (const UInt8* bytes = pool.First(&length); bytes != nullptr; bytes = pool.Next(&length))
    if (length > 0 && SendRaw(web, bytes, length) != noErr) break;
  return 0;
}

// Reads plain text resources whole and help resources in one of two binary layouts. Every length
// in the data is checked against the resource size before use, and whatever does not fit gives an
// empty string.
std::string LoadCommentText(ResType type, SInt16 id) {
  // Besides the listed types, any type whose first two characters are "HE" counts as a help type.
  const bool helpType = type == 'Q7HE' || type == 'BAHE' || type == 'CCHE' || type == 'FIHE' ||
                        type == 'FOHE' || type == 'GRHE' || type == 'IHHE' || type == 'MEHE' ||
                        (((type >> 24) & 0xFF) == 'H' && ((type >> 16) & 0xFF) == 'E');
  // A 'styl' request returns the characters of the 'TEXT' resource with the same id.
  if (type == 'TEXT' || type == 'styl') {
    Handle text = GetPseudoResource('TEXT', id, true);
    return text ? std::string(*text, size_t(GetHandleSize(text))) : std::string();
  }
  if (!helpType) return {};
  Handle data = GetPseudoResource(type, id, true);
  if (data == nullptr) return {};
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*data);
  const SInt64 size = GetHandleSize(data);
  if (size < 8) return {};
  const UInt32 word = platform::ReadBE32(bytes);
  if (word <= 65535) return {};
  // First layout: a word whose upper half is 1, the text length at offset 4 and the text at offset
  // 8. A 5-byte text thus needs a resource of at least 13 bytes. The 64-bit length keeps the sum
  // from wrapping.
  if ((word >> 16) == 1) {
    const SInt64 length = platform::ReadBE32(bytes + 4);
    if (length < 0 || 8 + length > size) return {};
    return std::string(reinterpret_cast<const char*>(bytes + 8), size_t(length));
  }
  // A comment editor's record: tag, version, a style scrap and the text.
  if (word != kCommentRecordTag || size < 12 ||
      platform::ReadBE32(bytes + 4) != kCommentRecordVersion)
    return {};
  // The scrap is skipped by its size. With a scrap of 20 bytes the text length stands at offset 32
  // and the text begins at 36; the first check makes sure the length field itself lies inside the
  // resource.
  const SInt64 scrap = platform::ReadBE32(bytes + 8);
  if (scrap < 0 || 12 + scrap + 4 > size) return {};
  const SInt64 at = 12 + scrap;
  const SInt64 length = platform::ReadBE32(bytes + at);
  if (length < 0 || at + 4 + length > size) return {};
  return std::string(reinterpret_cast<const char*>(bytes + at + 4), size_t(length));
}

}  // namespace server
