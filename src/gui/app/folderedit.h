#pragma once

#include <QCompleter>

class QLineEdit;

namespace kestrix::gui {

// Completes folder names in an edit as the user types, over the file system; "~" stands for the
// home folder there as in the typed path itself (ExpandTypedFolder).
class TFolderCompleter : public QCompleter {
    Q_OBJECT

public:
    explicit TFolderCompleter(QObject* parent);

    QStringList splitPath(const QString& path) const override;
    QString pathFromIndex(const QModelIndex& index) const override;
    // Has the model read the folder the typed text lies in, so that its names can be offered.
    void ReadTypedFolder(const QString& typed);

private:
    void CompleteAfterLoad(const QString& folder);
};

// Gives the edit a TFolderCompleter.
void AddFolderCompletion(QLineEdit* edit);

} // namespace kestrix::gui
