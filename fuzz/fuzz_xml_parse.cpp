// XML bytes as anyone could hand them to a method (a web visitor's post, a
// mail, a file), parsed by command 720 from a BLOB: the first byte chooses
// validation (bit 0) and a DTD given by the method (bit 1), the rest is the
// document. Whatever the bytes, the command must end with OK 0 or 1 and a
// 16-digit reference; OK 1 registers exactly one document whose reference
// names its root, OK 0 leaves nothing open and the reference 16 zeros. A
// document that parsed is then walked and written to a BLOB, which must
// parse again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "language/core/LanguageTestSupport.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XmlTestSupport.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_xml_parse: %s\n", what);
  std::abort();
}

class XmlFuzzProcess : public server::xml::test::XmlCommandFixture {
 public:
  void TestBody() override {}
  void Start() {
    SetUp();
    PutText("dtd", "<?xml version=\"1.0\"?><!ELEMENT a ANY><!ATTLIST a k CDATA #IMPLIED>");
  }
  // A variable's value put in place of the last input's, which is released.
  void Replace(std::string_view name, LangValue value) {
    LangValue old = Get(name);
    DisposeValue(&old);
    Put(name, value);
  }

  void Feed(const uint8_t* data, size_t size) {
    const UInt8 mode = size > 0 ? data[0] : 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                            size > 0 ? size - 1 : 0);
    Replace("src", language::test::MakeData(kBlobType, bytes));
    std::string line = "ref:=DOM PARSE VARIABLE(src";
    if (mode & 1) line += (mode & 2) ? ";True;dtd" : ";True";
    line += ")";
    Check(Run(line) == 0, "the command raised a language error");
    const std::string ref = Text("ref");
    Check(ref.size() == 16, "a reference of 16 digits");
    auto& documents = server::xml::TheXmlManager().documents;
    Check(OK() == 0 || OK() == 1, "OK is 0 or 1");
    if (OK() == 0) {
      Check(ref == std::string(16, '0'), "a failed parse answers 16 zeros");
      Check(documents.empty(), "a failed parse leaves nothing open");
      return;
    }
    Check(documents.size() == 1, "one document registered");
    Check(ref.substr(8) == "00000001", "the reference names the root");
    Check(Run("kid:=DOM FIRST CHILD ELEMENT(ref;n;v)") == 0, "first child");
    for (int i = 0; i < 50 && OK() == 1; ++i)
      Check(Run("kid:=DOM NEXT SIBLING ELEMENT(kid;n;v)") == 0, "next sibling");
    Replace("out", language::test::MakeData(kBlobType, ""));
    Check(Run("DOM EXPORT TO VARIABLE(ref;out)") == 0, "export");
    Check(OK() == 1, "a parsed document is written out");
    Check(Run("back:=DOM PARSE VARIABLE(out)") == 0, "parse of the export");
    Check(OK() == 1, "what was written parses again");
  }
};

}  // namespace

// Xerces-C 3.2 loses the pseudo entity it makes for an external DTD subset
// read under validation (about 140 bytes a parse, inside the library).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:xercesc_3_2::IGXMLScanner::scanDocTypeDecl\n"
         "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One process for the whole run: starting the language costs far more
  // than a parse.
  static XmlFuzzProcess* process = [] {
    if (std::getenv("Q7_RESOURCE_FILE") == nullptr)
      setenv("Q7_RESOURCE_FILE", Q7_BINARY_DIR "/resources/Q7Server.rsrc", 0);
    auto* made = new XmlFuzzProcess;
    made->Start();
    return made;
  }();
  process->Feed(data, size);
  server::xml::NewXmlManager();
  return 0;
}
