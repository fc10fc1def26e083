/*
 * Builds a read-only dialog of one file's properties and opens it. ShowFor reads the properties
 * through ReadFileProperties. When that fails it warns over the parent with the path and the error
 * text; otherwise it creates a non-modal form that deletes itself. The constructor adds one
 * labelled row per property through AddRow. Each value label carries the bare field name as its
 * object name, so Value can find it later. The caption and the row labels are registered with the
 * language controller under their English texts.
 */
#include "gui/results/filepropertiesform.h"

#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/results/resultlist.h"
#include "gui/app/languagecontroller.h"
#include "gui/app/messagedlgcheck.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TFilePropertiesForm::TFilePropertiesForm(const TFileProperties& p, QWidget* parent)
    : QDialog(parent), FRows(new QFormLayout),
      FLanguage(new TLanguageController(u"FilePropertiesForm"_s, this)) {
    setObjectName(u"FilePropertiesForm"_s);
    // The file name is captured by value, so the lambda does not depend on p outliving the
    // constructor.
    FLanguage->Add(u"FilePropertiesForm.Caption"_s, u"Properties of %s"_s,
                   [this, name = p.Name](const QString& text) { setWindowTitle(FormatText(text, {name})); });
    const QLocale locale;
    AddRow("Name", "Name:", p.Name);
    AddRow("Folder", "Folder:", p.Folder);
    // In an English locale a size of 1536 shows as "1,536 B" followed by SizeToText's form of the
    // same size in parentheses.
    AddRow("Size",
           "Size:", locale.toString(static_cast<qlonglong>(p.Size)) + u" B ("_s + SizeToText(p.Size) + u')');
    // A local time without a zone name, as the result list shows times.
    AddRow("Modified", "Modified:",
           locale.toString(p.Modified.date(), QLocale::LongFormat) + u"  "_s +
               locale.toString(p.Modified.time(), LongTimeFormat(locale)));
    AddRow("Permissions",
           "Permissions:", PermissionsText(p.Mode) + u" ("_s + OctalPermissions(p.Mode) + u')');
    AddRow("Owner", "Owner:", p.Owner + u':' + p.Group);
    AddRow("Inode", "Inode:", QString::number(p.Inode));
    AddRow("Links", "Hard links:", QString::number(p.LinkCount));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(FRows);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // as large as its texts, no empty band
    setMinimumWidth(420);
}

void TFilePropertiesForm::AddRow(const char* field, const char* english, const QString& value) {
    auto* label = new QLabel(this);
    // The caption label gets the field plus "Label" as its name, so Value(field) finds the value
    // label and never the caption.
    label->setObjectName(QString::fromLatin1(field) + u"Label"_s);
    FLanguage->AddText(label, QString::fromLatin1(english));
    auto* text = new QLabel(value, this);
    text->setObjectName(QString::fromLatin1(field));
    // Plain text, so a file name containing markup characters is shown literally rather than read
    // as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FRows->addRow(label, text);
}

QString TFilePropertiesForm::Value(const QString& field) const {
    const auto* label = findChild<QLabel*>(field);
    // An unknown field name yields an empty string.
    return label != nullptr ? label->text() : QString();
}

void TFilePropertiesForm::ShowFor(const QString& path, QWidget* parent) {
    const TFilePropertiesResult result = ReadFileProperties(path);
    if (!result.Properties) {
        ShowMessage(parent, QMessageBox::Warning, path + u"\r\n\r\n"_s + result.Error);
        return;
    }
    auto* form = new TFilePropertiesForm(*result.Properties, parent);
    // The form frees itself when the user closes it, and ShowFor returns at once without waiting
    // for it.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

} // namespace kestrix::gui
