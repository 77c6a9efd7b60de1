// Uploads of a 4 KB page and a 10 MB file to a local pyftpdlib server (passive): our client
// beside "curl -T" to the same server with the same file, and the 10 MB upload beside a raw
// loopback TCP transfer of the same bytes. Prints the ratios of the mean times at the end.
#include "FtpTestServers.h"
#include "config/ftp/FtpUpload.h"
#include "platform/Tcp.h"
#include <benchmark/benchmark.h>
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

void BM_CurlUpload(benchmark::State& state) {
    const std::string file = FileOf(static_cast<size_t>(state.range(0)));
    const std::string cmd = "curl -s --max-time 60 -T " + file + " ftp://kw:secret@127.0.0.1:" +
                            std::to_string(g_server->Port()) + "/curl.bin";
    Timed(state, "curl", [&] {
        if (std::system(cmd.c_str()) != 0)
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::string mb10 = std::to_string(10 << 20);
    std::printf("\nratio kw/curl, 4 KB upload:    %.2f\n", Ratio("kw/4096", "curl/4096"));
    std::printf("ratio kw/curl, 10 MB upload:   %.2f\n", Ratio("kw/" + mb10, "curl/" + mb10));
    std::printf("ratio kw upload / raw loopback TCP, 10 MB: %.2f\n", Ratio("kw/" + mb10, "raw/" + mb10));
    return 0;
}
