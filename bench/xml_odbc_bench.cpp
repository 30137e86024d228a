// The XML commands against Xerces-C on the same bytes, in one run (the ODBC
// half of this program lives in xml_odbc_bench_odbc.cpp):
//   - 720 (DOM PARSE VARIABLE) on a 10 MB document held in a BLOB, against
//     Xerces-C parsing the same bytes with the same features (a DOMLSParser,
//     namespaces, entity references kept), each followed by closing or
//     releasing the document;
//   - 863 (DOM EXPORT TO VARIABLE) of that document into a BLOB, against
//     Xerces-C serialising the same tree into memory;
//   - xmllint --noout on the same bytes in a file, as an outside figure
//     (its process start included).
// The commands run as a method runs them: lines of the English pack, so the
// figures hold the line's tokenizing and the command layer over the library.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>

#include "language/core/LanguageTestSupport.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlTestSupport.h"

namespace {

using namespace xercesc;

// About 10 MB of records.
const std::string& Document() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
    for (int i = 0; s.size() < 10u * 1024 * 1024; ++i) {
      s += "  <item id=\"" + std::to_string(i) + "\" kind=\"part\"><name>Part number " +
           std::to_string(i) + " &amp; spare</name><price>" + std::to_string(i % 1000) +
           ".25</price><note><![CDATA[keep <dry>]]></note></item>\n";
    }
    return s + "</catalog>\n";
  }();
  return text;
}

class XmlBenchProcess : public server::xml::test::XmlCommandFixture {
 public:
  void TestBody() override {}
  void Start() {
    SetUp();
    Put("src", language::test::MakeData(kBlobType, Document()));
  }
  SInt16 Line(const std::string& text) { return Run(text); }
  using XmlCommandFixture::OK;
  using XmlCommandFixture::Put;
  std::string Folder() const { return dir_; }
};

XmlBenchProcess& Process() {
  static XmlBenchProcess* process = [] {
    setenv("Q7_RESOURCE_FILE", Q7_RESOURCE_FILE, 0);
    auto* made = new XmlBenchProcess;
    made->Start();
    return made;
  }();
  return *process;
}

DOMLSParser* NewParser() {
  auto* impl =
      static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(u"LS"));
  DOMLSParser* parser = impl->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
  DOMConfiguration* config = parser->getDomConfig();
  config->setParameter(XMLUni::fgDOMNamespaces, true);
  config->setParameter(XMLUni::fgDOMEntities, true);
  config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
  return parser;
}

void BM_Command720ParseBlob(benchmark::State& state) {
  XmlBenchProcess& p = Process();
  for (auto _ : state) {
    if (p.Line("ref:=DOM PARSE VARIABLE(src)") != 0 || p.OK() != 1) state.SkipWithError("720");
    if (p.Line("DOM CLOSE DOCUMENT(ref)") != 0) state.SkipWithError("722");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_Command720ParseBlob)->Unit(benchmark::kMillisecond);

void BM_XercesParseBytes(benchmark::State& state) {
  server::xml::InitXmlLibraries();
  const std::string& text = Document();
  for (auto _ : state) {
    DOMLSParser* parser = NewParser();
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "Blob",
                             false);
    Wrapper4InputSource input(&source, false);
    DOMDocument* doc = parser->parse(&input);
    benchmark::DoNotOptimize(doc);
    parser->release();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_XercesParseBytes)->Unit(benchmark::kMillisecond);

void BM_Command863ExportToBlob(benchmark::State& state) {
  XmlBenchProcess& p = Process();
  if (p.Line("ref:=DOM PARSE VARIABLE(src)") != 0 || p.OK() != 1) state.SkipWithError("720");
  p.Put("out", language::test::MakeData(kBlobType, ""));
  for (auto _ : state)
    if (p.Line("DOM EXPORT TO VARIABLE(ref;out)") != 0 || p.OK() != 1) state.SkipWithError("863");
  (void)p.Line("DOM CLOSE DOCUMENT(ref)");
}
BENCHMARK(BM_Command863ExportToBlob)->Unit(benchmark::kMillisecond);

void BM_XercesSerialize(benchmark::State& state) {
  server::xml::InitXmlLibraries();
  const std::string& text = Document();
  DOMLSParser* parser = NewParser();
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "Blob",
                           false);
  Wrapper4InputSource input(&source, false);
  DOMDocument* doc = parser->parse(&input);
  auto* impl =
      static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(u"LS"));
  for (auto _ : state) {
    DOMLSSerializer* writer = impl->createLSSerializer();
    writer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    writer->setNewLine(u"\r\n");
    MemBufFormatTarget target(4095);
    DOMLSOutput* output = impl->createLSOutput();
    output->setEncoding(u"UTF-8");
    output->setByteStream(&target);
    writer->write(doc, output);
    std::string copy(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    benchmark::DoNotOptimize(copy);
    output->release();
    writer->release();
  }
  parser->release();
}
BENCHMARK(BM_XercesSerialize)->Unit(benchmark::kMillisecond);

void BM_XmllintNoout(benchmark::State& state) {
  const std::string path = Process().Folder() + "/doc.xml";
  std::ofstream(path, std::ios::binary) << Document();
  const std::string command = "xmllint --noout '" + path + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_XmllintNoout)->Unit(benchmark::kMillisecond);

}  // namespace
