/*
 * Turns Xerces SAX events into calls on a linked stack of handlers whose top belongs to the
 * innermost open element. A start event asks the top for a child handler and pushes it, an end
 * event pops and deletes it, and characters and errors go to whichever handler is on top. Because
 * the stack owns its handlers, one must not be placed on it twice or deleted elsewhere.
 */
#include "server/services/xml/SaxHandlerStack.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>

#include "server/services/xml/XmlLibrary.h"

namespace server::xml {

using namespace xercesc;

XML_Handlers::~XML_Handlers() = default;
XML_Handlers* XML_Handlers::GetChildHandler(const std::u16string&) { return nullptr; }
void XML_Handlers::OnAttribute(const std::u16string&, const std::u16string&) {}
void XML_Handlers::OnCharacters(const XMLCh*, XMLSize_t) {}
void XML_Handlers::OnError(const char*, SInt16, SInt16, const char*) {}
void XML_Handlers::OnFatalError(const char*, SInt16, SInt16, const char*) {}
void XML_Handlers::OnWarning(const char*, SInt16, SInt16, const char*) {}

SAX_Handlers::~SAX_Handlers() {
  while (top != nullptr) {
    XML_Handlers* below = top->next;
    delete top;
    top = below;
  }
}

void SAX_Handlers::startElement(const XMLCh*, const XMLCh*, const XMLCh* qName,
                                const Attributes& attributes) {
  if (top == nullptr) return;
  XML_Handlers* handler = top->GetChildHandler(XmlText(qName));
  // The plain handler gives null for its own children, so everything below an ignored element gets
  // plain handlers too.
  if (handler == nullptr) handler = new XML_Handlers;
  handler->next = top;
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
    handler->OnAttribute(XmlText(attributes.getQName(i)), XmlText(attributes.getValue(i)));
  // Pushed only after its attributes were delivered, and before any content can arrive.
  top = handler;
}

void SAX_Handlers::endElement(const XMLCh*, const XMLCh*, const XMLCh*) {
  // The root handler stays: an end without a matching start (which the
  // parser never sends) must not empty the stack.
  if (top == nullptr || top->next == nullptr) return;
  XML_Handlers* below = top->next;
  delete top;
  top = below;
}

void SAX_Handlers::characters(const XMLCh* characters, const XMLSize_t length) {
  if (top != nullptr) top->OnCharacters(characters, length);
}

// Clears what a parse that stopped inside an element left behind, so the next document starts at
// the root handler.
void SAX_Handlers::resetDocument() {
  while (top != nullptr && top->next != nullptr) {
    XML_Handlers* below = top->next;
    delete top;
    top = below;
  }
}

namespace {

// Owns the converted texts while a handler runs. The pointers handed to OnError and its siblings
// end with that call, so a handler that keeps a text must copy it.
struct LocalTexts {
  std::string systemId;
  std::string message;
  SInt16 line = 0;
  SInt16 column = 0;
};

LocalTexts TextsOf(const SAXParseException& e) {
  LocalTexts t;
  t.systemId = Utf16ToMacRoman(XmlText(e.getSystemId()));
  t.message = Utf16ToMacRoman(XmlText(e.getMessage()));
  // Line and column are narrowed to 16 bits and are exact up to 32767.
  t.line = SInt16(e.getLineNumber());
  t.column = SInt16(e.getColumnNumber());
  return t;
}

}  // namespace

void SAX_Handlers::error(const SAXParseException& e) {
  if (top == nullptr) return;
  const LocalTexts t = TextsOf(e);
  top->OnError(t.systemId.c_str(), t.line, t.column, t.message.c_str());
}

void SAX_Handlers::fatalError(const SAXParseException& e) {
  if (top == nullptr) return;
  const LocalTexts t = TextsOf(e);
  top->OnFatalError(t.systemId.c_str(), t.line, t.column, t.message.c_str());
}

void SAX_Handlers::warning(const SAXParseException& e) {
  if (top == nullptr) return;
  const LocalTexts t = TextsOf(e);
  top->OnWarning(t.systemId.c_str(), t.line, t.column, t.message.c_str());
}

InputSource* SaxDTDRedirectHandlers::resolveEntity(const XMLCh*, const XMLCh*) {
  // The parser takes over the returned source and deletes it. Both ids are ignored, so each
  // external entity is read from the same file.
  return new LocalFileInputSource(dtdPath.c_str(), XMLPlatformUtils::fgMemoryManager);
}

}  // namespace server::xml
