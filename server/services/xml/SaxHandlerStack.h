// The SAX glue the XML import and the web services share: a stack of
// per-element handlers driven by one SAX handler, and an entity resolver
// that reads a document's DTD from a file the caller names.
//
// The stack mirrors the element nesting: each start of element pushes
// exactly one handler (the child handler its parent gives, or a plain one
// that ignores everything) and each end pops one, so an element no handler
// wants swallows its whole subtree, and the handler below is on top again
// once it ends. An element's attributes reach its handler before any of its
// content.
#pragma once

#include <string>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace server::xml {

class XML_Handlers : public VObject {
 public:
  ~XML_Handlers() override;
  // The handler of a child element, made by this one (the stack owns it);
  // null: the child and everything in it are ignored.
  virtual XML_Handlers* GetChildHandler(const std::u16string& name);
  virtual void OnAttribute(const std::u16string& name, const std::u16string& value);
  virtual void OnCharacters(const XMLCh* characters, XMLSize_t length);
  // Texts are zero-terminated local 8-bit texts; line and column 16-bit.
  virtual void OnError(const char* systemId, SInt16 line, SInt16 column, const char* message);
  virtual void OnFatalError(const char* systemId, SInt16 line, SInt16 column, const char* message);
  virtual void OnWarning(const char* systemId, SInt16 line, SInt16 column, const char* message);

  XML_Handlers* next = nullptr;  // the handler below on the stack
};

class SAX_Handlers : public VObject, public xercesc::DefaultHandler {
 public:
  // Deletes every handler on the stack, the root one included.
  ~SAX_Handlers() override;
  void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                    const xercesc::Attributes& attributes) override;
  void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName) override;
  void characters(const XMLCh* characters, const XMLSize_t length) override;
  // Pops and deletes handlers until only the bottom one is left.
  void resetDocument() override;
  void error(const xercesc::SAXParseException& e) override;
  void fatalError(const xercesc::SAXParseException& e) override;
  void warning(const xercesc::SAXParseException& e) override;

  // The owner places the root handler here before parsing (the stack owns
  // it from then on). With none, every event is ignored.
  XML_Handlers* top = nullptr;
};

// Reads whatever external entity the document asks for (its DTD) from
// dtdPath, a POSIX path.
class SaxDTDRedirectHandlers : public xercesc::EntityResolver {
 public:
  xercesc::InputSource* resolveEntity(const XMLCh* publicId, const XMLCh* systemId) override;

  std::u16string dtdPath;
};

}  // namespace server::xml
