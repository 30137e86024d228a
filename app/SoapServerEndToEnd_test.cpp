// The SOAP server of the real q7server: the sample's methods offered as web
// services, described by "/Q7WSDL" and "/Q7WSDL/DOC" and called over
// "/Q7SOAP" by a real SOAP client (python3-zeep) in both styles; raw SOAP
// 1.1 and 1.2 envelopes, hostile ones among them, sent by Python's
// http.client and curl; every envelope and WSDL the server wrote checked by
// xmllint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/Q7cliRunForTests.h"
#include "app/WebPreferencesForTests.h"
#include "app/WebServerForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::RunProgram;

// The Python side: each check prints "name=value" on its own line; every
// reply body goes through xmllint, whose exit status is printed too.
constexpr const char* kClientScript = R"PY(
import http.client, subprocess, sys
import zeep

port = int(sys.argv[1])
base = "http://127.0.0.1:%d" % port

def out(name, value):
    print("%s=%s" % (name, str(value).replace("\n", "\\n")), flush=True)

def lint(name, body):
    r = subprocess.run(["xmllint", "--noout", "-"], input=body, capture_output=True)
    out(name + ".lint", r.returncode)

def request(method, path, body=b"", headers=None, version11=True):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    if not version11:
        c._http_vsn, c._http_vsn_str = 10, "HTTP/1.0"
    c.request(method, path, body=body, headers=headers or {})
    r = c.getresponse()
    data = r.read()
    c.close()
    return r, data

for path in ("/Q7WSDL", "/Q7WSDL/DOC"):
    r, body = request("GET", path)
    out(path + ".status", r.status)
    out(path + ".type", r.getheader("Content-Type"))
    lint(path, body)

# No test reaches the internet: the SOAP encoding schema that rpc arrays
# refer to is served from here, as a client without network would cache it.
ENCODING = b"""<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
 xmlns:tns="http://schemas.xmlsoap.org/soap/encoding/"
 targetNamespace="http://schemas.xmlsoap.org/soap/encoding/">
 <xs:attribute name="arrayType" type="xs:string"/>
 <xs:attribute name="offset" type="xs:string"/>
 <xs:attributeGroup name="commonAttributes">
  <xs:attribute name="id" type="xs:ID"/><xs:attribute name="href" type="xs:anyURI"/>
 </xs:attributeGroup>
 <xs:complexType name="Array">
  <xs:sequence><xs:any minOccurs="0" maxOccurs="unbounded" processContents="lax"/></xs:sequence>
  <xs:attributeGroup ref="tns:commonAttributes"/>
  <xs:attribute ref="tns:arrayType"/><xs:attribute ref="tns:offset"/>
 </xs:complexType>
</xs:schema>"""

class OfflineTransport(zeep.Transport):
    def load(self, url):
        if url.startswith("http://schemas.xmlsoap.org/soap/encoding"):
            return ENCODING
        if not url.startswith(base):
            raise RuntimeError("a test may not fetch " + url)
        return super().load(url)

rpc = zeep.Client(base + "/Q7WSDL", transport=OfflineTransport())
out("rpc.add", rpc.service.SoapAdd(a=2, b=40))
out("rpc.echo", rpc.service.SoapEcho(text="a<b & c"))
out("rpc.join", rpc.service.SoapJoin(first="x", second="y", third="z"))
doc = zeep.Client(base + "/Q7WSDL/DOC", transport=OfflineTransport())
out("doc.add", doc.service.SoapAdd(a=-5, b=3))
out("doc.join", doc.service.SoapJoin(first="1", second="2", third="3"))
try:
    rpc.service.SoapCount()
    out("rpc.count", "ok")
except Exception as e:
    out("rpc.count", "error " + repr(e))

env11 = ('<?xml version="1.0"?><S:Envelope xmlns:S="http://schemas.xmlsoap.org/soap/envelope/" '
         'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
         'xmlns:xsd="http://www.w3.org/2001/XMLSchema"><S:Body>%s</S:Body></S:Envelope>')
env12 = ('<?xml version="1.0"?><env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope">'
         '<env:Header><t:tx xmlns:t="urn:t" env:mustUnderstand="true">1</t:tx></env:Header>'
         '<env:Body>%s</env:Body></env:Envelope>')
cases = [
    ("v12.unpublished", "/Q7SOAP", env12 % '<m:Nothing xmlns:m="urn:x"/>', "application/soap+xml", True),
    ("v12.add", "/Q7SOAP", env12 % '<m:SoapAdd xmlns:m="urn:x"><a>7</a><b>8</b></m:SoapAdd>', "application/soap+xml", True),
    ("v11.malformed", "/Q7SOAP", env11 % "<m:SoapAdd xmlns:m='u'><a>1</m:SoapAdd>", "text/xml", True),
    ("v11.doctype", "/Q7SOAP", '<!DOCTYPE d [<!ENTITY x SYSTEM "file:///etc/passwd">]>' + env11 % "<a>&x;</a>", "text/xml", True),
    ("v11.fault", "/Q7SOAP", env11 % '<m:SoapCheck xmlns:m="urn:k"><value>-1</value></m:SoapCheck>', "text/xml", True),
    ("v11.http10", "/Q7SOAP/", env11 % '<m:SoapAdd xmlns:m="urn:x"><a>1</a><b>1</b></m:SoapAdd>', "text/xml", False),
    ("v11.empty", "/Q7SOAP", "", "text/xml", True),
    ("v11.count", "/Q7SOAP/DOC", env11 % '<m:SoapCount xmlns:m="urn:c"/>', "text/xml", True),
    ("v11.arrays", "/Q7SOAP", env11 % '<m:SoapWords xmlns:m="urn:w"/>', "text/xml", True),
    ("doc.arrays", "/Q7SOAP/DOC", env11 % '<m:SoapWords xmlns:m="urn:w"/>', "text/xml", True),
    ("v11.collect", "/Q7SOAP", env11 % ('<m:SoapCollect xmlns:m="urn:k" '
        'xmlns:E="http://schemas.xmlsoap.org/soap/encoding/"><items E:arrayType="xsd:string[2]">'
        '<i>x</i><i>y &amp; z</i></items></m:SoapCollect>'), "text/xml", True),
]
for name, path, body, kind, v11 in cases:
    r, data = request("POST", path, body.encode(), {"Content-Type": kind}, v11)
    out(name + ".status", r.status)
    out(name + ".version", r.version)
    out(name + ".body", data.decode("utf-8", "replace"))
    if data:
        lint(name, data)
)PY";

// Each test starts its own server through Serve, so it can change the preferences of its database
// copy before the server runs. RunClient and Value use web_ without checking it, so both need a
// successful Serve before them.
class SoapServerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7soap.");
    ASSERT_FALSE(dir_.empty());
    // RunClient passes python3 a path, so the script has to be a file. The tests that only use
    // curl leave it unread.
    ASSERT_TRUE(apptest::WriteFileBytes(dir_ + "/client.py", kClientScript));
  }
  // gtest runs this even after a fatal failure in SetUp, when the test body was skipped and web_
  // is still null.
  void TearDown() override {
    if (web_ != nullptr) {
      // A clean stop is part of what every test checks: a server that does not end on an interrupt
      // fails the test, with its output as the message.
      EXPECT_TRUE(web_->harness().StopWithInterrupt()) << web_->server().output();
    }
    web_.reset();
    platform::test::RemoveTempFolder(dir_);
  }
  // prepare receives the folder of the database copy and reports whether its changes succeeded. It
  // is handed to the harness before Start, since the settings must be in place when the server
  // comes up. Without it the sample is served as it is.
  void Serve(std::function<bool(const std::string&)> prepare = nullptr) {
    web_ = std::make_unique<apptest::WebServerHarness>();
    if (prepare) web_->PrepareCopy(std::move(prepare));
    ASSERT_TRUE(web_->Start());
  }
  // Runs the client script; its "name=value" lines.
  std::map<std::string, std::string> RunClient() {
    // The script builds its base address from this port, its only argument.
    const auto run =
        RunProgram({"/usr/bin/python3", dir_ + "/client.py", std::to_string(web_->port())});
    // An exception outside the script's own try block gives a non-zero exit. The check does not
    // stop the function, so lines printed before the failure are still parsed and help to show how
    // far the script came.
    EXPECT_EQ(run.exit, 0) << run.err << "\n" << web_->server().output();
    std::map<std::string, std::string> values;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      // The split is at the first "=", because names have none but values do: in a body line the
      // XML attributes bring their own. The script has turned line breaks inside a value into the
      // two characters \n, so one value always fills one line. Lines without "=" are dropped.
      const size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
  }

  // An interprocess variable as q7cli's getvar reads it.
  std::string Value(const std::string& name) {
    const std::string password = dir_ + "/password";
    apptest::WriteFileBytes(password, "design\n");
    // The mode is set before q7cli opens the file, so that only its owner can read the password by
    // then.
    chmod(password.c_str(), 0600);
    // This goes to the harness's own port for q7cli, not to web_->port(), which the HTTP clients
    // use.
    const apptest::CliOutcome got =
        apptest::RunQ7cli({"--port", std::to_string(web_->harness().port()), "--user", "Designer",
                           "--password-file", password, "getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    // Skipping the seven characters of "value: " turns "value: 2" into "2". When the marker is
    // missing the whole output is kept, so a failed comparison shows what q7cli printed instead.
    const size_t at = got.out.find("value: ");
    std::string value = at == std::string::npos ? got.out : got.out.substr(at + 7);
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // Holds client.py and the password file. The database copy lies in the folder the harness gives
  // to prepare.
  std::string dir_;
  // Null until Serve runs, which TearDown relies on.
  std::unique_ptr<apptest::WebServerHarness> web_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One run of the script supplies all the replies, and the variables read at the end are what that
// run left in the server. Running the script a second time in this test would change the call
// count expected there.
TEST_F(SoapServerEndToEnd, ZeepReadsTheWsdlAndCallsThePublishedMethodsInBothStyles) {
  Serve();
  // Looking up a name the script never printed yields an empty string, so a missing line fails its
  // comparison instead of throwing. The map cannot be const for that reason.
  std::map<std::string, std::string> v = RunClient();
  for (const char* path : {"/Q7WSDL", "/Q7WSDL/DOC"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(v[std::string(path) + ".status"], "200");
    EXPECT_EQ(v[std::string(path) + ".type"], "text/xml");
    EXPECT_EQ(v[std::string(path) + ".lint"], "0");
  }
  // 2 + 40, sent as named arguments through the proxy object zeep built from the WSDL.
  EXPECT_EQ(v["rpc.add"], "42") << web_->server().output();
  // Two outputs: $0 unnamed, and an interprocess variable set from SOAP
  // SERVICE RUNNING inside the call. "<" and "&" travel escaped.
  EXPECT_EQ(v["rpc.echo"], "{\\n    'Qseven_arg0': 'a<b & c',\\n    'served': True\\n}");
  // Three different letters show that the arguments arrive in their declared order.
  EXPECT_EQ(v["rpc.join"], "x-y-z");
  // -5 + 3, so a negative argument and a negative result both pass through the document style.
  EXPECT_EQ(v["doc.add"], "-2");
  EXPECT_EQ(v["doc.join"], "1-2-3");
  // This says only that zeep raised no exception; the script prints "error" and the exception
  // otherwise.
  EXPECT_EQ(v["rpc.count"], "ok");

  // The parts are matched against bodies as the script printed them, which is why the SoapCount
  // row spells a line break as a backslash and an n. httpVersion is the number Python's
  // http.client gives, 11 for HTTP/1.1. The v11.http10 row expects 11 as well, though its request
  // was sent as HTTP/1.0.
  struct Case {
    const char* name;
    const char* status;
    const char* httpVersion;  // of the reply's status line
    // Each part must occur somewhere in the body, in any order, so the rows do not depend on the
    // rest of the envelope.
    std::vector<const char*> parts;
  } cases[] = {
      {"v12.unpublished",
       "500",
       "11",
       {"<SOAP-ENV:Value>SOAP-ENV:Sender</SOAP-ENV:Value>",
        "No such function is published on this server."}},
      {"v12.add", "200", "11", {"<rpc:result", "<sum xsi:type=\"xsd:int\">15</sum>"}},
      {"v11.malformed",
       "500",
       "11",
       {"<faultcode>SOAP-ENV:Client</faultcode>", "<faultstring>error at line"}},
      {"v11.doctype",
       "500",
       "11",
       {"<faultcode>SOAP-ENV:Client</faultcode>", "document type declaration"}},
      {"v11.fault",
       "500",
       "11",
       {"<faultcode>SOAP-ENV:Client</faultcode>", "<faultstring>value must not be negative"}},
      {"v11.http10", "200", "11", {"<sum xsi:type=\"xsd:int\">2</sum>"}},
      {"v11.empty", "500", "11", {"No XML was provided."}},
      {"v11.count",
       "200",
       "11",
       {"<ns1:SoapCountResponse xmlns:ns1=\"urn:c\">\\n</ns1:SoapCountResponse>"}},
  };
  // A row's name is the prefix of its lines in the map: v12.add reads v12.add.status,
  // v12.add.version, v12.add.body and v12.add.lint. Its arguments 7 and 8 give the 15 in the
  // expected part.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = v[std::string(c.name) + ".body"];
    EXPECT_EQ(v[std::string(c.name) + ".status"], c.status) << body;
    EXPECT_EQ(v[std::string(c.name) + ".version"], c.httpVersion);
    for (const char* part : c.parts) EXPECT_TRUE(Contains(body, part)) << part << "\n" << body;
    // The script runs xmllint only on replies with a body, so an empty one has no lint line to
    // compare.
    if (!body.empty()) {
      EXPECT_EQ(v[std::string(c.name) + ".lint"], "0") << body;
    }
    // The v11.doctype request declares an external entity on /etc/passwd, and "root:" in a reply
    // would mean the file's text came back. The other rows declare no entity and pass this check
    // trivially.
    EXPECT_FALSE(Contains(body, "root:")) << "no file was read through an entity";
  }
  // The method without arguments ran once per style; the faulting one saw
  // its own request.
  EXPECT_EQ(Value("<>vSoapCalls"), "2");
  // Only the v11.fault request calls SoapCheck, so this also shows that a variable set during a
  // faulting call keeps its value after the fault.
  EXPECT_EQ(Value("<>vSoapMethod"), "SoapCheck");
}

// The two addresses refuse in different ways: the description is simply not found, while a call
// still gets a SOAP fault that a SOAP client can read. curl is enough here, as zeep could not
// start without a WSDL.
TEST_F(SoapServerEndToEnd, WithSoapOffACallIsAServerFaultAndThereIsNoWsdl) {
  Serve([](const std::string& folder) {
    // This one preference, set to 0, is all that separates this server from the one in the first
    // test.
    return apptest::SetStructurePreference(folder + "/Sample.Q7B", 'SOOK', -1, 0);
  });
  // The body is thrown away and only the status is printed, so the output is exactly three digits.
  const auto wsdl =
      RunProgram({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", web_->url("/Q7WSDL")});
  EXPECT_EQ(wsdl.out, "404");
  // With --data-binary curl sends a POST and leaves the envelope unchanged. The call gives no a or
  // b, yet the fault expected is about SOAP being off, not about arguments.
  const auto call = RunProgram(
      {"curl", "-s", "-w", "\n%{http_code}", "-H", "Content-Type: text/xml", "--data-binary",
       "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
       "<m:SoapAdd xmlns:m=\"urn:x\"/></S:Body></S:Envelope>",
       web_->url("/Q7SOAP")});
  EXPECT_TRUE(Contains(call.out, "<faultcode>SOAP-ENV:Server</faultcode>")) << call.out;
  EXPECT_TRUE(Contains(call.out, "SOAP is not activated on this Server.")) << call.out;
  // The -w format puts the status last, after a line break, so the final three characters are the
  // code whatever the body holds.
  EXPECT_EQ(call.out.substr(call.out.size() - 3), "500");
}

// With the web's passwords checked against the users ('wpas' -1 and -2),
// a refused call is answered by its head alone: 403 when it named a user
// and a password, 401 (with the realm) when it lacked the password.
TEST_F(SoapServerEndToEnd, RefusedCredentialsGetAHeadWithoutBody) {
  // The writes are joined with &&, so the first one that fails skips the rest and makes prepare
  // return false.
  Serve([](const std::string& folder) {
    const std::string structure = folder + "/Sample.Q7B";
    // A keep-alive time-out longer than curl's own limit: a refusal whose
    // head says close must end its connection, not leave the client to
    // wait for the time-out.
    return apptest::SetStructurePreference(structure, 'wpas', -1, 1) &&
           apptest::SetStructurePreference(structure, 'wpas', -2, 1) &&
           apptest::SetStructurePreference(structure, 'keTI', -1, 600);
  });
  // Every case sends this same valid call, so only the credentials can make the replies differ.
  // The accepted one answers 1 + 2 = 3.
  const std::string envelope =
      "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
      "<m:SoapAdd xmlns:m=\"urn:x\"><a>1</a><b>2</b></m:SoapAdd></S:Body></S:Envelope>";
  // A null part means that the status and the missing body are all there is to check. "Clerk:"
  // keeps its colon because curl would otherwise ask for a password instead of sending an empty
  // one.
  struct Case {
    const char* user;
    const char* status;
    const char* part;
  } cases[] = {
      {"Clerk:wrong", "403", nullptr},
      {"Clerk:", "401", "WWW-Authenticate: Basic realm="},
      {"Clerk:clerk", "200", "<sum xsi:type=\"xsd:int\">3</sum>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // The -i option puts the reply's head into the output, which the realm check and the test for
    // a missing body both need.
    const auto run =
        RunProgram({"curl", "-s", "-i", "-m", "120", "-w", "\n%{http_code}", "-u", c.user, "-H",
                    "Content-Type: text/xml", "--data-binary", envelope, web_->url("/Q7SOAP")});
    // curl exits with a non-zero status when its -m limit of 120 seconds runs out. A refusal that
    // leaves the connection open therefore fails here, even if its head and status were right.
    EXPECT_EQ(run.exit, 0) << "curl gave up waiting for the end of the reply";
    // Stops the test before size() - 3 could wrap around on output shorter than a status code.
    ASSERT_GE(run.out.size(), 3u);
    EXPECT_EQ(run.out.substr(run.out.size() - 3), c.status) << run.out;
    if (c.part != nullptr) {
      EXPECT_TRUE(Contains(run.out, c.part)) << run.out;
    }
    // The head ends in an empty line, and -w then adds a line break and the code, so a refusal
    // without a body ends in \r\n\r\n\n403. Text in a body would stand between the two. The 200
    // case is left out because it carries an envelope.
    if (std::string(c.status) != "200") {
      EXPECT_TRUE(Contains(run.out, "\r\n\r\n\n")) << "no body:\n" << run.out;
    }
  }
}

}  // namespace
