/*
 * Builds the error-report dialog. The report lines are kept as given, and the Options menu either
 * saves them through an atomic writer, opens a copy from a private temporary folder with the
 * desktop's default viewer, or posts them to the configured error-log server. Each menu action's
 * work returns an empty text on success or the failure text, which its click handler shows in a
 * message box. Programs are started through a replaceable launcher, which starts them detached by
 * default.
 */
#include "gui/tools/exceptionform.h"

#include "core/base/atomicwriter.h"
#include "core/tools/errorlogpost.h"
#include "core/tools/exceptionreport.h"
#include "gui/app/messagedlgcheck.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <stdlib.h>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TExceptionForm::TExceptionForm(QStringList errorLog, const QString& message, TToolSettings settings,
                               QWidget* parent)
    : QDialog(parent), FErrorLog(std::move(errorLog)), FSettings(std::move(settings)),
      FLauncher([](const QString& program, const QStringList& arguments) {
          // The default launcher starts the program detached and reports whether it started;
          // SetLauncher replaces it.
          return QProcess::startDetached(program, arguments);
      }) {
    setObjectName(u"ExceptionForm"_s);
    setWindowTitle(u"Application Error"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    lblMessage = new QLabel(message, this);
    lblMessage->setObjectName(u"lblMessage"_s);
    lblMessage->setWordWrap(true);
    // Plain text, so markup-like characters in an error message are shown as written.
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblMessage->setMinimumWidth(340);
    btnOK = new QPushButton(u"&OK"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    btnOptions = new QPushButton(u"Op&tions"_s, this);
    btnOptions->setObjectName(u"btnOptions"_s);
    OptionsMenu = new QMenu(this);
    OptionsMenu->setObjectName(u"OptionsMenu"_s);
    actSendErrorLog = OptionsMenu->addAction(u"Sen&d Error Log via Internet"_s);
    actSaveErrorLog = OptionsMenu->addAction(u"Save Error Log ..."_s);
    actViewErrorLog = OptionsMenu->addAction(u"View Error Log"_s);
    // The send item is hidden, not just disabled, when the settings do not send error logs.
    actSendErrorLog->setVisible(FSettings.SendsErrorLogs());

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(lblMessage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnOptions);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(413, 109);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOptions, &QPushButton::clicked, this,
            [this] { OptionsMenu->popup(btnOptions->mapToGlobal(QPoint(0, btnOptions->height()))); });
    connect(actSaveErrorLog, &QAction::triggered, this, &TExceptionForm::SaveErrorLogClick);
    connect(actViewErrorLog, &QAction::triggered, this, &TExceptionForm::ViewErrorLogClick);
    connect(actSendErrorLog, &QAction::triggered, this, &TExceptionForm::SendErrorLogClick);
}

QString TExceptionForm::SaveErrorLogTo(const QString& path) const {
    // The writer of every export: a device or pipe is written in place, a link never replaced.
    TAtomicFileWriter writer(path);
    writer.Write(ReportFileBytes(FErrorLog));
    // An empty text means the commit succeeded; otherwise the writer's error is returned.
    return writer.Commit() ? QString() : writer.Error();
}

QString TExceptionForm::ViewErrorLog() {
    // A folder only this user can enter: the report names the machine and its processes.
    QByteArray folder = QFile::encodeName(QDir::tempPath() + u"/kestrix-report-XXXXXX"_s);
    // mkdtemp fills in the XXXXXX of the buffer in place and creates the folder with owner-only
    // permissions, so the buffer's new name is used below.
    if (!mkdtemp(folder.data()))
        return u"A folder for the error log cannot be created."_s;
    const QString path =
        QFile::decodeName(folder) + u'/' + ReportFileName(QCoreApplication::applicationFilePath());
    const QString error = SaveErrorLogTo(path);
    if (!error.isEmpty())
        return error;
    // xdg-open opens the file in the desktop's default viewer; only its failure to start is
    // detected here.
    if (!FLauncher(u"xdg-open"_s, {path}))
        return u"The error log %1 cannot be opened: xdg-open did not start."_s.arg(path);
    return {};
}

QString TExceptionForm::SendErrorLog() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TPostResult result = PostErrorLog(FSettings, FErrorLog);
    // The cursor is restored before the result is checked, so a failed post does not leave the
    // wait cursor showing.
    QApplication::restoreOverrideCursor();
    if (!result.Error.isEmpty())
        return result.Error;
    // After a successful post the item is disabled, so the same report is not sent twice from this
    // window.
    actSendErrorLog->setEnabled(false);
    ShowMessage(this, QMessageBox::Information, result.Answer);
    return {};
}

void TExceptionForm::SaveErrorLogClick() {
    const QString proposed = QDir::home().filePath(ReportFileName(QCoreApplication::applicationFilePath()));
    const QString path = QFileDialog::getSaveFileName(this, QString(), proposed, u"*.txt"_s);
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    const QString error = SaveErrorLogTo(path);
    if (!error.isEmpty())
        ShowMessage(this, QMessageBox::Critical, error);
}

void TExceptionForm::ViewErrorLogClick() {
    const QString error = ViewErrorLog();
    if (!error.isEmpty())
        ShowMessage(this, QMessageBox::Critical, error);
}

void TExceptionForm::SendErrorLogClick() {
    const QString error = SendErrorLog();
    if (!error.isEmpty())
        ShowMessage(this, QMessageBox::Critical, error);
}

} // namespace kestrix::gui
