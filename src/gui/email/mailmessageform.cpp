/*
 * Lets the user read one e-mail, either in the desktop's registered mail program or in a built-in
 * read-only window. TMailOpener::Open first calls MailProgram, which runs xdg-mime once and caches
 * the answer in FProgram. When a program is found, Open writes the raw source to a numbered,
 * read-only .eml file in an owner-only temporary folder and opens that file's URL. Otherwise it
 * creates a TMailMessageForm that deletes itself. The folder and the copy counter live as long as
 * the opener, so every copy one opener makes shares a folder.
 */
#include "gui/email/mailmessageform.h"

#include "core/base/localtext.h"
#include "gui/app/desktopopen.h"
#include "gui/app/messagedlgcheck.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QUrl>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// A message larger than this is not copied for reading.
constexpr qint64 MaxMessageCopy = 256ll * 1024 * 1024;

QLabel* Field(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

TMailMessageForm::TMailMessageForm(email::TMailItem& item, QWidget* parent)
    : QDialog(parent), FBody(new QPlainTextEdit(this)) {
    setObjectName(u"MailMessageForm"_s);
    // The window deletes itself when closed, so Open can return it without the caller owning it.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString subject = item.Subject();
    // A message without a subject still gets a readable title.
    setWindowTitle(subject.isEmpty() ? LocalText("NoSubject") : subject);
    auto* fields = new QFormLayout;
    fields->addRow(LocalText("MessageFrom"), Field(item.SenderName(), this));
    fields->addRow(LocalText("MessageTo"), Field(item.To(), this));
    fields->addRow(LocalText("MessageSubject"), Field(subject, this));
    fields->addRow(
        LocalText("MessageReceived"),
        Field(QLocale().toString(email::FromOleDate(item.ReceivedTime()), QLocale::LongFormat), this));
    FBody->setObjectName(u"MailBody"_s);
    FBody->setReadOnly(true);
    // The compared body has CR LF line ends; the editor wants LF.
    FBody->setPlainText(item.Body().replace(u"\r\n"_s, u"\n"_s));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(FBody, 1);
    layout->addWidget(buttons);
    resize(640, 480);
}

QString TMailOpener::MailProgram() {
    if (!FProgram) {
        QProcess xdg;
        xdg.start(u"xdg-mime"_s, {u"query"_s, u"default"_s, u"message/rfc822"_s});
        QString program;
        // It waits at most three seconds and reads at most 1024 bytes of output. On a timeout, a
        // crash or a non-zero exit the process is killed and the program stays empty.
        if (xdg.waitForFinished(3000) && xdg.exitStatus() == QProcess::NormalExit && xdg.exitCode() == 0)
            program = QString::fromUtf8(xdg.readAllStandardOutput().left(1024)).trimmed();
        else
            xdg.kill();
        // An empty answer is cached as well, so the query is never repeated and the built-in
        // window is used from then on.
        FProgram = program;
    }
    return *FProgram;
}

QString TMailOpener::WriteCopy(email::TMailItem& item, QString& error) {
    // The size limit is checked before the folder is created, so an oversized message leaves
    // nothing on disk.
    if (item.Size() > MaxMessageCopy) {
        error = LocalText("MailTooLarge");
        return {};
    }
    if (!FDir) {
        FDir = std::make_unique<QTemporaryDir>();
        if (!FDir->isValid()) {
            error = FDir->errorString();
            FDir.reset();
            return {};
        }
        // Read, write and execute for the owner only, so other users cannot list or read the
        // copies.
        QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The counter gives each copy a fresh name (message-1.eml, message-2.eml and so on). NewOnly
    // makes the open fail rather than overwrite an existing file.
    const QString path = FDir->filePath(u"message-%1.eml"_s.arg(++FCopies));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = file.errorString();
        return {};
    }
    const QByteArray source = item.Source();
    // A short write or a failed flush removes the partial file, so no truncated message is left to
    // open.
    if (file.write(source) != source.size() || !file.flush()) {
        error = file.errorString();
        file.remove();
        return {};
    }
    file.close();
    // Read-only: a mail program that would save changes cannot write into our copy.
    file.setPermissions(QFile::ReadOwner);
    return path;
}

QWidget* TMailOpener::Open(email::TMailItem& item, QWidget* parent) {
    // Only the built-in window is returned; when the mail program handles the message, or writing
    // the copy fails, the result is nullptr.
    if (!MailProgram().isEmpty()) {
        QString error;
        const QString path = WriteCopy(item, error);
        if (path.isEmpty()) {
            ShowMessage(parent, QMessageBox::Critical, error);
            return nullptr;
        }
        OpenUrlOrSay(QUrl::fromLocalFile(path), parent);
        return nullptr;
    }
    auto* form = new TMailMessageForm(item, parent);
    form->show();
    return form;
}

} // namespace kestrix::gui
