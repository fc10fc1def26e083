// The result list with a million rows: the model's data() for the rows a view paints, and the
// column sorts of the view. Prints wall and processor milliseconds.
// Usage: kestrix_resultmodel_bench [rows]   (default 1000000; English/US locale, offscreen)

#include "core/results/resultlist.h"
#include "gui/results/resultmodel.h"
#include "syntheticresult.h"

#include <cstdio>
#include <ctime>
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <random>

using namespace kestrix;

namespace {

template <class F> std::pair<qint64, qint64> Timed(F&& f) {
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu = std::clock();
    f();
    return {timer.elapsed(), static_cast<qint64>((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC)};
}

// What a view asks for each cell it paints.
constexpr int PaintRoles[] = {Qt::DisplayRole,      Qt::CheckStateRole, Qt::DecorationRole,
                              Qt::BackgroundRole,   Qt::ForegroundRole, Qt::FontRole,
                              Qt::TextAlignmentRole};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;

    ScanState state;
    const auto made = Timed([&] { bench::MakeResult(state, rows, 20260613, 0); });
    std::printf("%zu rows in %d groups, made in %lld ms\n", state.DupFiles.size(), state.GroupCount(),
                static_cast<long long>(made.first));

    gui::TResultModel model(state);
    model.SetRowCount(static_cast<int>(rows));

    // A page: 50 visible rows of the five default columns, every paint role; pages at random
    // scroll positions, as when the user drags the scroll bar.
    constexpr int PageRows = 50, Pages = 2000;
    const int columns[] = {0, 1, 2, 3, 4};
    std::mt19937 rng(7);
    std::size_t calls = 0;
    std::size_t checksum = 0;
    const auto paint = Timed([&] {
        for (int page = 0; page < Pages; ++page) {
            const int top = static_cast<int>(rng() % (rows - PageRows));
            for (int row = top; row < top + PageRows; ++row)
                for (const int column : columns)
                    for (const int role : PaintRoles) {
                        const QVariant value = model.data(model.index(row, column), role);
                        checksum += value.isValid() ? 1 : 0;
                        ++calls;
                    }
        }
    });
    std::printf(
        "data(): %d pages of %d rows x 5 columns x %zu roles = %zu calls in %lld ms wall, %lld ms cpu;"
        " %.1f us per page, %.3f us per call (%zu)\n",
        Pages, PageRows, std::size(PaintRoles), calls, static_cast<long long>(paint.first),
        static_cast<long long>(paint.second), 1000.0 * static_cast<double>(paint.second) / Pages,
        1000.0 * static_cast<double>(paint.second) / static_cast<double>(calls), checksum);

    const struct {
        const char* label;
        TKSXColumn column;
        int direction;
    } sorts[] = {
        {"File Name ascending", TKSXColumn::ecFileName, 0},
        {"File Name descending", TKSXColumn::ecFileName, 1},
        {"Path ascending", TKSXColumn::ecFilePath, 0},
        {"Modified ascending", TKSXColumn::ecLastModified, 0},
        {"Size ascending", TKSXColumn::ecFileSize, 0},
        {"Dup. Group ascending", TKSXColumn::ecDupGroup, 0},
    };
    for (const auto& s : sorts) {
        const auto took = Timed([&] {
            SortByColumn(state, s.column, s.direction, DefaultMusicCompareColumns);
            model.SetRowCount(static_cast<int>(rows));
        });
        std::printf("sort by %-22s %6lld ms wall, %6lld ms cpu\n", s.label,
                    static_cast<long long>(took.first), static_cast<long long>(took.second));
    }
    return 0;
}
