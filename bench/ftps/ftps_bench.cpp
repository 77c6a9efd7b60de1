// FTPS uploads of a 4 KB page and a 10 MB file to a local vsftpd that demands TLS on control and
// data connections and session reuse (passive): our client beside libcurl in this process
// (`curl --ssl-reqd -T` without the program start-up), uploading the same file to the same
// server, and the 10 MB upload beside a raw loopback TCP transfer of the same bytes. Each upload
// opens its own connection, negotiates TLS and logs in, as a render does. The ratios come from
// rounds that run the contenders in turns; each is one of medians.
#include "FtpTestServers.h"
#include "bench/common/ManualTime.h"
#include "delivery/ftp/FtpUpload.h"
#include <curl/curl.h>
#include <cstdio>
#include <fstream>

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

void BM_KwFtpsUpload(benchmark::State& state) {
    const std::string file = FileOf(static_cast<size_t>(state.range(0)));
    Timed(state, [&] { return KwUpload(file); }, state.range(0));
}

void BM_CurlFtpsUpload(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string file = FileOf(size);
    Timed(state, [&] { return CurlUpload(file, size); }, state.range(0));
}

BENCHMARK(BM_KwFtpsUpload)->Arg(4096)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlFtpsUpload)->Arg(4096)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

// `rounds` rounds of our upload, curl's and the raw transfer of `size` bytes, one after another.
TKwCurlRaw InTurns(size_t size, int rounds) {
    const std::string file = FileOf(size);
    return KwCurlRawInTurns(
        rounds, [&] { return KwUpload(file); }, [&] { return CurlUpload(file, size); }, std::string(size, 'b'));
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
    const TKwCurlRaw page = InTurns(4096, 100);
    const TKwCurlRaw big = InTurns(10u << 20, 20);
    curl_global_cleanup();
    if (!page.Ok || !big.Ok) {
        std::fprintf(stderr, "a transfer failed\n");
        return 1;
    }
    std::printf("\nmedians of rounds in turns (kw, curl, raw loopback):\n");
    std::printf("  4 KB:  %.3f ms, %.3f ms, %.3f ms\n", page.Kw * 1e3, page.Curl * 1e3, page.Raw * 1e3);
    std::printf("  10 MB: %.3f ms, %.3f ms, %.3f ms\n", big.Kw * 1e3, big.Curl * 1e3, big.Raw * 1e3);
    std::printf("ratio kw/curl, 4 KB FTPS upload:    %.2f\n", page.Kw / page.Curl);
    std::printf("ratio kw/curl, 10 MB FTPS upload:   %.2f\n", big.Kw / big.Curl);
    std::printf("ratio kw FTPS upload / raw loopback TCP, 10 MB: %.2f\n", big.Kw / big.Raw);
    return 0;
}
