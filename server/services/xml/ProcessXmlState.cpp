/*
 * Makes, hands out and frees the XML state attached to a process context. The accessors for the
 * running process go through ProcessXmlStateOf, which fills in a missing state.
 */
#include "server/services/xml/ProcessXmlState.h"

#include "server/services/xml/XSLTCommands.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server::xml {

// Constructor and destructor are defined here, where XSLTCommands is a complete type, because the
// unique_ptr member needs that to delete it.
ProcessXmlState::ProcessXmlState() = default;
ProcessXmlState::~ProcessXmlState() = default;

ProcessXmlState& ProcessXmlStateOf(shell::taskuser* context) {
  if (context->xmlState == nullptr) context->xmlState = new ProcessXmlState;
  return *static_cast<ProcessXmlState*>(context->xmlState);
}

ProcessXmlState* CurrentProcessXmlState() {
  shell::taskuser* context = shell::CurrentProcessRecord();
  return context ? &ProcessXmlStateOf(context) : nullptr;
}

XmlOutputOptions& CurrentXmlOutputOptions() {
  static XmlOutputOptions outsideProcesses;
  ProcessXmlState* state = CurrentProcessXmlState();
  return state ? state->outputOptions : outsideProcesses;
}

std::string PendingXmlOutputEncoding() { return Utf16ToUtf8(CurrentXmlOutputOptions().encoding); }

XSLTCommands* CurrentXsltCommands() {
  ProcessXmlState* state = CurrentProcessXmlState();
  if (state == nullptr) return nullptr;
  if (!state->xslt) state->xslt = std::make_unique<XSLTCommands>();
  return state->xslt.get();
}

void NewProcessXmlState(shell::taskuser* context) { ProcessXmlStateOf(context); }

void ReleaseProcessXmlObjects(shell::taskuser* context, SInt16) {
  // Tests the pointer itself, since ProcessXmlStateOf would make a new state for an ending
  // process.
  if (context->xmlState == nullptr) return;
  auto* state = static_cast<ProcessXmlState*>(context->xmlState);
  state->xslt.reset();
  state->soapClient.reset();
}

void DisposeProcessXmlState(shell::taskuser* context) {
  delete static_cast<ProcessXmlState*>(context->xmlState);
  // Clearing the pointer keeps a second disposal harmless and a later access from reaching the
  // freed state.
  context->xmlState = nullptr;
}

}  // namespace server::xml
