// ./run.sh as a newcomer meets it, on the programs of this build: what its
// own lines say is served where (the client port, the TLS port when on, the
// web URL), which user to try and how to stop; the sample's web pages it
// serves beside the client port, on 127.0.0.1 only, to browsers that run
// as Guest; and a second run on the working copy of the first.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/RunShForTests.h"
#include "app/WebServerForTests.h"

namespace {

using apptest::RunProgram;
using apptest::RunShCheckout;

std::string RunShFileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The customers' names in the order the index page lists them.
std::string ListedNames(const std::string& page) {
  static const std::regex kName("<td class=\"name\">([^<]*)</td>");
  std::string names;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), kName);
       it != std::sregex_iterator(); ++it)
    names += (names.empty() ? "" : " ") + (*it)[1].str();
  return names;
}

std::string Curl(const std::vector<std::string>& args) {
  std::vector<std::string> line{"curl", "-s", "--max-time", "60"};
  line.insert(line.end(), args.begin(), args.end());
  return RunProgram(line).out;
}

TEST(RunSh, SaysWhatItServesWhereAndServesTheSamplesPagesToGuestsOnLoopbackOnly) {
  RunShCheckout checkout;
  ASSERT_TRUE(checkout.Start());
  apptest::ServerChild& run = checkout.run();
  const std::string port = std::to_string(checkout.port());
  const std::string web = checkout.url("/");
  // Its own lines, before the server's log.
  for (const std::string& line : std::vector<std::string>{
           "run.sh:   client port  127.0.0.1:" + port + "\n",
           "run.sh:   web          " + web + " (the customers; web folder ",
           "run.sh: try the user Clerk (password clerk;",
           "  build/release/app/q7cli --host 127.0.0.1 --port " + port + " --user Clerk login\n",
           "  curl " + web + "\n",
           "run.sh: Ctrl-C here (or kill -INT " + std::to_string(run.pid()) +
               " from another terminal) stops the server"})
    EXPECT_NE(run.output().find(line), std::string::npos) << line << "\n" << run.output();
  EXPECT_EQ(run.output().find("TLS port"), std::string::npos) << run.output();
  EXPECT_LT(run.output().find("stops the server"), run.output().find("q7server info:"));

  // The index page before any customer, and after the README's three.
  EXPECT_NE(Curl({web}).find("<p id=\"none\">No customers yet"), std::string::npos);
  ASSERT_TRUE(checkout.StoreTheReadmesCustomers());
  const std::string index = Curl({web});
  EXPECT_EQ(ListedNames(index), "Ann Anna Bob") << index;
  EXPECT_NE(index.find("<td class=\"name\">Ann</td><td>250</td>"), std::string::npos) << index;

  // The method URL runs CustomerReport as Guest, the sample's web user:
  // never the Designer, though the request named nobody.
  const std::string report = Curl({checkout.url("/Q7ACTION/CustomerReport")});
  EXPECT_NE(report.find("<p id='count'>3 customers, 250 of credit in all.</p>\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("<p id='user'>Made for Guest.</p>\n"), std::string::npos) << report;

  // The published method over the sample's table, its WSDL and a call.
  const std::string wsdl = Curl({checkout.url("/Q7WSDL")});
  EXPECT_NE(wsdl.find("<operation name=\"SoapCustomerCount\">"), std::string::npos) << wsdl;
  const std::string answer =
      Curl({"-H", "Content-Type: text/xml", "--data",
            "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
            "<m:SoapCustomerCount xmlns:m=\"urn:x\"/></S:Body></S:Envelope>",
            checkout.url("/Q7SOAP")});
  EXPECT_NE(answer.find("<count xsi:type=\"xsd:int\">3</count>"), std::string::npos) << answer;

  // Another loopback address of this machine reaches nothing: the web
  // server listens on 127.0.0.1 alone, as the client port does.
  const auto elsewhere =
      RunProgram({"curl", "-s", "--max-time", "30", "-o", "/dev/null",
                  "http://127.0.0.2:" + std::to_string(checkout.webPort()) + "/"});
  EXPECT_EQ(elsewhere.exit, 7) << "curl's exit when nothing listens";

  // Ctrl-C stops it, as its line says.
  run.Signal(SIGINT);
  EXPECT_EQ(run.Exit(), 0) << run.output();
}

// Q7_TLS=1 adds the TLS port to what the lines name, Q7_WEB=0 leaves the
// web server off for that run; the next run on the same working copy
// serves the web again, its settings file holding one "web =" line.
TEST(RunSh, NamesTheTlsPortWhenOnAndTurnsTheWebOffForOneRun) {
  RunShCheckout checkout;
  const std::string tls = std::to_string(checkout.tlsPort());
  {
    ASSERT_TRUE(checkout.Start({{"Q7_TLS", "1"}, {"Q7_WEB", "0"}}));
    apptest::ServerChild& run = checkout.run();
    const std::string cert = checkout.workingCopy() + "/cert.pem";
    for (const std::string& line :
         std::vector<std::string>{"run.sh:   TLS port     127.0.0.1:" + tls + " (certificate " +
                                      cert + ", sha256 Fingerprint=",
                                  "run.sh:   web          off (Q7_WEB=0)\n",
                                  "  build/release/app/q7cli --host 127.0.0.1 --port " + tls +
                                      " --tls --ca " + cert + " --user Clerk login\n"})
      EXPECT_NE(run.output().find(line), std::string::npos) << line << "\n" << run.output();
    ASSERT_TRUE(run.WaitFor("TLS clients are served on port " + tls)) << run.output();
    EXPECT_EQ(run.output().find("the web server listens"), std::string::npos) << run.output();
    run.Signal(SIGINT);
    EXPECT_EQ(run.Exit(), 0) << run.output();
  }
  ASSERT_TRUE(checkout.Start());
  EXPECT_NE(Curl({checkout.url("/")}).find("No customers yet"), std::string::npos);
  checkout.run().Signal(SIGINT);
  EXPECT_EQ(checkout.run().Exit(), 0) << checkout.run().output();
  const std::string settings = RunShFileText(checkout.workingCopy() + "/q7server.conf");
  const std::regex webLine("(^|\n) *web *=");
  EXPECT_EQ(std::distance(std::sregex_iterator(settings.begin(), settings.end(), webLine),
                          std::sregex_iterator()),
            1)
      << settings;
  EXPECT_NE(settings.find("web-listen-address = 127.0.0.1\n"), std::string::npos) << settings;
}

// What a person sees who opens the URL run.sh prints: headless Chromium
// shows the index page with the customers' names.
TEST(RunSh, ChromiumShowsTheCustomersOnTheIndexPage) {
  if (!apptest::HaveProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
  RunShCheckout checkout;
  ASSERT_TRUE(checkout.Start());
  ASSERT_TRUE(checkout.StoreTheReadmesCustomers());
  const auto dom = [&](const std::string& path) {
    const apptest::BrowserScratch scratch;
    return RunProgram(
        scratch.Command({"chromium", "--headless", "--no-sandbox", "--disable-gpu",
                         "--user-data-dir=" + scratch.profile(), "--dump-dom", checkout.url(path)}),
        120000);
  };
  const auto shown = dom("/");
  EXPECT_EQ(ListedNames(shown.out), "Ann Anna Bob") << shown.out << shown.err;
  EXPECT_NE(shown.out.find("<title>Q7 Sample: customers</title>"), std::string::npos) << shown.out;
  // The page's link to the method URL, as the browser shows its answer.
  EXPECT_NE(shown.out.find("<a href=\"/Q7ACTION/CustomerReport\">"), std::string::npos)
      << shown.out;
  const auto report = dom("/Q7ACTION/CustomerReport");
  EXPECT_NE(report.out.find("<p id=\"count\">3 customers, 250 of credit in all.</p>"),
            std::string::npos)
      << report.out << report.err;
  EXPECT_NE(report.out.find("<p id=\"user\">Made for Guest.</p>"), std::string::npos) << report.out;
  checkout.run().Signal(SIGINT);
  EXPECT_EQ(checkout.run().Exit(), 0) << checkout.run().output();
}

}  // namespace
