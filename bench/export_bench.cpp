// Exports of a million-row result: the text list, CSV and the HTML report, each written in one
// pass to a file in the given folder. Prints seconds and the peak memory the export added on top
// of the result (the kernel's high-water mark, reset before each export).
// Usage: kestrix_export_bench [rows] [folder]   (default 1000000 rows, $TMPDIR or /tmp)

#include "core/results/exportlist.h"
#include "core/search/statisticstexts.h"
#include "syntheticresult.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <random>
#include <string>

using namespace kestrix;

namespace {

// Returns the kB number after the field label, e.g. "VmRSS:   123456 kB" gives 123456, because
// stol skips the leading spaces and stops at the next one. Returns -1 when the field or file is
// missing.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// On Linux, writing 5 to clear_refs resets the VmHWM high-water mark to the current resident size.
// Returns false when the write fails.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t rows = argc > 1 ? std::stoul(argv[1]) : 1000000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    ScanState state;
    bench::MakeResult(state, rows, 20261213, 50);
    // The resident size once the result is built, printed as the result's memory.
    const long resultKb = StatusKb("VmRSS:");
    std::printf("rows %zu, result in memory %.1f MB\n", rows, resultKb / 1024.0);

    TExportView view;
    view.Columns = {TKSXColumn::ecFileName, TKSXColumn::ecFilePath,     TKSXColumn::ecDupGroup,
                    TKSXColumn::ecFileSize, TKSXColumn::ecLastModified, TKSXColumn::ecCRC};
    view.IncludeFolders = {QStringLiteral("/home/user/Archive/")};
    view.DuplicatePanelText = StatisticsTexts(ResultStatistics(state)).Duplicates;
    view.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // Also made the default, so anything formatting with the default locale matches view.Locale.
    QLocale::setDefault(view.Locale);
    const struct {
        const char* name;
        TExportFormat format;
        const char* file;
    } exports[] = {{"text", TExportFormat::Text, "/kestrix-bench.txt"},
                   {"csv", TExportFormat::Csv, "/kestrix-bench.csv"},
                   {"html", TExportFormat::Html, "/kestrix-bench.html"}};
    int status = 0;
    for (const auto& e : exports) {
        const QString path = folder + QString::fromUtf8(e.file);
        // Reset before the baseline is read, so peak minus before is what this export added.
        const bool peakReset = ResetPeak();
        const long before = StatusKb("VmRSS:");
        QElapsedTimer timer;
        const std::clock_t cpuStart = std::clock();
        timer.start();
        const TExportOutcome outcome = ExportList(path, e.format, state, view);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        // std::clock counts processor time of the whole process across all threads, so it can
        // exceed the wall seconds.
        const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const long peak = StatusKb("VmHWM:");
        // A failed export sets exit status 1 and is neither printed nor removed.
        if (!outcome.Ok) {
            std::fprintf(stderr, "%s: %s\n", e.name, qPrintable(outcome.Error));
            status = 1;
            continue;
        }
        std::printf("%-5s %6.2f s (processor %.2f s)  %7.1f MB written  peak +%.1f MB above the result%s\n",
                    e.name, seconds, cpu, static_cast<double>(QFile(path).size()) / 1048576.0,
                    (peak - before) / 1024.0,
                    peakReset ? "" : " (peak not resettable: whole-process figure)");
        // Removed only after its size has been read for the report.
        QFile::remove(path);
    }
    return status;
}
