#pragma once

#include "core/actions/actionoutcome.h"

#include <QElapsedTimer>
#include <QProgressDialog>

namespace kestrix::gui {

// The progress window of a bulk action: files and bytes done, the time left, and Cancel, which
// lets the item in progress finish and starts no other. It shows itself when the action lasts.
class TActionProgress : public QProgressDialog {
    Q_OBJECT

public:
    TActionProgress(actions::TActionKind kind, int items, std::int64_t bytes, QWidget* parent);

    // After each item.
    void ItemDone(std::int64_t bytes);
    // Shows the window at once, before its minimum duration: a question that comes early stands
    // above it instead of being covered when the window shows by itself.
    void ShowNow() { forceShow(); }
    const actions::TProgressCounts& Counts() const { return FCounts; }

private:
    actions::TActionKind FKind;
    actions::TProgressCounts FCounts;
    QElapsedTimer FClock;
    qint64 FLastText = -1000;
};

} // namespace kestrix::gui
