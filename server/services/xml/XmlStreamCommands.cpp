#include "server/services/xml/XmlStreamCommands.h"

#include "language/core/CommandDispatcher.h"
#include "server/services/xml/SaxReaderCommands.h"
#include "server/services/xml/SaxWriterCommands.h"
#include "server/services/xml/XsltTransformCommands.h"

namespace server::xml {

// Numbers that share a routine (853 and 921, 873 to 879) are registered by
// their first number; the dispatcher tells them apart by their constants.
void RegisterXmlStreamCommands() {
  using language::RegisterCommandRoutine;
  RegisterCommandRoutine(851, &SaxAddDoctypeCommand);
  RegisterCommandRoutine(852, &SaxAddCommentCommand);
  RegisterCommandRoutine(853, &SaxStartElementCommand);
  RegisterCommandRoutine(854, &SaxEndElementCommand);
  RegisterCommandRoutine(855, &SaxAddCharactersCommand);
  RegisterCommandRoutine(856, &SaxAddCDataCommand);
  RegisterCommandRoutine(857, &SaxAddProcessingInstructionCommand);
  RegisterCommandRoutine(858, &SaxStartDocumentCommand);
  RegisterCommandRoutine(860, &SaxNextEventCommand);
  RegisterCommandRoutine(873, &SaxGetEventCommand);
  RegisterCommandRoutine(882, &XsltTransformCommand);
  RegisterCommandRoutine(883, &XsltSetParameterCommand);
  RegisterCommandRoutine(884, &XsltGetLastErrorCommand);
}

}  // namespace server::xml
