// The HTTP(S) target against a real recording server on 127.0.0.1 (http_server.py), through the
// render as the program runs it: GET with the URL's values percent-encoded from each code page,
// POST and PUT bodies byte-identical to the page, non-2xx red with the server's status line and
// never the password, HTTPS refused by default and accepted by the certificate's fingerprint,
// redirects followed a few times (credentials only to their origin), a silent server red within
// the bound. Natively over libcurl, under Wine over WinHTTP.
#include "delivery/DeliveryTargets.h"
#include "delivery/http/HttpDelivery.h"
#include "platform/Tcp.h"
#include "render/CodePages.h"
#include "tests/delivery/HttpTestServer.h"
#include "tests/delivery/RenderedUpload.h"
#include "tests/support/ShippedMessages.h"
#include "tests/platform/TempFolder.h"
#include <gtest/gtest.h>
#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#endif
#include <chrono>
#include <string>
#include <thread>
#include <cstdio>

namespace {

// The failures read as the English program shows them.
const auto* const kEnglish = ::testing::AddGlobalTestEnvironment(new kw::test::TEnglishMessages);

using namespace kw;

const std::string ArtistKino = "\xCA\xE8\xED\xEE";  // "Кино" in Windows-1251, as the host sends it

// The threads of this process.
int ThreadCount() {
#ifdef _WIN32
    const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    int n = 0;
    for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
        n += t.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return n;
#else
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
#endif
}

class HttpTarget : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Ok()) << "the recording HTTP server did not start";
        TBroadcastState state;
        state.Song.Artist = ArtistKino;
        state.Song.Title = "A&B c=d/e";
        render.Publish(state);
    }

    TWorkConfig Config(uint8_t method, const std::string& url, const std::string& out = "page.html") {
        dir.Write("page.tpl", "<p>!KW!SongArtist - !KW!SongTitle</p>\n{\"x\":1}");
        TWorkConfig c;
        c.Section = c.Name = "File1";
        c.FileIn = dir.Path("page.tpl");
        c.FileOut = dir.Path(out);
        SetTargetChoice(c, tcHTTP);
        c.HTTP.Method = method;
        c.HTTP.URL = url;
        c.HTTP.Login = "source";
        c.HTTP.Password = "hackme-secret";
        return c;
    }
    std::string Http(const std::string& target) { return "http://127.0.0.1:" + std::to_string(server.Port()) + target; }
    std::string Https(const std::string& target) {
        return "https://127.0.0.1:" + std::to_string(server.TlsPort()) + target;
    }
    std::string Render(const TWorkConfig& c) { return render.Render(work, c); }
    void ExpectOk(const std::string& status, const char* label = "(HTTP 200)") {
        EXPECT_EQ(status.substr(16), label) << status;
        EXPECT_EQ(work->Show.Tone(), TStatusTone::Normal);
    }
    void ExpectRed(const std::string& status) {
        EXPECT_EQ(status.rfind("0 HTTP: ", 0), 0u) << status;
        // No form of the password: as it is, percent-encoded, or in "source:hackme-secret" Base64.
        for (const char* secret : {"hackme-secret", "hackme%2Dsecret", "c291cmNlOmhhY2ttZS1zZWNyZXQ"})
            EXPECT_EQ(status.find(secret), std::string::npos) << status;
        EXPECT_EQ(work->Show.Tone(), TStatusTone::Failure);
        EXPECT_TRUE(work->Show.Take().LogIt);
    }

    kw::test::THttpTestServer server;
    kwtest::TTempFolder dir;
    std::shared_ptr<THttpDelivery> target = std::make_shared<THttpDelivery>();
    kw::test::TRenderedUpload render{WithMaskedFailures(target)};
    TWorkPtr work = std::make_shared<TWorkData>();
};

TEST_F(HttpTarget, GetSendsTheValuesPercentEncodedFromEachCodePage) {
    const std::pair<uint8_t, std::string> cases[] = {
        {cpWindows1251, "%CA%E8%ED%EE"}, {cpUTF8, "%D0%9A%D0%B8%D0%BD%D0%BE"}, {cpKOI8R, "%EB%C9%CE%CF"}};
    for (const auto& [codePage, artist] : cases) {
        TWorkConfig c = Config(hmGET, Http("/admin/metadata?mount=/live&mode=updinfo&song=!KW!SongArtist - !KW!SongTitle"));
        c.CodePage = codePage;
        ExpectOk(Render(c));
        const auto r = server.Last();
        EXPECT_EQ(r.Method, "GET");
        // The values are encoded; the template's own space is made safe too.
        EXPECT_EQ(r.Path, "/admin/metadata?mount=/live&mode=updinfo&song=" + artist + "%20-%20A%26B%20c%3Dd%2Fe");
        EXPECT_EQ(r.Header("authorization"), "Basic c291cmNlOmhhY2ttZS1zZWNyZXQ=");  // source:hackme-secret
        EXPECT_EQ(r.Body, "");
    }
}

TEST_F(HttpTarget, PostAndPutSendThePageByteForByte) {
    for (const uint8_t method : {hmPOST, hmPUT}) {
        for (const uint8_t codePage : {cpWindows1251, cpUTF8, cpCP866}) {
            TWorkConfig c = Config(method, Http("/nowplaying"));
            c.CodePage = codePage;
            ExpectOk(Render(c));
            const auto r = server.Last();
            EXPECT_EQ(r.Method, HttpMethodNames[method]);
            EXPECT_EQ(r.Body, dir.Read("page.html"));
            EXPECT_EQ(r.Body.substr(0, 3), "<p>");
            EXPECT_EQ(r.Header("content-type"), DefaultContentType(c.FileOut, codePage));
        }
    }
    TWorkConfig c = Config(hmPOST, Http("/json"), "now.json");
    ExpectOk(Render(c));
    EXPECT_EQ(server.Last().Header("content-type"), "application/json; charset=windows-1251");
    c.HTTP.ContentType = "application/x-kw";
    ExpectOk(Render(c));
    EXPECT_EQ(server.Last().Header("content-type"), "application/x-kw");
}

TEST_F(HttpTarget, AnythingBut2xxIsRedWithTheStatusLine) {
    ExpectOk(Render(Config(hmGET, Http("/status/204"))), "(HTTP 204)");
    for (const char* code : {"404", "500", "401"}) {
        const std::string status = Render(Config(hmPOST, Http(std::string("/status/") + code)));
        ExpectRed(status);
        EXPECT_EQ(status, std::string("0 HTTP: HTTP/1.1 ") + code + " Test Reason");
    }
}

TEST_F(HttpTarget, HttpsIsCheckedByDefaultAndTrustsOneFingerprint) {
    const int before = server.Count();
    TWorkConfig c = Config(hmPUT, Https("/secure"));
    ExpectRed(Render(c));  // self-signed: the system's check refuses it
    c.HTTP.CertSHA256 = std::string(64, 'a');
    const std::string wrong = Render(c);
    ExpectRed(wrong);
    EXPECT_NE(wrong.find("fingerprint"), std::string::npos) << wrong;
    EXPECT_EQ(server.Count(), before) << "a request reached a server that was not trusted";

    c.HTTP.CertSHA256 = server.Fingerprint();  // as openssl prints it
    ExpectOk(Render(c));
    const auto r = server.Last();
    EXPECT_TRUE(r.Tls);
    EXPECT_EQ(r.Body, dir.Read("page.html"));

    c.HTTP.CertSHA256 = "not a fingerprint";
    ExpectRed(Render(c));

    // The same certificate on a server that speaks nothing newer than TLS 1.1: refused.
    ASSERT_NE(server.OldTlsPort(), 0);
    c.HTTP.URL = "https://127.0.0.1:" + std::to_string(server.OldTlsPort()) + "/secure";
    c.HTTP.CertSHA256 = server.Fingerprint();
    const int beforeOld = server.Count();
    ExpectRed(Render(c));
    EXPECT_EQ(server.Count(), beforeOld) << "a request went out over TLS 1.1";
}

TEST_F(HttpTarget, RedirectsAreFollowedAFewTimesAndCredentialsStayWithTheirOrigin) {
    ExpectOk(Render(Config(hmGET, Http("/redirect/3"))));
    EXPECT_EQ(server.Last().Path, "/redirect/0");
    const std::string tooMany = Render(Config(hmGET, Http("/redirect/4")));
    ExpectRed(tooMany);
    EXPECT_NE(tooMany.find("redirect"), std::string::npos) << tooMany;

    ExpectOk(Render(Config(hmPOST, Http("/see-other"))));
    EXPECT_EQ(server.Last().Method, "GET");
    EXPECT_EQ(server.Last().Body, "");

    // localhost and 127.0.0.1 are different origins: the password does not follow.
    const std::string from = "http://localhost:" + std::to_string(server.Port()) + "/elsewhere/" + std::to_string(server.Port());
    ExpectOk(Render(Config(hmGET, from)));
    EXPECT_EQ(server.Last().Path, "/landed");
    EXPECT_EQ(server.Last().Header("authorization"), "<none>");
}

TEST_F(HttpTarget, ARefusedOrSilentServerIsRedWithinTheBound) {
    uint16_t port = 0;
    net::TTcpListener silent;  // accepts (the system does) and never answers
    ASSERT_TRUE(silent.Listen({{127, 0, 0, 1}, 0}, 4).ok());
    net::TIpv4Endpoint at;
    ASSERT_TRUE(silent.LocalEndpoint(at).ok());
    port = at.Port;
    target->Limits.ConnectMs = 2000;
    target->Limits.RestMs = 2000;
    const auto start = std::chrono::steady_clock::now();
    ExpectRed(Render(Config(hmPOST, "http://127.0.0.1:" + std::to_string(port) + "/")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    silent.Close();

    const std::string refused = Render(Config(hmGET, "http://127.0.0.1:" + std::to_string(port) + "/"));
    ExpectRed(refused);
    EXPECT_GT(refused.size(), 12u) << refused;

    ExpectRed(Render(Config(hmGET, "ftp://127.0.0.1/")));
    ExpectRed(Render(Config(hmGET, "http://user:pw@127.0.0.1/")));
}

TEST_F(HttpTarget, AnHttpsRedirectToHttpIsRefusedBeforeAnythingLeavesInClear) {
    TWorkConfig c = Config(hmPUT, Https("/downgrade"));
    c.HTTP.CertSHA256 = server.Fingerprint();
    const int before = server.Count();
    const std::string status = Render(c);
    ExpectRed(status);
    EXPECT_NE(status.find("308"), std::string::npos) << status;
    EXPECT_NE(status.find("https"), std::string::npos) << status;
    ASSERT_EQ(server.Count(), before + 1) << "the page went on to the plain listener";
    EXPECT_TRUE(server.Last().Tls);
}

TEST_F(HttpTarget, AServerEchoingTheCredentialsShowsNoFormOfThePassword) {
    const std::string status = Render(Config(hmPOST, Http("/echo-auth")));
    ExpectRed(status);
    EXPECT_NE(status.find("401 Denied Basic ***"), std::string::npos) << status;
}

TEST_F(HttpTarget, HeaderValuesAndTheAddressesHostComeFromTheWorkAlone) {
    TWorkConfig c = Config(hmPOST, Http("/nowplaying"));
    c.HTTP.ContentType = "text/plain\r\nX-Injected: 1";
    const int before = server.Count();
    ExpectRed(Render(c));
    c = Config(hmGET, "http://!KW!SongTitle/now");
    ExpectRed(Render(c));
    EXPECT_EQ(server.Count(), before);
}

// One bound for the whole delivery: a server that trickles each answer within the per-step
// limits, redirecting again and again, is given up at connect + rest, not per exchange.
TEST_F(HttpTarget, ATricklingServerHoldsTheRenderNoLongerThanItsBound) {
    target->Limits.ConnectMs = 1000;
    target->Limits.RestMs = 1500;
    const int threadsBefore = ThreadCount();
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const std::string status = Render(Config(hmPOST, Http("/trickle")));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        ExpectRed(status);
        std::printf("trickling HTTP server: delivery ended after %lld ms, bound 2500 ms\n",
                    static_cast<long long>(took.count()));
        EXPECT_LT(took, std::chrono::milliseconds(2500 + 1000)) << status;
    }
    // No worker outlives its delivery by more than a second (WinHTTP's runs on a thread of its own).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int threadsAfter = ThreadCount();
    std::printf("threads before three timed-out deliveries: %d, a second after: %d\n", threadsBefore, threadsAfter);
    EXPECT_LE(threadsAfter, threadsBefore);
}

TEST_F(HttpTarget, AHugeResponseBodyIsNotRead) {
    ExpectOk(Render(Config(hmGET, Http("/huge"))));
    std::string sent;
    for (int i = 0; i < 100 && (sent = server.File("huge-sent")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(sent.empty()) << "the server never saw the client go";
    EXPECT_LT(std::stoll(sent), 64ll << 20) << "bytes of the 1 GiB body the client took";
}

} // namespace
