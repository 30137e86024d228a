// Test support for requests to the running q7server through the client
// library: one request and its reply, where a session that fails fails the
// test; and tables of requests, each row a request with the answer it must
// get, asked in turn on one session.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "client/ClientSession.h"

namespace apptest {

// Sends the request and answers its reply; a session error (no reply at
// all) fails the test with the session's own words.
inline q7client::Reply Ask(q7client::ClientSession* session, SInt16 code,
                           const q7client::Bytes& body = {}) {
  q7client::Reply reply;
  EXPECT_TRUE(session->Request(code, body, &reply))
      << code << ": " << q7client::DescribeSessionError(session->lastError());
  return reply;
}

// A request and the answer it must get: its error code (Reply::code) and
// its data.
struct RequestCase {
  const char* what;
  SInt16 code;
  q7client::Bytes body;
  SInt16 error;
  q7client::Bytes data;
};

// Asks every row in turn on the session and expects its answer.
inline void ExpectAnswers(q7client::ClientSession* session, const std::vector<RequestCase>& cases) {
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.what);
    const q7client::Reply reply = Ask(session, c.code, c.body);
    EXPECT_EQ(reply.code(), c.error);
    EXPECT_EQ(reply.data, c.data);
  }
}

}  // namespace apptest
