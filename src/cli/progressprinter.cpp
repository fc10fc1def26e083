#include "cli/progressprinter.h"

#include <cstdio>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

TProgressPrinter::TProgressPrinter(bool enabled) : FEnabled(enabled) {
    FSinceDraw.start();
}

TProgressPrinter::~TProgressPrinter() {
    if (FDrawn)
        std::fputs("\r\033[K", stderr);
}

void TProgressPrinter::StatusChanged(const QString& status) {
    Draw(status.trimmed(), true);
}

void TProgressPrinter::FolderScanned(const QString& folder, std::int64_t filesFound) {
    Draw(u"Files found: %1  %2"_s.arg(filesFound).arg(folder), false);
}

void TProgressPrinter::CurrentFileChanged(const QString& path) {
    Draw(u"Comparing %1"_s.arg(path), false);
}

// Always shown, progress line or not: a folder left out is easy to miss in the results.
void TProgressPrinter::FolderPassedOver(const QString& folder, const QString& reason) {
    if (FDrawn)
        std::fputs("\r\033[K", stderr);
    FDrawn = false;
    const QByteArray line = u"Note: \"%1\" is not searched (%2)."_s.arg(folder, reason).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
}

void TProgressPrinter::Draw(const QString& text, bool force) {
    if (!FEnabled || (!force && FSinceDraw.elapsed() < 100))
        return;
    FSinceDraw.restart();
    const QByteArray line = text.left(100).toUtf8();
    std::fprintf(stderr, "\r\033[K%s", line.constData());
    std::fflush(stderr);
    FDrawn = true;
}

} // namespace kestrix::cli
