// The storage of answer bodies: an exchange receives into the storage a
// finished answer gave back; one buffer is kept, the larger one, up to a
// bound, and none after unload.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/http.h"
#include "support/soap_server.h"
#include "xml/response_document.h"

namespace {

using kolvarin::platform::BodyStorageKept;
using kolvarin::platform::HttpPost;
using kolvarin::platform::HttpRequest;
using kolvarin::platform::HttpResponse;
using kolvarin::platform::kBodyStorageMax;
using kolvarin::platform::KeepBodyStorage;
using kolvarin::platform::ReleaseBodyStorage;
using kolvarin::xml::ResponseDocument;
using kolvarin_test::Reply;
using kolvarin_test::SoapServer;

// An empty string with room for at least `capacity` bytes.
std::string WithRoom(std::size_t capacity) {
  std::string text;
  text.reserve(capacity);
  return text;
}

class BodyStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    Reply reply;
    reply.body = answer_;
    server_.SetStandingReply(reply);
    Post();  // whatever storage earlier tests left goes with this answer
    ASSERT_EQ(BodyStorageKept(), 0u);
  }

  HttpResponse Post() {
    HttpRequest request;
    EXPECT_TRUE(kolvarin::platform::SplitUrl(server_.Url(), &request.url));
    request.body = "<r/>";
    request.receive_timeout_ms = 5000;
    return HttpPost(request);
  }

  const std::string answer_ = "<answer>" + std::string(3000, 'a') + "</answer>";
  SoapServer server_;
};

TEST_F(BodyStorage, AnExchangeReceivesIntoTheKeptStorage) {
  std::string old(100000, 'x');  // an earlier, longer answer
  const char* storage = old.data();
  KeepBodyStorage(std::move(old));
  EXPECT_GE(BodyStorageKept(), 100000u);

  HttpResponse response = Post();
  ASSERT_EQ(response.outcome, HttpResponse::Outcome::kAnswered);
  EXPECT_EQ(response.body, answer_);
  EXPECT_EQ(response.body.data(), storage);
  EXPECT_EQ(BodyStorageKept(), 0u);  // taken by the exchange
}

TEST_F(BodyStorage, KeepsTheLargerBufferUpToTheBound) {
  std::string first = WithRoom(1000);
  std::size_t first_capacity = first.capacity();
  KeepBodyStorage(std::move(first));
  EXPECT_EQ(BodyStorageKept(), first_capacity);

  KeepBodyStorage(WithRoom(first_capacity / 2));
  EXPECT_EQ(BodyStorageKept(), first_capacity);

  std::string larger = WithRoom(first_capacity * 4);
  std::size_t larger_capacity = larger.capacity();
  KeepBodyStorage(std::move(larger));
  EXPECT_EQ(BodyStorageKept(), larger_capacity);

  KeepBodyStorage(WithRoom(kBodyStorageMax + 1));  // never touched: costs no memory
  EXPECT_EQ(BodyStorageKept(), larger_capacity);
}

TEST_F(BodyStorage, AResponseDocumentGivesItsBodyBack) {
  std::string body = WithRoom(50000);
  body = "<r><a>1</a></r>";
  std::size_t capacity = body.capacity();
  {
    ResponseDocument doc;
    ASSERT_TRUE(doc.Load(std::move(body)));
    EXPECT_EQ(BodyStorageKept(), 0u);  // still read from
  }
  EXPECT_EQ(BodyStorageKept(), capacity);

  // Loading another body gives the one before back; the new one reads whole.
  Post();
  ASSERT_EQ(BodyStorageKept(), 0u);
  std::string first = WithRoom(60000);
  first = "<r><a>1</a></r>";
  capacity = first.capacity();
  ResponseDocument doc;
  ASSERT_TRUE(doc.Load(std::move(first)));
  ASSERT_TRUE(doc.Load("<s><b>2</b></s>"));
  EXPECT_EQ(BodyStorageKept(), capacity);
  EXPECT_EQ(kolvarin::xml::Text(doc.First("b")), "2");
  EXPECT_TRUE(doc.First("a").empty());
}

TEST(BodyStorageDeathTest, NothingIsKeptAfterRelease) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        KeepBodyStorage(WithRoom(100000));
        if (BodyStorageKept() == 0) _exit(1);
        ReleaseBodyStorage();
        if (BodyStorageKept() != 0) _exit(2);
        KeepBodyStorage(WithRoom(100000));
        _exit(BodyStorageKept() == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
