// The SOAP server: a POST to "/Q7SOAP..." read, parsed, matched to a
// published method, run through the web server's method runner and answered
// with a response envelope or a fault, each behind its own HTTP head.
//
// "/Q7SOAP" and anything after it is rpc style; "/Q7SOAP/DOC..." document
// style. The answer's SOAP version follows the request's envelope; a request
// that cannot be parsed is answered in SOAP 1.1.
//
// Faults and refused authentications (401, 403 without body) are left in
// the process's reply buffer, which the web dispatch sends raw; a response
// is sent at once from a buffer pool (converted to UTF-8 once, segments sent
// one by one, never joined) and the reply marked sent.
//
// While the method runs, the parsed call is the web process's current SOAP
// call (WebTaskFields::soapContext): the method runner binds its parameters
// from it (BindSoapCall), the language's SOAP SEND FAULT and SOAP REQUEST
// INFO read and change it, and SOAP SERVICE RUNNING answers whether there is
// one.
#pragma once

#include <string>

#include "platform/MacTypes.h"

struct LangValue;

namespace server {

struct WebTaskFields;
class SOAP_Handlers;

// The web process's entry for SOAP POSTs: answers 0. Whatever was answered
// is in the reply buffer or already sent (replySent).
SInt16 HandleSoapRequest(WebTaskFields& web, const std::string& url, OSErr* readError);

// Matches, runs and answers one parsed call.
void CallPublishedMethod(WebTaskFields& web, SOAP_Handlers* handler, bool documentStyle);

// Writes and sends the response; nothing when the reply was sent already.
// resultText is the method's $0 as SOAP text (or, for a pointer result, the
// name of the variable it points to).
void WriteSoapResponse(WebTaskFields& web, SOAP_Handlers* handler, SInt16 resultType,
                       const std::string& resultText, bool documentStyle);

// Fault codes: 1 version mismatch, 2 must understand, 3 the caller's, any
// other the server's. A fault in the version of the handler (SOAP 1.1
// without one) with the text escaped (null: "Undefined error."; a length of
// 0 reads to the text's zero) replaces the process's reply buffer, behind
// "HTTP/1.1 500 Server Internal Error.".
void WriteSoapFault(WebTaskFields& web, const SOAP_Handlers* handler, SInt32 code, const char* text,
                    SInt32 length);

// Element `index` (from 1) of an array value as SOAP text, a new handle the
// caller disposes; empty for a value that is not an array SOAP carries.
Handle ArrayElementToSoapText(const LangValue* array, SInt32 index);

// The running web process's current SOAP call; null outside one.
SOAP_Handlers* CurrentSoapCall();

// SOAP SEND FAULT of the call being served: kind 1 a client fault, any
// other a server fault, with the text. False outside a served call.
bool SetServedFault(SInt32 kind, const std::string& text);
// SOAP REQUEST INFO of the call being served: kind 1 the method element's
// name, 2 empty, 3 the "SOAPAction" value; false outside a served call and
// for other kinds (the result then stays unchanged).
bool ServedRequestInfo(SInt32 kind, std::string* text);

// The web method runner's SOAP branch: binds the current call's parameters
// to $1...$N or to process variables as its matched method declares, runs
// the project method at `position` and gives back $0's SOAP text and type.
// Answers the language error the method left.
SInt16 RunSoapCall(SInt16 position, std::string* resultText, SInt16* resultType);

// Connects the SOAP server and the WSDL writer to the web server's seams
// and the language's SOAP commands of a served call.
void InstallSoapServer();
void RemoveSoapServer();

}  // namespace server
