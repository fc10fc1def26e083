#pragma once

#include "core/email/mailsources.h"
#include "core/email/olscanner.h"
#include "core/results/exportlist.h"
#include "core/results/resultmenu.h"
#include "gui/email/mailaccountsform.h"
#include "gui/email/mailmessageform.h"

#include <memory>
#include <mutex>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QPushButton;
class QTreeWidget;
class QWidget;

namespace kestrix::gui {

class TEmailResultView;
class TMainForm;
class TResultMenu;
class TSummaryForm;

// The main window in e-mail mode: the mail folder tree in place of the file tree, the folder lists
// filled from the scanner, the scan on its worker thread, the e-mail result list with its menu, the
// Delete and Move buttons, opening e-mails and folders, exports and the mail accounts. The window
// calls in from its handlers while its compare mode is cmOutlook; the scanner does the work.
class TEmailMode : public QObject {
    Q_OBJECT

public:
    explicit TEmailMode(TMainForm& form);
    ~TEmailMode() override;

    email::TOlScanner& Scanner() { return *FOlScanner; }
    bool Active() const;
    bool Scanning() const { return FOlScanner->Scanning(); }

    // Sets the window up for a compare mode: entering or leaving e-mail mode when it changes.
    void FollowCompareMode(TCompareMode mode);
    void Enter();
    void Leave();
    void ClearResults();
    void AutoSelectButtonClick();
    // Reads the mail stores of the settings again (accounts changed): tree, lists and result reset.
    void ReloadStores();
    void PopulateTree();

    // Start and Stop
    void StartScan();
    void StopScan();
    void OlScanComplete();
    // Names what the scan could not read, when anything.
    void ShowScanReport();

    // Folder lists (the active tab decides scan or exclude folders)
    void AddDirButtonClick();
    void BrowseFolder(); // the "Browse" link: the folder picker
    void RemoveDirButtonClick();
    void RemoveAllButtonClick();
    void RefillFolderLists();

    // Result commands
    void RunMenuItem(TResultMenuItem item);
    void PopupMenu1Popup();
    void DeleteSelectedButtonClick();
    void MoveSelectedButtonClick();
    void DeleteThisFile();
    void DeselectAll();
    void CountSelected();
    void CleanList();
    // Undo Last Action in e-mail mode: the e-mails of the last e-mail action go back.
    void UndoLastAction();
    void UpdateUndoButton();
    void ShowTotals();
    void OpenItem();
    void OpenFolder();
    void OpenDeletedItems();
    void ExportList(TExportFormat format, const QString& path);
    void MailAccountsButtonClick();

    QTreeWidget* tvOutlookFolders;
    QPushButton* MailAccountsButton;
    TEmailResultView* ListView;
    TResultMenu* PopupMenu1;
    TMailOpener Opener;
    // Opens a written export with the desktop's program for its type.
    std::function<void(const QUrl&)> OpenExport;
    // The last window our own message view opened (tests look at it).
    QPointer<QWidget> LastMessageWindow;
    QPointer<TSummaryForm> SummaryForm;

private:
    QWidget* TreeArea() const;
    email::TMailSources Sources();
    // Runs a store operation; a failure is shown and false returned. A certificate that is not
    // trusted is shown with its fingerprint and, when the user accepts it, stored for the account.
    bool Guarded(const std::function<void()>& action);
    bool AcceptCertificate(const email::TCertificateError& e);
    void RowsChanged();
    void SetStatus(const QString& text);
    // The scan or exclude folders as the lists show them.
    QStringList FolderNames(bool scanList) const;

    TMainForm& FForm;
    std::unique_ptr<email::TOlScanner> FOlScanner;
    email::TOlFolderList FOlFolders;
    TSessionPasswords FPasswords;
    // The scan thread opens its store from the sources the window set.
    std::mutex FSourcesLock;
    std::shared_ptr<const email::TMailSources> FSources;
    bool FTreeFilled = false;
    bool FEntered = false;
    bool FStopPressed = false;
    class TProgress;
    std::unique_ptr<TProgress> FProgress;
};

} // namespace kestrix::gui
