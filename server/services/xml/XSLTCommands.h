// XSLTCommands: the XSLT processor of one process and the record of the
// first error of its running command.
//
// The transformer (Xalan-C's XalanTransformer) keeps the stylesheet
// parameters a method sets until the process ends, so every later
// transformation of the process sees them and no other process does. The
// library's diagnostics arrive through two receivers, the parser's error
// handler and the processor's problem listener; only the first error of a
// command is recorded and reported (language error 9980), later ones and
// warnings change nothing. The transform and set-parameter commands clear
// the record first; the last-error command reads it.
//
// Inputs the method hands over as BLOBs come from a visitor as easily as
// from the method's author: their parses fetch no external entity, DTD,
// included stylesheet or document() of any kind. Sources and stylesheets
// named by path keep what they name. Every input is checked against the
// program's cap on entity expansion before the processor parses it.
//
// Xalan-C itself lives from the start-up's XML step to the quit
// (XmlLibrary.h): this object only makes and frees its transformer.
#pragma once

#include <memory>
#include <string>
#include <xalanc/XSLT/ProblemListener.hpp>
#include <xalanc/XSLT/XSLTInputSource.hpp>
#include <xalanc/XSLT/XSLTResultTarget.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace xalanc_1_12 {
class XalanTransformer;
}

namespace server::xml {

class XSLTCommands;

// The parser's errors and fatal errors inside a transformation, recorded
// with code 1 and no position; warnings are dropped.
class SAXXSLTHandlers : public xercesc::HandlerBase {
 public:
  explicit SAXXSLTHandlers(XSLTCommands* owner) : owner_(owner) {}
  void error(const xercesc::SAXParseException& exception) override;
  void fatalError(const xercesc::SAXParseException& exception) override;
  void warning(const xercesc::SAXParseException&) override {}

 private:
  XSLTCommands* owner_;
};

// The processor's problems: errors only, with their source (1 parser,
// 2 processor, 3 XPath), message, line and column.
class XSLTProblemListener : public xalanc::ProblemListener {
 public:
  explicit XSLTProblemListener(XSLTCommands* owner) : owner_(owner) {}
  void setPrintWriter(xalanc::PrintWriter*) override {}
  void problem(eSource source, eClassification classification, const xalanc::XalanDOMString& msg,
               const xercesc::Locator* locator, const xalanc::XalanNode* sourceNode) override;
  void problem(eSource source, eClassification classification, const xalanc::XalanDOMString& msg,
               const xalanc::XalanNode* sourceNode) override;
  void problem(eSource source, eClassification classification, const xalanc::XalanNode* sourceNode,
               const xalanc::ElemTemplateElement* styleNode, const xalanc::XalanDOMString& msg,
               const xalanc::XalanDOMChar* uri, xalanc::XalanFileLoc lineNo,
               xalanc::XalanFileLoc charOffset) override;

 private:
  XSLTCommands* owner_;
};

// The error of a result file that cannot be written.
inline constexpr char16_t kXsltResultUnwritable[] = u"Could not write the result file";

class XSLTCommands : public VObject {
 public:
  // Needs Xalan-C initialised (InitXmlLibraries).
  XSLTCommands();
  ~XSLTCommands() override;

  // Hands a stylesheet parameter to the transformer: the value is an XPath
  // expression (a string needs its own quotes). True on failure.
  bool SetParameter(const std::u16string& name, const std::u16string& value);
  // The transformer's answer, 0 on success: three system ids (paths or
  // URLs). A local result file is replaced only on success, in one step; an
  // empty result id (a path that names nothing to write) is the error of a
  // result that cannot be written.
  SInt16 TransformFiles(const std::u16string& source, const std::u16string& stylesheet,
                        const std::u16string& result);
  // The same over the bytes of three handles; the result handle is sized
  // to the result only on success and otherwise left as it was.
  SInt16 TransformBlobs(Handle source, Handle stylesheet, Handle result);

  // Keeps the first error since the last reset: OK 0, the record filled and
  // the error reported. Later errors do nothing.
  void RecordError(SInt32 code, const std::u16string& message, SInt32 line, SInt32 column);
  // OK 1 and an empty record.
  void ResetError();

  SInt32 errorCode() const { return errorCode_; }
  // The first error's message as Mac Roman text.
  const std::string& errorText() const { return errorText_; }
  SInt32 line() const { return line_; }
  SInt32 column() const { return column_; }

 private:
  // Parses an input (a system id, or bytes when it is null) under the
  // program's cap on entity expansion, refusing every external resource
  // with refuseExternal; false after recording why it failed.
  bool CheckInput(const XMLCh* systemId, const void* bytes, size_t count, bool refuseExternal);
  // Runs the transformer, refusing external resources with refuseExternal;
  // records what it says when no receiver has.
  SInt16 RunTransform(const xalanc::XSLTInputSource& source,
                      const xalanc::XSLTInputSource& stylesheet,
                      const xalanc::XSLTResultTarget& result, bool refuseExternal);

  std::unique_ptr<xalanc::XalanTransformer> transformer_;
  SAXXSLTHandlers handlers_;
  XSLTProblemListener listener_;
  SInt32 errorCode_ = 0;
  std::string errorText_;
  SInt32 line_ = 0;
  SInt32 column_ = 0;
};

}  // namespace server::xml
