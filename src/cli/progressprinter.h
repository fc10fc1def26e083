#pragma once

#include "scan/scanobserver.h"

#include <QElapsedTimer>

namespace kestrix::cli {

// One progress line on a terminal's stderr, redrawn at most ten times a second.
class TProgressPrinter : public TScanObserver {
public:
    explicit TProgressPrinter(bool enabled);
    ~TProgressPrinter() override;

    void StatusChanged(const QString& status) override;
    void FolderScanned(const QString& folder, std::int64_t filesFound) override;
    void CurrentFileChanged(const QString& path) override;
    void FolderPassedOver(const QString& folder, const QString& reason) override;

private:
    void Draw(const QString& text, bool force);

    bool FEnabled;
    bool FDrawn = false;
    QElapsedTimer FSinceDraw;
};

} // namespace kestrix::cli
