/*
 * Drives the handler stack with a real Xerces reader over small in-memory documents. Recording
 * handlers write each call into a shared journal, and the tests compare that journal with the
 * expected order of events. They cover ignored subtrees, a missing root handler, the delivery of
 * fatal errors and the DTD redirection.
 */
#include "server/services/xml/SaxHandlerStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include "platform/TestTempFolder.h"
#include "server/services/xml/XmlLibrary.h"

namespace server::xml {
namespace {

using namespace xercesc;

// Records every call it receives in one shared journal; it wants only the
// children named in `wanted`.
class RecordingHandler : public XML_Handlers {
 public:
  // The journal is borrowed and also written by the destructor, so it must outlive the handler.
  // The tests declare it before the SAX_Handlers object, which deletes the handlers first.
  RecordingHandler(std::string name, std::vector<std::string>* journal,
                   std::vector<std::string> wanted = {})
      : name_(std::move(name)), journal_(journal), wanted_(std::move(wanted)) {}
  ~RecordingHandler() override { journal_->push_back(name_ + " ends"); }
  XML_Handlers* GetChildHandler(const std::u16string& name) override {
    const std::string n = Utf16ToUtf8(name);
    // A child inherits the wanted list, so the same names are accepted at every depth below wanted
    // elements.
    for (const std::string& w : wanted_)
      if (w == n) return new RecordingHandler(n, journal_, wanted_);
    return nullptr;
  }
  void OnAttribute(const std::u16string& name, const std::u16string& value) override {
    journal_->push_back(name_ + " @" + Utf16ToUtf8(name) + "=" + Utf16ToUtf8(value));
  }
  void OnCharacters(const XMLCh* characters, XMLSize_t length) override {
    journal_->push_back(name_ + " '" + Utf16ToUtf8(std::u16string(characters, length)) + "'");
  }
  void OnFatalError(const char*, SInt16 line, SInt16, const char*) override {
    journal_->push_back(name_ + " fatal at " + std::to_string(line));
  }

 private:
  std::string name_;
  std::vector<std::string>* journal_;
  std::vector<std::string> wanted_;
};

// The reader only borrows the handlers, so they have to live as long as it parses. One object
// serves as content handler and error handler.
std::unique_ptr<SAX2XMLReader> NewReader(SAX_Handlers* handlers) {
  InitXmlLibraries();
  std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
  reader->setContentHandler(handlers);
  reader->setErrorHandler(handlers);
  return reader;
}

void Parse(SAX2XMLReader* reader, const std::string& xml) {
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "t");
  // Whatever a broken document throws is dropped, because the tests judge a parse by the journal
  // alone.
  try {
    reader->parse(source);
  } catch (...) {
  }
}

TEST(SaxHandlerStackTest, AnUnwantedElementSwallowsItsSubtree) {
  std::vector<std::string> journal;
  SAX_Handlers handlers;
  handlers.top = new RecordingHandler("root", &journal, {"a", "b"});
  auto reader = NewReader(&handlers);
  Parse(reader.get(), "<doc><a k=\"1\">x<skip q=\"2\">hidden<b>deep</b></skip>y</a></doc>");
  // doc itself is asked of the root handler and is wanted by none: the
  // plain handler swallows it whole.
  EXPECT_EQ(journal, std::vector<std::string>({}));
  journal.clear();
  Parse(reader.get(), "<a k=\"1\">x<skip q=\"2\">hidden<b>deep</b></skip>y</a>");
  // Here a is the document element and is wanted. skip gets a plain handler, so its attribute, its
  // text and even the inner b, a wanted name, leave no trace; y reaches a again once skip has
  // ended. The root adds no entry of its own, as it lives until the handlers go.
  const std::vector<std::string> expected = {"a @k=1", "a 'x'", "a 'y'", "a ends"};
  EXPECT_EQ(journal, expected);
}

TEST(SaxHandlerStackTest, WithoutARootHandlerEverythingIsIgnored) {
  SAX_Handlers handlers;
  auto reader = NewReader(&handlers);
  // The unfinished tag after the document element also sends a fatal error through the null top.
  Parse(reader.get(), "<a><b>text</b></a><broken");
  EXPECT_EQ(handlers.top, nullptr);
}

TEST(SaxHandlerStackTest, ErrorsReachTheTopHandlerOnly) {
  for (bool bWanted : {true, false}) {
    std::vector<std::string> journal;
    SAX_Handlers handlers;
    handlers.top = new RecordingHandler(
        "root", &journal,
        bWanted ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"a"});
    auto reader = NewReader(&handlers);
    // The end tag of a meets the open b on the third line, so the handler of b is on top when the
    // error arrives. If b is unwanted, that is a plain handler, and a below it is not told.
    Parse(reader.get(), "<a>\n\n<b></a>");
    const bool seen = std::find(journal.begin(), journal.end(), "b fatal at 3") != journal.end();
    // Under a plain handler the error is silent at this level.
    EXPECT_EQ(seen, bWanted);
    EXPECT_EQ(
        std::count_if(journal.begin(), journal.end(),
                      [](const std::string& s) { return s.find("fatal") != std::string::npos; }),
        bWanted ? 1 : 0);
  }
}

TEST(SaxHandlerStackTest, TheRedirectionReadsTheGivenDtd) {
  const std::string dir = platform::test::MakeTempFolder("q7saxdtd");
  const std::string dtd = dir + "/given.dtd";
  FILE* f = std::fopen(dtd.c_str(), "w");
  std::fputs("<!ENTITY who \"given\">", f);
  std::fclose(f);
  std::vector<std::string> journal;
  SAX_Handlers handlers;
  handlers.top = new RecordingHandler("root", &journal, {"a"});
  auto reader = NewReader(&handlers);
  SaxDTDRedirectHandlers redirect;
  redirect.dtdPath = Utf8ToUtf16(dtd);
  reader->setEntityResolver(&redirect);
  // The entity is declared only in given.dtd, so the text "given" can appear only if the resolver
  // replaced the system id.
  Parse(reader.get(), "<!DOCTYPE a SYSTEM \"elsewhere.dtd\"><a>&who;</a>");
  EXPECT_EQ(journal, std::vector<std::string>({"a 'given'", "a ends"}));
  // The redirect was declared after the reader and would be destroyed before it, so the reader is
  // released first.
  reader.reset();
  platform::test::RemoveTempFolder(dir);
}

}  // namespace
}  // namespace server::xml
