#pragma once

#include "core/tools/crccolumns.h"
#include "core/tools/crcthread.h"
#include "gui/app/languagecontroller.h"

#include <memory>
#include <QAbstractTableModel>
#include <QDialog>

class QMenu;
class QPushButton;
class QTreeView;

namespace kestrix::gui {

// The rows of the calculator: one per entry of the list, one column per tag.
class TCRCListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TCRCListModel(const TCRCFiles& files, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetRowCount(int rows);
    void FileChanged(int row);
    // The share done of the file in work, shown in its checksum cell; -1 for none.
    void SetProgress(int row, int percent);
    void Retranslate();

private:
    const TCRCFiles& FFiles;
    int FRows = 0;
    int FProgressRow = -1;
    int FProgressPercent = 0;
};

// The CRC32 calculator: a tool window that lives as long as the program. Files come from Browse
// or a drop; a worker computes their checksums one at a time.
class TfrmCRC32Calc : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCRC32Calc(QWidget* parent);
    ~TfrmCRC32Calc() override;

    // Adds files in order; a name that cannot be found stops the batch with a message (the
    // entries before it stay). Returns the number added.
    int AddFiles(const QStringList& fileNames);
    void AddFile(const QString& fileName) { AddFiles({fileName}); }
    void btnBrowseClick();
    void btnClearClick();
    void CopySelection();

    QString ColumnLayoutText() const;
    void ApplyColumnLayout(const QString& text);
    void RestoreDefaultColumns();
    void ColumnMenuItemClick(int tag);
    QMenu* BuildColumnsMenu();

    const TCRCFiles& Files() const { return FFiles; }
    bool WorkerRunning() const { return FThread != nullptr; }

    QTreeView* lvFiles;
    QPushButton* btnBrowse;
    QPushButton* btnClear;
    QPushButton* btnClose;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void done(int result) override;

private:
    void EnsureWorker();
    void StopWorker();
    void WorkerFailed(const QString& error);
    TCRCLayout CurrentLayout() const;

    TCRCFiles FFiles;
    std::unique_ptr<TCRCThread> FThread;
    TCRCListModel* FModel;
    QMenu* ColumnsPopupMenu = nullptr;
    TLanguageController* FLanguage;
};

} // namespace kestrix::gui
