// Sorts generated file lists the way a scan does and prints the times.
// Usage: kestrix_sort_bench [records]   (default 1000000; English/US collation)

#include "core/compare/sorting.h"
#include "core/compare/sortkeys.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <QElapsedTimer>
#include <QLocale>
#include <random>

using namespace kestrix;

namespace {

// Names of two to six syllables in mixed case, some with accents, a number and an extension;
// sizes from a log-like spread so that many files share a size, as on real disks.
TFileList MakeFiles(std::size_t count, std::size_t folders) {
    // Some syllables carry non-ASCII letters, so each piece goes through QString::fromUtf8. The
    // names mix case and accents so the locale comparison has work to do.
    static const char* const syllables[] = {"ka", "Lo", "mi", "NE", "sa", "tü", "ri", "Vé", "do", "xi",
                                            "ba", "Zo", "ß",  "ön", "pe", "Qu", "al", "ré", "to", "Ma"};
    static const char* const extensions[] = {".jpg", ".mp3", ".txt", ".PDF", ".docx", ""};
    // A fixed seed gives the same list on every run, so timings from different builds sort the
    // same input.
    std::mt19937 rng(20260101);
    auto below = [&rng](std::size_t n) {
        // Gives a value from 0 to n - 1; n must not be zero.
        return static_cast<std::size_t>(rng() % n);
    };
    TFileList files(count);
    for (std::size_t i = 0; i < count; ++i) {
        QString name;
        // 2 + below(5) gives two to six syllables, and n is drawn once, before the loop body runs.
        for (std::size_t k = 0, n = 2 + below(5); k < n; ++k)
            name += QString::fromUtf8(syllables[below(std::size(syllables))]);
        name += QString::number(below(1000)) + QString::fromUtf8(extensions[below(std::size(extensions))]);
        TFileInfoType& f = files[i];
        f.Name = name;
        f.PathInd = static_cast<std::int32_t>(below(folders));
        // A base of 0 to 999 shifted left by 0 to 19 bits: 37 << 12 gives 151552. A base of 0
        // gives an empty file, and the coarse steps make equal sizes common.
        f.Size = static_cast<std::int64_t>(below(1000)) << below(20);
        f.DuplicateNum = static_cast<std::int32_t>(i);
    }
    return files;
}

// Wall and processor time of one call: on a shared machine the processor time is the steadier one.
template <class F> std::pair<qint64, qint64> Timed(F&& f) {
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu = std::clock();
    f();
    return {timer.elapsed(), static_cast<qint64>((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC)};
}

void Run(const char* label, const TFileList& input, TComparator comparator, bool descending,
         const TCompareContext& ctx) {
    // TSortKeys takes the pointer vector by move; the pointers refer into input, which outlives
    // the keys.
    std::vector<const TFileInfoType*> records;
    records.reserve(input.size());
    for (const TFileInfoType& f : input)
        records.push_back(&f);
    // The keys are built and destroyed inside the lambda, so the timed span covers both.
    const auto keys = Timed([&] { const TSortKeys k(std::move(records), comparator, ctx); });

    // A fresh copy, made outside the timed span, so SortFileList starts from the generated order
    // and not from an earlier sort.
    TFileList files = input;
    const auto fileSort = Timed(
        [&] { SortFileList(files, 0, static_cast<int>(files.size()) - 1, descending, comparator, ctx); });

    TSortList index(input.size());
    // Each entry starts as its own position in input, which is the order the generator made.
    for (std::size_t i = 0; i < index.size(); ++i)
        index[i] = {static_cast<std::int32_t>(i), 0};
    const auto indexSort = Timed([&] {
        SortIndexList(input, index, ctx, descending, comparator, static_cast<int>(index.size()) - 1, 0);
    });

    std::printf(
        "%-32s SortFileList %5lld ms (cpu %5lld)  SortIndexList %5lld ms (cpu %5lld)  keys alone %4lld ms "
        "(cpu %4lld)\n",
        label, fileSort.first, fileSort.second, indexSort.first, indexSort.second, keys.first, keys.second);
}

} // namespace

int main(int argc, char** argv) {
    const long requested = argc > 1 ? std::atol(argv[1]) : 1000000;
    // A missing, non-numeric, zero or negative count falls back to one million.
    const std::size_t count = requested > 0 ? static_cast<std::size_t>(requested) : 1000000;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QElapsedTimer timer;
    timer.start();
    const TFileList files = MakeFiles(count, 20000);
    TPathTable paths;
    // 20000 paths, the same count that MakeFiles draws PathInd from, so every record's folder
    // index exists.
    for (int i = 0; i < 20000; ++i)
        paths.push_back(QStringLiteral("/home/user/data/folder%1/").arg(i));
    std::printf("%zu records generated in %lld ms\n", count, static_cast<long long>(timer.elapsed()));
    // ctx keeps the address of paths, which stays alive until main returns.
    const TCompareContext ctx(&paths);
    Run("OrderByNameAndFolder ascending", files, TComparator::OrderByNameAndFolder, false, ctx);
    Run("OrderBySizeAndName descending", files, TComparator::OrderBySizeAndName, true, ctx);
    Run("OrderBySize descending", files, TComparator::OrderBySize, true, ctx);
    return 0;
}
