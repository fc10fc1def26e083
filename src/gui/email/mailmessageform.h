#pragma once

#include "core/email/mailstore.h"

#include <memory>
#include <optional>
#include <QDialog>
#include <QTemporaryDir>

class QPlainTextEdit;

namespace kestrix::gui {

// A small read-only window on one e-mail: sender, To line, subject, received time and the plain
// text of the body. Shown when the desktop has no mail program for message/rfc822.
class TMailMessageForm : public QDialog {
    Q_OBJECT

public:
    TMailMessageForm(email::TMailItem& item, QWidget* parent = nullptr);
    QPlainTextEdit* BodyView() const { return FBody; }

private:
    QPlainTextEdit* FBody;
};

// Opens e-mails for reading: a read-only .eml copy in a private temporary folder handed to the
// desktop's mail program when one is registered, else our own message window.
class TMailOpener {
public:
    // The desktop file of the mail program for message/rfc822 ("" when none); asked once.
    QString MailProgram();
    void SetMailProgram(const QString& desktopFile) { FProgram = desktopFile; }
    // The .eml file written for the item (empty when it could not be written; error says why).
    QString WriteCopy(email::TMailItem& item, QString& error);
    // Opens the item; returns the window it opened, or nullptr when the mail program took it.
    QWidget* Open(email::TMailItem& item, QWidget* parent);

private:
    std::optional<QString> FProgram;
    std::unique_ptr<QTemporaryDir> FDir;
    int FCopies = 0;
};

} // namespace kestrix::gui
