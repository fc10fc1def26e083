/*
 * Runs the update window through its stages: check, offer, download and install, all on one pair
 * of buttons. Execute either shows a given offer at once or queues CheckForUpdate; each network
 * stage starts a TDownloadThread whose callback gets blocks on the worker thread and whose
 * finished signal is queued back to CheckFinished or DownloadFinished. FCancelled is set by the
 * window and read by the callbacks, FThread holds the current download, and FDownloadRole decides
 * whether the Download button downloads or installs. Every failure or cancellation ends in
 * ShowFailure, after which Cancel only closes the window.
 */
#include "gui/tools/autoupdateform.h"

#include "core/base/localtext.h"
#include "core/base/verinfo.h"
#include "core/tools/updatecheck.h"
#include "gui/app/languagecontroller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// A std::exception from the version information falls back to a fixed name, so messages always
// have a product name.
QString ProductName() {
    try {
        return AppVerInfo().GetPreDefKeyString(TVerInfoType::viProductName);
    } catch (const std::exception&) {
        return u"Kestrix"_s;
    }
}

// Gives an empty string when the version information cannot be read.
QString OwnVersion() {
    try {
        return AppVerInfo().FileVersion();
    } catch (const std::exception&) {
        return {};
    }
}

// Every plain text is escaped before it goes into the rich-text status label, so it is shown as
// written.
QString Html(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

// The default launcher starts the installer detached, so it keeps running after this program
// quits.
TfrmAutoUpdate::TfrmAutoUpdate(TToolSettings settings, QWidget* parent)
    : QDialog(parent), FSettings(std::move(settings)),
      FLauncher([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      }) {
    setObjectName(u"AutoUpdateForm"_s);
    // A title bar without close or minimise buttons, kept on top: the window is left through its
    // own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(u"lblStatus"_s);
    lblStatus->setTextFormat(Qt::RichText);
    lblStatus->setWordWrap(true);
    pbStatus = new QProgressBar(this);
    pbStatus->setObjectName(u"pbStatus"_s);
    pbStatus->setTextVisible(false);
    btnDownload = new QPushButton(u"Download"_s, this);
    btnDownload->setObjectName(u"btnDownload"_s);
    btnCancel = new QPushButton(u"Cancel"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    // The bar takes the room left of the buttons; without it the buttons keep their size at the right.
    for (QPushButton* button : {btnDownload, btnCancel})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pbStatus, 1);
    buttons->addStretch(0);
    buttons->addWidget(btnDownload);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus, 1);
    layout->addLayout(buttons);
    setFixedSize(397, 115);
    // The caption and both button texts are registered under keys with English defaults;
    // ShowOffered and DownloadUpdate read the same keys back through Text.
    FTexts = new TLanguageController(u"AutoUpdateForm"_s, this);
    FTexts->Add(u"AutoUpdateForm.Caption"_s, u"Automatic Update"_s,
                [this](const QString& text) { setWindowTitle(text); });
    FTexts->AddText(btnDownload, u"Download"_s);
    FTexts->AddText(btnCancel, u"Cancel"_s);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAutoUpdate::CancelClick);
    connect(btnDownload, &QPushButton::clicked, this, &TfrmAutoUpdate::DownloadClick);
}

TfrmAutoUpdate::~TfrmAutoUpdate() {
    // The download thread writes into FInstaller: it must end before the members go.
    FCancelled = true;
    FThread.reset();
}

void TfrmAutoUpdate::Execute(QWidget* mainWindow, const TToolSettings& settings) {
    // An invalid, default TUpdateInfo makes the other overload start with a check for updates.
    Execute(mainWindow, settings, TUpdateInfo{});
}

void TfrmAutoUpdate::Execute(QWidget* mainWindow, const TToolSettings& settings, const TUpdateInfo& info) {
    TfrmAutoUpdate form(settings, mainWindow);
    // The quit is queued, so it runs from the event loop after InstallUpdate has returned.
    connect(&form, &TfrmAutoUpdate::InstallerStarted, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    if (info.IsValid())
        form.ShowOffered(info);
    else
        QMetaObject::invokeMethod(&form, &TfrmAutoUpdate::CheckForUpdate, Qt::QueuedConnection);
    form.exec(); // modal: the main window is disabled while it is shown
    if (mainWindow) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
}

void TfrmAutoUpdate::SetCloses() {
    // From here on Cancel rejects the window instead of stopping a download.
    FCancelCloses = true;
    btnCancel->setEnabled(true);
}

void TfrmAutoUpdate::CheckForUpdate() {
    btnDownload->hide();
    pbStatus->hide();
    FErrorMessage.clear();
    FCancelled = false;
    FCancelCloses = false;
    const QString url = UpdateInfoUrl(FSettings.UpdateHost);
    // Without an update address there is nothing to check: the window says so and offers only
    // Close.
    if (url.isEmpty()) {
        lblStatus->setText(Html(NoUpdateServerText()));
        btnCancel->setText(LocalText("Close"));
        SetCloses();
        return;
    }
    lblStatus->setText(Html(LocalText("CheckingUpdates")));
    FReceived.clear();
    FThread = std::make_unique<TDownloadThread>(
        url,
        [this](const char* block, qint64 length, qint64) {
            if (FCancelled)
                return false;
            FReceived.append(block, length); // read by the window only after the thread ended
            return true;
        },
        UpdateDownloadOptions(FSettings, MaxUpdateInfoSize));
    // Queued, so CheckFinished runs on the window's thread after the thread has ended, when
    // FReceived can be read.
    connect(FThread.get(), &QThread::finished, this, &TfrmAutoUpdate::CheckFinished, Qt::QueuedConnection);
    FThread->start();
}

void TfrmAutoUpdate::CheckFinished() {
    // The error is read before the reset, because the reset destroys the thread object.
    FErrorMessage = FThread->ErrorMessage();
    FThread.reset();
    if (FCancelled || !FErrorMessage.isEmpty()) {
        ShowFailure();
        return;
    }
    const TUpdateInfo info = ParseUpdateInfo(FReceived);
    // An offer is shown only for valid information with a version newer than this program's;
    // anything else leads to "no updates".
    if (info.IsValid() && IsNewVersion(info.Version, OwnVersion())) {
        // An offer that could never be installed is no offer: the window says why.
        FErrorMessage = CheckOfferedInstaller(info, FSettings, OwnVersion());
        if (FErrorMessage.isEmpty())
            ShowOffered(info);
        else
            ShowFailure();
        return;
    }
    btnCancel->setText(LocalText("Close"));
    lblStatus->setText(FormatText(LocalText("NoUpdatesAvailable"), {Html(ProductName())}));
    SetCloses();
}

void TfrmAutoUpdate::ShowOffered(const TUpdateInfo& info) {
    FInfo = info;
    FDownloadRole = TButtonRole::Download;
    btnDownload->setText(FTexts->Text(u"btnDownload.Caption"_s, u"Download"_s));
    btnDownload->setEnabled(true);
    btnDownload->show();
    pbStatus->hide();
    lblStatus->setText(
        FormatText(LocalText("NewVersionAvailable"), {Html(ProductName()), Html(info.Version)}));
    SetCloses();
}

void TfrmAutoUpdate::DownloadClick() {
    if (FDownloadRole == TButtonRole::Install)
        InstallUpdate();
    else
        DownloadUpdate();
}

void TfrmAutoUpdate::DownloadUpdate() {
    btnDownload->hide();
    FErrorMessage.clear();
    FCancelled = false;
    FCancelCloses = false;
    btnCancel->setText(FTexts->Text(u"btnCancel.Caption"_s, u"Cancel"_s));
    btnCancel->setEnabled(true);
    lblStatus->setText(Html(LocalText("DownloadingUpdate")) + u"<br/>"_s + Html(FInfo.DownloadUrl));
    // An equal minimum and maximum make the bar a busy indicator until a block reports the content
    // length.
    pbStatus->setRange(0, 0);
    pbStatus->setValue(0);
    pbStatus->show();
    FErrorMessage = CheckOfferedInstaller(FInfo, FSettings, OwnVersion());
    FInstaller = std::make_unique<TInstallerFile>();
    if (FErrorMessage.isEmpty())
        FErrorMessage = FInstaller->Create(InstallerFileName(QUrl(FInfo.DownloadUrl).path()));
    if (!FErrorMessage.isEmpty()) {
        FInstaller.reset();
        ShowFailure();
        return;
    }
    FUpdateFileName = FInstaller->Path();
    FThread = std::make_unique<TDownloadThread>(
        FInfo.DownloadUrl,
        [this, file = FInstaller.get()](const char* block, qint64 length, qint64 contentLength) {
            QMetaObject::invokeMethod(
                this, [this, contentLength, length] { ShowProgress(contentLength, length); },
                Qt::QueuedConnection);
            return !FCancelled && file->Append(block, length);
        },
        UpdateDownloadOptions(FSettings, MaxInstallerSize));
    connect(FThread.get(), &QThread::finished, this, &TfrmAutoUpdate::DownloadFinished, Qt::QueuedConnection);
    FThread->start();
}

void TfrmAutoUpdate::ShowProgress(qint64 contentLength, qint64 blockLength) {
    // The bar counts KiB so that large installers stay inside its int range.
    if (contentLength > 0)
        pbStatus->setRange(0, static_cast<int>(contentLength / 1024));
    // For a 5,000,000-byte installer the maximum becomes 4882 and each 16,384-byte block adds 16;
    // blocks under 1024 bytes add nothing, and the value never passes the maximum.
    pbStatus->setValue(
        static_cast<int>(std::min<qint64>(pbStatus->maximum(), pbStatus->value() + blockLength / 1024)));
}

void TfrmAutoUpdate::DownloadFinished() {
    FErrorMessage = FThread->ErrorMessage();
    FThread.reset();
    // A thread error comes first; the file's own error counts only when the thread reported none.
    if (FErrorMessage.isEmpty() && !FInstaller->ErrorMessage().isEmpty())
        FErrorMessage = FInstaller->ErrorMessage();
    if (FCancelled || !FErrorMessage.isEmpty()) {
        FInstaller.reset(); // the partial file goes with it
        FUpdateFileName.clear();
        ShowFailure();
        return;
    }
    // A successful transfer still has to pass FinishInstallerDownload before Install is offered.
    FErrorMessage = FinishInstallerDownload(*FInstaller, FInfo, FSettings);
    if (!FErrorMessage.isEmpty()) {
        FInstaller.reset();
        FUpdateFileName.clear();
        ShowFailure();
        return;
    }
    pbStatus->hide();
    // From now on the Download button installs instead of downloading.
    FDownloadRole = TButtonRole::Install;
    btnDownload->setText(LocalText("Install"));
    btnDownload->setEnabled(true);
    btnDownload->show();
    btnCancel->setText(LocalText("Close"));
    lblStatus->setText(LocalText("DownloadComplete"));
    SetCloses();
}

void TfrmAutoUpdate::InstallUpdate() {
    // Does nothing unless a finished download is still held.
    if (!FInstaller || FUpdateFileName.isEmpty())
        return;
    btnDownload->setEnabled(false);
    // The first element is the program to start and the rest are its arguments.
    const QStringList command = InstallerOpenCommand(FUpdateFileName);
    if (FLauncher(command.first(), command.mid(1))) {
        FInstaller->Keep(); // the package installer reads it after this program has ended
        Q_EMIT InstallerStarted(FUpdateFileName);
        accept();
        return;
    }
    // When the start fails, the file stays held and the button is enabled again, so Install can be
    // tried once more.
    lblStatus->setText(u"Unable to install update:<br/>"_s +
                       Html(u"%1 could not be started."_s.arg(command.first())));
    btnDownload->setEnabled(true);
}

void TfrmAutoUpdate::ShowFailure() {
    if (FCancelled)
        lblStatus->setText(Html(LocalText("UpdateCancelled")));
    else
        lblStatus->setText(Html(LocalText("UpdateFailed")) + u"<br/>"_s + Html(FErrorMessage));
    pbStatus->hide();
    btnDownload->hide();
    btnCancel->setText(LocalText("Close"));
    SetCloses();
}

void TfrmAutoUpdate::CancelClick() {
    // While a thread runs, Cancel only flags and stops it; the queued finished handler then shows
    // the cancelled text through ShowFailure, whose SetCloses enables Cancel again as a Close
    // button.
    if (FCancelCloses || !FThread) {
        reject();
        return;
    }
    FCancelled = true;
    FThread->Stop();
    btnCancel->setEnabled(false); // until the thread has ended
}

} // namespace kestrix::gui
