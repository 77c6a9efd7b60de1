// FTPS uploads of a 4 KB page and a 10 MB file to a local vsftpd that demands TLS on control and
// data connections and session reuse (passive): our client beside a bare client that does the
// same steps over the same TLS and TCP seams and nothing else (no waits, no checks beyond the
// reply codes), uploading the same file to the same server; and the 10 MB upload beside a raw
// loopback TCP transfer of the same bytes. libcurl's upload is shown too but is no reference:
// it waits about 200 ms of its own in the data connection's handshake. Each upload opens its own
// connection, negotiates TLS and logs in, as a render does. The ratios come from rounds that
// run the contenders in turns; each is one of medians.
#include "FtpTestServers.h"
#include "bench/common/ManualTime.h"
#include "delivery/ftp/FtpUpload.h"
#include <curl/curl.h>
#include "platform/Tls.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using namespace kw;
using namespace kw::bench;

test::TRealFtpServer* g_server = nullptr;
std::string g_fingerprint;

std::string FileOf(size_t size) {
    const std::string path = "/tmp/kwftps_bench_" + std::to_string(size);
    std::ofstream(path, std::ios::binary) << std::string(size, 'b');
    return path;
}

bool KwUpload(const std::string& file) {
    TWorkConfig c;
    c.FileOut = file;
    c.FTP.Use = true;
    c.FTP.Server = "127.0.0.1";
    c.FTP.Port = g_server->Port();
    c.FTP.Passive = true;
    c.FTP.Login = "anonymous";
    c.FTP.Password = "kw@example";
    c.FTP.Folder = "/incoming";
    c.FTP.RemoteName = "kw.bin";
    c.FTP.Tls = true;
    c.FTP.TlsSha256 = g_fingerprint;
    TWorkData work;
    PrepareUpload(work, c);
    return RunUpload(work, c).Ok;
}

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<FILE*>(file));
}

// `curl --ssl-reqd -T file`: explicit TLS required, passive, a fresh handle (own connection).
// The certificate is the test's own: curl trusts it as the file it is, we by its fingerprint.
bool CurlUpload(const std::string& file, size_t size) {
    const std::string url = "ftp://anonymous:kw%40example@127.0.0.1:" + std::to_string(g_server->Port()) +
                            "/incoming/curl.bin";
    const std::string ca = g_server->Dir() + "/certs/good.pem";
    FILE* in = std::fopen(file.c_str(), "rb");
    CURL* curl = in ? curl_easy_init() : nullptr;
    bool ok = false;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFromFile);
        curl_easy_setopt(curl, CURLOPT_READDATA, in);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
        const CURLcode rc = curl_easy_perform(curl);
        ok = rc == CURLE_OK;
        if (!ok)
            std::fprintf(stderr, "curl: %s\n", curl_easy_strerror(rc));
        curl_easy_cleanup(curl);
    }
    if (in)
        std::fclose(in);
    return ok;
}

// The bare client: AUTH TLS, login, PBSZ, PROT P, TYPE I, CWD, PASV, STOR over a TLS data
// connection that reuses the control session, QUIT.
class TBareFtps {
public:
    bool Upload(const std::string& name, const std::string& bytes) {
        net::TTcpConnection tcp;
        const net::TIpv4Endpoint server{{127, 0, 0, 1}, static_cast<uint16_t>(g_server->Port())};
        if (!tcp.Connect(server, Limit).ok() || Reply(&tcp) != 220 || !Send(&tcp, "AUTH TLS") || Reply(&tcp) != 234)
            return false;
        if (!control_.Handshake(std::move(tcp), Check(), Limit).ok())
            return false;
        const int user = Command("USER anonymous");
        const bool ok = (user == 230 || (user == 331 && Command("PASS kw@example") == 230)) && Command("PBSZ 0") == 200 && Command("PROT P") == 200 && Command("TYPE I") == 200 &&
                        Command("CWD /incoming") == 250 && Store(name, bytes) && Command("QUIT") == 221;
        control_.Close();
        return ok;
    }

private:
    static constexpr int Limit = 30000;
    static net::TTlsPeerCheck Check() { return {"127.0.0.1", g_fingerprint}; }

    bool Store(const std::string& name, const std::string& bytes) {
        if (Command("PASV") != 227)
            return false;
        int h[4], p[2];
        const size_t open = last_.find('(');
        if (open == std::string::npos ||
            std::sscanf(last_.c_str() + open, "(%d,%d,%d,%d,%d,%d)", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1]) != 6)
            return false;
        net::TTcpConnection tcp;
        const net::TIpv4Endpoint data{{127, 0, 0, 1}, static_cast<uint16_t>(p[0] * 256 + p[1])};
        if (!tcp.Connect(data, Limit).ok() || Command("STOR " + name) != 150)
            return false;
        net::TTlsStream stream;
        if (!stream.Handshake(std::move(tcp), Check(), Limit, &control_).ok() ||
            !stream.SendAll(bytes.data(), bytes.size(), Limit).ok())
            return false;
        stream.Close();
        return Reply(nullptr) == 226;
    }
    int Command(const std::string& line) { return Send(nullptr, line) ? Reply(nullptr) : 0; }
    bool Send(net::TTcpConnection* tcp, const std::string& line) {
        const std::string out = line + "\r\n";
        return tcp ? tcp->SendAll(out.data(), out.size(), Limit).ok() : control_.SendAll(out.data(), out.size(), Limit).ok();
    }
    // The code of the next reply (its last line "NNN text"), 0 on failure.
    int Reply(net::TTcpConnection* tcp) {
        for (;;) {
            const size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                last_ = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                if (last_.size() >= 4 && last_[3] == ' ')
                    return std::atoi(last_.c_str());
                continue;
            }
            char chunk[4096];
            size_t got = 0;
            const net::TNetStatus st = tcp ? tcp->Receive(chunk, sizeof chunk, got, Limit)
                                           : control_.Receive(chunk, sizeof chunk, got, Limit);
            if (!st.ok() || got == 0)
                return 0;
            buffer_.append(chunk, got);
        }
    }

    net::TTlsStream control_;
    std::string buffer_, last_;
};

bool BareUpload(const std::string& bytes) {
    TBareFtps client;
    return client.Upload("bare.bin", bytes);
}

void BM_KwFtpsUpload(benchmark::State& state) {
    const std::string file = FileOf(static_cast<size_t>(state.range(0)));
    Timed(state, [&] { return KwUpload(file); }, state.range(0));
}

void BM_CurlFtpsUpload(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string file = FileOf(size);
    Timed(state, [&] { return CurlUpload(file, size); }, state.range(0));
}

void BM_BareFtpsUpload(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string bytes(size, 'b');
    Timed(state, [&] { return BareUpload(bytes); }, state.range(0));
}

BENCHMARK(BM_KwFtpsUpload)->Arg(4096)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFtpsUpload)->Arg(4096)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlFtpsUpload)->Arg(4096)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

// `rounds` rounds of our upload, the bare client's, curl's and the raw transfer of `size`
// bytes, one after another: the median seconds of each.
std::vector<double> InTurns(size_t size, int rounds, bool& ok) {
    const std::string file = FileOf(size), bytes(size, 'b');
    return MediansInTurns(rounds,
                          {[&] { return KwUpload(file); }, [&] { return BareUpload(bytes); },
                           [&] { return CurlUpload(file, size); }, [&] { return RawLoopback(bytes.data(), bytes.size()); }},
                          ok);
}

} // namespace

int main(int argc, char** argv) {
    test::TRealFtpServer server("vsftpd-tls");
    if (!server.Ok()) {
        std::fprintf(stderr, "vsftpd did not start\n");
        return 1;
    }
    g_server = &server;
    std::ifstream prints(server.Dir() + "/certs/fingerprints");
    for (std::string name, value; prints >> name >> value;)
        if (name == "good")
            g_fingerprint = value;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool ok = true;
    const std::vector<double> page = InTurns(4096, 100, ok);
    const std::vector<double> big = InTurns(10u << 20, 20, ok);
    curl_global_cleanup();
    if (!ok) {
        std::fprintf(stderr, "a transfer failed\n");
        return 1;
    }
    std::printf("\nmedians of rounds in turns (kw, bare client, curl, raw loopback):\n");
    std::printf("  4 KB:  %.3f ms, %.3f ms, %.3f ms, %.3f ms\n", page[0] * 1e3, page[1] * 1e3, page[2] * 1e3,
                page[3] * 1e3);
    std::printf("  10 MB: %.3f ms, %.3f ms, %.3f ms, %.3f ms\n", big[0] * 1e3, big[1] * 1e3, big[2] * 1e3,
                big[3] * 1e3);
    std::printf("ratio kw/bare client, 4 KB FTPS upload:    %.2f\n", page[0] / page[1]);
    std::printf("ratio kw/bare client, 10 MB FTPS upload:   %.2f\n", big[0] / big[1]);
    std::printf("ratio kw FTPS upload / raw loopback TCP, 10 MB: %.2f\n", big[0] / big[3]);
    return 0;
}
