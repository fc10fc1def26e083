// Times the folder walk alone (no sort, no comparison) over a tree and reports the memory it
// takes per accepted file beyond the file's name. Usage: kestrix_walk_bench DIR [RUNS] [--memory]
#include "core/platform/specialfolders.h"
#include "core/scan/folderwalker.h"
#include "core/scan/maskparse.h"
#include "core/search/searchdriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <unistd.h>
#include <unordered_set>

using namespace kestrix;

namespace {

// Returns the first number after key on its line of /proc/self/status, in kB: "VmRSS:   123456 kB"
// gives 123456. It returns -1 when the file cannot be read or no line starts with key.
long StatusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

void ResetPeak() {
    // On Linux, writing 5 to clear_refs resets the process's peak resident size (VmHWM) to the
    // current one, so the peak read later belongs to this walk; a failure to open is ignored.
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd >= 0) {
        if (::write(fd, "5", 1) != 1)
            std::perror("clear_refs");
        ::close(fd);
    }
}

// Heap bytes the names take: their blocks (several names may share one) as malloc hands them
// out, plus its chunk header.
std::size_t NameBytes(const ScanState& state) {
    std::size_t bytes = 0;
    std::unordered_set<const void*> blocks;
    for (const TFileInfoType& f : state.FoundFiles) {
        QString::DataPointer d = f.Name.data_ptr();
        // A name without a heap block adds nothing, and a block shared by several names is counted
        // once through the set.
        if (d.d_ptr() != nullptr && blocks.insert(d.d_ptr()).second)
            bytes += malloc_usable_size(d.d_ptr()) + sizeof(std::size_t);
    }
    return bytes;
}

struct Run {
    double Seconds;
    long Files;
};

Run WalkOnce(const QString& dir, bool measureMemory) {
    TSearchOptions o;
    o.Directories = {dir};
    // Every skip is off, so the walk accepts every file it reaches.
    o.SkipZero = o.SkipTempFiles = o.SkipHiddenFiles = o.SkipSysFolders = o.SkipSysFiles = false;
    const TSpecialFolders special = TSpecialFolders::Detect();
    TScanObserver quiet;
    // Heap freed by an earlier run goes back to the system before the baseline is read, so that
    // heap is not part of the start value.
    malloc_trim(0);
    const long baseKb = StatusKb("VmRSS:");
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    auto state = std::make_unique<ScanState>();
    BeginSearch(*state);
    state->ReserveForWalk();
    state->IncludeMaskArr = ParseIncludeMasks(o.FileTypes);
    TFolderWalker walker(*state, o, special, nullptr, quiet);
    walker.WalkRootList(o.Directories, {});
    state->Trim();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long files = state->LastFoundIndex() + 1;
    if (measureMemory) {
        const long peakKb = StatusKb("VmHWM:");
        const double names = static_cast<double>(NameBytes(*state));
        // The rise of the peak in bytes, minus the names, per file: a 102400 kB rise with 40 MiB
        // of names over 500000 files gives about 126 bytes. max(1, files) keeps an empty tree from
        // dividing by zero.
        const double perFile = ((peakKb - baseKb) * 1024.0 - names) / std::max(1L, files);
        std::printf("memory: peak %.1f MB above start, names %.1f MB, %.0f bytes per file beyond its name "
                    "(record %zu bytes, capacity %d)\n",
                    (peakKb - baseKb) / 1024.0, names / 1048576.0, perFile, sizeof(TFileInfoType),
                    state->FoundCapacity());
    }
    return {seconds, files};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestrix_walk_bench DIR [RUNS] [--memory]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // At least one run: a non-numeric RUNS reads as 0 and becomes 1.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // --memory counts only as the third argument, so RUNS must come before it, and this measuring
    // walk stays out of the timings.
    if (argc > 3 && std::strcmp(argv[3], "--memory") == 0)
        WalkOnce(dir, true);
    std::vector<double> times;
    long files = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = WalkOnce(dir, false);
        times.push_back(r.Seconds);
        files = r.Files;
    }
    std::sort(times.begin(), times.end());
    // After sorting, index size / 2 is the middle time; with an even count it is the upper of the
    // two middle ones, for example index 2 of 4.
    std::printf("walk: %ld files, median %.3f s over %d runs\n", files, times[times.size() / 2], runs);
    return 0;
}
