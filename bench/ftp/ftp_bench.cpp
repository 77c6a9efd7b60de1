// Uploads of a 4 KB page and a 10 MB file to a local pyftpdlib server (passive): our client
// beside libcurl in this process (no program start-up in its time) uploading the same file to
// the same server, and the 10 MB upload beside a raw loopback TCP transfer of the same bytes.
// Each upload, ours and curl's, opens its own connection and logs in, as a render does.
// The ratios at the end come from rounds that run the contenders in turns, so that a change of
// the machine's load falls on both sides alike; each ratio is one of medians.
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

std::string FileOf(size_t size) {
    const std::string path = "/tmp/kwftp_bench_" + std::to_string(size);
    std::ofstream(path, std::ios::binary) << std::string(size, 'b');
    return path;
}

// Our upload of `file` as a render makes it: a client prepared for the work, then the exchange.
bool KwUpload(const std::string& file) {
    TWorkConfig c;
    c.FileOut = file;
    c.FTP = {true, "127.0.0.1", g_server->Port(), true, false, "kw", "secret", "/", "kw.bin", false, ""};
    TWorkData work;
    PrepareUpload(work, c);
    return RunUpload(work, c).Ok;
}

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<FILE*>(file));
}

// One upload with a fresh libcurl handle: its own connection and login, passive mode (PASV, as
// ours), closed afterwards.
bool CurlUpload(const std::string& file, size_t size) {
    const std::string url = "ftp://kw:secret@127.0.0.1:" + std::to_string(g_server->Port()) + "/curl.bin";
    FILE* in = std::fopen(file.c_str(), "rb");
    CURL* curl = in ? curl_easy_init() : nullptr;
    bool ok = false;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFromFile);
        curl_easy_setopt(curl, CURLOPT_READDATA, in);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
        ok = curl_easy_perform(curl) == CURLE_OK;
        curl_easy_cleanup(curl);
    }
    if (in)
        std::fclose(in);
    return ok;
}

void BM_KwUpload(benchmark::State& state) {
    const std::string file = FileOf(static_cast<size_t>(state.range(0)));
    Timed(state, [&] { return KwUpload(file); }, state.range(0));
}

void BM_CurlUpload(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string file = FileOf(size);
    Timed(state, [&] { return CurlUpload(file, size); }, state.range(0));
}

void BM_RawLoopback(benchmark::State& state) {
    const std::string bytes(static_cast<size_t>(state.range(0)), 'b');
    Timed(state, [&] { return RawLoopback(bytes.data(), bytes.size()); }, state.range(0));
}

BENCHMARK(BM_KwUpload)->Arg(4096)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlUpload)->Arg(4096)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLoopback)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

// `rounds` rounds of our upload, curl's and the raw transfer of `size` bytes, one after another.
TKwCurlRaw InTurns(size_t size, int rounds) {
    const std::string file = FileOf(size);
    return KwCurlRawInTurns(
        rounds, [&] { return KwUpload(file); }, [&] { return CurlUpload(file, size); }, std::string(size, 'b'));
}

} // namespace

int main(int argc, char** argv) {
    test::TRealFtpServer server("pyftpdlib");
    if (!server.Ok()) {
        std::fprintf(stderr, "pyftpdlib did not start\n");
        return 1;
    }
    g_server = &server;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const TKwCurlRaw page = InTurns(4096, 200);
    const TKwCurlRaw big = InTurns(10u << 20, 30);
    curl_global_cleanup();
    if (!page.Ok || !big.Ok) {
        std::fprintf(stderr, "a transfer failed\n");
        return 1;
    }
    std::printf("\nmedians of rounds in turns (kw, curl, raw loopback):\n");
    std::printf("  4 KB:  %.3f ms, %.3f ms, %.3f ms\n", page.Kw * 1e3, page.Curl * 1e3, page.Raw * 1e3);
    std::printf("  10 MB: %.3f ms, %.3f ms, %.3f ms\n", big.Kw * 1e3, big.Curl * 1e3, big.Raw * 1e3);
    std::printf("ratio kw/curl, 4 KB upload:    %.2f\n", page.Kw / page.Curl);
    std::printf("ratio kw/curl, 10 MB upload:   %.2f\n", big.Kw / big.Curl);
    std::printf("ratio kw upload / raw loopback TCP, 10 MB: %.2f\n", big.Kw / big.Raw);
    return 0;
}
