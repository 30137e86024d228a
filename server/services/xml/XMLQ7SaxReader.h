// XMLQ7SaxReader: one document file read event by event.
//
// The language cannot take callbacks, so the reader turns the library's
// push parse into a pull: the progressive parse (first piece, next piece)
// runs only as far as the commands ask, and its callbacks queue SAXQ7Node
// events that the commands then take from the front. Characters the parser
// delivers in several runs (around an entity reference, across pieces) are
// one event: a characters event at the end of the queue is only handed out
// once something else follows it or the parse has ended.
//
// The file is read through its own path, never validated and without its
// external DTD; the program's cap on entity expansion holds.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include "framework/core/VObject.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace xercesc_3_2 {
class SAXParser;
class InputSource;
}  // namespace xercesc_3_2

namespace server::xml {

// Event kinds, as command 860 answers them.
enum : SInt16 {
  kSaxDeclaration = 1,
  kSaxComment = 2,
  kSaxProcessingInstruction = 3,
  kSaxStartElement = 4,
  kSaxEndElement = 5,
  kSaxCharacters = 6,
  kSaxCData = 7,
  kSaxEndDocument = 9,
};

// One queued event. text1..3 as the kind gives them (declaration: encoding,
// version, standalone; instruction: target, data; elements: local name,
// prefix); the attributes only on a start element.
struct SAXQ7Node {
  SInt16 kind = 0;
  std::u16string text1, text2, text3;
  bool consumed = false;  // answered by command 860
  std::vector<std::u16string> attributeNames, attributeValues;
};

// Fills the queue from the parser's callbacks.
class SAXQ7DocumentHandler : public xercesc::XMLDocumentHandler {
 public:
  std::deque<std::unique_ptr<SAXQ7Node>> events;

  void docCharacters(const XMLCh* chars, XMLSize_t length, bool cdataSection) override;
  void docComment(const XMLCh* comment) override;
  void docPI(const XMLCh* target, const XMLCh* data) override;
  void endDocument() override;
  void endElement(const xercesc::XMLElementDecl& elemDecl, unsigned int uriId, bool isRoot,
                  const XMLCh* prefixName) override;
  void endEntityReference(const xercesc::XMLEntityDecl&) override {}
  void ignorableWhitespace(const XMLCh*, XMLSize_t, bool) override {}
  void resetDocument() override {}
  void startDocument() override {}
  void startElement(const xercesc::XMLElementDecl& elemDecl, unsigned int uriId,
                    const XMLCh* prefixName, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                    XMLSize_t attrCount, bool isEmpty, bool isRoot) override;
  void startEntityReference(const xercesc::XMLEntityDecl&) override {}
  void XMLDecl(const XMLCh* versionStr, const XMLCh* encodingStr, const XMLCh* standaloneStr,
               const XMLCh* autoEncodingStr) override;

 private:
  SAXQ7Node& Append(SInt16 kind);
};

// Reports the parser's errors (9933), fatal errors (9934) and warnings
// (9935) with their position; OK is left as it is.
class SAXQ7Handlers : public xercesc::HandlerBase {
 public:
  void error(const xercesc::SAXParseException& exception) override;
  void fatalError(const xercesc::SAXParseException& exception) override;
  void warning(const xercesc::SAXParseException& exception) override;
};

class XMLQ7SaxReader : public VObject {
 public:
  explicit XMLQ7SaxReader(SInt16 docRef);
  ~XMLQ7SaxReader() override;

  SInt16 docRef() const { return docRef_; }
  // The file the document was when the reader was opened.
  const FSRef& file() const { return file_; }
  // Finds the document's file and makes the parser; an error when the
  // reference names no open file.
  [[nodiscard]] OSErr Open();
  // Parses the first piece, then the next; whether more may come. A library
  // failure reports 9924, publishes OK 0 and ends the parse.
  bool ParseNext();

  // The first waiting event, parsing as far as needed; null once the parse
  // has ended with nothing left. With dropAnswered, events command 860
  // already answered go first.
  SAXQ7Node* CurrentEvent(bool dropAnswered);
  // Removes the first waiting event.
  void PopEvent();
  // How many pieces the parse has read so far.
  SInt32 PiecesParsed() const { return pieces_; }

 private:
  void FailSaxParse();

  SInt16 docRef_;
  FSRef file_;
  std::unique_ptr<SAXQ7Handlers> handlers_;
  std::unique_ptr<SAXQ7DocumentHandler> docHandler_;
  std::unique_ptr<xercesc::SAXParser> parser_;
  std::unique_ptr<xercesc::InputSource> source_;
  std::unique_ptr<xercesc::XMLPScanToken> token_;
  bool more_ = true;
  SInt32 pieces_ = 0;
};

}  // namespace server::xml
