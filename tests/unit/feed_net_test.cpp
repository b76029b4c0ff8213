#include <gtest/gtest.h>

#include <map>

#include "feed/autodial_guard.h"
#include "feed/feed_address.h"
#include "feed/feed_fetch.h"
#include "feed/feed_text.h"
#include "feed/http_reply.h"
#include "feed/rss.h"

using namespace qv;

TEST(FeedAddress, NetworkPrefixes) {
  for (const char* a : {"http://h/p", "HTTP://h/p", "https://h/p", "HtTpS://h/p", "ftp://h/p",
                        "ftp.h.org/p", "www.h.org/p", "WWW.h.org/p"})
    EXPECT_TRUE(IsNetworkAddress(a)) << a;
  for (const char* a : {"C:\\feeds\\a.xml", "feed.xml", "http:/h", "httpx://h/", "", "ww.h/"})
    EXPECT_FALSE(IsNetworkAddress(a)) << a;
}

// Only a file on a local drive is read: every other form could make the system connect
// to a host named in the package, with the user's credentials.
TEST(FeedAddress, LocalFeedsOnlyFromLocalDrives) {
  const DriveIsLocalFn cLocal = [](char d) { return d == 'C' || d == 'c'; };
  EXPECT_EQ(FeedSourceOf("http://h/f.xml", cLocal), FeedSource::Network);
  for (const char* p : {"C:\\feeds\\a.xml", "c:/feeds/a.xml", "C:\\a", "C:\\cone\\com10.xml"})
    EXPECT_EQ(FeedSourceOf(p, cLocal), FeedSource::LocalFile) << p;
  for (const char* p : {"\\\\host\\share\\f.xml", "//host/share/f.xml", "\\\\?\\UNC\\host\\s\\f.xml",
                        "\\\\?\\C:\\f.xml", "\\\\.\\pipe\\p", "\\\\host@80\\f.xml", "\\/host/f.xml",
                        "file://host/f.xml", "f.xml", "feeds\\f.xml", "\\f.xml", "C:f.xml", "C:", "C:\\",
                        "1:\\f.xml", "Z:\\f.xml", "C:\\x\\CON", "C:\\nul.xml", "C:\\x\\com1.txt\\",
                        "C:\\LPT9 .log", ""})
    EXPECT_EQ(FeedSourceOf(p, cLocal), FeedSource::Refused) << p;  // Z: is remote here
  EXPECT_EQ(FeedSourceOf("C:\\f.xml", nullptr), FeedSource::Refused);
}

TEST(FeedAddress, SocketTargetDropsTheSchemePresent) {
  auto t = SocketTarget("http://127.0.0.1:8080/rss/a b+c");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->host, "127.0.0.1");
  EXPECT_EQ(t->port, 8080);
  EXPECT_EQ(t->path, "rss/a b+c");
  t = SocketTarget("HTTP://news.example/");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->host, "news.example");
  EXPECT_EQ(t->port, 80);
  EXPECT_EQ(t->path, "");
  t = SocketTarget("www.example.org/feed");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->host, "www.example.org");
  // No TLS, no FTP, no path, and nothing that could smuggle header text.
  for (const char* a : {"https://h/p", "ftp://h/p", "http://h", "http:///p", "http://h:0/p",
                        "http://h:99999/p", "http://h:8x/p", "http://h\r\nX: y/p", "http://a b/p",
                        "feed.xml"})
    EXPECT_FALSE(SocketTarget(a)) << a;
}

TEST(FeedAddress, ListSplitting) {
  EXPECT_EQ(SplitFeedAddresses("a;;b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitFeedAddresses("a;"), (std::vector<std::string>{"a", ""}));
  std::string many;
  for (int i = 0; i < 100; ++i) many += "x;";
  EXPECT_EQ(SplitFeedAddresses(many).size(), kMaxFeedAddresses);
  const std::string longPiece(kMaxFeedAddressLength + 1, 'a');
  EXPECT_EQ(SplitFeedAddresses(longPiece + ";b"), (std::vector<std::string>{"", "b"}));
  EXPECT_EQ(SplitFeedAddresses(longPiece.substr(1)).front().size(), kMaxFeedAddressLength);
}

TEST(FeedAddress, StartCondition) {
  const std::optional<std::string> pkg = "http://p/";
  const std::optional<std::string> user = "http://u/";
  EXPECT_EQ(FeedAddressesToFetch(true, true, pkg, std::nullopt), "http://p/");
  EXPECT_EQ(FeedAddressesToFetch(true, true, pkg, user), "http://u/");
  EXPECT_EQ(FeedAddressesToFetch(true, true, pkg, std::string()), "http://p/");
  EXPECT_FALSE(FeedAddressesToFetch(false, true, pkg, user));          // preview
  EXPECT_FALSE(FeedAddressesToFetch(true, false, pkg, user));          // switched off
  EXPECT_FALSE(FeedAddressesToFetch(true, true, std::string(), user)); // package lists none
  EXPECT_FALSE(FeedAddressesToFetch(true, true, std::nullopt, user));
}

TEST(FeedAddress, Base64) {
  EXPECT_EQ(Base64Coder(""), "");
  EXPECT_EQ(Base64Coder("f"), "Zg==");
  EXPECT_EQ(Base64Coder("fo"), "Zm8=");
  EXPECT_EQ(Base64Coder("foo"), "Zm9v");
  EXPECT_EQ(Base64Coder("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64Coder("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(Base64Coder("\xFF\xFE\x00"), "//4=");
  EXPECT_EQ(Base64Coder(std::string("\xFB\xFF\x00", 3)), "+/8A");
}

namespace {
struct FakeAutodial : AutodialStore {
  int value = 1;  // autodial on
  std::vector<int> writes;
  int Get() override { return value; }
  void Set(int state) override { writes.push_back(value = state); }
};
}  // namespace

// Autodial is off only while a fetch runs and comes back exactly once, also when the run
// ends in the middle of a fetch; after the end no fetch turns it off again.
TEST(Autodial, RestoredOnceOnEveryPath) {
  FakeAutodial store;
  AutodialGuard guard(store);
  ASSERT_TRUE(guard.BeginFetch());
  EXPECT_EQ(store.value, 0);
  guard.EndFetch();
  EXPECT_EQ(store.value, 1);
  ASSERT_TRUE(guard.BeginFetch());
  guard.EndRun();  // closed while the fetch hangs
  EXPECT_EQ(store.value, 1);
  guard.EndFetch();  // the fetch returns late
  EXPECT_FALSE(guard.BeginFetch());
  guard.EndRun();
  EXPECT_EQ(store.writes, (std::vector<int>{0, 1, 0, 1}));
  FakeAutodial unset;
  unset.value = -1;
  AutodialGuard untouched(unset);
  EXPECT_TRUE(untouched.BeginFetch());
  untouched.EndRun();
  EXPECT_TRUE(unset.writes.empty());
}

TEST(HttpRequest, PlainAndThroughAProxy) {
  HttpTarget t{"127.0.0.1", 8080, "a b+c/\xC3\xA9"};
  EXPECT_EQ(EncodeRequestPath("a b+c"), "a%20b+c");
  EXPECT_EQ(EncodeRequestPath("q?x=1&y=%41"), "q?x=1&y=%41");
  EXPECT_EQ(*BuildHttpRequest(t, {}),
            "GET /a%20b+c/%C3%A9 HTTP/1.0\r\nHost: 127.0.0.1:8080\r\nUser-Agent: QuorvexPKSV/1.0 (socket)\r\n"
            "Connection: close\r\n\r\n");
  HttpProxy proxy{true, "proxy", 3128, true, "Aladdin", "open sesame"};
  EXPECT_EQ(*BuildHttpRequest(HttpTarget{"news.example", 80, "rss"}, proxy),
            "GET http://news.example/rss HTTP/1.0\r\nHost: news.example\r\nUser-Agent: QuorvexPKSV/1.0 (socket)\r\n"
            "Connection: close\r\nProxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n");
  proxy.authenticate = false;
  EXPECT_EQ(BuildHttpRequest(HttpTarget{"h", 80, ""}, proxy)->find("Proxy-Authorization"), std::string::npos);
  proxy.authenticate = true;
  proxy.password = "x\r\nEvil: 1";
  EXPECT_FALSE(BuildHttpRequest(HttpTarget{"h", 80, ""}, proxy));
  EXPECT_TRUE(EncodeRequestPath(std::string(kMaxRequestPath, 'a')));
  EXPECT_FALSE(EncodeRequestPath(std::string(kMaxRequestPath + 1, 'a')));
  EXPECT_FALSE(EncodeRequestPath(std::string(342, ' ')));  // 1026 once encoded
}

namespace {
HttpReplyParser::State FeedBytewise(HttpReplyParser& p, std::string_view reply) {
  for (char c : reply) p.Feed(std::string_view(&c, 1));
  return p.GetState();
}
using S = HttpReplyParser::State;
}  // namespace

TEST(HttpReply, BodiesOfEveryShape) {
  HttpReplyParser a;
  EXPECT_EQ(FeedBytewise(a, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello-extra"), S::Done);
  EXPECT_EQ(a.Body(), "hello");
  HttpReplyParser b;
  b.Feed("HTTP/1.1 200 OK\nServer: x\n\nuntil the end");
  EXPECT_EQ(b.Finish(), S::Done);
  EXPECT_EQ(b.Body(), "until the end");
  HttpReplyParser c;
  EXPECT_EQ(FeedBytewise(c, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                            "5;ext=1\r\nhello\r\nA\r\n, chunked!\r\n0\r\nX-T: 1\r\n\r\n"),
            S::Done);
  EXPECT_EQ(c.Body(), "hello, chunked!");
  HttpReplyParser d;
  EXPECT_EQ(d.Feed("HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n"), S::Done);
  EXPECT_EQ(d.Body(), "");
}

TEST(HttpReply, FailuresAreBounded) {
  HttpReplyParser notFound;
  EXPECT_EQ(notFound.Feed("HTTP/1.0 404 Not Found\r\n\r\n<rss "), S::Failed);
  EXPECT_EQ(notFound.StatusCode(), 404);
  HttpReplyParser redirect;
  EXPECT_EQ(redirect.Feed("HTTP/1.1 301 Moved\r\n"), S::Failed);
  HttpReplyParser bare;  // a reply without a status line is not taken as a feed
  EXPECT_EQ(bare.Feed("<rss version=\"2.0\">\n"), S::Failed);
  HttpReplyParser truncated;
  truncated.Feed("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  EXPECT_EQ(truncated.Finish(), S::Failed);
  HttpReplyParser unfinishedChunks;
  unfinishedChunks.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel");
  EXPECT_EQ(unfinishedChunks.Finish(), S::Failed);
  HttpReplyParser badChunk;
  EXPECT_EQ(badChunk.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), S::Failed);
  HttpReplyParser gzip;
  EXPECT_EQ(gzip.Feed("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n"), S::Failed);
  HttpReplyParser twoLengths;
  EXPECT_EQ(twoLengths.Feed("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n"), S::Failed);
}

TEST(HttpReply, Caps) {
  HttpReplyParser declared(100);
  EXPECT_EQ(declared.Feed("HTTP/1.0 200 OK\r\nContent-Length: 101\r\n\r\n"), S::Failed);
  HttpReplyParser endless(100);
  endless.Feed("HTTP/1.0 200 OK\r\n\r\n");
  EXPECT_EQ(endless.Feed(std::string(60, 'x')), S::Body);
  EXPECT_EQ(endless.Feed(std::string(60, 'x')), S::Failed);
  HttpReplyParser bigChunk(100);
  EXPECT_EQ(bigChunk.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n65\r\n"), S::Failed);
  HttpReplyParser manyChunks(100);
  manyChunks.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
  for (int i = 0; i < 20 && manyChunks.GetState() != S::Failed; ++i) manyChunks.Feed("A\r\n0123456789\r\n");
  EXPECT_EQ(manyChunks.GetState(), S::Failed);
  HttpReplyParser headers;
  headers.Feed("HTTP/1.0 200 OK\r\n");
  for (int i = 0; i < 10000 && headers.GetState() != S::Failed; ++i) headers.Feed("X-Pad: 0123456789\r\n");
  EXPECT_EQ(headers.GetState(), S::Failed);
  HttpReplyParser longLine;
  EXPECT_EQ(longLine.Feed("HTTP/1.0 200 " + std::string(kMaxReplyHeaderBytes + 1, 'x')), S::Failed);
}

// Chunk-size lines and chunk ends are the body's framing: they count against the body
// cap (with the body), never against the headers' allowance.
TEST(HttpReply, ChunkFramingCountsAgainstTheBodyCapOnly) {
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string chunks;
  for (int i = 0; i < 100000; ++i) chunks += "1\r\nx\r\n";
  HttpReplyParser many;
  EXPECT_EQ(many.Feed(head + chunks + "0\r\nX-T: 1\r\n\r\n"), S::Done);
  EXPECT_EQ(many.Body(), std::string(100000, 'x'));
  HttpReplyParser framed(2000);  // 1500 body bytes under the cap, with 7500 of framing
  EXPECT_EQ(framed.Feed(head + chunks.substr(0, 1500 * 6)), S::Failed);
}

TEST(FeedText, DecodedIntoTheCodePage) {
  // Native builds convert to Windows-1252.
  EXPECT_EQ(DecodeFeedBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>Caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>Caf\xE9 \x80 ?");
  EXPECT_EQ(DecodeFeedBytes("\xEF\xBB\xBFna\xC3\xAFve"), "na\xEFve");
  EXPECT_EQ(DecodeFeedBytes("r\xC3\xA9sum\xC3\xA9"), "r\xE9sum\xE9");                // undeclared UTF-8
  EXPECT_EQ(DecodeFeedBytes("r\xE9sum\xE9 \x80"), "r\xE9sum\xE9 \x80");               // undeclared, not UTF-8
  EXPECT_EQ(DecodeFeedBytes("<?xml encoding='ISO-8859-1'?>\xE9"), "<?xml encoding='ISO-8859-1'?>\xE9");
  EXPECT_EQ(DecodeFeedBytes("<?xml encoding=\"utf-8\"?>\xE9x"), "<?xml encoding=\"utf-8\"?>?x");
  EXPECT_EQ(DecodeFeedBytes(std::string("\xFF\xFE" "A\0\xE9\0\xAC\x20", 8)), "A\xE9\x80");
  EXPECT_EQ(DecodeFeedBytes(std::string("\xFE\xFF\0A\0\xE9", 6)), "A\xE9");
  EXPECT_EQ(DecodeFeedBytes(std::string("a\0b", 3)), "ab");
  EXPECT_EQ(DetectFeedEncoding("<?xml encoding=\"KOI8-R\"?>"), FeedEncoding::Unknown);
  EXPECT_EQ(DecodeFeedBytes("\xF0\x9F\x98\x80"), "?");  // one default character per character
}

namespace {
class FakeFetcher : public FeedFetcher {
 public:
  std::map<std::string, std::string> texts;
  std::vector<std::string> asked;
  std::string FetchFeedText(const std::string& address) override {
    asked.push_back(address);
    auto it = texts.find(address);
    return it == texts.end() ? std::string() : it->second;
  }
};
std::string SmallFeed(const std::string& title, const std::string& item) {
  return "<rss version=\"2.0\"><channel><title>" + title + "</title><item><title>" + item +
         "</title></item></channel></rss>";
}
}  // namespace

TEST(FeedLoop, PiecesInOrder) {
  FakeFetcher f;
  f.texts["a"] = SmallFeed("A", "a1");
  f.texts["b"] = SmallFeed("B", "b1 &amp;#65;");
  FeedSession session;
  CRssChannel& channel = session.channel;
  CThreadData& record = session.record;
  record.m_strAddresses = "a;;b";
  RunFeedLoop(session, f);
  EXPECT_EQ(f.asked, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(record.m_nDelivered.load(), 1);
  EXPECT_EQ(record.m_nFinished.load(), 1);
  ASSERT_EQ(channel.GetItemCount(), 2);
  EXPECT_EQ(channel.GetItem(1)->m_strTitle, "b1 A");
}

TEST(FeedLoop, OnlyTheSecondAnswers) {
  FakeFetcher f;
  f.texts["good"] = SmallFeed("G", "g1");
  f.texts["broken"] = "<rss version=\"2.0\"><channel><title>Broken</title><item><title>half";
  FeedSession session;
  CRssChannel& channel = session.channel;
  CThreadData& record = session.record;
  record.m_strAddresses = "silent;broken;good";
  RunFeedLoop(session, f);
  EXPECT_EQ(record.m_nDelivered.load(), 1);
  ASSERT_EQ(channel.GetItemCount(), 1);
  EXPECT_EQ(channel.GetItem(0)->FeedTitle(), "G");
}

TEST(FeedLoop, NothingDeliveredStillFinishes) {
  FakeFetcher f;
  f.texts["huge"] = SmallFeed("H", "h") + std::string(kMaxFeedBytes, ' ');
  FeedSession session;
  CRssChannel& channel = session.channel;
  CThreadData& record = session.record;
  for (const char* list : {"", "missing", "huge", ";;", "huge;missing"}) {
    record.m_strAddresses = list;
    RunFeedLoop(session, f);
    EXPECT_EQ(record.m_nDelivered.load(), 0) << list;
    EXPECT_EQ(record.m_nFinished.load(), 1) << list;
  }
  EXPECT_EQ(channel.GetItemCount(), 0);
  FeedSession noChannel;
  noChannel.record.m_strAddresses = "huge";
  noChannel.record.m_pChannel = nullptr;
  RunFeedLoop(noChannel, f);
  EXPECT_EQ(noChannel.record.m_nFinished.load(), 1);
}

// Whatever the fetch or the parse throws (memory running out first of all) ends the loop
// as finished with nothing delivered: the saver goes on without a box.
TEST(FeedLoop, AThrowFinishesWithoutDelivery) {
  struct Throwing : FeedFetcher {
    std::string FetchFeedText(const std::string&) override { throw std::bad_alloc(); }
  } f;
  FeedSession session;
  CThreadData& record = session.record;
  for (const char* list : {"a", "a;b"}) {
    record.m_strAddresses = list;
    EXPECT_NO_THROW(RunFeedLoop(session, f));
    EXPECT_EQ(record.m_nDelivered.load(), 0) << list;
    EXPECT_EQ(record.m_nFinished.load(), 1) << list;
  }
}

// The run's end cancels the session: no address after the one under way is fetched, the
// text that arrives late is not parsed, and nothing is delivered.
TEST(FeedLoop, CancelStopsBeforeTheNextAddress) {
  struct CancellingFetcher : FakeFetcher {
    FeedCancel* cancel = nullptr;
    std::string FetchFeedText(const std::string& address) override {
      std::string text = FakeFetcher::FetchFeedText(address);
      if (address == "b") cancel->Cancel();  // the run ends while b is fetched
      return text;
    }
  };
  for (const char* list : {"a;b;c", "b"}) {
    CancellingFetcher f;
    for (const char* a : {"a", "b", "c"}) f.texts[a] = SmallFeed(a, a);
    FeedSession session;
    f.cancel = &session.cancel;
    session.record.m_strAddresses = list;
    RunFeedLoop(session, f);
    EXPECT_EQ(f.asked.back(), "b") << list;
    EXPECT_EQ(session.channel.GetItemCount(), list[0] == 'a' ? 1 : 0) << list;  // a's, not b's
    EXPECT_EQ(session.record.m_nDelivered.load(), 0) << list;
    EXPECT_EQ(session.record.m_nFinished.load(), 1) << list;
  }
}

// Every deadline of a fetch ends as soon as the session is cancelled.
TEST(FeedSessionCancel, DeadlinePassesAtTheCancel) {
  static uint64_t now = 1000;
  const FeedDeadline::Clock clock = [] { return now; };
  FeedCancel cancel;
  const FeedDeadline deadline(cancel, clock, 500);
  now = 1200;
  EXPECT_FALSE(deadline.Passed());
  EXPECT_EQ(deadline.MsLeft(), 300u);
  cancel.Cancel();
  EXPECT_TRUE(deadline.Passed());
  EXPECT_EQ(deadline.MsLeft(), 0u);
  FeedCancel other;
  const FeedDeadline late(other, clock, 500);
  now = 1700;
  EXPECT_TRUE(late.Passed());
}

// What a blocking call registers runs once when the session is cancelled, never after
// the call disarmed it, and not at all when the call would start after the cancel; the
// call learns whether its handle was closed under it.
TEST(FeedSessionCancel, InterruptersRunOnceWhileArmed) {
  FeedCancel cancel;
  int closedA = 0, closedB = 0, closedC = 0;
  const FeedCancel::Token a = cancel.Arm([&] { ++closedA; });
  const FeedCancel::Token b = cancel.Arm([&] { ++closedB; });
  EXPECT_FALSE(cancel.Disarm(b));  // returned in time: nothing closed
  cancel.Cancel();
  cancel.Cancel();
  EXPECT_TRUE(cancel.Cancelled());
  EXPECT_EQ(closedA, 1);
  EXPECT_EQ(closedB, 0);
  EXPECT_TRUE(cancel.Disarm(a));  // its handle is gone: not to be closed again
  EXPECT_FALSE(cancel.Disarm(a));
  EXPECT_EQ(cancel.Arm([&] { ++closedC; }), 0u);
  EXPECT_EQ(closedC, 0);
  EXPECT_FALSE(cancel.Disarm(0));
}

TEST(FeedLoop, OurSampleFeeds) {
  FakeFetcher f;
  for (const char* name : {"news_utf8.xml", "second.xml", "latin1.xml"}) {
    FILE* file = std::fopen((std::string(QV_TEST_DATA_DIR) + "/feed/" + name).c_str(), "rb");
    ASSERT_TRUE(file) << name;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
    std::fclose(file);
    f.texts[name] = text;
  }
  FeedSession session;
  CRssChannel& channel = session.channel;
  CThreadData& record = session.record;
  record.m_strAddresses = "news_utf8.xml;second.xml;latin1.xml";
  RunFeedLoop(session, f);
  ASSERT_EQ(channel.GetItemCount(), 6);
  const CRssItem& first = *channel.GetItem(0);
  EXPECT_EQ(first.m_strTitle, "Cr\xE8me br\xFBl\xE9" "e wins the harbour bake-off");
  EXPECT_EQ(first.m_strDate, "June 10, 2003");
  EXPECT_EQ(first.m_strDescription, "The jury tasted forty entries.\r\nSe\xF1or Pe\xF1" "a took the prize.\r\n");
  EXPECT_EQ(first.m_strGuid, "");
  const CRssItem& second = *channel.GetItem(1);
  EXPECT_EQ(second.m_strTitle, "Ferry timetable changes on Monday");
  EXPECT_EQ(second.m_strDate, "June 4, 2003");
  EXPECT_EQ(second.m_strDescription,
            "Departures move by ten minutes.\r\nTickets stay the same &amp; so do the fares.\r\n");
  EXPECT_EQ(channel.GetItem(2)->m_strTitle, "Lighthouse open for visits \x96 weekends only");
  EXPECT_EQ(channel.GetItem(2)->m_strDescription, "No description.");
  EXPECT_EQ(channel.GetItem(3)->FeedTitle(), "Second Feed");
  EXPECT_EQ(channel.GetItem(5)->m_strTitle, "Na\xEFve r\xE9sum\xE9");
  EXPECT_EQ(channel.GetItem(5)->m_strDescription, "\x80 5");
  EXPECT_EQ(channel.m_strTitle, "Caf\xE9 Latin");
}
