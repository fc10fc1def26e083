#pragma once

#include "core/tools/downloadthread.h"
#include "core/tools/installerfile.h"
#include "core/tools/toolsettings.h"
#include "core/tools/updateinfo.h"
#include "gui/tools/exceptionform.h"

#include <atomic>
#include <memory>
#include <QByteArray>
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrix::gui {

class TLanguageController;

// The update window: checks the update server, downloads the offered installer into a private
// file, checks its signature and only then hands it to the desktop's package installer.
class TfrmAutoUpdate : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAutoUpdate(TToolSettings settings, QWidget* parent = nullptr);
    ~TfrmAutoUpdate() override;

    // The interactive check in the window; returns when the window was closed.
    static void Execute(QWidget* mainWindow, const TToolSettings& settings);
    // The window on an update already found; with an empty version or address as Execute().
    static void Execute(QWidget* mainWindow, const TToolSettings& settings, const TUpdateInfo& info);

    void SetLauncher(TProgramLauncher launcher) { FLauncher = std::move(launcher); }
    // What the window shows, for the check, the download and the install steps.
    void CheckForUpdate();
    void ShowOffered(const TUpdateInfo& info);
    void DownloadUpdate();
    void InstallUpdate();
    bool IsBusy() const { return FThread != nullptr; }
    const QString& UpdateFileName() const { return FUpdateFileName; }

    QLabel* lblStatus;
    QProgressBar* pbStatus;
    QPushButton* btnDownload;
    QPushButton* btnCancel;

Q_SIGNALS:
    // The installer was handed over: the program should end so that the package can replace it.
    void InstallerStarted(const QString& path);

private:
    enum class TButtonRole { Download, Install };
    void CheckFinished();
    void DownloadFinished();
    void ShowFailure();
    void ShowProgress(qint64 contentLength, qint64 blockLength);
    void CancelClick();
    void DownloadClick();
    void SetCloses();

    TToolSettings FSettings;
    TProgramLauncher FLauncher;
    std::atomic<bool> FCancelled{false};
    QString FErrorMessage;
    TUpdateInfo FInfo;
    QString FUpdateFileName;
    QByteArray FReceived;
    std::unique_ptr<TDownloadThread> FThread;
    std::unique_ptr<TInstallerFile> FInstaller;
    TLanguageController* FTexts = nullptr;
    TButtonRole FDownloadRole = TButtonRole::Download;
    bool FCancelCloses = false;
};

} // namespace kestrix::gui
