// The service client against a local HTTPS server, each beside a peer doing the same work in the
// same run: a 64 MB download into its file (curl), the upload picture of a 4096 x 4096 canvas as
// PNG and Base64 (libpng at level 6 and Qt's Base64), and one reply's dispatch with 100 others
// pending.
#include <benchmark/benchmark.h>
#include <png.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslSocket>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/bench_results.h"
#include "image/plain/image.h"
#include "net/service/keshel_net.h"
#include "net/service/sketch_png.h"
#include "tests/net/service/https_test_server.h"

namespace {

constexpr int kDownloadBytes = 64 << 20;
constexpr int kSide = 4096;

// Times in seconds, filled by the benchmarks and printed by main. A field still at 0 means that no
// result was recorded, and main then leaves its line out.
struct TBest {
    double ours = 0, curl = 0, png = 0, libpng = 0, dispatchMean = 0, dispatchWorst = 0;
};
TBest& Best() {
    static TBest best;
    return best;
}

// The server, scratch folder and authority file that the network benchmarks share. The handler
// captures this, so the object must stay at one address, which the static in Service() ensures. A
// failed step in the constructor returns early with ok still false, and each benchmark that uses
// the service tests ok first.
struct TService {
    net_test::CTestHttpsServer server;
    QTemporaryDir dir;
    QByteArray body = QByteArray(kDownloadBytes, 'b');
    QString caPath;
    bool ok = false;
    TService() {
        if (!net_test::Certificates().ok || !server.start() || !dir.isValid()) return;
        neet::HttpClient::TrustForTests({net_test::Certificates().authority});
        // The port is known only once the server has started. Each network benchmark calls
        // Service() before it builds its client, so the address is in the environment by then.
        qputenv("BRELVANE_SERVICE_PRIMARY", server.hostPort().toUtf8());
        caPath = dir.path() + "/ca.pem";
        QFile ca(caPath);
        if (!ca.open(QIODevice::WriteOnly)) return;
        ca.write(net_test::Certificates().authority.toPem());
        ca.close();
        // The id in the request picks the answer by substring: id=-1 gets none, id=0 gets the 5
        // bytes of "small", and anything else, such as id=1, gets the 64 MB body.
        server.setHandler([this](const net_test::TRequest& r, QSslSocket* s) {
            if (r.target.contains("id=-1")) return;  // held: stays pending
            net_test::CTestHttpsServer::Respond(
                s, 200, r.target.contains("id=0") ? QByteArray("small") : body,
                {{"Content-Disposition", "a; filename=\"d.mdb\""}});
        });
        ok = true;
    }
};
TService& Service() {
    static TService service;
    return service;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return SecondsSince(since);
}

// A client of its own, writing into the service's folder; ready is the brush hook.
void SetUpClient(neet::KeshelNet& net, QObject& owner,
                 std::function<bool(const QString&, const QString&)> ready) {
    net.setDataFolder(Service().dir.path());
    neet::KeshelNet::THooks hooks;
    hooks.brushReady = std::move(ready);
    net.setHooks(hooks);
    net.initNetwork(&owner);
}

// Times the span from the request until replyDispatched has been seen. The hook notes the size of
// the file on disk, which must then equal the full body.
void DownloadOurs(benchmark::State& state) {
    TService& s = Service();
    if (!s.ok) return state.SkipWithError("no server");
    QObject owner;
    neet::KeshelNet net;
    qint64 size = 0;
    SetUpClient(net, owner, [&](const QString& path, const QString&) {
        size = QFileInfo(path).size();
        return true;
    });
    int done = 0;
    QObject::connect(&net, &neet::KeshelNet::replyDispatched, [&] { ++done; });
    for (auto _ : state) {
        // The count runs on across iterations, so the wait looks for a rise above this snapshot:
        // in the second iteration before is 1 and the wait ends at 2.
        const int before = done;
        const auto started = std::chrono::steady_clock::now();
        net.brushDownload(1);
        net_test::WaitUntil([&] { return done > before; });
        KeepBest(Best().ours, Seconds(started));
        if (size != kDownloadBytes) return state.SkipWithError("short download");
    }
}

// The clock starts before the process does, so curl's start-up is part of its time. Its id=1
// request gets the full 64 MB body.
void DownloadCurl(benchmark::State& state) {
    TService& s = Service();
    if (!s.ok) return state.SkipWithError("no server");
    const QString target = s.dir.path() + "/curl.bin";
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        QProcess curl;
        curl.start("curl", {"-s", "--cacert", s.caPath, "-o", target,
                            "https://" + s.server.hostPort() + "/bv_request?id=1"});
        // The server object lives in this process too, so the wait uses the same helper as our own
        // download; QProcess::waitForFinished would block without running the event loop.
        net_test::WaitUntil([&] { return curl.state() == QProcess::NotRunning; });
        KeepBest(Best().curl, Seconds(started));
        // The size check also catches a curl that could not start or broke off. Removing the file
        // afterwards keeps the next iteration from passing on this one's result.
        if (QFileInfo(target).size() != kDownloadBytes) return state.SkipWithError("curl failed");
        QFile::remove(target);
    }
}

const neet::CImage32& Painting() {
    static neet::CImage32 picture = [] {
        neet::CImage32 p(kSide, kSide);
        // Blocks of 64 x 64 pixels, one in three fully transparent. Pixel (0, 0) gives 0 % 3 == 0
        // and becomes 0; pixel (64, 0) gives 1, so red is 448 & 0xFF = 192, green 0 and blue 64:
        // 0xFFC00040.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                *p.PixelPtr(x, y) = (x / 64 + y / 64) % 3 == 0
                                        ? 0u
                                        : 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 |
                                              uint32_t((y * 3) & 0xFF) << 8 |
                                              uint32_t((x ^ y) & 0xFF);
        return p;
    }();
    return picture;
}

void UploadBodyOurs(benchmark::State& state) {
    const neet::CImage32& picture = Painting();
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        QByteArray png;
        if (neet::MakeSketchPng(picture, true, 0, 0, 72, png) != neet::ESketchPng::kOk)
            return state.SkipWithError("PNG failed");
        const QByteArray body = png.toBase64();
        benchmark::DoNotOptimize(body.data());
        KeepBest(Best().png, Seconds(started));
    }
}

void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Bytes in memory need no flush, but a null callback would let libpng fall back on its default
// one, which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

void UploadBodyLibpng(benchmark::State& state) {
    const neet::CImage32& picture = Painting();
    std::vector<png_bytep> rows(kSide);
    // libpng takes non-const row pointers but transforms a copy of each row, so the picture shared
    // with the other benchmark keeps its pixels.
    for (int y = 0; y < kSide; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(picture.RowPtr(y)));
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::vector<uint8_t> file;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        // A libpng error further down jumps back to this setjmp with a nonzero value, so this one
        // branch frees the structs for those failures too. The info test comes first because
        // without png there is no jump buffer to set.
        if (!info || setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return state.SkipWithError("libpng failed");
        }
        png_set_write_fn(png, &file, AppendBytes, NoFlush);
        png_set_compression_level(png, 6);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // A 0xAARRGGBB pixel lies in little-endian memory as B, G, R, A; this makes libpng write
        // it in the R, G, B, A order that PNG stores.
        png_set_bgr(png);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        const QByteArray body =
            QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), int(file.size()))
                .toBase64();
        benchmark::DoNotOptimize(body.data());
        KeepBest(Best().libpng, Seconds(started));
    }
}

// Replies finish with the automatic dispatch cut off, then each is dispatched by hand and timed.
void DispatchWithPending(benchmark::State& state) {
    TService& s = Service();
    if (!s.ok) return state.SkipWithError("no server");
    QObject owner;
    neet::KeshelNet net;
    SetUpClient(net, owner, [](const QString&, const QString&) { return true; });
    // The client hands each finished reply to the dispatcher, which frees it: that road is cut.
    QObject::disconnect(&net.client(), &neet::HttpClient::transferFinished, &net, nullptr);
    for (int i = 0; i < 100; ++i) net.brushDownload(-1);
    for (auto _ : state) {
        std::vector<QNetworkReply*> replies;
        for (int i = 0; i < 20; ++i) replies.push_back(net.brushDownload(0));
        // All 20 replies have finished before the first clock starts, so network time stays out
        // and only onReplyFinished is measured.
        net_test::WaitUntil([&] {
            for (QNetworkReply* r : replies)
                if (!r->isFinished()) return false;
            return true;
        });
        double total = 0, worst = 0;
        for (QNetworkReply* r : replies) {
            const auto started = std::chrono::steady_clock::now();
            net.onReplyFinished(r);
            const double t = Seconds(started);
            total += t;
            worst = std::max(worst, t);
        }
        // Each iteration passes on its mean and its slowest dispatch. A total of 0.004 s over 20
        // replies is a mean of 0.0002 s, printed as 0.200 ms.
        KeepBest(Best().dispatchMean, total / double(replies.size()));
        KeepBest(Best().dispatchWorst, worst);
    }
}

BENCHMARK(DownloadOurs)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DownloadCurl)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(UploadBodyOurs)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(UploadBodyLibpng)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DispatchWithPending)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const TBest& b = Best();
    // A benchmark filter or a failed run can leave a side at 0; the test then drops the line and
    // avoids dividing by zero.
    if (b.ours > 0 && b.curl > 0)
        std::printf("64 MB download: %.1f ms, curl %.1f ms, ratio %.2f (goal <= 1.1)\n",
                    b.ours * 1e3, b.curl * 1e3, b.ours / b.curl);
    if (b.png > 0 && b.libpng > 0)
        std::printf(
            "upload body 4096^2: %.1f ms, libpng+Base64 %.1f ms, ratio %.2f (goal <= 1.1)\n",
            b.png * 1e3, b.libpng * 1e3, b.png / b.libpng);
    if (b.dispatchMean > 0)
        std::printf("dispatch with 100 pending: mean %.3f ms, worst %.3f ms (goal <= 1 ms)\n",
                    b.dispatchMean * 1e3, b.dispatchWorst * 1e3);
    return 0;
}
