/*
 * Runs the CRC32 tool window. The form owns the file list, a table model reads it by reference,
 * and a background worker computes checksums and reports back through callbacks that are queued
 * onto the GUI thread. The model keeps its own row count, so the view can be emptied before the
 * list is cleared. Column order, widths and visibility travel as layout text, read from the header
 * and applied back to it.
 */
#include "gui/tools/crc32calcform.h"

#include "core/base/localtext.h"
#include "core/results/columnroom.h"
#include "gui/app/messagedlgcheck.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>
#include <system_error>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

// Holds a reference only; the form declares FFiles before FModel, so the list exists when the
// model is built and outlives it.
TCRCListModel::TCRCListModel(const TCRCFiles& files, QObject* parent)
    : QAbstractTableModel(parent), FFiles(files) {
}

int TCRCListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRows;
}

int TCRCListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CRCColumnCount;
}

QVariant TCRCListModel::data(const QModelIndex& index, int role) const {
    // The row is also checked against the list itself, because FRows and the list's count are
    // updated at different moments.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= FFiles.Count())
        return {};
    const TCRCFileObject file = FFiles.At(index.row());
    const auto column = static_cast<TCRCColumn>(index.column());
    // The percentage replaces the checksum text only for the row in work, and only until its
    // checksum is calculated. Example: SetProgress(3, 42) makes row 3 show "42%".
    if (column == TCRCColumn::colCRC && !file.CRCCalculated && index.row() == FProgressRow)
        return QString(QString::number(FProgressPercent) + u'%');
    return CRCCellText(file, column);
}

QVariant TCRCListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= CRCColumnCount)
        return {};
    return LocalText(CRCColumns[static_cast<std::size_t>(section)].DKLConst);
}

void TCRCListModel::SetRowCount(int rows) {
    beginResetModel();
    FRows = rows;
    // A reset drops any shown progress, since a row number may no longer mean the same file.
    FProgressRow = -1;
    endResetModel();
}

void TCRCListModel::FileChanged(int row) {
    // A finished file stops showing its percentage, so its checksum text is displayed.
    if (row == FProgressRow)
        FProgressRow = -1;
    if (row < FRows)
        Q_EMIT dataChanged(index(row, 0), index(row, CRCColumnCount - 1));
}

void TCRCListModel::SetProgress(int row, int percent) {
    // Repeated identical reports cause no repaint, and rows past FRows, such as reports arriving
    // after a Clear, are ignored.
    if (row >= FRows || (row == FProgressRow && percent == FProgressPercent))
        return;
    FProgressRow = row;
    FProgressPercent = percent;
    const QModelIndex cell = index(row, static_cast<int>(TCRCColumn::colCRC));
    Q_EMIT dataChanged(cell, cell);
}

void TCRCListModel::Retranslate() {
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, CRCColumnCount - 1);
}

TfrmCRC32Calc::TfrmCRC32Calc(QWidget* parent)
    : QDialog(parent), lvFiles(new QTreeView(this)), btnBrowse(new QPushButton(this)),
      btnClear(new QPushButton(this)), btnClose(new QPushButton(this)),
      FModel(new TCRCListModel(FFiles, this)), FLanguage(new TLanguageController(u"CRC32CalcForm"_s, this)) {
    setObjectName(u"frmCRC32Calc"_s);
    // A tool window above the program's other windows, with a maximise box.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(604, 232);
    setMinimumSize(400, 200);
    setAcceptDrops(true);
    lvFiles->setObjectName(u"lvFiles"_s);
    btnBrowse->setObjectName(u"btnBrowse"_s);
    btnClear->setObjectName(u"btnClear"_s);
    btnClose->setObjectName(u"btnClose"_s);
    lvFiles->setModel(FModel);
    lvFiles->setRootIsDecorated(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->header()->setStretchLastSection(false);
    lvFiles->header()->setSectionsMovable(true);
    // The list and its header share one context menu, the column chooser, which pops up at the
    // click.
    for (QWidget* w : {static_cast<QWidget*>(lvFiles), static_cast<QWidget*>(lvFiles->header())}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { BuildColumnsMenu()->popup(w->mapToGlobal(at)); });
    }

    FLanguage->Add(u"frmCRC32Calc.Caption"_s, u"CRC32 Calculator"_s,
                   [this](const QString& t) { setWindowTitle(t); });
    FLanguage->AddText(btnBrowse, u"Browse"_s);
    FLanguage->AddText(btnClear, u"Clear"_s);
    FLanguage->AddText(btnClose, u"Close"_s);
    connect(FLanguage, &TLanguageController::LanguageChanged, this, [this] {
        // The current column order and widths are read and applied again after a language change.
        ApplyColumnLayout(ColumnLayoutText());
        FModel->Retranslate();
        delete ColumnsPopupMenu; // rebuilt with the new captions
        ColumnsPopupMenu = nullptr;
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnBrowse);
    buttons->addWidget(btnClear);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvFiles, 1);
    layout->addLayout(buttons);

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmCRC32Calc::btnBrowseClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmCRC32Calc::btnClearClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    auto* copy = new QShortcut(QKeySequence::Copy, lvFiles);
    connect(copy, &QShortcut::activated, this, &TfrmCRC32Calc::CopySelection);
    RestoreDefaultColumns();
}

TfrmCRC32Calc::~TfrmCRC32Calc() {
    // Waits for the worker before the list it reads is destroyed with the members.
    StopWorker();
}

int TfrmCRC32Calc::AddFiles(const QStringList& fileNames) {
    int added = 0;
    for (const QString& name : fileNames) {
        try {
            FFiles.Add(TCRCFileObject(name));
            ++added;
        } catch (const std::system_error& e) {
            // Example: for three names with the second one missing, one file is added, the message
            // names the second, and the third is never tried.
            ShowMessage(this, QMessageBox::Critical,
                        FormatText(LocalText("CanNotFindFile"), {name}) + u"\r\n"_s +
                            QString::fromLocal8Bit(e.code().message()));
            break;
        }
    }
    // The model is reset once per batch, the last row becomes current, and a worker is made ready
    // for the new entries.
    if (added > 0) {
        const int rows = FFiles.Count();
        FModel->SetRowCount(rows);
        lvFiles->setCurrentIndex(FModel->index(rows - 1, 0));
        EnsureWorker();
    }
    return added;
}

void TfrmCRC32Calc::btnBrowseClick() {
    const QStringList names = QFileDialog::getOpenFileNames(this, windowTitle());
    if (!names.isEmpty())
        AddFiles(names);
}

void TfrmCRC32Calc::btnClearClick() {
    // The view is emptied first; then the worker is stopped before the list it reads is cleared,
    // and a new worker is set up for the empty list.
    FModel->SetRowCount(0);
    StopWorker();
    FFiles.Clear();
    EnsureWorker();
}

void TfrmCRC32Calc::CopySelection() {
    std::vector<TCRCFileObject> rows;
    QModelIndexList selected = lvFiles->selectionModel()->selectedRows();
    // Sorted so the clipboard follows list order, not the order in which rows were picked; columns
    // follow the visible layout.
    std::sort(selected.begin(), selected.end());
    for (const QModelIndex& index : selected)
        rows.push_back(FFiles.At(index.row()));
    if (!rows.empty())
        QApplication::clipboard()->setText(CRCRowsText(rows, CurrentLayout()));
}

void TfrmCRC32Calc::EnsureWorker() {
    // A worker that is no longer running is discarded so that a fresh one is made; a running
    // worker is kept as it is.
    if (FThread && !FThread->Running())
        StopWorker();
    if (FThread)
        return;
    TCRCThread::TEvents events;
    // These callbacks run on the worker thread; each posts its work to this window's thread with a
    // queued call, so the model is only touched there.
    events.FileDone = [this](int row) {
        QMetaObject::invokeMethod(
            this, [this, row] { FModel->FileChanged(row); }, Qt::QueuedConnection);
    };
    events.Progress = [this](int row, std::int64_t done, std::int64_t total) {
        // A zero or negative total would divide by zero, so it is skipped.
        if (total <= 0)
            return;
        // Example: 512 of 2048 bytes gives 25; the result is capped at 100.
        const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total));
        QMetaObject::invokeMethod(
            this, [this, row, percent] { FModel->SetProgress(row, percent); }, Qt::QueuedConnection);
    };
    events.Failed = [this](const QString& error) {
        QMetaObject::invokeMethod(
            this, [this, error] { WorkerFailed(error); }, Qt::QueuedConnection);
    };
    FThread = std::make_unique<TCRCThread>(FFiles, std::move(events));
}

void TfrmCRC32Calc::StopWorker() {
    if (!FThread)
        return;
    // The stop is requested and then waited for, so the thread no longer reads the list once the
    // object is released.
    FThread->RequestStop();
    FThread->Wait();
    FThread.reset();
}

void TfrmCRC32Calc::WorkerFailed(const QString& error) {
    StopWorker();
    ShowMessage(this, QMessageBox::Critical, error);
}

void TfrmCRC32Calc::done(int result) {
    // Closing (Close, Escape, the window's close box) hides the window; the list and its
    // checksums stay, the worker stops. A minimised main window does not stop it.
    StopWorker();
    QDialog::done(result);
}

void TfrmCRC32Calc::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmCRC32Calc::dropEvent(QDropEvent* event) {
    QStringList names;
    // Only local files are taken; other URLs are dropped silently, and an empty result adds
    // nothing.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    event->acceptProposedAction();
    AddFiles(names);
}

TCRCLayout TfrmCRC32Calc::CurrentLayout() const {
    const QHeaderView* header = lvFiles->header();
    TCRCLayout layout;
    // Walks the on-screen positions, mapping each one to its column tag and skipping hidden ones,
    // so the layout lists the visible columns from left to right with their widths.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int tag = header->logicalIndex(visual);
        if (!header->isSectionHidden(tag))
            layout.push_back({tag, header->sectionSize(tag)});
    }
    return layout;
}

QString TfrmCRC32Calc::ColumnLayoutText() const {
    return CRCLayoutText(CurrentLayout());
}

void TfrmCRC32Calc::ApplyColumnLayout(const QString& text) {
    const std::optional<TCRCLayout> layout = ParseCRCLayout(text);
    if (!layout) {
        RestoreDefaultColumns();
        return;
    }
    QHeaderView* header = lvFiles->header();
    // Every column is hidden first, so any tag absent from the layout stays hidden.
    for (int tag = 0; tag < CRCColumnCount; ++tag)
        header->setSectionHidden(tag, true);
    for (std::size_t i = 0; i < layout->size(); ++i) {
        const TCRCLayoutItem& c = (*layout)[i];
        header->setSectionHidden(c.Tag, false);
        header->resizeSection(c.Tag, c.Width);
        // Each column is moved to position i in turn, and the earlier positions are already
        // settled. Example: [(2, 80), (0, 120)] puts tag 2 first at width 80 and tag 0 second at
        // width 120.
        header->moveSection(header->visualIndex(c.Tag), static_cast<int>(i));
    }
}

void TfrmCRC32Calc::RestoreDefaultColumns() {
    ApplyColumnLayout(CRCLayoutText(DefaultCRCLayout()));
}

void TfrmCRC32Calc::ColumnMenuItemClick(int tag) {
    TCRCLayout layout = CurrentLayout();
    const auto shown =
        std::find_if(layout.begin(), layout.end(), [tag](const TCRCLayoutItem& c) { return c.Tag == tag; });
    if (shown != layout.end()) {
        // A shown column is hidden unless it is the last visible one, so the list never loses all
        // of its columns.
        if (layout.size() > 1) {
            layout.erase(shown);
            ApplyColumnLayout(CRCLayoutText(layout));
        }
        return;
    }
    // A hidden column is appended at width 100; all widths then pass through MakeRoomForNewColumn
    // and are written back in order before the layout is applied.
    layout.push_back({tag, 100});
    std::vector<int> widths;
    for (const TCRCLayoutItem& c : layout)
        widths.push_back(c.Width);
    MakeRoomForNewColumn(widths);
    for (std::size_t i = 0; i < layout.size(); ++i)
        layout[i].Width = widths[i];
    ApplyColumnLayout(CRCLayoutText(layout));
}

QMenu* TfrmCRC32Calc::BuildColumnsMenu() {
    // The menu is built once and kept until a language change deletes it.
    if (ColumnsPopupMenu == nullptr) {
        ColumnsPopupMenu = new QMenu(this);
        ColumnsPopupMenu->setObjectName(u"ColumnsPopupMenu"_s);
        for (int tag = 0; tag < CRCColumnCount; ++tag) {
            QAction* item =
                ColumnsPopupMenu->addAction(LocalText(CRCColumns[static_cast<std::size_t>(tag)].DKLConst));
            item->setCheckable(true);
            // The action's data holds the column tag; only these items are checkable, which is how
            // the refresh below skips Restore Defaults.
            item->setData(tag);
            connect(item, &QAction::triggered, this, [this, tag] { ColumnMenuItemClick(tag); });
        }
        ColumnsPopupMenu->addSeparator();
        connect(ColumnsPopupMenu->addAction(LocalText("RestoreDefaults")), &QAction::triggered, this,
                &TfrmCRC32Calc::RestoreDefaultColumns);
    }
    // Check marks are refreshed from the header on every call, since columns may have changed
    // after the menu was built.
    for (QAction* item : ColumnsPopupMenu->actions())
        if (item->isCheckable())
            item->setChecked(!lvFiles->header()->isSectionHidden(item->data().toInt()));
    return ColumnsPopupMenu;
}

} // namespace kestrix::gui
