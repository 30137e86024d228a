// The SOAP envelope reader: a state machine over SAX2 events.
//
// States: 0 outside the envelope, 1 Envelope, 2 Header, 3 Body, 4 Fault, 5 a
// fault code element, 6 a SOAP 1.2 code value, 7 a fault string or reason,
// 8 the method element, 9 a parameter, 10 a multi-reference value, 11 an
// item of a multi-reference value, 12 an item of a parameter.
//
// Names are lowered ASCII-wise before they are compared, and namespace URIs
// compared without case, so "ENVELOPE" and "Body" count; "contains" tests
// are made without case too. Element content is read as Mac Roman, names as
// the same 8-bit set (they are ASCII in every message this system writes).
#include "server/services/soap/SoapEnvelope.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "server/services/soap/SoapHelpers.h"
#include "server/services/soap/SoapXmlText.h"
#include "server/services/xml/XmlLibrary.h"

namespace server {

namespace {

// The reader keeps no stack of open elements: this one value has to tell where the parse stands.
// An element that leaves it unchanged is in effect skipped, as header entries are.
enum EnvelopeState : SInt32 {
  kOutside = 0,
  kInEnvelope = 1,
  kInHeader = 2,
  kInBody = 3,
  kInFault = 4,
  kInFaultCode = 5,
  kInFaultValue = 6,
  kInFaultString = 7,
  kInMethod = 8,
  kInParameter = 9,
  kInMultiReference = 10,
  kInMultiReferenceItem = 11,
  kInParameterItem = 12,
};

// Counted in characters of the parser's message before escaping, so the recorded text can be
// longer.
constexpr size_t kMaxFatalMessage = 127;

// Thrown out of the parse by startDTD.
struct SoapDoctypeRefused {};
constexpr const char* kStructMessage =
    "Struct and bidimensionnals Arrays are not supported in this version.";
constexpr const char* kComplexMessage = "Complex types are not parsed in this version.";

// Works on A to Z alone and so does not depend on the locale; other bytes, accented Mac Roman
// letters included, pass unchanged.
char EnvelopeLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string EnvelopeLowered(std::string text) {
  for (char& c : text) c = EnvelopeLowerAscii(c);
  return text;
}

bool EnvelopeSameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (EnvelopeLowerAscii(a[i]) != EnvelopeLowerAscii(b[i])) return false;
  return true;
}

// Finds a part of a name wherever it stands, so "SOAP-ENV:Client" contains "client" whatever its
// prefix. An empty part is found in any text.
bool EnvelopeContains(std::string_view text, std::string_view what) {
  if (what.empty()) return true;
  if (text.size() < what.size()) return false;
  for (size_t i = 0; i + what.size() <= text.size(); ++i)
    if (EnvelopeSameNoCase(text.substr(i, what.size()), what)) return true;
  return false;
}

std::string EnvelopeByteText(const XMLCh* text) {
  return server::xml::Utf16ToMacRoman(server::xml::XmlText(text));
}

}  // namespace

SOAP_Handlers::SOAP_Handlers() = default;
SOAP_Handlers::~SOAP_Handlers() = default;

// Which is 0 for the envelope namespace and 1 for the encoding one; anything else gives an empty
// string. Version 1 means SOAP 1.2 and every other value SOAP 1.1.
const char* SOAP_Handlers::SoapNamespace(SInt32 version, SInt32 which) {
  if (which == 0) return version == 1 ? kSoap12EnvelopeNamespace : kSoap11EnvelopeNamespace;
  if (which == 1) return version == 1 ? kSoap12EncodingNamespace : kSoap11EncodingNamespace;
  return "";
}

void SOAP_Handlers::NextParameter() {
  ++currentParameter;
  // Closing the last free slot sets overflow, and the index is held on that slot so that it never
  // points past the array. From then on, further parameters are read but not stored.
  if (currentParameter >= kMaxSoapParameters) {
    overflow = 1;
    currentParameter = kMaxSoapParameters - 1;
  }
}

void SOAP_Handlers::SetMethodFault(SInt32 code, const std::string* text) {
  // A null text leaves any fault set earlier in place. The method's fault has its own fields,
  // apart from the fault code and text read out of a message.
  if (text == nullptr) return;
  methodFaultText = *text;
  methodFaultCode = code;
  hasMethodFault = true;
}

// The version was fixed by the Envelope element, so a Body or Fault in the other version's
// namespace is not recognised.
bool SOAP_Handlers::InVersionEnvelope(const std::string& uri) const {
  return EnvelopeSameNoCase(uri, SoapNamespace(version, 0));
}

void SOAP_Handlers::RecordUnsupported(const char* message) {
  // Only the first problem is noted. Parsing goes on, but characters stores nothing once
  // errorState is set; a later fatal error still replaces the state and adds its own line.
  if (errorState != 0) return;
  errorText.append(message);
  errorText.append("\r\n");
  errorState = kSoapUnsupportedContent;
}

// An arrayType value ("xsd:string[3]") makes the current parameter an array
// of that type and declared count. Nothing is allocated for the count: items
// are added as they arrive (characters), up to it.
void SOAP_Handlers::ReadArrayAttributes(const std::string& local, const std::string& value) {
  if (overflow) return;
  SoapParameter& parameter = parameters[currentParameter];
  // SOAP 1.2 splits the declaration over two attributes: arraySize marks the array and gives its
  // count, itemType gives its type. Since each sets different fields, they may come in either
  // order.
  if (version == 1 && EnvelopeContains(local, "arraySize")) {
    parameter.isArray = 1;
    // Text that is not a number counts as 0, and a negative size is raised to 0. With a count of 0
    // every item that follows is dropped.
    parameter.count = std::max<SInt32>(0, SInt32(std::strtol(value.c_str(), nullptr, 10)));
    parameter.items.clear();
  } else if (version == 1 && EnvelopeContains(local, "itemType")) {
    parameter.type = UInt8(LangTypeFromXsdName(value, true));
  } else if (EnvelopeContains(local, "arrayType")) {
    parameter.isArray = 1;
    parameter.type = UInt8(LangTypeFromXsdName(value, true));
    parameter.count = std::max<SInt32>(0, ArrayBoundFromArrayType(value));
    parameter.items.clear();
  }
}

// A multi-reference value stands beside the method element and carries the content of a parameter
// that had only an href. It is joined to that parameter here, so the items that follow land in the
// right slot.
void SOAP_Handlers::StartMultiReference(const xercesc::Attributes& attributes) {
  currentParameter = 0;
  state = kInMultiReference;
  std::string id;
  // The id is looked up in a pass of its own because arrayType may come before it among the
  // attributes, and the array settings below need the parameter to be known.
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
    if (EnvelopeSameNoCase(EnvelopeByteText(attributes.getLocalName(i)), "id"))
      id = EnvelopeByteText(attributes.getValue(i));
  for (const SoapHref& href : hrefs) {
    // Slots without an href have an empty id and are skipped, so they cannot match an element
    // whose id is empty.
    if (href.id.empty() || href.id != id) continue;
    for (SInt32 p = 0; p < kMaxSoapParameters; ++p) {
      // The href keeps the parameter's name rather than its index; when two parameters share a
      // name, the first one is taken.
      if (!parameters[p].name.empty() && parameters[p].name == href.parameterName) {
        currentParameter = p;
        break;
      }
    }
    break;
  }
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
    const std::string local = EnvelopeByteText(attributes.getLocalName(i));
    if (EnvelopeContains(local, "arrayType")) {
      if (overflow) continue;
      SoapParameter& parameter = parameters[currentParameter];
      const std::string value = EnvelopeByteText(attributes.getValue(i));
      parameter.isArray = 1;
      parameter.type = UInt8(LangTypeFromXsdName(value, true));
      parameter.count = std::max<SInt32>(0, ArrayBoundFromArrayType(value));
      parameter.items.clear();
    }
  }
}

void SOAP_Handlers::StartParameter(const std::string& name, const xercesc::Attributes& attributes) {
  // The name keeps its original case here, although the protocol's names are compared in lower
  // case; callers look results up by this exact spelling.
  parameters[currentParameter].name = name;
  state = kInParameter;
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
    const std::string local = EnvelopeByteText(attributes.getLocalName(i));
    const std::string value = EnvelopeByteText(attributes.getValue(i));
    if ((version == 1 &&
         (EnvelopeContains(local, "arraySize") || EnvelopeContains(local, "itemType"))) ||
        EnvelopeContains(local, "arrayType")) {
      ReadArrayAttributes(local, value);
    } else if (EnvelopeSameNoCase(local, "href")) {
      hrefs[currentParameter].parameterName = name;
      // Drops the leading # so that "#id1" can be compared with the id "id1". The empty case is
      // kept apart because substr(1) throws on an empty string.
      hrefs[currentParameter].id = value.empty() ? std::string() : value.substr(1);
    } else if (EnvelopeSameNoCase(local, "type")) {
      const std::string uri = EnvelopeByteText(attributes.getURI(i));
      // Only the schema instance type attribute describes the value; a plain attribute that
      // happens to be called type is ignored.
      if (!EnvelopeSameNoCase(uri, kXmlSchemaInstanceNamespace) &&
          !EnvelopeSameNoCase(uri, kXmlSchemaInstance1999Namespace))
        continue;
      if (overflow) continue;
      SoapParameter& parameter = parameters[currentParameter];
      // A value such as "SOAP-ENC:Array" says no more than that this is an array: the item type
      // and the count come from the array attributes.
      if (EnvelopeContains(value, "array")) {
        parameter.isArray = 1;
      } else {
        parameter.isArray = 0;
        parameter.type = UInt8(LangTypeFromXsdName(value, false));
      }
    }
  }
}

void SOAP_Handlers::startElement(const XMLCh* uriText, const XMLCh* localText, const XMLCh*,
                                 const xercesc::Attributes& attributes) {
  const std::string local = EnvelopeLowered(EnvelopeByteText(localText));
  const std::string uri = EnvelopeByteText(uriText);
  switch (state) {
    case kOutside:
      if (local == "envelope") {
        // The Envelope's namespace alone decides the version. With any other namespace the state
        // stays outside, and nothing below that element is interpreted.
        if (EnvelopeSameNoCase(uri, kSoap11EnvelopeNamespace)) {
          state = kInEnvelope;
          version = 0;
        } else if (EnvelopeSameNoCase(uri, kSoap12EnvelopeNamespace)) {
          state = kInEnvelope;
          version = 1;
        }
      }
      break;
    case kInEnvelope:
      if (!InVersionEnvelope(uri)) break;
      if (local == "header")
        state = kInHeader;
      else if (local == "body")
        state = kInBody;
      break;
    case kInHeader: break;  // header entries, must-understand ones too, are not ours to act on
    case kInBody: {
      if (local == "fault" && InVersionEnvelope(uri)) {
        state = kInFault;
        break;
      }
      bool hasId = false;
      // An id on a child of Body marks a multi-reference value; a child without one is taken as
      // the method element, and its children as the parameters.
      for (XMLSize_t i = 0; i < attributes.getLength() && !hasId; ++i)
        hasId = EnvelopeSameNoCase(EnvelopeByteText(attributes.getLocalName(i)), "id");
      if (hasId) {
        StartMultiReference(attributes);
      } else {
        state = kInMethod;
        methodName = EnvelopeByteText(localText);
        methodNamespace = uri;
      }
      break;
    }
    case kInFault:
      // Partial matches serve both versions: "faultcode" and "Code" hold "code", while
      // "faultstring" holds "string" and "Reason" holds "reason".
      if (EnvelopeContains(local, "code"))
        state = kInFaultCode;
      else if (EnvelopeContains(local, "reason") || EnvelopeContains(local, "string"))
        state = kInFaultString;
      break;
    case kInFaultCode:
      if (EnvelopeContains(local, "value")) state = kInFaultValue;
      break;
    case kInMethod:
      // The state still moves, so that the end of this element is matched as a parameter's end and
      // the reader stays in step.
      if (overflow) {
        state = kInParameter;  // read past, stored nowhere
        break;
      }
      StartParameter(EnvelopeByteText(localText), attributes);
      break;
    case kInParameter: state = kInParameterItem; break;
    case kInMultiReference: state = kInMultiReferenceItem; break;
    // An element inside an item would be a structure or a second dimension. The state is left as
    // it is and the problem is recorded, after which no more text is stored.
    case kInMultiReferenceItem:
    case kInParameterItem: RecordUnsupported(kStructMessage); break;
    default: break;
  }
}

void SOAP_Handlers::endElement(const XMLCh* uriText, const XMLCh* localText, const XMLCh*) {
  const std::string local = EnvelopeLowered(EnvelopeByteText(localText));
  const std::string uri = EnvelopeByteText(uriText);
  // Envelope, Header and Body are closed by name as well as by state, since elements that were
  // skipped inside them end here too and must not close them.
  if (state == kInEnvelope && local == "envelope" && InVersionEnvelope(uri)) {
    state = kOutside;
    return;
  }
  if ((state == kInHeader && local == "header" && InVersionEnvelope(uri)) ||
      (state == kInBody && local == "body" && InVersionEnvelope(uri))) {
    state = kInEnvelope;
    return;
  }
  switch (state) {
    case kInFault: state = kInMethod; break;
    case kInFaultCode: state = kInFault; break;
    case kInFaultValue: state = kInFaultCode; break;
    case kInFaultString: state = kInFault; break;
    case kInMethod: state = kInBody; break;
    case kInParameter:
      state = kInMethod;
      if (!overflow) {
        // The slot is finished, so the index moves on before the next parameter starts. Closing
        // the last slot sets overflow inside this call, but that parameter is still counted; those
        // after it are not.
        NextParameter();
        parameterCount = std::min(parameterCount + 1, kMaxSoapParameters);
      }
      // Items are numbered from 0 within each parameter, so the next array has to start afresh.
      currentItem = 0;
      break;
    case kInMultiReference:
      state = kInBody;
      currentItem = 0;
      currentParameter = 0;
      break;
    case kInMultiReferenceItem:
      state = kInMultiReference;
      // The index moves on even when the item held no text, which keeps the later items at their
      // declared positions.
      ++currentItem;
      break;
    case kInParameterItem:
      state = kInParameter;
      ++currentItem;
      break;
    default: break;
  }
}

void SOAP_Handlers::characters(const XMLCh* chars, XMLSize_t length) {
  if (errorState != 0) return;
  switch (state) {
    case kInParameter: {
      if (overflow) return;
      SoapParameter& parameter = parameters[currentParameter];
      // The parser may deliver one text in several pieces, so they are appended. For an array,
      // text directly inside the parameter is dropped: it is the white space between the items.
      if (!parameter.isArray)
        parameter.value += server::xml::Utf16ToMacRoman(std::u16string(chars, length));
      return;
    }
    case kInMultiReferenceItem:
    case kInParameterItem: {
      if (overflow) return;
      SoapParameter& parameter = parameters[currentParameter];
      // Text in a child element of a parameter that was never declared an array means a structure,
      // which is refused.
      if (!parameter.isArray) {
        RecordUnsupported(kComplexMessage);
        return;
      }
      // Items beyond the declared count are ignored: with "xsd:int[2]" the third one, at index 2,
      // is not stored.
      if (currentItem >= parameter.count) return;
      // Items are made as they arrive: a declared count alone holds nothing.
      while (SInt32(parameter.items.size()) <= currentItem) parameter.items.emplace_back();
      parameter.items[size_t(currentItem)] +=
          server::xml::Utf16ToMacRoman(std::u16string(chars, length));
      return;
    }
    case kInFaultCode:
    case kInFaultValue: {
      const std::string text =
          EnvelopeLowered(server::xml::Utf16ToMacRoman(std::u16string(chars, length)));
      // The tests run in order and a later match replaces an earlier one. Both versions' words
      // lead to the same code: "SOAP-ENV:Client" and "env:Sender" each give the client fault.
      if (EnvelopeContains(text, "versionmismatch")) faultCode = kSoapVersionMismatch;
      if (EnvelopeContains(text, "understand")) faultCode = kSoapMustUnderstand;
      if (EnvelopeContains(text, "client") || EnvelopeContains(text, "sender"))
        faultCode = kSoapClientFault;
      if (EnvelopeContains(text, "server") || EnvelopeContains(text, "receiver"))
        faultCode = kSoapServerFault;
      if (EnvelopeContains(text, "encoding")) faultCode = kSoapEncodingFault;
      return;
    }
    case kInFaultString:
      faultText += server::xml::Utf16ToMacRoman(std::u16string(chars, length));
      hasFaultText = true;
      return;
    default: return;
  }
}

void SOAP_Handlers::resetDocument() { errorState = 0; }

// The locator belongs to the parser and is good only while the parse runs, which is when startDTD
// reads it.
void SOAP_Handlers::setDocumentLocator(const xercesc::Locator* locator) { locator_ = locator; }

void SOAP_Handlers::startDTD(const XMLCh*, const XMLCh*, const XMLCh*) {
  RecordFatal(locator_ ? long(locator_->getLineNumber()) : 0,
              locator_ ? long(locator_->getColumnNumber()) : 0,
              "A document type declaration is not allowed in a SOAP message");
  // The error is recorded before the throw, as nothing after it runs. A type of its own lets
  // ParseSoapEnvelope tell this stop from the parser's exceptions.
  throw SoapDoctypeRefused{};
}

void SOAP_Handlers::RecordFatal(long line, long column, const std::string& message) {
  errorState = kSoapNotWellFormed;
  // The fixed text takes 25 characters and two 64-bit numbers at most 20 each, 65 in all, so the
  // buffer always has room.
  char where[96];
  std::snprintf(where, sizeof where, "error at line %ld, column %ld: ", line, column);
  errorText.append(where);
  // The message is cut before it is escaped: cutting afterwards could split an entity such as &lt;
  // in two.
  AppendXmlEscaped(&errorText, message.substr(0, kMaxFatalMessage));
  errorText.append("\r\n");
}

void SOAP_Handlers::fatalError(const xercesc::SAXParseException& exception) {
  RecordFatal(long(exception.getLineNumber()), long(exception.getColumnNumber()),
              EnvelopeByteText(exception.getMessage()));
}

xercesc::InputSource* SOAP_Handlers::resolveEntity(const XMLCh*, const XMLCh*) {
  static const XMLByte kNothing[] = {0};
  // The parser takes ownership of the returned source and deletes it. Whatever entity is asked
  // for, it reads zero bytes, so no file or address is opened; false keeps it from freeing the
  // static buffer.
  return new xercesc::MemBufInputSource(kNothing, 0, "SoapNoEntity", false);
}

// The caller owns the returned handler. Null means that memory ran out; a message that cannot be
// read still gives a handler, with errorState and errorText telling why, so both have to be
// checked.
SOAP_Handlers* ParseSoapEnvelope(const void* text, SInt32 length) {
  server::xml::InitXmlLibraries();
  std::unique_ptr<SOAP_Handlers> handler;
  try {
    handler.reset(new SOAP_Handlers());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  xercesc::MemoryManager* memory = server::xml::GetXmlMemoryManager();
  // Declared after the handler so that it is destroyed first: the reader holds plain pointers to
  // the handler.
  std::unique_ptr<xercesc::SAX2XMLReader> reader;
  try {
    reader.reset(xercesc::XMLReaderFactory::createXMLReader(memory));
    // Needed by startElement, which goes by namespace URI and local name and not by prefix.
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(xercesc::XMLUni::fgXercesDynamic, false);
    reader->setFeature(xercesc::XMLUni::fgXercesSchemaFullChecking, false);
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpacePrefixes, true);
    reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
    reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager,
                        server::xml::XmlSecurityManager());
    reader->setContentHandler(handler.get());
    reader->setErrorHandler(handler.get());
    reader->setEntityResolver(handler.get());
    // SOAP forbids a document type declaration: startDTD stops the parse
    // there, before any entity is declared, so none is ever expanded or read.
    reader->setLexicalHandler(handler.get());
    // The buffer is read in place and not adopted, so the text must stay valid until this function
    // returns. A negative length is treated as empty input.
    xercesc::MemBufInputSource source(static_cast<const XMLByte*>(text),
                                      XMLSize_t(std::max<SInt32>(length, 0)), "SoapXmlBuf", false,
                                      memory);
    reader->parse(source);
  } catch (const xercesc::SAXParseException&) {
    // Already recorded by fatalError.
  } catch (const SoapDoctypeRefused&) {
    // Recorded by startDTD.
  } catch (const xercesc::XMLException& exception) {
    // Such an exception carries no position in the message, hence 0 and 0. It is recorded only if
    // nothing else was, so that a more precise error is not overlaid.
    if (handler->errorState == 0)
      handler->RecordFatal(0, 0, EnvelopeByteText(exception.getMessage()));
  } catch (const xercesc::OutOfMemoryException&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return handler.release();
}

}  // namespace server
