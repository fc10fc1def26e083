#include "cli/progressprinter.h"

#include "cli/quoting.h"
#include "core/base/sizetext.h"

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

int TerminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

QString FitToWidth(const QString& text, int columns) {
    // One column is left free: a line that fills the last column wraps on some terminals, and the
    // next redraw would then leave a stale line behind. A long line loses its middle, where a path
    // is least telling.
    const qsizetype room = std::max(columns - 1, 4);
    if (text.size() <= room)
        return text;
    const qsizetype head = (room - 1) / 2;
    qsizetype tail = room - 1 - head;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate())
        --tail;
    qsizetype cut = head;
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + u'…' + text.right(tail);
}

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
    Draw(u"Files found: %1  %2"_s.arg(CountToText(filesFound), QuoteName(folder)), false);
}

void TProgressPrinter::CurrentFileChanged(const QString& path) {
    Draw(u"Comparing %1"_s.arg(QuoteName(path)), false);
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
    const QByteArray line = FitToWidth(text, TerminalWidth()).toUtf8();
    std::fprintf(stderr, "\r\033[K%s", line.constData());
    std::fflush(stderr);
    FDrawn = true;
}

} // namespace kestrix::cli
