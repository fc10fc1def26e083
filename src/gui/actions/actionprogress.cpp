/*
 * Shows the progress of a bulk action in a window-modal progress dialog. It counts items and bytes
 * in FCounts and rebuilds the label from them with ProgressLabelText.
 */
#include "gui/actions/actionprogress.h"

#include "core/base/localtext.h"

#include <QApplication>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TActionProgress::TActionProgress(actions::TActionKind kind, int items, std::int64_t bytes, QWidget* parent)
    : QProgressDialog(parent), FKind(kind) {
    setObjectName(u"ActionProgress"_s);
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowModality(Qt::WindowModal);
    // The dialog neither closes nor resets when its value reaches the maximum.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(400);
    setCancelButtonText(LocalText("Cancel"));
    setMinimumWidth(420);
    FCounts.Items = items;
    FCounts.Bytes = bytes;
    // With no items the range is 0 to 1 instead of 0 to 0, which QProgressDialog would show as a
    // busy bar.
    setRange(0, std::max(items, 1));
    setValue(0);
    setLabelText(actions::ProgressLabelText(FKind, FCounts));
    FClock.start();
}

void TActionProgress::ItemDone(std::int64_t bytes) {
    ++FCounts.DoneItems;
    FCounts.DoneBytes += bytes;
    const qint64 now = FClock.elapsed();
    FCounts.ElapsedSeconds = static_cast<double>(now) / 1000.0;
    // The text at most five times a second: tens of thousands of small files pass quickly.
    if (now - FLastText >= 200 || FCounts.DoneItems == FCounts.Items) {
        FLastText = now;
        setLabelText(actions::ProgressLabelText(FKind, FCounts));
    }
    setValue(FCounts.DoneItems);
}

} // namespace kestrix::gui
