// Wires the SOAP server into the running program: the web server's SOAP and
// WSDL seams, the published methods built as the database opens and deleted
// as the program quits, their 'PrTo' listener in the server window process
// and the language's SOAP SERVICE RUNNING.
#pragma once

namespace app {

void InstallSoapServerServices();

}  // namespace app
