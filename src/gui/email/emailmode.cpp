/*
 * Drives the main window while e-mail mode is on. It builds the mail folder tree area and the
 * e-mail result list, wires their signals and the window's Delete, Move and Deselect requests, and
 * hands folder lists and scans to a TOlScanner. The mail sources are built from the settings, with
 * passwords taken from the session map, the keyring or a prompt. They are kept in FSources under
 * FSourcesLock, because the scanner's store factory reads them from the scan thread. Store
 * operations run through Guarded, which may retry once after a certificate is accepted, and every
 * scan ends in OlScanComplete, which resets the list and shows totals and a summary.
 */
#include "gui/email/emailmode.h"

#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/email/keyring.h"
#include "core/email/mailjournal.h"
#include "core/email/olexport.h"
#include "core/results/resultselection.h"
#include "core/search/searchdriver.h"
#include "core/search/statisticstexts.h"
#include "core/search/summary.h"
#include "core/search/windowtexts.h"
#include "core/settings/searchsettings.h"
#include "gui/actions/fileactions.h"
#include "gui/app/desktopopen.h"
#include "gui/app/mainform.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/email/emailresultview.h"
#include "gui/email/mailfolderpicker.h"
#include "gui/results/resultmenu.h"
#include "gui/scan/summaryform.h"

#include <mutex>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;
using namespace kestrix::email;

namespace {

// Item data role holding a raw TOlFolder pointer as void*; the tree item only carries the pointer
// and does not own the folder.
constexpr int FolderRole = Qt::UserRole;

// Returns null both for a null item and for an item with no folder stored, since an empty QVariant
// converts to a null void*.
TOlFolder* FolderOf(const QTreeWidgetItem* item) {
    return item ? static_cast<TOlFolder*>(item->data(0, FolderRole).value<void*>()) : nullptr;
}

// Mirrors the node tree recursively: nodes without a parent become top-level items, children go
// under their parent's item, and each item gets the folder icon and its folder pointer under
// FolderRole.
void AddNodes(const std::vector<TOlFolderNode>& nodes, QTreeWidget* tree, QTreeWidgetItem* parent) {
    for (const TOlFolderNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, node.Caption);
        item->setIcon(0, tree->style()->standardIcon(QStyle::SP_DirIcon));
        item->setData(0, FolderRole, QVariant::fromValue(static_cast<void*>(node.Folder)));
        AddNodes(node.Children, tree, item);
    }
}

} // namespace

// Progress reaches the window through its event queue; a report for a window gone is dropped.
class TEmailMode::TProgress : public TOlScanObserver {
public:
    // FMode is a QPointer, so it turns null once the mode object is destroyed.
    explicit TProgress(TEmailMode& mode) : FMode(&mode) {}
    // Called on the scan thread; the queued invoke runs the lambda on the mode's thread, where the
    // QPointer and Scanning() are checked again so a late report neither touches a destroyed mode
    // nor overwrites the status after the scan ended. index is zero-based, so the first folder
    // (index 0) shows as 1.
    void FolderProgress(const QString& folderPath, int index, int /*count*/) override {
        QMetaObject::invokeMethod(
            FMode.data(),
            [mode = FMode, folderPath, index] {
                if (mode && mode->Scanning())
                    mode->SetStatus(u" "_s + ScanStatusText(LocalText("StatusScanEmails"),
                                                            DisplayFolderPath(folderPath), index + 1));
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<TEmailMode> FMode;
};

TEmailMode::TEmailMode(TMainForm& form) : QObject(&form), FForm(form) {
    setObjectName(u"EmailMode"_s);
    OpenExport = [this](const QUrl& url) {
        OpenUrlOrSay(url, &FForm);
    };
    // The factory copies the shared pointer under the lock, so the scan thread gets a stable
    // snapshot even if the GUI thread swaps FSources (AcceptCertificate, ReloadStores,
    // PopulateTree). With no sources yet, an empty TMailSources is opened.
    FOlScanner = std::make_unique<TOlScanner>(
        [this]() -> std::unique_ptr<TMailStore> {
            std::shared_ptr<const TMailSources> sources;
            {
                std::lock_guard lock(FSourcesLock);
                sources = FSources;
            }
            return OpenMailSources(sources ? *sources : TMailSources{});
        },
        this);
    // E-mail actions are journaled beside the file actions, in a journal of their own.
    FOlScanner->JournalPath = MailJournalPath(FForm.FileActions()->JournalPath());
    // FProgress must exist before it is set as Observer; the destructor clears Observer again
    // before either goes.
    FProgress = std::make_unique<TProgress>(*this);
    FOlScanner->Observer = FProgress.get();
    FOlScanner->OnScanComplete = [this] {
        OlScanComplete();
    };
    // The picker dialog is parented to the main window, with the scanner's current store passed
    // in.
    FOlScanner->SetFolderPicker([this](TMailStore& store) { return TMailFolderPicker::Pick(store, &FForm); });
    FOlScanner->OnMoveProgress = [this](int progress) {
        FForm.SetProgress(progress, true);
    };

    // The mail folder tree with the accounts button, beside the file tree, in the same place.
    auto* area = new QWidget(&FForm);
    area->setObjectName(u"OutlookFolderArea"_s);
    tvOutlookFolders = new QTreeWidget(area);
    tvOutlookFolders->setObjectName(u"tvOutlookFolders"_s);
    tvOutlookFolders->setHeaderHidden(true);
    MailAccountsButton = new QPushButton(LocalText("MailAccountsButton"), area);
    MailAccountsButton->setObjectName(u"MailAccountsButton"_s);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tvOutlookFolders, 1);
    column->addWidget(MailAccountsButton, 0, Qt::AlignLeft);
    FForm.AddFolderTreeArea(area);
    // Hidden until Enter shows it; Leave hides it again.
    area->hide();
    connect(MailAccountsButton, &QPushButton::clicked, this, &TEmailMode::MailAccountsButtonClick);
    // Double-clicking a folder adds it to the active list, as the Add button does.
    connect(tvOutlookFolders, &QTreeWidget::itemDoubleClicked, this, &TEmailMode::AddDirButtonClick);
    // F5 reads the folders again, as in the file tree (a server that was down, folders made since).
    auto* refresh =
        new QShortcut(QKeySequence(Qt::Key_F5), tvOutlookFolders, nullptr, nullptr, Qt::WidgetShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        // Disconnect comes before PopulateTree so the folders are read again rather than through
        // the connection already held.
        FOlScanner->Disconnect();
        PopulateTree();
    });

    ListView = new TEmailResultView(*FOlScanner, &FForm);
    FForm.AddResultList(ListView);
    connect(ListView, &TEmailResultView::SelectionChanged, this, &TEmailMode::CountSelected);
    // The file list keeps the layout text of every mode; in e-mail mode it follows this list's.
    const auto syncLayout = [this] {
        if (Active())
            FForm.SetResultColumnLayout(ColumnLayoutText(ListView->ShownColumns()));
    };
    connect(ListView->header(), &QHeaderView::sectionResized, this, syncLayout);
    connect(ListView->header(), &QHeaderView::sectionMoved, this, syncLayout);
    PopupMenu1 = new TResultMenu(ListView);
    PopupMenu1->setObjectName(u"EmailPopupMenu"_s);
    // Connects every menu item by casting its index to TResultMenuItem, so it depends on the items
    // being numbered 0 to ResultMenuItemCount - 1.
    for (int i = 0; i < ResultMenuItemCount; ++i) {
        const auto item = static_cast<TResultMenuItem>(i);
        connect(PopupMenu1->Item(item), &QAction::triggered, this, [this, item] { RunMenuItem(item); });
    }
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The items are brought up to date for the current selection before the menu is shown at
        // the cursor.
        PopupMenu1Popup();
        PopupMenu1->popup(ListView->viewport()->mapToGlobal(pos));
    });
    connect(ListView, &QAbstractItemView::doubleClicked, this, &TEmailMode::OpenItem);
    connect(ListView, &TEmailResultView::CommandKey, this, &TEmailMode::RunMenuItem);

    // Wraps a member handler so a request the window sends in every mode reaches this object only
    // while the compare mode is cmOutlook.
    const auto whenActive = [this](void (TEmailMode::*handler)()) {
        return [this, handler] {
            if (Active())
                (this->*handler)();
        };
    };
    connect(&FForm, &TMainForm::DeleteSelectedRequested, this,
            whenActive(&TEmailMode::DeleteSelectedButtonClick));
    connect(&FForm, &TMainForm::MoveSelectedRequested, this,
            whenActive(&TEmailMode::MoveSelectedButtonClick));
    connect(&FForm, &TMainForm::DeselectAllRequested, this, whenActive(&TEmailMode::DeselectAll));
}

TEmailMode::~TEmailMode() {
    FOlScanner->Observer = nullptr;
    // FProgress is declared after FOlScanner and would be destroyed first, so the scanner is reset
    // explicitly here while FProgress still exists.
    FOlScanner.reset(); // stops and joins a running scan before the progress object goes
}

// Active follows the window's compare mode, while FEntered records whether Enter has run;
// FollowCompareMode brings the two together.
bool TEmailMode::Active() const {
    return FForm.ColCompareMode() == TCompareMode::cmOutlook;
}

QWidget* TEmailMode::TreeArea() const {
    return tvOutlookFolders->parentWidget();
}

void TEmailMode::SetStatus(const QString& text) {
    FForm.SetStatus(text);
}

// FEntered makes a repeated call with the same mode do nothing, so Enter and Leave each run once
// per change.
void TEmailMode::FollowCompareMode(TCompareMode mode) {
    if (mode == TCompareMode::cmOutlook && !FEntered)
        Enter();
    else if (mode != TCompareMode::cmOutlook && FEntered)
        Leave();
}

void TEmailMode::ClearResults() {
    FOlScanner->Clear();
    RowsChanged();
    ShowTotals();
}

// With rows but no focused row, the first row's check column is focused so the menu commands have
// a row to act from.
void TEmailMode::AutoSelectButtonClick() {
    if (ListView->Model()->rowCount() > 0 && ListView->FocusedRow() < 0)
        ListView->setCurrentIndex(ListView->Model()->index(0, ListView->Model()->CheckColumn()));
    ListView->setFocus();
    PopupMenu1Popup();
    PopupMenu1->popup(FForm.AutoSelectMenuPoint());
}

// Enter swaps the file tree for the mail tree, applies the stored e-mail column layout (or the
// default for cmOutlook), turns off folder tree drops and drops any earlier results. The tree is
// read only when FTreeFilled is false, that is, the first time or after ReloadStores.
void TEmailMode::Enter() {
    FEntered = true;
    FForm.ShowFileTree(false);
    TreeArea()->show();
    FForm.RefreshActionButtons();
    FForm.ShowResultList(ListView);
    ListView->ApplyColumnLayout(
        ColumnLayoutOrDefault(FForm.Settings().EmailListColumns, TCompareMode::cmOutlook));
    FForm.SetFolderTreeDrops(false);
    FOlScanner->Clear();
    ListView->Model()->Reset();
    UpdateUndoButton();
    if (!FTreeFilled)
        PopulateTree();
    RefillFolderLists();
    ShowTotals();
    CountSelected();
}

// Leave cancels a running scan, gives the window back its file tree, list and drops, and refills
// the folder lists from the stored settings for the current source and target mode.
void TEmailMode::Leave() {
    FEntered = false;
    if (Scanning())
        FOlScanner->CancelScan();
    TreeArea()->hide();
    FForm.ShowFileTree(true);
    FForm.RefreshActionButtons();
    FForm.ShowFileResultList();
    FForm.SetFolderTreeDrops(true);
    FOlScanner->Clear();
    ListView->Model()->Reset();
    // The file list starts empty in its mode: no e-mail's numbers stay behind.
    const TStatisticsTexts none = StatisticsTexts(TScanStatistics{});
    FForm.ShowFilesScanned(none.TotalFiles);
    FForm.ShowDuplicateTotals(none.Duplicates, none.DiskUsing);
    FForm.ShowSelectedTotals(TSelectionTotals{});
    FForm.FileActions()->UpdateUndoButton();
    const TKestrixSettings& s = FForm.Settings();
    FForm.SetFolderLists(StoredIncludeFolders(s, FForm.SourceTargetMode()),
                         StoredExcludeFolders(s, FForm.SourceTargetMode()));
}

// Builds the mail sources from the settings, with ~/Maildir as the local mail path. The loop pairs
// sources.Accounts[i] with accounts.ImapAccounts[i] by index, so it relies on
// MailSourcesFromSettings keeping one account per setting in settings order. The password comes
// from the session map, else the keyring, else a prompt; accounts without a password are dropped
// from the result.
TMailSources TEmailMode::Sources() {
    const TMailAccountSettings& accounts = FForm.Settings().MailAccounts;
    TMailSources sources = MailSourcesFromSettings(accounts, QDir::homePath() + u"/Maildir"_s);
    std::vector<TImapAccount> kept;
    for (std::size_t i = 0; i < sources.Accounts.size(); ++i) {
        TImapAccount account = sources.Accounts[i];
        const QString key = accounts.ImapAccounts[i].KeyringKey();
        if (auto session = FPasswords.find(key); session != FPasswords.end()) {
            account.Password = session->second.toUtf8();
        } else {
            const TKeyringAnswer answer = ReadKeyringPassword(key);
            if (answer.Password) {
                account.Password = answer.Password->toUtf8();
            } else {
                // Asked once per run; the answer stays in memory only.
                bool ok = false;
                // A keyring that answers without an error text gets the generic no-password
                // reason.
                const QString why = answer.Error.isEmpty() ? LocalText("KeyringHasNoPassword") : answer.Error;
                const QString password =
                    QInputDialog::getText(&FForm, LocalText("PasswordTitle"),
                                          FormatText(LocalText("PasswordForSession"), {why, account.Name}),
                                          QLineEdit::Password, QString(), &ok);
                // A cancelled or empty answer is not stored, so the next call to Sources asks for
                // that account again.
                if (!ok || password.isEmpty())
                    continue; // the account is left out of this run
                FPasswords[key] = password;
                account.Password = password.toUtf8();
            }
        }
        kept.push_back(account);
    }
    sources.Accounts = std::move(kept);
    return sources;
}

// Only a host belonging to a configured IMAP account can be accepted. On acceptance, the
// fingerprint is written into the window's account settings and into a new sources snapshot, which
// replaces FSources under the lock. Disconnect then makes the retry in Guarded connect with the
// new fingerprint.
bool TEmailMode::AcceptCertificate(const TCertificateError& e) {
    TMailAccountSettings& accounts = FForm.MailAccounts();
    bool known = false;
    for (const TImapAccountSetting& a : accounts.ImapAccounts)
        known = known || a.Host == e.Host;
    if (!known)
        return false;
    if (!AskAcceptCertificate(&FForm, e))
        return false;
    for (TImapAccountSetting& a : accounts.ImapAccounts)
        if (a.Host == e.Host)
            a.AcceptedFingerprint = e.Fingerprint;
    // A copy is made rather than changing the shared snapshot, which is const and may still be in
    // use by the scan thread.
    auto sources = std::make_shared<TMailSources>(*FSources);
    for (TImapAccount& a : sources->Accounts)
        if (a.Host == e.Host)
            a.AcceptedFingerprint = e.Fingerprint;
    {
        std::lock_guard lock(FSourcesLock);
        FSources = sources;
    }
    FOlScanner->Disconnect();
    return true;
}

// Runs the action at most twice. A certificate error on the first attempt that the user accepts
// leads to one retry; a second certificate error, or one that is refused, is shown and gives
// false. Any other std::exception is shown at once. For example, an untrusted host that is
// accepted and then connects gives true after two runs.
bool TEmailMode::Guarded(const std::function<void()>& action) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            action();
            return true;
        } catch (const TCertificateError& e) {
            if (attempt == 0 && AcceptCertificate(e))
                continue;
            ShowMessage(&FForm, QMessageBox::Critical, e.Message());
            return false;
        } catch (const std::exception& e) {
            ShowMessage(&FForm, QMessageBox::Critical, QString::fromUtf8(e.what()));
            return false;
        }
    }
    return false;
}

// Drops the sources so the next PopulateTree or StartScan builds them again from the settings, and
// empties the scanner's results and both folder lists. FTreeFilled is cleared so that, when not
// active now, the next Enter reads the tree again.
void TEmailMode::ReloadStores() {
    if (Scanning())
        FOlScanner->CancelScan();
    {
        std::lock_guard lock(FSourcesLock);
        FSources.reset();
    }
    FOlScanner->Disconnect();
    FOlScanner->Clear();
    FOlScanner->ClearScanFolders();
    FOlScanner->ClearExcludeFolders();
    ListView->Model()->Reset();
    FTreeFilled = false;
    if (Active()) {
        PopulateTree();
        RefillFolderLists();
        ShowTotals();
        CountSelected();
    }
}

// Sources may show password dialogs, so it runs outside the lock; only the assignment is locked.
void TEmailMode::PopulateTree() {
    if (!FSources) {
        auto sources = std::make_shared<const TMailSources>(Sources());
        std::lock_guard lock(FSourcesLock);
        FSources = sources;
    }
    tvOutlookFolders->clear();
    // Set even if reading fails, so Enter does not retry on its own; F5 or ReloadStores reads
    // again.
    FTreeFilled = true;
    std::vector<TOlFolderNode> nodes;
    // PopulateFolderTree fills FOlFolders and returns the nodes; on failure FOlFolders is cleared
    // and the tree stays empty.
    const bool ok = Guarded([&] { nodes = PopulateFolderTree(FOlScanner->Store(), FOlFolders); });
    if (!ok) {
        FOlFolders.clear();
        return;
    }
    AddNodes(nodes, tvOutlookFolders, nullptr);
    if (QTreeWidgetItem* first = tvOutlookFolders->topLevelItem(0)) {
        tvOutlookFolders->setCurrentItem(first);
        first->setExpanded(true);
    }
}

// Names come in the scanner's own order and are converted to display paths, so an index returned
// by the scanner indexes this list.
QStringList TEmailMode::FolderNames(bool scanList) const {
    QStringList names = scanList ? FOlScanner->GetScanFolderNames() : FOlScanner->GetExcludeFolderNames();
    for (QString& name : names)
        name = DisplayFolderPath(name);
    return names;
}

void TEmailMode::RefillFolderLists() {
    FForm.SetFolderLists(FolderNames(true), FolderNames(false));
}

// The window is disabled while the folder is added, so no other command can run meanwhile. With a
// tree folder current, that folder is added directly; without one, the no-argument add runs inside
// Guarded. A negative index means nothing was added.
void TEmailMode::AddDirButtonClick() {
    const bool scanList = FForm.IncludeTabActive();
    const TOlFolder* folder = FolderOf(tvOutlookFolders->currentItem());
    int index = -1;
    FForm.setEnabled(false);
    if (folder)
        index = scanList ? FOlScanner->AddScanFolder(*folder) : FOlScanner->AddExcludeFolder(*folder);
    else
        Guarded([&] { index = scanList ? FOlScanner->AddScanFolder() : FOlScanner->AddExcludeFolder(); });
    FForm.setEnabled(true);
    if (index < 0)
        return;
    RefillFolderLists();
    const QStringList names = FolderNames(scanList);
    // value returns an empty string when the index is past the end of the list.
    FForm.SelectFolder(names.value(index));
}

// Always uses the no-argument add and refills the lists only when a folder was added.
void TEmailMode::BrowseFolder() {
    const bool scanList = FForm.IncludeTabActive();
    int index = -1;
    Guarded([&] { index = scanList ? FOlScanner->AddScanFolder() : FOlScanner->AddExcludeFolder(); });
    if (index >= 0)
        RefillFolderLists();
}

// The selected text is matched against the display names to find the scanner's index; an empty
// selection or a name not found does nothing.
void TEmailMode::RemoveDirButtonClick() {
    const bool scanList = FForm.IncludeTabActive();
    const QString selected = FForm.SelectedFolder();
    if (selected.isEmpty())
        return;
    // The list shows the names sorted; the scanner's entry is the one with the same path.
    const QStringList names = FolderNames(scanList);
    const int index = int(names.indexOf(selected));
    if (index < 0)
        return;
    scanList ? FOlScanner->RemoveScanFolder(index) : FOlScanner->RemoveExcludeFolder(index);
    RefillFolderLists();
}

void TEmailMode::RemoveAllButtonClick() {
    // Clears whichever list the active tab shows.
    FForm.IncludeTabActive() ? FOlScanner->ClearScanFolders() : FOlScanner->ClearExcludeFolders();
    RefillFolderLists();
}

// The sources are built first if missing, and the scan options are copied from the settings at
// every start. If StartScan throws, OlScanComplete is called here, because the scanner's
// completion callback will not end the run.
void TEmailMode::StartScan() {
    if (!FSources) {
        auto sources = std::make_shared<const TMailSources>(Sources());
        std::lock_guard lock(FSourcesLock);
        FSources = sources;
    }
    FOlScanner->ScanOptions = FForm.Settings().OutlookOptions;
    FStopPressed = false;
    BeginSearch(FForm.State());
    FForm.PrepareToStart();
    FForm.StartClock();
    FForm.StartWaitAnimation();
    ListView->Model()->Reset();
    if (!Guarded([this] { FOlScanner->StartScan(); }))
        OlScanComplete();
}

// Start is disabled before OlScanComplete, which reads that as an interrupted run; completion is
// then done here at once.
void TEmailMode::StopScan() {
    FForm.State().StopRequested = true;
    FForm.SetStartEnabled(false);
    FStopPressed = true;
    FOlScanner->CancelScan();
    OlScanComplete();
}

void TEmailMode::OlScanComplete() {
    // Derived from the Start button: after StopScan it is disabled, so the status says
    // interrupted, no error or report is shown and the summary is marked interrupted.
    const bool interrupted = !FForm.StartEnabled();
    FForm.StopClock();
    FForm.StopWaitAnimation();
    FForm.PrepareToStop();
    FForm.SetFileFiltersEnabled(false);
    SetStatus(u" "_s + LocalText(interrupted ? "StatusSearchInterrupted" : "StatusSearchFinished"));
    ListView->Model()->Reset();
    FForm.ShowResultList(ListView);
    ShowTotals();
    CountSelected();
    // Only one message is shown: a store that quit comes first, then the last error, and otherwise
    // the report of what was not read.
    if (!interrupted && FOlScanner->LastScanStoreQuit)
        ShowMessage(&FForm, QMessageBox::Critical, LocalText("SearchInterrupted"));
    else if (!interrupted && !FOlScanner->LastError.isEmpty())
        ShowMessage(&FForm, QMessageBox::Critical, FOlScanner->LastError);
    else if (!interrupted)
        ShowScanReport();
    // Unique e-mails are Count minus DuplicateCount; for example, 120 items with 30 duplicates
    // give 90.
    const TSearchSummary summary =
        BuildSearchSummary(CountToText(FOlScanner->ItemsScanned()), FOlScanner->Count(),
                           FOlScanner->Count() - FOlScanner->DuplicateCount(), FOlScanner->DuplicateCount(),
                           FOlScanner->SizeDuplicates(), interrupted);
    // Opened window-modal with open(), so this method returns at once; SummaryForm is a QPointer
    // and turns null when the form goes.
    SummaryForm = new TSummaryForm(summary, &FForm);
    SummaryForm->open();
}

// Nothing is shown when no folder and no e-mail went unread, even if there are items that are not
// e-mails; those are only counted. At most 20 notes are listed, folders first, then e-mails. For
// example, 15 folders and 10 e-mails give 20 lines and "… and 5 more". Folder paths are converted
// to display paths; e-mail locations are shown as they are.
void TEmailMode::ShowScanReport() {
    const TOlScanReport& r = FOlScanner->ScanReport();
    if (r.FoldersNotRead.empty() && r.MessagesNotRead.empty())
        return;
    QString text = u"Folders not read: %1\nE-mails not read: %2\nItems that are not e-mails: %3\n"_s
                       .arg(r.FoldersNotRead.size())
                       .arg(r.MessagesNotRead.size())
                       .arg(r.NotEmails.size());
    int shown = 0;
    for (const auto* list : {&r.FoldersNotRead, &r.MessagesNotRead})
        for (const TOlScanNote& n : *list)
            if (++shown <= 20)
                text += u"\n%1: %2"_s.arg(list == &r.FoldersNotRead ? DisplayFolderPath(n.Where) : n.Where,
                                          n.Why);
    if (shown > 20)
        text += u"\n… and %1 more"_s.arg(shown - 20);
    ShowMessage(&FForm, QMessageBox::Warning, text);
}

void TEmailMode::MailAccountsButtonClick() {
    // The dialog gets the session passwords, so accounts already given a password this run do not
    // need the keyring.
    TMailAccountsForm form(FForm.Settings().MailAccounts, FPasswords, &FForm);
    if (form.exec() != QDialog::Accepted)
        return;
    // The removed accounts lose their password from both the session map and the keyring before
    // the settings are replaced and the stores are read again.
    for (const QString& key : form.RemovedKeys()) {
        FPasswords.erase(key);
        DeleteKeyringPassword(key); // an unreachable keyring has nothing of ours to remove
    }
    FForm.MailAccounts() = form.Accounts();
    ReloadStores();
}

} // namespace kestrix::gui
