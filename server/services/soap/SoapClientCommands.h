// The web-service commands of the language and the two Base64 commands.
// The client commands (777 to 780, 786, 901) move arguments into the
// running process's SoapClient and results out of it; 781 and 784 speak to
// the SOAP request the process is serving (server/services/soap/SoapServer);
// 782 does nothing; 895 and 896 encode and decode a BLOB or a text
// in place. Every command but 781, 782 and 901 first needs the XML library:
// without it, 9932 and OK 0.
#pragma once

#include <string>

#include "language/core/CommandDispatcher.h"
#include "platform/MacTypes.h"

namespace server {

inline constexpr SInt16 kXmlErrLibraryNotLoaded = 9932;

void Command777(language::CommandArgs* args,
                const language::CommandConstants&);  // SOAP ADD PARAMETER
void Command778(language::CommandArgs* args, const language::CommandConstants&);  // SOAP CALL
void Command779(language::CommandArgs* args, const language::CommandConstants&);  // SOAP GET RESULT
void Command780(language::CommandArgs* args, const language::CommandConstants&);  // SOAP CALL ERROR
void Command781(language::CommandArgs* args, const language::CommandConstants&);  // SOAP SEND FAULT
void Command782(language::CommandArgs* args, const language::CommandConstants&);  // no effect
void Command784(language::CommandArgs* args,
                const language::CommandConstants&);  // SOAP REQUEST INFO
void Command786(language::CommandArgs* args,
                const language::CommandConstants&);  // SOAP SET AUTHENTICATION
void Command895(language::CommandArgs* args, const language::CommandConstants&);  // BASE64 ENCODE
void Command896(language::CommandArgs* args, const language::CommandConstants&);  // BASE64 DECODE
void Command901(language::CommandArgs* args, const language::CommandConstants&);  // SOAP SET OPTION

// Serves every command above by args->command (the dispatcher keeps one
// routine per family).
void SoapClientCommand(language::CommandArgs* args, const language::CommandConstants&);
// Registers it for each of the commands.
void RegisterSoapClientCommands();

}  // namespace server
