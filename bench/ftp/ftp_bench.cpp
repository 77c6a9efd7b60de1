// Uploads of a 4 KB page and a 10 MB file to a local pyftpdlib server (passive): our client
// beside libcurl in this process (no program start-up in its time) uploading the same file to
// the same server, and the 10 MB upload beside a raw loopback TCP transfer of the same bytes.
// Each upload, ours and curl's, opens its own connection and logs in, as a render does.
// Prints the ratios of the mean times at the end.
#include "FtpTestServers.h"
#include "config/ftp/FtpUpload.h"
#include "platform/Tcp.h"
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace {

using namespace kw;
using Clock = std::chrono::steady_clock;

test::TRealFtpServer* g_server = nullptr;
std::map<std::string, double> g_meanSeconds;

std::string FileOf(size_t size) {
    const std::string path = "/tmp/kwftp_bench_" + std::to_string(size);
    std::ofstream(path, std::ios::binary) << std::string(size, 'b');
    return path;
}

// Times each iteration and keeps the mean under `name` for the ratios.
template <class F>
void Timed(benchmark::State& state, const std::string& name, F run) {
    double total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        run();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
        ++n;
    }
    state.SetBytesProcessed(n * state.range(0));
    g_meanSeconds[name + "/" + std::to_string(state.range(0))] = n ? total / static_cast<double>(n) : 0;
}

void BM_KwUpload(benchmark::State& state) {
    const std::string file = FileOf(static_cast<size_t>(state.range(0)));
    TWorkConfig c;
    c.FileOut = file;
    c.FTP = {true, "127.0.0.1", g_server->Port(), true, false, "kw", "secret", "/", "kw.bin"};
    TWorkData work;
    Timed(state, "kw", [&] {
        PrepareUpload(work, c);
        if (!RunUpload(work, c).Ok)
            state.SkipWithError("upload failed");
    });
}

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<FILE*>(file));
}

// One upload with a fresh libcurl handle: its own connection and login, passive mode (PASV, as
// ours), closed afterwards.
bool CurlUpload(const std::string& file, size_t size, const std::string& url) {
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

void BM_CurlUpload(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string file = FileOf(size);
    const std::string url = "ftp://kw:secret@127.0.0.1:" + std::to_string(g_server->Port()) + "/curl.bin";
    Timed(state, "curl", [&] {
        if (!CurlUpload(file, size, url))
            state.SkipWithError("curl failed");
    });
}

void BM_RawLoopback(benchmark::State& state) {
    const std::string bytes(static_cast<size_t>(state.range(0)), 'b');
    Timed(state, "raw", [&] {
        net::TTcpListener l;
        net::TIpv4Endpoint at{{127, 0, 0, 1}, 0};
        (void)l.Listen(at);
        (void)l.LocalEndpoint(at);
        std::thread reader([&] {
            net::TTcpConnection in;
            if (!l.Accept(in, 10000).ok())
                return;
            char buf[65536];
            size_t got = 0;
            while (in.Receive(buf, sizeof buf, got, 10000).ok()) {
            }
        });
        net::TTcpConnection out;
        (void)out.Connect(at, 10000);
        (void)out.SendAll(bytes.data(), bytes.size(), 10000);
        out.Close();
        reader.join();
    });
}

BENCHMARK(BM_KwUpload)->Arg(4096)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlUpload)->Arg(4096)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLoopback)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

double Ratio(const std::string& a, const std::string& b) {
    return g_meanSeconds[b] > 0 ? g_meanSeconds[a] / g_meanSeconds[b] : 0;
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
    curl_global_cleanup();
    const std::string mb10 = std::to_string(10 << 20);
    std::printf("\nratio kw/curl, 4 KB upload:    %.2f\n", Ratio("kw/4096", "curl/4096"));
    std::printf("ratio kw/curl, 10 MB upload:   %.2f\n", Ratio("kw/" + mb10, "curl/" + mb10));
    std::printf("ratio kw upload / raw loopback TCP, 10 MB: %.2f\n", Ratio("kw/" + mb10, "raw/" + mb10));
    return 0;
}
