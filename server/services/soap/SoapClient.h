// SoapClient: what a process's SOAP client commands collect between the
// steps of a call. Parameters, header elements and credentials are gathered
// first and serve exactly one call; the call writes the request envelope
// into a Net_BufferPool, posts it with the HTTP client, reads the reply
// with the envelope reader and keeps the results (or the fault, or the
// Body's raw XML) until the method fetches them.
//
// One client per process, kept in the process's XML state: it is made by
// the first command that needs it and deleted as the process ends. Every
// operation but GetInfo starts by setting OK to 1 and clearing the last
// error; a failure sets OK to 0 and leaves one of the errors 9910 to 9914
// with the detail text of 'STR#' 94 for command 780 to read.
#pragma once

#include <string>
#include <vector>

#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"
#include "server/services/xml/ProcessXmlState.h"

namespace server {

class Net_BufferPool;
class SOAP_Handlers;
class HTTP;

// The client's errors.
enum : SInt16 {
  kSoapErrFault = 9910,     // the reply carries a SOAP fault
  kSoapErrBadReply = 9911,  // the reader reports an error in a 200 reply
  kSoapErrHttp = 9912,      // a status other than 200 or 500, or a faulty fault
  kSoapErrNetwork = 9913,   // the request was not sent or the reply not received
  kSoapErrValue = 9914,     // names, types and results
};

// Detail numbers: items of 'STR#' 94.
enum : SInt16 {
  kSoapDetailArrayIntoParameter = 1,
  kSoapDetailConversion = 2,
  kSoapDetailNoResult = 3,
  kSoapDetailBadName = 4,
  kSoapDetailNotSent = 5,
  kSoapDetailRedirected = 6,
  kSoapDetailBadStatus = 7,
  kSoapDetailFault = 8,
  kSoapDetailReaderError = 9,
  kSoapDetailNoAddress = 10,
  kSoapDetailNoSchemaType = 11,
};

// A parameter to send or a result received.
struct SoapEntry {
  std::string name;
  UInt8 type = 0;        // a LangValueType; for arrays the array type
  std::string typeName;  // parameters only: the schema type given
  bool hasTypeName = false;
  bool isArray = false;
  bool hasValue = false;  // results: the reader delivered text
  std::string value;      // a scalar's text (Mac Roman; a BLOB's Base64 for results)
  std::vector<std::string> items;
};

class SoapClient : public xml::ProcessXmlMember {
 public:
  SoapClient() = default;
  ~SoapClient() override;

  // Declares a parameter from argument `argument` of the command (a
  // variable or a method parameter), its value captured now. 0 done, 1
  // refused (an invalid name reports 9914 detail 4; another kind of
  // argument is dropped silently).
  SInt16 AddParameter(ConstStr255Param name, language::CommandArgs& args, SInt16 argument,
                      ConstStr255Param typeName);
  void AddHeaderElement(ConstStr255Param text);
  // A user is kept only when not empty, the password only with a user.
  void SetCredentials(ConstStr255Param user, ConstStr255Param password);
  void SetTimeout(SInt32 seconds) { timeout_ = seconds; }
  void SetSoapVersion(SInt32 version) { soapVersion_ = version; }
  SInt32 timeout() const { return timeout_; }

  // Posts the call; mode 0 rpc, 1 document, 2 and 3 the same keeping the
  // Body's XML. 0 success.
  SInt16 Call(ConstStr255Param url, ConstStr255Param action, ConstStr255Param method,
              ConstStr255Param methodNamespace, SInt32 mode);
  // Stores the named result (the first one without a name) into argument
  // `target`; with release the results and fault go afterwards.
  void GetResult(language::CommandArgs& args, SInt16 target, ConstStr255Param name, bool release);
  // 0 the error code, 1 the fault string or error detail, 2 the HTTP
  // status, 3 the fault code's name; anything else empty.
  std::string GetInfo(SInt32 which) const;

  SInt32 errorCode() const { return errorCode_; }
  const std::string& errorDetail() const { return errorDetail_; }
  const std::vector<SoapEntry>& results() const { return results_; }
  size_t parameterCount() const { return parameters_.size(); }

 private:
  void BeginOperation();
  void SetError(SInt16 code, SInt16 detail, const void* text, SInt32 length);
  void SetError(SInt16 code, SInt16 detail, const std::string& text) {
    SetError(code, detail, text.data(), SInt32(text.size()));
  }
  [[nodiscard]] OSErr WriteRequestEnvelope(Net_BufferPool* pool, const std::string& method,
                                           const std::string& methodNamespace);
  [[nodiscard]] OSErr WriteRpcParameter(Net_BufferPool* pool, HandleBuffer** buffer,
                                        const SoapEntry& entry);
  void HandleReply(HTTP* http, OSErr sent);
  void CollectResults(const SOAP_Handlers& reader);
  bool AssignResult(language::CommandArgs& args, SInt16 target, UInt8 presetType,
                    const std::string& text);
  bool AssignArrayResult(language::CommandArgs& args, SInt16 target, const SoapEntry& entry);
  void ClearResults();

  std::vector<SoapEntry> results_;
  SInt32 faultCode_ = 0;
  std::string faultString_;
  bool hasFaultString_ = false;
  std::vector<SoapEntry> parameters_;
  std::string user_;
  std::string password_;
  bool hasUser_ = false;
  SInt32 mode_ = 0;
  std::string rawResult_;
  bool hasRawResult_ = false;
  SInt32 timeout_ = 120;
  SInt32 soapVersion_ = 0;
  std::vector<std::string> headerElements_;
  bool hasHeaderElements_ = false;
  SInt32 httpStatus_ = 0;
  SInt32 errorCode_ = 0;
  std::string errorDetail_;
};

// The running process's client; made when missing and `create` is set.
// Null outside a process.
SoapClient* CurrentSoapClient(bool create);

// Drops everything up to and including the first '>' after the first
// "<?xml"; a text without a declaration is answered whole.
std::string SkipXmlDeclaration(const std::string& text);

// The Body's content of a reply as UTF-8 XML: its one element child, or the
// Body itself when it has several; empty (false) when it has none or the
// reply does not parse.
bool ExtractBodyXml(const char* reply, SInt32 length, std::string* out);

}  // namespace server
