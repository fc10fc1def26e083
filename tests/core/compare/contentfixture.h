#pragma once

#include "core/scan/walkfixture.h"
#include "core/search/searchdriver.h"
#include "support/tempdir.h"

#include <functional>
#include <QStringList>
#include <vector>

namespace kestrix::test {

// One group of the result list as a test sees it: paths relative to the tree.
struct SeenGroup {
    std::int32_t Number = 0;
    std::int64_t Size = 0;
    std::uint32_t Crc32 = 0;
    QStringList Files;
    bool operator==(const SeenGroup&) const = default;
};

// Records what the comparison reports, and lets a test act on the way.
class ContentObserver : public TScanObserver {
public:
    std::function<void(const QString&)> OnStatus;
    std::function<void(const QString&)> OnCurrentFile;
    std::vector<TScanStatistics> Statistics;

    void StatusChanged(const QString& status) override {
        if (OnStatus)
            OnStatus(status);
    }
    void CurrentFileChanged(const QString& path) override {
        if (OnCurrentFile)
            OnCurrentFile(path);
    }
    void StatisticsChanged(const TScanStatistics& s) override { Statistics.push_back(s); }
};

struct ContentRun {
    ScanState State;
    TSearchOutcome Outcome;
    std::vector<SeenGroup> Groups;
};

// Options for a search of a tree under the temporary folder, nothing skipped but links.
TSearchOptions ContentOptions(const QStringList& roots, TCompareMode mode, int threads = 1);

// A whole search as the window runs it: walk, sort, compare, publish.
void Search(ContentRun& run, const TSearchOptions& options, const QString& root,
            TScanObserver* observer = nullptr);

std::vector<SeenGroup> GroupsOf(const ScanState& state, const QString& root);

// data with the four bytes at `at` chosen so that its CRC-32 becomes target.
QByteArray ForgeCrc(QByteArray data, qsizetype at, std::uint32_t target);
std::uint32_t CrcOf(const QByteArray& data);

} // namespace kestrix::test
