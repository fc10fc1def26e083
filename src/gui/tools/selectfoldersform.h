#pragma once

#include "gui/app/languagecontroller.h"

#include <QDialog>
#include <QStringList>

class QFileSystemModel;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeView;

namespace kestrix::gui {

class TShadower;

// The wizard's folder picker: a folder tree, Add and Remove, the list of chosen folders.
class TfrmSelectFolders : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSelectFolders(QWidget* parent);

    QStringList Folders() const;
    void SetFolders(const QStringList& folders);
    // Adds a folder (as the tree's Add does): selected when the list already holds it.
    void AddFolder(const QString& path);
    void AddButtonClick();
    void RemoveButtonClick();

    QTreeView* ShellTree;
    QFileSystemModel* ShellModel;
    QPushButton* AddButton;
    QPushButton* RemoveButton;
    QListWidget* lbSelected;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QToolButton* imgClose;

private:
    void UpdateButtons();

    TShadower* FShadower;
    TLanguageController* FLanguage;
};

// Runs the picker on the folders; the chosen folders after OK, the input otherwise (`ok` tells).
bool ExecuteSelectFolders(QStringList& folders, QWidget* parent);

} // namespace kestrix::gui
