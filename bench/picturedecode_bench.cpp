// Decoding alone: every picture under a folder read at the size the picture mode fingerprints
// (longer side 128, JPEG scaled by libjpeg while decoding), on N threads, with nothing else done.
// The floor the picture search is measured against.
// Usage: kestrix_picturedecode_bench FOLDER [THREADS]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <thread>
#include <vector>

namespace {

constexpr int Side = 128;

// Keeps the aspect ratio, rounds to the nearest pixel and never goes below 1, e.g. 4000×3000
// scales by 0.032 to 128×96. A picture whose longer side is already 128 or less keeps its stored
// size.
QSize ScaledSize(QSize stored) {
    const int longer = std::max(stored.width(), stored.height());
    if (longer <= Side)
        return stored;
    const double scale = static_cast<double>(Side) / longer;
    return {std::max(1, static_cast<int>(stored.width() * scale + 0.5)),
            std::max(1, static_cast<int>(stored.height() * scale + 0.5))};
}

// Returns false if the file won't open, the read fails or the image is null. Scaling is requested
// only when the size is known and the handler supports it; otherwise the full size is decoded.
bool Decode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&file);
    const QSize stored = reader.size();
    if (stored.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(ScaledSize(stored));
    QImage image;
    return reader.read(&image) && !image.isNull();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [THREADS]\n", argv[0]);
        return 2;
    }
    // A THREADS argument below 1 becomes 1, and so does a hardware_concurrency of 0.
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2]))
                                 : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    QStringList files;
    QDirIterator it(QString::fromLocal8Bit(argv[1]), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorted so the order does not depend on the directory listing.
    files.sort();
    // The timer starts after the folder walk, so listing is not counted.
    const auto start = std::chrono::steady_clock::now();
    std::atomic<qsizetype> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // Each worker takes the next index from the shared atomic counter, so each file is
            // decoded exactly once. A worker stops once the index passes the end.
            for (qsizetype i = next++; i < files.size(); i = next++)
                if (!Decode(files[i]))
                    ++failed;
        });
    for (std::thread& w : workers)
        w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"files\": %lld, \"failed\": %d, \"threads\": %d, \"seconds\": %.3f}\n",
                static_cast<long long>(files.size()), failed.load(), threads, seconds);
    // Every file under the folder is tried, so any file that is not a readable picture makes the
    // exit status 1.
    return failed.load() == 0 ? 0 : 1;
}
