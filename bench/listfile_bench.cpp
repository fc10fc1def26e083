// A list file whose one line is very long (64 MiB by default, no line end until its end) between
// two ordinary lines: seconds and the peak memory that reading it added (the kernel's high-water
// mark, reset before the read). Every byte is looked at once and a line is dropped past
// MaxListLine, so both stay flat however long the line is.
// Usage: kestrix_listfile_bench [MiB] [folder]   (default 64 MiB, $TMPDIR or /tmp)

#include "core/scan/listfile.h"

#include <cstdio>
#include <fstream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <string>

using namespace kestrix;

namespace {

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

} // namespace

int main(int argc, char** argv) {
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 64;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    const QString listPath = folder + QStringLiteral("/kestrix_listfile_bench.txt");
    {
        QFile list(listPath);
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(listPath));
            return 1;
        }
        list.write("/etc/hostname\n");
        const QByteArray block(1 << 20, 'x');
        for (qint64 i = 0; i < mib; ++i)
            if (list.write(block) != block.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(listPath));
                return 1;
            }
        list.write("\n/etc/passwd\n");
    }
    ScanState state;
    state.StopRequested = false;
    state.ReserveForWalk();
    const bool peakReset = ResetPeak();
    const long before = StatusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const TListFileSkips skips = LoadListFile(state, listPath, TCompareMode::cmCRC32, {});
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long peak = StatusKb("VmHWM:");
    QFile::remove(listPath);
    std::printf("%lld MiB line: %.3f s, peak +%ld KiB%s, %lld line(s) too long, %d file(s) taken\n",
                static_cast<long long>(mib), seconds, peak - before, peakReset ? "" : " (peak not reset)",
                static_cast<long long>(skips.TooLong), static_cast<int>(state.LastFoundIndex() + 1));
    return 0;
}
