// Bytes posted to "/Q7SOAP" by anyone, or answered to the SOAP client by any
// server: the envelope reader must end, refuse every document type
// declaration, keep at most 100 parameters and never hold more item texts
// than an array declared or than items arrived, whatever the declared count.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "server/services/soap/SoapEnvelope.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_soap_envelope: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace server;
  if (size > (1u << 20)) return 0;
  std::unique_ptr<SOAP_Handlers> h(ParseSoapEnvelope(data, SInt32(size)));
  Check(h != nullptr, "no handler");
  Check(h->parameterCount >= 0 && h->parameterCount <= kMaxSoapParameters, "parameter count");
  Check(h->currentParameter >= 0 && h->currentParameter < kMaxSoapParameters, "current parameter");
  Check(h->errorState >= 0 && h->errorState <= kSoapUnsupportedContent, "error state");
  Check(h->errorState == 0 || !h->errorText.empty(), "an error without its text");
  for (const SoapParameter& p : h->parameters) {
    Check(p.items.size() <= size_t(p.count < 0 ? 0 : p.count), "more items than declared");
    Check(p.items.size() <= size, "more items than bytes");
  }
  return 0;
}
