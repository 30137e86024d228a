// Wires the SOAP server into the running program: the web server's SOAP and
// WSDL seams, the published methods built as the database opens and deleted
// as the program quits, their 'PrTo' listener in the server window process
// and the language's SOAP SERVICE RUNNING.
#pragma once

namespace app {

void InstallSoapServerServices();
// Run by the server window process every 100 passes: the first delivery
// registers the 'PrTo' listener for that process, every one runs its queue.
void DeliverPrototypeNotices();

}  // namespace app
