#pragma once

#include "core/email/mailstore.h"
#include "core/settings/mailaccounts.h"

#include <functional>
#include <map>
#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace kestrix::gui {

// Passwords the user typed in this run, by keyring key: used when the keyring cannot keep them.
using TSessionPasswords = std::map<QString, QString>;

// One IMAP account: host, port, security, user and password. OK logs in once; a certificate the
// system does not trust is shown with its fingerprint and accepted for this account only when the
// user says so. The password goes to the desktop keyring (or, when that fails, into the session).
class TImapAccountForm : public QDialog {
    Q_OBJECT

public:
    TImapAccountForm(const TImapAccountSetting& account, TSessionPasswords& passwords,
                     QWidget* parent = nullptr);

    TImapAccountSetting Account() const;
    void OKButtonClick();

    QLineEdit* HostEdit;
    QSpinBox* PortEdit;
    QComboBox* SecurityBox;
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;

private:
    TImapAccountSetting FAccount;
    TSessionPasswords& FPasswords;
};

// The mail stores of the e-mail mode: Maildir folders (besides ~/Maildir) and IMAP accounts.
class TMailAccountsForm : public QDialog {
    Q_OBJECT

public:
    TMailAccountsForm(const TMailAccountSettings& accounts, TSessionPasswords& passwords,
                      QWidget* parent = nullptr);

    const TMailAccountSettings& Accounts() const { return FAccounts; }
    // Keyring keys of the accounts removed here (their passwords go after OK).
    const QStringList& RemovedKeys() const { return FRemovedKeys; }
    void AddMaildirButtonClick();
    void RemoveMaildirButtonClick();
    // Opens the account form; with index -1 for a new account.
    void EditImapAccount(int index);
    void RemoveImapButtonClick();
    // Adds a Maildir folder without the folder dialog (tests, drops).
    void AddMaildir(const QString& path);

    QListWidget* MaildirList;
    QListWidget* ImapList;
    QPushButton* AddImapButton;
    QPushButton* EditImapButton;

private:
    void Refill();

    TMailAccountSettings FAccounts;
    TSessionPasswords& FPasswords;
    QStringList FRemovedKeys;
};

// The title of the question that shows an untrusted certificate (tests find the box by it).
QString CertificateQuestionTitle();
// Shows the server's certificate fingerprint and asks whether to accept it; false without one.
bool AskAcceptCertificate(QWidget* parent, const email::TCertificateError& e);

} // namespace kestrix::gui
