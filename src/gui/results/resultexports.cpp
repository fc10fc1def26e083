/*
 * Builds the export button's drop-down menu and runs the export and duplicate-list commands.
 * CreateExportMenu stores each item's format in its action's data. ExportPopupMenuPopup reads that
 * data back each time the menu opens to enable items, and triggering an item calls ExportList with
 * the same format. ExportList asks for a file, takes the format from the chosen name, and hands
 * off either to the e-mail mode (Outlook compare mode) or to the core export with the view's shown
 * columns, folder list and duplicate panel text. FLastListFolder is shared by the export and load
 * dialogs, so both open where the last list was saved or loaded.
 */
#include "core/base/localtext.h"
#include "core/platform/fileproperties.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/languagecontroller.h"
#include "gui/app/mainform.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/email/emailmode.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultview.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

// The export commands and the duplicate-list files: the dialogs are here, the formats in the core.

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// One export menu item. Name becomes the action's object name and the start of its caption key;
// English is the caption text passed to the language controller.
struct TExportItem {
    TExportFormat Format;
    const char* Name;
    const char* English;
};
// The menu shows the items in this order. ExportList does not use this order: it indexes its
// filter list by the format's value.
constexpr TExportItem ExportItems[] = {
    {TExportFormat::Html, "mniExportHtml", "Export to HTML File ..."},
    {TExportFormat::Csv, "mniExportCSV", "Export to CSV File ..."},
    {TExportFormat::Text, "mniExportText", "Export to Text File ..."},
};

// For example, Filter("CSVFiles", "*.csv") gives the text LocalText returns for "CSVFiles",
// followed by " (*.csv)".
QString Filter(const char* constant, const char* pattern) {
    return LocalText(constant) + u" ("_s + QString::fromLatin1(pattern) + u')';
}

} // namespace

void TResultCommands::CreateExportMenu() {
    // The menu is parented to the export button, so Qt deletes it with the button.
    FExportMenu = new QMenu(FForm.ExportListButton);
    FExportMenu->setObjectName(u"ExportPopupMenu"_s);
    // The controller is parented to the menu and lives as long as it. Actions start with empty
    // text; their captions arrive only through the setters registered below, keyed by object name
    // plus ".Caption".
    auto* language = new TLanguageController(u"MainForm"_s, FExportMenu);
    for (const TExportItem& item : ExportItems) {
        QAction* action = FExportMenu->addAction(QString());
        action->setObjectName(QString::fromLatin1(item.Name));
        // The format is kept as an int in the action's data, so ExportPopupMenuPopup can tell the
        // text item apart without a separate table.
        action->setData(static_cast<int>(item.Format));
        language->Add(action->objectName() + u".Caption"_s, QString::fromLatin1(item.English),
                      [action](const QString& text) { action->setText(text); });
        // The format is captured by value for each item, so every action exports its own format.
        connect(action, &QAction::triggered, this, [this, format = item.Format] { ExportList(format); });
    }
    // Enabled states are worked out again just before each showing, because the row count and
    // compare mode change between openings.
    connect(FExportMenu, &QMenu::aboutToShow, this, &TResultCommands::ExportPopupMenuPopup);
    FForm.ExportListButton->setMenu(FExportMenu);
}

void TResultCommands::ExportPopupMenuPopup() {
    // In Outlook compare mode the rows are counted in the e-mail scanner, not the list view, and
    // the text export stays disabled. With no rows, every item is disabled.
    const bool outlook = FForm.ColCompareMode() == TCompareMode::cmOutlook;
    const bool hasRows =
        (outlook ? FForm.EmailMode()->Scanner().Count() : FForm.AdvListView1->Model()->rowCount()) > 0;
    for (QAction* action : FExportMenu->actions()) {
        const auto format = static_cast<TExportFormat>(action->data().toInt());
        action->setEnabled(hasRows && (format != TExportFormat::Text || !outlook));
    }
}

void TResultCommands::ExportList(TExportFormat filter) {
    const bool outlook = FForm.ColCompareMode() == TCompareMode::cmOutlook;
    // The menu's checks are repeated here because Savelistofduplicatestofile1Click calls this
    // directly, without the menu's states.
    if ((outlook ? FForm.EmailMode()->Scanner().Count() : FForm.AdvListView1->Model()->rowCount()) == 0 ||
        (outlook && filter == TExportFormat::Text))
        return;
    const QStringList filters{Filter("TextFiles", "*.txt"), Filter("CSVFiles", "*.csv"),
                              Filter("HTMLFiles", "*.html")};
    const QStringList suffixes{u"txt"_s, u"csv"_s, u"html"_s};
    QFileDialog dialog(&FForm);
    dialog.setObjectName(u"ExportSaveDialog"_s);
    dialog.setDirectory(FLastListFolder.isEmpty() ? QDir::homePath() : FLastListFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // The filter and suffix lists are both ordered text, CSV, HTML and are indexed by the format's
    // value minus one. A format whose value is 2 therefore picks the CSV filter and "csv".
    const int chosen = static_cast<int>(filter) - 1;
    dialog.selectNameFilter(filters[chosen]);
    dialog.setDefaultSuffix(suffixes[chosen]);
    // A name typed without extension takes the one of the chosen filter.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, suffixes](const QString& f) {
        // A filter not in the list gives indexOf -1, and QStringList::value(-1) returns an empty
        // string, so no suffix is added then.
        dialog.setDefaultSuffix(suffixes.value(filters.indexOf(f)));
    });
    // On cancel nothing changes, not even the remembered folder.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered before the format check, so even a rejected name moves the next
    // dialog there.
    FLastListFolder = QFileInfo(path).path();
    // The format comes from the chosen file name, not from the menu item or the selected filter.
    const std::optional<TExportFormat> format = ExportFormatOfFile(path);
    if (!format) {
        ShowMessage(&FForm, QMessageBox::Information, UnsupportedFormatMessage(path));
        return;
    }
    // The e-mail mode does its own export, and no completion message is shown here.
    if (outlook)
        return FForm.EmailMode()->ExportList(*format, path);
    TExportView view;
    // Columns are passed as tags, in the order the view shows them.
    for (const TColumnLayoutItem& column : FForm.AdvListView1->ShownColumns())
        view.Columns.push_back(column.Tag);
    view.IncludeFolders = FForm.DirectoriesListBox->Entries();
    view.DuplicatePanelText = FForm.DuplicateTextout->text();
    const TExportOutcome outcome = kestrix::ExportList(path, *format, FForm.State(), view);
    if (!outcome.Ok) {
        ShowMessage(&FForm, QMessageBox::Critical, outcome.Error);
        return;
    }
    QString done = LocalText("ExportComplete");
    // A second line tells how many names had to be quoted.
    if (outcome.Counts.NamesQuoted > 0)
        done += u"\r\n"_s + QuotedNamesNote(outcome.Counts.NamesQuoted);
    ShowMessage(&FForm, QMessageBox::Information, done);
    // Opens the finished file with the desktop's handler for it.
    QDesktopServices::openUrl(LocalFileUrl(path));
}

// The saved duplicate list is the text export, so it does nothing in Outlook mode.
void TResultCommands::Savelistofduplicatestofile1Click() {
    if (FForm.ColCompareMode() != TCompareMode::cmOutlook)
        ExportList(TExportFormat::Text);
}

// Loading a list starts a run through the form. It is refused in Outlook mode, while Start is
// disabled, or while the state is not idle.
void TResultCommands::Loadlistofduplicatesfromfile1Click() {
    if (FForm.ColCompareMode() == TCompareMode::cmOutlook || !FForm.StartButton->isEnabled() ||
        !FForm.State().Idle)
        return;
    QFileDialog dialog(&FForm);
    dialog.setObjectName(u"LoadListDialog"_s);
    dialog.setDirectory(FLastListFolder.isEmpty() ? QDir::homePath() : FLastListFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(Filter("TextFiles", "*.txt"));
    dialog.setDefaultSuffix(u"txt"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    FLastListFolder = QFileInfo(path).path();
    // The extension is checked after the dialog closes, because the dialog's filter does not stop
    // a name with another extension.
    if (const std::optional<QString> error = ListFileExtensionError(path)) {
        ShowMessage(&FForm, QMessageBox::Critical, *error);
        return;
    }
    // The form starts a run with the chosen list file.
    FForm.StartWithListFile(path);
}

} // namespace kestrix::gui
