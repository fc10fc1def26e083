/*
 * Implements a sorted, single-selection list that only accepts drops. A drag from inside the
 * program counts only when it comes from the registered tree while tree drops are on; an external
 * drop counts only when it carries local file paths. A drop emits TreeDropped or PathsDropped, and
 * a plain Delete emits DeletePressed, so the window decides what changes.
 */
#include "gui/app/folderlistbox.h"

#include <QDropEvent>
#include <QMimeData>

namespace kestrix::gui {

QStringList DroppedPaths(const QMimeData* data) {
    QStringList paths;
    // Null data gives an empty list, and URLs that are not local files are skipped.
    if (data == nullptr)
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

TFolderListBox::TFolderListBox(QWidget* parent) : QListWidget(parent) {
    setSortingEnabled(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

QStringList TFolderListBox::Entries() const {
    QStringList entries;
    for (int i = 0; i < count(); ++i)
        entries << item(i)->text();
    return entries;
}

void TFolderListBox::SetEntries(const QStringList& entries) {
    clear();
    // Empty entries are not added.
    for (const QString& entry : entries)
        if (!entry.isEmpty())
            addItem(entry);
}

bool TFolderListBox::Accepts(const QDropEvent* event) const {
    // A non-null source means the drag started in this program; the same test decides enter, move
    // and drop.
    if (event->source() != nullptr)
        return FAcceptTree && event->source() == FTreeSource;
    return !DroppedPaths(event->mimeData()).isEmpty();
}

void TFolderListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (Accepts(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFolderListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (Accepts(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFolderListBox::dropEvent(QDropEvent* event) {
    if (!Accepts(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (event->source() != nullptr)
        Q_EMIT TreeDropped();
    else
        Q_EMIT PathsDropped(DroppedPaths(event->mimeData()));
}

void TFolderListBox::keyPressEvent(QKeyEvent* event) {
    // Only Delete with no modifier is taken; any other key goes to the list's normal handling.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        Q_EMIT DeletePressed();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace kestrix::gui
