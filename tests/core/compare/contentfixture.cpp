/*
 * Sets up content-comparison tests. It builds search options, runs a whole search and reduces the
 * scan state's duplicate list to groups with paths relative to the tree. It also computes and
 * forges CRC-32 values. Search calls BeginSearch, RunSearch and EndSearch in that order and only
 * then reads the groups. ForgeCrc uses CrcOf to measure what each bit does, so both must use the
 * same CRC convention.
 */
#include "contentfixture.h"

#include "core/compare/crc32.h"
#include "core/search/searchchecks.h"

#include <array>
#include <stdexcept>

namespace kestrix::test {

// Starts from the walk options and switches off each skip flag listed here and EXIF exclusion, so
// a test that wants one of them must set it again afterwards.
TSearchOptions ContentOptions(const QStringList& roots, TCompareMode mode, int threads) {
    TSearchOptions o = WalkOptions(roots);
    o.CompareMode = mode;
    o.SkipZero = false;
    o.SkipTempFiles = false;
    o.SkipHiddenFiles = false;
    o.SkipSysFiles = false;
    o.ExcludeEXIFTags = false;
    o.CompareThreads = threads;
    return o;
}

void Search(ContentRun& run, const TSearchOptions& options, const QString& root, TScanObserver* observer) {
    TScanObserver quiet;
    TSizeLimits limits;
    ReadSizeLimits(options, limits);
    const TSpecialFolders special = NoSpecialFolders();
    BeginSearch(run.State);
    // When no observer is given, the context refers to the local quiet observer. That object
    // outlives RunSearch because both are in this function.
    TSearchContext context{nullptr, observer != nullptr ? *observer : quiet, special, {}};
    run.Outcome = RunSearch(run.State, options, limits, context);
    EndSearch(run.State, nullptr);
    run.Groups = GroupsOf(run.State, root);
}

// Assumes that files of one group sit next to each other in DupFiles. A new group opens whenever
// DuplicateNum differs from the last group's, and it takes its size and CRC from its first file.
std::vector<SeenGroup> GroupsOf(const ScanState& state, const QString& root) {
    std::vector<SeenGroup> groups;
    for (const TFileInfoType& f : state.DupFiles) {
        if (groups.empty() || groups.back().Number != f.DuplicateNum)
            groups.push_back({f.DuplicateNum, f.Size, f.Crc32, {}});
        QString path = state.FullPath(f);
        // Only a path that starts with root loses that prefix, e.g. root "/t/" and path "/t/d/f"
        // give "d/f". Any other path is kept whole.
        if (path.startsWith(root))
            path.remove(0, root.size());
        groups.back().Files << path;
    }
    return groups;
}

std::uint32_t CrcOf(const QByteArray& data) {
    std::uint32_t crc = Crc32Preset;
    UpdateCrc32Fast(data.constData(), static_cast<std::size_t>(data.size()), crc);
    // The final inversion makes the result match the published check value tested in crc32_test.
    return ~crc;
}

// The CRC is affine in the data, so the effect of each of the 32 bits is a fixed vector and the
// bits that give the target solve a 32 x 32 system over GF(2). Four consecutive bytes always can.
QByteArray ForgeCrc(QByteArray data, qsizetype at, std::uint32_t target) {
    // Zeroing the four bytes first means each single-bit probe below differs from base in exactly
    // that bit.
    data.replace(at, 4, QByteArray(4, '\0'));
    const std::uint32_t base = CrcOf(data);
    std::array<std::uint64_t, 32> rows{}; // row r: bit j = effect of data bit j on crc bit r; bit 32 = rhs
    for (int j = 0; j < 32; ++j) {
        QByteArray d = data;
        // Bit j lands in byte at + j / 8 as 1 << (j % 8), e.g. j = 10 sets byte at + 1 to 4.
        d[at + j / 8] = static_cast<char>(1 << (j % 8));
        const std::uint32_t effect = CrcOf(d) ^ base;
        for (int r = 0; r < 32; ++r)
            rows[r] |= std::uint64_t((effect >> r) & 1u) << j;
    }
    for (int r = 0; r < 32; ++r)
        rows[r] |= std::uint64_t(((target ^ base) >> r) & 1u) << 32;
    // Gauss-Jordan elimination. Row and column advance together, so any column without a pivot
    // means the system is singular and the function throws.
    for (int col = 0, row = 0; col < 32; ++col, ++row) {
        int pivot = row;
        while (pivot < 32 && ((rows[pivot] >> col) & 1u) == 0)
            ++pivot;
        if (pivot == 32)
            throw std::logic_error("four bytes did not span the CRC");
        std::swap(rows[row], rows[pivot]);
        for (int r = 0; r < 32; ++r)
            if (r != row && ((rows[r] >> col) & 1u) != 0)
                rows[r] ^= rows[row];
    }
    // After full reduction, row j keeps only coefficient bit j, so its bit 32 is the value of data
    // bit j. The bytes are still zero, so OR sets them.
    for (int j = 0; j < 32; ++j)
        if ((rows[j] >> 32) & 1u)
            data[at + j / 8] = static_cast<char>(data[at + j / 8] | (1 << (j % 8)));
    return data;
}

} // namespace kestrix::test
