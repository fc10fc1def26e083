/*
 * Runs UndoLastAction on a pool thread and keeps the calling thread in a local event loop until it
 * finishes, so the progress window paints and its Cancel button works. The progress callback
 * throttles itself and queues its updates to the window. Cancel sets an atomic flag that the
 * worker reads.
 */
#include "gui/actions/undoprogress.h"

#include "core/base/localtext.h"
#include "core/base/sizetext.h"

#include <atomic>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

QString CountLabel(int done, int total) {
    return LocalText("ProgressRestoringFiles") + u"\n"_s +
           FormatText(LocalText("ProgressRestoredCount"), {CountToText(done), CountToText(total)});
}

} // namespace

actions::TUndoReport RunUndoWithProgress(const QString& journalPath, QWidget* parent) {
    QProgressDialog progress(LocalText("ProgressRestoringFiles"), LocalText("Cancel"), 0, 0, parent);
    progress.setObjectName(QString::fromLatin1(UndoProgressName));
    progress.setWindowTitle(QApplication::applicationDisplayName());
    progress.setWindowModality(Qt::WindowModal);
    // A range of 0 to 0 shows a busy bar until the first update sets the real maximum. The window
    // appears only after 400 ms, and reaching the maximum neither hides nor resets it.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(400);
    progress.setMinimumWidth(420);
    progress.setValue(0);
    std::atomic<bool> cancel{false};
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] { cancel = true; });

    // The worker posts at most five updates a second; the last item always comes through.
    QElapsedTimer clock;
    clock.start();
    // Starting at -1000 lets the first call through. After a post at 50 ms, a call at 120 ms is
    // dropped unless it is the last item.
    qint64 lastPosted = -1000;
    actions::TUndoControl control;
    control.Cancel = &cancel;
    control.Progress = [&progress, &clock, &lastPosted](int done, int total) {
        const qint64 now = clock.elapsed();
        if (now - lastPosted < 200 && done < total)
            return;
        lastPosted = now;
        QMetaObject::invokeMethod(
            &progress,
            [&progress, done, total] {
                // Once cancelled, later queued updates no longer overwrite the window.
                if (progress.wasCanceled())
                    return;
                progress.setMaximum(total);
                progress.setValue(done);
                progress.setLabelText(CountLabel(done, total));
            },
            Qt::QueuedConnection);
    };

    QFutureWatcher<actions::TUndoReport> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<actions::TUndoReport>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(
        QtConcurrent::run([journalPath, &control] { return actions::UndoLastAction(journalPath, control); }));
    // Skips the loop when the undo has already finished.
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}

} // namespace kestrix::gui
