// The XML objects a process keeps between commands.
//
// The process context holds one ProcessXmlState (taskuser::xmlState), made
// with the process. The output options of the next SAX-written or created
// document live in it from the start; the XSLT processor is made by the
// first XSLT command, since most processes never transform. The end of a
// process releases the processor at its XML step, and the context's
// disposal frees the holder itself.
#pragma once

#include <memory>
#include <string>

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace server::xml {

class XSLTCommands;

// What the next SAX writer of the process writes in its declaration and how
// it lays out its output, and the encoding the new-document command gives a
// document. The SAX writer's start-document command sets the fields, makes
// its writer from them and puts them back to these initial values.
struct XmlOutputOptions {
  std::u16string encoding = u"UTF-8";
  bool indent = true;
  bool standalone = false;

  void Reset() { *this = XmlOutputOptions(); }
};

// What a library above this one keeps per process in the XML state (the
// SOAP client): deleted with the state's other objects as the process ends.
class ProcessXmlMember {
 public:
  virtual ~ProcessXmlMember() = default;
};

struct ProcessXmlState {
  ProcessXmlState();
  ~ProcessXmlState();
  ProcessXmlState(const ProcessXmlState&) = delete;
  ProcessXmlState& operator=(const ProcessXmlState&) = delete;

  XmlOutputOptions outputOptions;
  // Made by the first XSLT command; keeps the stylesheet parameters.
  std::unique_ptr<XSLTCommands> xslt;
  // Made by the first SOAP client command.
  std::unique_ptr<ProcessXmlMember> soapClient;
};

// The context's state, made when it has none.
ProcessXmlState& ProcessXmlStateOf(shell::taskuser* context);
// The running process's state; null outside a process.
ProcessXmlState* CurrentProcessXmlState();
// The running process's output options; outside a process (start-up, tests
// without one) a program-wide record serves.
XmlOutputOptions& CurrentXmlOutputOptions();
// The encoding name of those options in UTF-8 (the new-document command
// gives it to the documents it makes).
std::string PendingXmlOutputEncoding();
// The running process's XSLT processor, made when missing; null outside a
// process.
XSLTCommands* CurrentXsltCommands();

// ShellServices::newProcessXMLState: the state of a new process.
void NewProcessXmlState(shell::taskuser* context);
// ProcessEndStep::kReleaseXmlState: releases the XSLT processor of an
// ending process (and with it the stylesheet parameters); its options stay
// until the context goes.
void ReleaseProcessXmlObjects(shell::taskuser* context, SInt16 slot);
// ShellServices::disposeProcessXMLState: frees the holder and clears the
// context's pointer.
void DisposeProcessXmlState(shell::taskuser* context);

}  // namespace server::xml
