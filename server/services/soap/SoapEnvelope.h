// The SOAP envelope reader: every SOAP message the server receives (a call
// at "/Q7SOAP") and every answer the SOAP client reads goes through
// ParseSoapEnvelope, which runs the SAX2 parser over the bytes and reduces
// them to a flat record: the method element's name and namespace, at most 100
// parameters (name, type, text or item texts), a fault's code and text, and
// the errors met.
//
// The reader understands only what this server and its client write: SOAP
// 1.1 and 1.2 envelopes, one method element in the Body, scalars typed by
// xsi:type, one-dimensional arrays (inline, or as SOAP 1.1 multi-reference
// values after the method element) and faults. Element names and namespace
// URIs are compared without regard to case.
//
// Hostile input: SOAP allows no document type declaration, so a DOCTYPE is
// refused as not well-formed (errorState 1) and no entity, internal or
// external, is ever read; the program's security manager caps expansion
// anyway. An array's declared count ("[2000000000]") allocates nothing: item
// texts are made as items arrive, never more than the declared count.
#pragma once

#include <string>
#include <vector>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace server {

// The namespaces of the envelope format, both directions.
inline constexpr const char* kSoap11EnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoap11EncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kSoap12EnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kSoap12EncodingNamespace = "http://www.w3.org/2003/05/soap-encoding";
inline constexpr const char* kSoap12RpcNamespace = "http://www.w3.org/2003/05/soap-rpc";
inline constexpr const char* kXmlSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kXmlSchemaInstanceNamespace =
    "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kXmlSchemaInstance1999Namespace =
    "http://www.w3.org/1999/XMLSchema-instance";

// The most parameters one message carries.
inline constexpr SInt32 kMaxSoapParameters = 100;

// Fault codes of a read fault (faultCode) and of WriteSoapFault.
enum SoapFaultCode : SInt32 {
  kSoapNoFault = 0,
  kSoapVersionMismatch = 1,
  kSoapMustUnderstand = 2,
  kSoapClientFault = 3,  // Client in SOAP 1.1, Sender in 1.2
  kSoapServerFault = 4,  // Server in SOAP 1.1, Receiver in 1.2
  kSoapEncodingFault = 5,
};

// errorState values.
inline constexpr SInt32 kSoapNotWellFormed = 1;
inline constexpr SInt32 kSoapUnsupportedContent = 2;

struct SoapParameter {
  UInt8 type = 0;  // a LangValueType code; 0 until an attribute typed it
  std::string name;
  UInt8 isArray = 0;
  std::string value;               // a scalar's text (Mac Roman)
  std::vector<std::string> items;  // an array's item texts, as they arrived
  SInt32 count = 0;                // an array's declared count (bounds `items`)
};

struct SoapHref {
  std::string parameterName;
  std::string id;  // the href without its "#"
};

class ProcInfoCell;

class SOAP_Handlers : public VObject, public xercesc::DefaultHandler {
 public:
  SOAP_Handlers();
  ~SOAP_Handlers() override;
  SOAP_Handlers(const SOAP_Handlers&) = delete;
  SOAP_Handlers& operator=(const SOAP_Handlers&) = delete;

  // The content and error events the reader answers.
  void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                    const xercesc::Attributes& attributes) override;
  void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName) override;
  void characters(const XMLCh* chars, XMLSize_t length) override;
  void resetDocument() override;
  void setDocumentLocator(const xercesc::Locator* locator) override;
  // A document type declaration ends the parse as not well-formed.
  void startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override;
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException&) override {}
  void fatalError(const xercesc::SAXParseException& exception) override;
  // External entities are never read: every one resolves to nothing.
  xercesc::InputSource* resolveEntity(const XMLCh* publicId, const XMLCh* systemId) override;

  // A fault the called method asked for; a null text changes nothing.
  void SetMethodFault(SInt32 code, const std::string* text);
  SInt32 GetMethodFaultCode() const { return methodFaultCode; }
  const std::string& GetMethodFaultText() const { return methodFaultText; }
  bool HasMethodFault() const { return hasMethodFault; }

  // which 0: the envelope namespace of the version (0 SOAP 1.1, 1 SOAP 1.2),
  // 1 its encoding namespace; any other value "".
  static const char* SoapNamespace(SInt32 version, SInt32 which);

  // One parameter on; at 100 sets overflow and stays at 99.
  void NextParameter();

  // errorState 1 and "error at line L, column C: " + the message (at most
  // 127 bytes, escaped) + CR LF in errorText.
  void RecordFatal(long line, long column, const std::string& message);

  // errorText: messages, each ended by CR LF.
  std::string errorText;
  std::string methodName;
  std::string methodNamespace;
  SInt32 faultCode = kSoapNoFault;
  std::string faultText;
  bool hasFaultText = false;
  SoapParameter parameters[kMaxSoapParameters];
  UInt8 overflow = 0;
  SInt32 version = 0;
  ProcInfoCell* matchedMethod = nullptr;
  SInt32 errorState = 0;
  SInt32 state = 0;
  SInt32 currentParameter = 0;
  SInt32 parameterCount = 0;
  SInt32 currentItem = 0;
  SoapHref hrefs[kMaxSoapParameters];

 private:
  bool InVersionEnvelope(const std::string& uri) const;
  void ReadArrayAttributes(const std::string& local, const std::string& value);
  void StartMultiReference(const xercesc::Attributes& attributes);
  void StartParameter(const std::string& name, const xercesc::Attributes& attributes);
  void RecordUnsupported(const char* message);

  const xercesc::Locator* locator_ = nullptr;
  std::string methodFaultText;
  SInt32 methodFaultCode = 0;
  bool hasMethodFault = false;
};

// Parses a message held in memory (not copied, not adopted). A new handler
// the caller deletes; null only when it cannot be made. Errors of the
// message are in the handler (errorState, errorText).
SOAP_Handlers* ParseSoapEnvelope(const void* text, SInt32 length);

}  // namespace server
