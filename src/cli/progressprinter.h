#pragma once

#include "core/scan/scanobserver.h"

#include <QElapsedTimer>

namespace kestrix::cli {

// The text cut in the middle so that it fits `columns` terminal columns (one character a column).
QString FitToWidth(const QString& text, int columns);

// One progress line on a terminal's stderr, as wide as the terminal, redrawn at most ten times a
// second.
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
