/*
 * Provides the dialogs that edit the mail stores of e-mail mode, plus the shared question about
 * untrusted certificates. TMailAccountsForm works on its own copy of the settings: its buttons add
 * or remove Maildir roots, open a TImapAccountForm for a new or existing IMAP account, and record
 * the keyring keys of removed accounts. Refill redraws both lists after each change.
 * TImapAccountForm accepts only after a test login succeeds. It takes the password from the edit
 * field, then from the session map both forms share by reference, then from the keyring. Accepted
 * certificate fingerprints are kept in the account setting.
 */
#include "gui/email/mailaccountsform.h"

#include "core/base/localtext.h"
#include "core/email/keyring.h"
#include "core/email/mailsources.h"
#include "gui/app/messagedlgcheck.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

QString CertificateQuestionTitle() {
    return LocalText("UntrustedCertificate");
}

bool AskAcceptCertificate(QWidget* parent, const email::TCertificateError& e) {
    // Without a fingerprint there is nothing the user could accept, so no question is asked and
    // the answer is no.
    if (e.Fingerprint.isEmpty())
        return false;
    return ShowMessage(parent, QMessageBox::Warning,
                       FormatText(LocalText("AcceptCertificate"), {e.Host, e.Fingerprint}),
                       QMessageBox::Yes | QMessageBox::No, CertificateQuestionTitle()) == QMessageBox::Yes;
}

TImapAccountForm::TImapAccountForm(const TImapAccountSetting& account, TSessionPasswords& passwords,
                                   QWidget* parent)
    : QDialog(parent), FAccount(account), FPasswords(passwords) {
    setObjectName(u"ImapAccountForm"_s);
    setWindowTitle(LocalText("ImapAccountTitle"));
    HostEdit = new QLineEdit(account.Host, this);
    HostEdit->setObjectName(u"HostEdit"_s);
    HostEdit->setMinimumWidth(320);
    PortEdit = new QSpinBox(this);
    PortEdit->setObjectName(u"PortEdit"_s);
    PortEdit->setRange(1, 65535);
    PortEdit->setValue(account.Port);
    SecurityBox = new QComboBox(this);
    SecurityBox->setObjectName(u"SecurityBox"_s);
    SecurityBox->addItems({tr("TLS (port 993)"), tr("STARTTLS (port 143)")});
    SecurityBox->setCurrentIndex(account.StartTls ? 1 : 0);
    // The port follows the security choice only while it still holds one of the two standard
    // ports; a custom port such as 10993 is kept.
    connect(SecurityBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (PortEdit->value() == 993 || PortEdit->value() == 143)
            PortEdit->setValue(index == 1 ? 143 : 993);
    });
    UserEdit = new QLineEdit(account.User, this);
    UserEdit->setObjectName(u"UserEdit"_s);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(u"PasswordEdit"_s);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    // For an existing account (non-empty host), an empty password field means keeping the stored
    // password, and the placeholder says so; a new account shows no hint.
    PasswordEdit->setPlaceholderText(account.Host.isEmpty() ? QString() : LocalText("PasswordUnchanged"));
    auto* form = new QFormLayout;
    form->addRow(LocalText("ImapServer"), HostEdit);
    form->addRow(LocalText("ImapPort"), PortEdit);
    form->addRow(LocalText("ImapSecurity"), SecurityBox);
    form->addRow(LocalText("ImapUser"), UserEdit);
    form->addRow(LocalText("ImapPassword"), PasswordEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TImapAccountForm::OKButtonClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TImapAccountSetting TImapAccountForm::Account() const {
    return FAccount;
}

void TImapAccountForm::OKButtonClick() {
    TImapAccountSetting a;
    a.Host = HostEdit->text().trimmed();
    a.Port = PortEdit->value();
    a.StartTls = SecurityBox->currentIndex() == 1;
    a.User = UserEdit->text().trimmed();
    // A certificate accepted for this server stays accepted while the server is the same.
    if (a.Host == FAccount.Host && a.Port == FAccount.Port)
        a.AcceptedFingerprint = FAccount.AcceptedFingerprint;
    // This is checked after the fingerprint is carried over but before any password lookup or
    // login, so a missing field never reaches the keyring or the server.
    if (a.Host.isEmpty() || a.User.isEmpty()) {
        ShowMessage(this, QMessageBox::Warning, LocalText("EnterServerAndUser"));
        return;
    }
    QString password = PasswordEdit->text();
    if (password.isEmpty()) {
        // An empty field falls back first to a password typed earlier in this run, then to the
        // desktop keyring; a keyring miss leaves the password empty.
        if (auto session = FPasswords.find(a.KeyringKey()); session != FPasswords.end()) {
            password = session->second;
        } else {
            const email::TKeyringAnswer answer = email::ReadKeyringPassword(a.KeyringKey());
            password = answer.Password.value_or(QString());
        }
    }
    // If it is still empty, neither source had a password, so the user must type one.
    if (password.isEmpty()) {
        ShowMessage(this, QMessageBox::Warning, LocalText("EnterPassword"));
        return;
    }
    email::TImapAccount account = email::ImapAccountFromSetting(a);
    account.Password = password.toUtf8();
    // The loop retries the login after the user accepts a certificate, now with that fingerprint;
    // every other outcome leaves it by break or return.
    for (;;) {
        try {
            email::CheckImapAccount(account);
            break;
        } catch (const email::TCertificateError& e) {
            // A certificate error without a fingerprint cannot be accepted, so it is shown as a
            // plain failure and the form stays open.
            if (e.Fingerprint.isEmpty()) {
                ShowMessage(this, QMessageBox::Critical, e.Message());
                return;
            }
            if (!AskAcceptCertificate(this, e))
                return;
            // The fingerprint goes both into the setting that will be saved and into the account
            // used for the next attempt.
            a.AcceptedFingerprint = account.AcceptedFingerprint = e.Fingerprint;
        } catch (const email::TMailStoreError& e) {
            // The form stays open on a failed login, so the user can correct the fields and press
            // OK again.
            ShowMessage(this, QMessageBox::Critical,
                        FormatText(LocalText("CannotLogIn"), {a.Name(), e.Message()}));
            return;
        }
    }
    // Only a newly typed password is stored; one taken from the session or the keyring is left
    // where it was. It enters the session map first, so it is still known for this run when the
    // keyring write fails.
    if (!PasswordEdit->text().isEmpty()) {
        FPasswords[a.KeyringKey()] = password;
        const QString error = email::WriteKeyringPassword(a.KeyringKey(), password);
        if (!error.isEmpty())
            ShowMessage(this, QMessageBox::Warning, FormatText(LocalText("PasswordNotStored"), {error}));
    }
    // FAccount changes only on success, so Account() after a cancel returns the setting the form
    // was opened with.
    FAccount = a;
    accept();
}

TMailAccountsForm::TMailAccountsForm(const TMailAccountSettings& accounts, TSessionPasswords& passwords,
                                     QWidget* parent)
    : QDialog(parent), FAccounts(accounts), FPasswords(passwords) {
    setObjectName(u"MailAccountsForm"_s);
    setWindowTitle(LocalText("MailAccountsTitle"));
    // Builds one group box with a list on the left and a column of buttons on the right. The
    // created list and buttons are written back through the given pointers so the caller can
    // connect them.
    const auto group = [this](const QString& title, QListWidget*& list, const QString& listName,
                              std::initializer_list<std::pair<QString, QPushButton**>> buttons) {
        auto* box = new QGroupBox(title, this);
        list = new QListWidget(box);
        list->setObjectName(listName);
        auto* column = new QVBoxLayout;
        for (auto [text, button] : buttons) {
            *button = new QPushButton(text, box);
            column->addWidget(*button);
        }
        column->addStretch();
        auto* row = new QHBoxLayout(box);
        row->addWidget(list, 1);
        row->addLayout(column);
        return box;
    };
    // Buttons needed only for connecting stay local; the list and IMAP buttons are members and can
    // be reached from outside the form.
    QPushButton* addMaildir = nullptr;
    QPushButton* removeMaildir = nullptr;
    QPushButton* removeImap = nullptr;
    QGroupBox* local =
        group(LocalText("MaildirFoldersGroup"), MaildirList, u"MaildirList"_s,
              {{LocalText("AccountAdd"), &addMaildir}, {LocalText("AccountRemove"), &removeMaildir}});
    QGroupBox* imap = group(LocalText("ImapAccountsGroup"), ImapList, u"ImapList"_s,
                            {{LocalText("AccountAdd"), &AddImapButton},
                             {LocalText("AccountEdit"), &EditImapButton},
                             {LocalText("AccountRemove"), &removeImap}});
    AddImapButton->setObjectName(u"AddImapButton"_s);
    connect(addMaildir, &QPushButton::clicked, this, &TMailAccountsForm::AddMaildirButtonClick);
    connect(removeMaildir, &QPushButton::clicked, this, &TMailAccountsForm::RemoveMaildirButtonClick);
    connect(AddImapButton, &QPushButton::clicked, this, [this] { EditImapAccount(-1); });
    connect(EditImapButton, &QPushButton::clicked, this, [this] { EditImapAccount(ImapList->currentRow()); });
    connect(ImapList, &QListWidget::itemDoubleClicked, this,
            [this] { EditImapAccount(ImapList->currentRow()); });
    connect(removeImap, &QPushButton::clicked, this, &TMailAccountsForm::RemoveImapButtonClick);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(local);
    layout->addWidget(imap);
    layout->addWidget(buttons);
    Refill();
    resize(520, 420);
}

void TMailAccountsForm::Refill() {
    MaildirList->clear();
    MaildirList->addItems(FAccounts.MaildirRoots);
    ImapList->clear();
    for (const TImapAccountSetting& a : FAccounts.ImapAccounts) {
        // Each IMAP entry reads as name:port followed by TLS or STARTTLS in brackets, plus the
        // accepted fingerprint when there is one. The tooltip repeats the full text for entries
        // wider than the list.
        QString text = u"%1:%2 (%3)"_s.arg(a.Name()).arg(a.Port).arg(a.StartTls ? u"STARTTLS"_s : u"TLS"_s);
        if (!a.AcceptedFingerprint.isEmpty())
            text += u" \u2013 "_s + FormatText(LocalText("CertificateAccepted"), {a.AcceptedFingerprint});
        ImapList->addItem(text);
        ImapList->item(ImapList->count() - 1)->setToolTip(text);
    }
}

void TMailAccountsForm::AddMaildir(const QString& path) {
    // Normalising to a clean absolute path lets the duplicate check catch the same folder written
    // differently, for example relatively or with ./ parts. A path that is not a directory is
    // ignored without a message.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(clean).isDir() || FAccounts.MaildirRoots.contains(clean))
        return;
    FAccounts.MaildirRoots << clean;
    Refill();
}

void TMailAccountsForm::AddMaildirButtonClick() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, LocalText("MaildirFolderTitle"), QDir::homePath());
    if (!folder.isEmpty())
        AddMaildir(folder);
}

void TMailAccountsForm::RemoveMaildirButtonClick() {
    const int row = MaildirList->currentRow();
    // List rows match MaildirRoots indexes one to one because Refill fills the list straight from
    // it. No current row gives -1, which does nothing.
    if (row < 0 || row >= FAccounts.MaildirRoots.size())
        return;
    FAccounts.MaildirRoots.removeAt(row);
    Refill();
}

void TMailAccountsForm::EditImapAccount(int index) {
    // Any index outside the account list opens an empty form and appends the account on OK. This
    // includes the -1 of the Add button and of the Edit button when nothing is selected.
    const bool add = index < 0 || std::size_t(index) >= FAccounts.ImapAccounts.size();
    TImapAccountForm form(add ? TImapAccountSetting{} : FAccounts.ImapAccounts[std::size_t(index)],
                          FPasswords, this);
    // exec makes the account form modal; a cancelled form changes nothing in FAccounts.
    if (form.exec() != QDialog::Accepted)
        return;
    if (add)
        FAccounts.ImapAccounts.push_back(form.Account());
    else
        FAccounts.ImapAccounts[std::size_t(index)] = form.Account();
    Refill();
}

void TMailAccountsForm::RemoveImapButtonClick() {
    const int row = ImapList->currentRow();
    if (row < 0 || std::size_t(row) >= FAccounts.ImapAccounts.size())
        return;
    // The key is read before the account is erased. Its password is not touched here, only
    // recorded in FRemovedKeys, which RemovedKeys() exposes.
    const QString key = FAccounts.ImapAccounts[std::size_t(row)].KeyringKey();
    FAccounts.ImapAccounts.erase(FAccounts.ImapAccounts.begin() + row);
    FRemovedKeys << key;
    Refill();
}

} // namespace kestrix::gui
