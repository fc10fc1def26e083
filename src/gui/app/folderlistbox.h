#pragma once

#include <QListWidget>

namespace kestrix::gui {

// A sorted folder list that takes folders dragged from the program's folder tree or dropped from
// a file manager, and reports the Del key. What a drop adds is the window's decision.
class TFolderListBox : public QListWidget {
    Q_OBJECT

public:
    explicit TFolderListBox(QWidget* parent = nullptr);

    // Drags from this widget are the folder tree's; in e-mail mode none is taken.
    void SetTreeSource(QWidget* tree) { FTreeSource = tree; }
    void SetAcceptTreeDrops(bool on) { FAcceptTree = on; }

    QStringList Entries() const;
    void SetEntries(const QStringList& entries);

Q_SIGNALS:
    void TreeDropped();
    void PathsDropped(const QStringList& paths);
    void DeletePressed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Accepts(const QDropEvent* event) const;

    QWidget* FTreeSource = nullptr;
    bool FAcceptTree = true;
};

// The local paths of a drop.
QStringList DroppedPaths(const QMimeData* data);

} // namespace kestrix::gui
