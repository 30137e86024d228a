// The URL kinds and the status page each dispatch result leads to.
#include "server/web/protocol/WebDispatch.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(WebUrlKindsTable, TheFirstRowWhosePrefixStartsTheUrlDecidesInAnyCase) {
  struct Case {
    const char* url;
    SInt16 kind;
  } cases[] = {
      {"/Q7Bin/logo.gif", 0},
      {"/q7img/q7static/x", 0},
      {"/Q7Img/Q7Field/3", 2},  // not the earlier "/Q7Img/Q7res"
      {"/Q7Method/Run", 1},
      {"/Q7METHODX", 1},
      {"/Q7Home", 2},
      {"/cgi-bin/script", 3},
      {"/Q7Stats", 3},
      {"/Q7Refresh", 5},
      {"/Q7Action/Do", 6},
      {"/Q7WSDL/DOC", 6},
      {"/Q7SSI/x", 3},
      {"/index.html", -1},
      {"/shop/cgi-bin/x", -1},  // the dispatch finds "/cgi-bin/" elsewhere itself
      // Only ASCII letters fold: neither the bytes beside 'A' and 'Z' nor a
      // letter of another script stand for one.
      {"/Q7@ction/Do", -1},
      {"/Q7[efresh", -1},
      {"/Q7\xC1"
       "ction/Do",
       -1},
      {"/Q7\xE1"
       "ction/Do",
       -1},
  };
  EXPECT_EQ(kWebUrlKindCount, 34);
  for (const Case& c : cases) EXPECT_EQ(FindWebUrlKind(c.url), c.kind) << c.url;
}

TEST(WebDispatchResults, EachResultLeadsToItsStatusPage) {
  struct Case {
    SInt16 result;
    bool replySent;
    SInt16 page;
  } cases[] = {
      {0, false, 45},     {-120, false, 45},  {-43, false, 45},    {-35, false, 45},
      {-108, false, 46},  {-10, false, 57},   {-3, false, 48},     {-2, false, 52},
      {-10001, false, 0}, {-10051, false, 0}, {-10052, false, 51}, {0, true, 0},
      {-1, false, 51},    {-1, true, 0},      {77, false, 51},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatusPageForResult(c.result, c.replySent), c.page)
        << c.result << (c.replySent ? " sent" : "");
}

}  // namespace
}  // namespace server
