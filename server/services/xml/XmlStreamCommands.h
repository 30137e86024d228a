// Registration of the commands that write and read XML as a stream and
// transform it: the SAX writer (851 to 858, 921), the SAX reader (860, 873
// to 879) and XSLT (882 to 884).
#pragma once

namespace server::xml {

void RegisterXmlStreamCommands();

}  // namespace server::xml
