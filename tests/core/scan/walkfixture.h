#pragma once

#include "core/platform/specialfolders.h"
#include "core/scan/scanlog.h"
#include "core/search/searchdriver.h"
#include "support/tempdir.h"

#include <QFile>
#include <QStringList>

namespace kestrix::test {

// Runs the walk of a search over a temporary tree with every log event on, and keeps the
// accepted files and the log for the test to look at.
struct WalkRun {
    ScanState State;
    QString LogText;
    TSearchOutcome Outcome;
    QStringList Found; // full paths in FoundFiles order (before the comparison empties it)
};

// Special folders that point nowhere near the tree unless a test says so.
inline TSpecialFolders NoSpecialFolders() {
    TSpecialFolders f;
    f.TrashUid = QStringLiteral("1000");
    return f;
}

class RecordingObserver : public TScanObserver {
public:
    std::function<void()> OnFolder;
    void FolderScanned(const QString&, std::int64_t) override {
        if (OnFolder)
            OnFolder();
    }
};

inline TSearchOptions WalkOptions(const QStringList& roots) {
    TSearchOptions o;
    o.Directories = roots;
    o.FileTypes = QStringLiteral("*.*");
    return o;
}

QString ReadLog(const QString& folder);

// Walks like a search does, without sorting or comparing, so FoundFiles keeps its walk order.
void Walk(WalkRun& run, const TSearchOptions& options, const TSpecialFolders& special, const QString& logDir,
          TScanObserver* observer = nullptr);

} // namespace kestrix::test
