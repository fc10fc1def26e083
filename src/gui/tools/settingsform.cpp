/*
 * Builds the six-page settings dialog in code and moves values between its widgets and the
 * caller's TKestrixSettings through TSettingsFormValues. The constructor creates the pages,
 * registers every caption with the language controller, fills the language list and loads the
 * widgets with SetValues; Values reads them back. UpdateControls recomputes which widgets are
 * enabled from the current widget values and the context, and runs again after each click that can
 * change the result. OK validates, may show the music-tags notice, stores the values into
 * FSettings and accepts. Choosing a language switches it at once, and ShowSettings confirms that
 * language on accept and reverts it otherwise.
 */
#include "gui/tools/settingsform.h"

#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "core/platform/folderpaths.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/app/named.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// Creates a check box under the given parent with the given name, which BoxOf and RegisterTexts
// rely on to find it.
QCheckBox* Box(const QString& name, QWidget* parent) {
    return Named(new QCheckBox(parent), name);
}

// Page captions are trimmed and get two blanks on either side, whatever the language file holds.
QString PageCaption(const QString& text) {
    // For example, "&Tools " becomes "  &Tools  ".
    return u"  "_s + text.trimmed() + u"  "_s;
}

} // namespace

// FSettings is a reference to the caller's settings; OK writes into it, and so do the two "don't
// show again" boxes.
TSettingsForm::TSettingsForm(TKestrixSettings& settings, TSettingsFormContext context, QWidget* parent)
    : QDialog(parent), FSettings(settings), FContext(context),
      FLanguage(new TLanguageController(u"SettingsForm"_s, this)) {
    setObjectName(u"SettingsForm"_s);
    PageControl = Named(new QTabWidget(this), u"PageControl1"_s);
    PageControl->setUsesScrollButtons(false); // every page caption in sight: the dialog grows instead
    // Tabs are added with empty text; RegisterTexts sets tab i by its index, so this order must
    // match its pages array.
    PageControl->addTab(CreateFileSearchPage(), QString());
    PageControl->addTab(CreatePreferencesPage(), QString());
    PageControl->addTab(CreateLoggingPage(), QString());
    PageControl->addTab(CreateMusicTagsPage(), QString());
    PageControl->addTab(CreateEmailPage(), QString());
    PageControl->addTab(CreateToolsPage(), QString());

    // The object names given here are the keys under which the widgets are found by name later.
    btnRestoreDefaults = Named(new QPushButton(this), u"AdvToolButton1"_s);
    OKButton = Named(new QPushButton(this), u"OKButton"_s);
    CancelButton = Named(new QPushButton(this), u"CancelButton"_s);
    OKButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRestoreDefaults);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    // A fixed-size dialog whose size follows its texts, so that no language or scale cuts them.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // RegisterTexts must run after the pages exist, because its setters and name lookups reach the
    // widgets built above.
    RegisterTexts();
    // The language list is filled before SetValues, so findData can select the stored language.
    FillLanguages();
    connect(OKButton, &QPushButton::clicked, this, &TSettingsForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnRestoreDefaults, &QPushButton::clicked, this, &TSettingsForm::RestoreDefaultsClick);
    // The clicked signal is used, so only user clicks trigger it; the setChecked calls in
    // SetValues do not.
    for (QRadioButton* b : ModeButtons)
        connect(b, &QRadioButton::clicked, this, &TSettingsForm::UpdateControls);
    connect(chkEnableLogging, &QCheckBox::clicked, this, &TSettingsForm::chkEnableLoggingClick);
    connect(chkAutoDelete, &QCheckBox::clicked, this, &TSettingsForm::UpdateControls);
    connect(chkLimitFileNameLen, &QCheckBox::clicked, this, &TSettingsForm::UpdateControls);
    // activated fires only on a user's choice, so selecting the stored language in SetValues does
    // not switch the language.
    connect(cbLanguage, &QComboBox::activated, this, &TSettingsForm::cbLanguageChange);
    connect(btnCRCCalculator, &QPushButton::clicked, this, &TSettingsForm::CRCCalculatorClick);
    connect(btnLogDirectory, &QToolButton::clicked, this, &TSettingsForm::BrowseLogDirectory);

    PageControl->setCurrentIndex(0);
    // Runs last, after the signals are connected; SetValues ends with UpdateControls, so the first
    // enabling state is correct.
    SetValues(SettingsFormValues(FSettings));
}

QWidget* TSettingsForm::CreateFileSearchPage() {
    auto* page = new QWidget;
    auto* modes = Named(new QGroupBox(page), u"CompareModeGroup"_s);
    auto* modeLayout = new QGridLayout(modes);
    // The names follow the TCompareMode order, since a button's index is cast to TCompareMode in
    // Values and UpdateControls.
    const char* names[] = {"rbCRC32", "rbByteByByte", "rbFileName", "rbMusicTags", "rbOutlook", "rbPictures"};
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < ModeButtons.size(); ++i) {
        ModeButtons[i] = Named(new QRadioButton(modes), QString::fromLatin1(names[i]));
        // The group makes the six radio buttons exclusive, with each button's id equal to its mode
        // index.
        group->addButton(ModeButtons[i], static_cast<int>(i));
    }
    chkIncludeFilename = Box(u"chkIncludeFilename"_s, modes);
    chkIncludeExtension = Box(u"chkIncludeExtension"_s, modes);
    chkIncludeFileSize = Box(u"chkIncludeFileSize"_s, modes);
    chkIncludeExif = Box(u"chkIncludeExif"_s, modes);
    lblSimilarity = Named(new QLabel(modes), u"lblSimilarity"_s);
    seSimilarity = Named(new QSpinBox(modes), u"seSimilarity"_s);
    seSimilarity->setRange(MinPictureSimilarity, MaxPictureSimilarity);
    lblSimilarity->setBuddy(seSimilarity);
    lblSimilarityRange = Named(new QLabel(modes), u"lblSimilarityRange"_s);
    auto* similarity = new QHBoxLayout;
    similarity->addWidget(lblSimilarity);
    similarity->addWidget(seSimilarity);
    similarity->addWidget(lblSimilarityRange);
    similarity->addStretch();
    // Each mode with the boxes that refine it, indented below it.
    modeLayout->addWidget(ModeButtons[0], 0, 0, 1, 2);
    modeLayout->addWidget(ModeButtons[1], 1, 0, 1, 2);
    modeLayout->addWidget(chkIncludeFilename, 2, 1);
    modeLayout->addWidget(chkIncludeExif, 3, 1);
    modeLayout->addWidget(ModeButtons[2], 4, 0, 1, 2);
    modeLayout->addWidget(chkIncludeExtension, 5, 1);
    modeLayout->addWidget(chkIncludeFileSize, 6, 1);
    modeLayout->addWidget(ModeButtons[3], 7, 0, 1, 2);
    modeLayout->addWidget(ModeButtons[5], 8, 0, 1, 2);
    modeLayout->addLayout(similarity, 9, 1);
    modeLayout->addWidget(ModeButtons[4], 10, 0, 1, 2);
    modeLayout->setColumnMinimumWidth(0, 16);
    // The stretch row below the last mode keeps the rows packed at the top of the group.
    modeLayout->setRowStretch(11, 1);

    FileScanOptions = Named(new QGroupBox(page), u"FileScanOptions"_s);
    chkSkipTempFiles = Box(u"chkSkipTempFiles"_s, FileScanOptions);
    chkProtectSysFiles = Box(u"chkProtectSysFiles"_s, FileScanOptions);
    chkSkipSysFolders = Box(u"chkSkipSysFolders"_s, FileScanOptions);
    chkSkipCompressed = Box(u"chkSkipCompressed"_s, FileScanOptions);
    chkSkipZero = Box(u"chkSkipZero"_s, FileScanOptions);
    chkScanSubdirectories = Box(u"chkScanSubdirectories"_s, FileScanOptions);
    chkAvoidRecycleBin = Box(u"chkAvoidRecycleBin"_s, FileScanOptions);
    chkIncludeHidden = Box(u"chkIncludeHidden"_s, FileScanOptions);
    chkRemoveEmpty = Box(u"chkRemoveEmpty"_s, FileScanOptions);
    chkMasterSelectMode = Box(u"chkMasterSelectMode"_s, FileScanOptions);
    chkUseChecksumCache = Box(u"chkUseChecksumCache"_s, FileScanOptions);
    auto* options = new QVBoxLayout(FileScanOptions);
    // The boxes appear in this order, top to bottom.
    for (QCheckBox* b : {chkSkipTempFiles, chkProtectSysFiles, chkSkipSysFolders, chkSkipCompressed,
                         chkSkipZero, chkScanSubdirectories, chkAvoidRecycleBin, chkIncludeHidden,
                         chkRemoveEmpty, chkMasterSelectMode, chkUseChecksumCache})
        options->addWidget(b);
    options->addStretch();

    auto* row = new QHBoxLayout(page);
    row->addWidget(modes, 1);
    row->addWidget(FileScanOptions, 1);
    return page;
}

QWidget* TSettingsForm::CreatePreferencesPage() {
    auto* page = new QWidget;
    chkSaveState = Box(u"chkSaveState"_s, page);
    chkCheckForUpdates = Box(u"chkCheckForUpdates"_s, page);
    chkMaximize = Box(u"chkMaximize"_s, page);
    chkShowQuickTips = Box(u"chkShowQuickTips"_s, page);
    chkDisableWildcardWarning = Box(u"chkDisableWildcardWarning"_s, page);
    chkLaunchWizard = Box(u"chkLaunchWizard"_s, page);
    chkLimitFileNameLen = Box(u"chkLimitFileNameLen"_s, page);
    edtFileNameLen = Named(new QLineEdit(page), u"edtFileNameLen"_s);
    // Up to three characters; the text is checked on OK by ValidateSettingsForm, not while typing.
    edtFileNameLen->setMaxLength(3);
    // Wide enough for four zeros plus room for the frame.
    edtFileNameLen->setFixedWidth(edtFileNameLen->fontMetrics().horizontalAdvance(u"0000"_s) + 16);
    edtFileNameLen->setContextMenuPolicy(Qt::NoContextMenu);
    lblLanguage = Named(new QLabel(page), u"lblLanguage"_s);
    cbLanguage = Named(new QComboBox(page), u"cbLanguage"_s);
    lblLanguage->setBuddy(cbLanguage);
    lblUpdateHost = Named(new QLabel(page), u"lblUpdateHost"_s);
    edtUpdateHost = Named(new QLineEdit(page), u"edtUpdateHost"_s);
    lblUpdateHost->setBuddy(edtUpdateHost);

    auto* layout = new QVBoxLayout(page);
    for (QCheckBox* b : {chkSaveState, chkCheckForUpdates, chkMaximize, chkShowQuickTips,
                         chkDisableWildcardWarning, chkLaunchWizard})
        layout->addWidget(b);
    auto* length = new QHBoxLayout;
    length->addWidget(chkLimitFileNameLen);
    length->addWidget(edtFileNameLen);
    length->addStretch();
    layout->addLayout(length);
    auto* language = new QHBoxLayout;
    language->addWidget(lblLanguage);
    language->addWidget(cbLanguage);
    language->addStretch();
    layout->addLayout(language);
    auto* update = new QHBoxLayout;
    update->addWidget(lblUpdateHost);
    update->addWidget(edtUpdateHost, 1);
    layout->addLayout(update);
    layout->addStretch();
    return page;
}

QWidget* TSettingsForm::CreateLoggingPage() {
    auto* page = new QWidget;
    chkEnableLogging = Box(u"chkEnableLogging"_s, page);
    auto* folder = Named(new QGroupBox(page), u"LogDirectoryGroup"_s);
    edtLogDirectory = Named(new QLineEdit(folder), u"edtLogDirectory"_s);
    btnLogDirectory = Named(new QToolButton(folder), u"btnLogDirectory"_s);
    btnLogDirectory->setText(u"…"_s);
    auto* folderRow = new QHBoxLayout(folder);
    folderRow->addWidget(edtLogDirectory, 1);
    folderRow->addWidget(btnLogDirectory);

    chkAutoDelete = Box(u"chkAutoDelete"_s, page);
    seDaysToKeep = Named(new QSpinBox(page), u"seDaysToKeep"_s);
    // setValue clamps into this range, so a stored 0 days shows as 1 and is stored as 1 on OK.
    seDaysToKeep->setRange(1, 365);
    auto* days = Named(new QLabel(page), u"lblDays"_s);
    auto* keep = new QHBoxLayout;
    keep->addWidget(chkAutoDelete);
    keep->addWidget(seDaysToKeep);
    keep->addWidget(days);
    keep->addStretch();

    auto* events = Named(new QGroupBox(page), u"LogEventsGroup"_s);
    auto* eventGrid = new QGridLayout(events);
    const char* names[] = {"chkFileFound",   "chkFileSkipped", "chkFolderScanned", "chkFolderSkipped",
                           "chkFileRenamed", "chkFileMoved",   "chkFileDeleted"};
    for (std::size_t i = 0; i < LogEventBoxes.size(); ++i) {
        LogEventBoxes[i] = Box(QString::fromLatin1(names[i]), events);
        // i % 4 gives the row and i / 4 the column, so seven boxes fill column 0 with rows 0–3 and
        // column 1 with rows 0–2; for example, i = 5 lands in row 1, column 1.
        eventGrid->addWidget(LogEventBoxes[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
    }

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(chkEnableLogging);
    layout->addWidget(folder);
    layout->addLayout(keep);
    layout->addWidget(events);
    layout->addStretch();
    return page;
}

QWidget* TSettingsForm::CreateMusicTagsPage() {
    // Kept as a member, so UpdateControls can enable or disable the whole page at once.
    MusicTagsPage = new QWidget;
    auto* text = Named(new QLabel(MusicTagsPage), u"lblMusicTagsInfo"_s);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    auto* grid = new QGridLayout;
    const char* names[] = {"chkTitle", "chkArtist", "chkAlbum",    "chkTrack",
                           "chkYear",  "chkGenre",  "chkDuration", "chkBitRate"};
    for (std::size_t i = 0; i < MusicTagBoxes.size(); ++i) {
        MusicTagBoxes[i] = Box(QString::fromLatin1(names[i]), MusicTagsPage);
        // With eight tags, both columns get four boxes.
        grid->addWidget(MusicTagBoxes[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
    }
    auto* layout = new QVBoxLayout(MusicTagsPage);
    layout->addWidget(text);
    layout->addLayout(grid);
    layout->addStretch();
    return MusicTagsPage;
}

QWidget* TSettingsForm::CreateEmailPage() {
    auto* page = new QWidget;
    // The fields follow the mode; the note on what is missing stays readable.
    EmailPage = new QWidget(page);
    // Only the field boxes live in EmailPage, so disabling it leaves the timeout and the note
    // below untouched.
    auto* grid = new QGridLayout(EmailPage);
    grid->setContentsMargins(0, 0, 0, 0);
    const char* names[] = {"chkEmailFrom",     "chkEmailTo",   "chkEmailSubject",    "chkEmailReceived",
                           "chkEmailBodySize", "chkEmailBody", "chkEmailSubfolders", "chkEmailCaseSensitive"};
    for (std::size_t i = 0; i < EmailBoxes.size(); ++i) {
        EmailBoxes[i] = Box(QString::fromLatin1(names[i]), EmailPage);
        // Same layout as the log events: eight boxes make two columns of four.
        grid->addWidget(EmailBoxes[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
    }
    EmailBoxes[7]->setVisible(false); // "Case Sensitive" is hidden and disabled
    EmailBoxes[7]->setEnabled(false);
    // The IMAP wait belongs to the accounts, not to the mode: it stays editable in every mode.
    seImapTimeout = Named(new QSpinBox(page), u"seImapTimeout"_s);
    seImapTimeout->setRange(1, TMailAccountSettings::MaxImapTimeoutSeconds);
    auto* timeoutLabel = Named(new QLabel(page), u"lblImapTimeout"_s);
    timeoutLabel->setBuddy(seImapTimeout);
    auto* timeout = new QHBoxLayout;
    timeout->addWidget(timeoutLabel);
    timeout->addWidget(seImapTimeout);
    timeout->addWidget(Named(new QLabel(page), u"lblImapTimeoutSeconds"_s));
    timeout->addStretch();
    // Shown or hidden in UpdateControls according to FContext.MailStoreAvailable.
    lblEmailNotBuilt = Named(new QLabel(page), u"lblEmailNotBuilt"_s);
    lblEmailNotBuilt->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(EmailPage);
    layout->addLayout(timeout);
    layout->addWidget(lblEmailNotBuilt);
    layout->addStretch();
    return page;
}

QWidget* TSettingsForm::CreateToolsPage() {
    auto* page = new QWidget;
    auto* intro = Named(new QLabel(page), u"lblToolsInfo"_s);
    intro->setWordWrap(true);
    btnCRCCalculator = Named(new QPushButton(page), u"btnCRCCalculator"_s);
    auto* about = Named(new QLabel(page), u"lblCRCInfo"_s);
    about->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(btnCRCCalculator);
    row->addWidget(about, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(intro);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

void TSettingsForm::RegisterTexts() {
    TLanguageController& t = *FLanguage;
    // Every text has a key and an English default; each setter applies the text to its widget.
    t.Add(u"SettingsForm.Caption"_s, u"Settings"_s, [this](const QString& s) { setWindowTitle(s); });
    const char* pages[] = {
        "&File Search", "&Preferences", "&Logging", "&Music Tags", "E-&mails (Maildir, IMAP)", "&Tools"};
    const char* pageNames[] = {"tsFileSearch", "tsPreferences", "tsLogging",
                               "tsMusicTags",  "tsEmails",      "tsTools"};
    // The count 6 matches the six tabs; each lambda captures its own i and sets that tab's text
    // through PageCaption.
    for (int i = 0; i < 6; ++i)
        t.Add(QString::fromLatin1(pageNames[i]) + u".Caption"_s, QString::fromLatin1(pages[i]),
              [this, i](const QString& s) { PageControl->setTabText(i, PageCaption(s)); });
    const char* modes[] = {"CRC32 Checksum + FileSize", "Byte-by-Byte Comparison",
                           "Filename Only (fast scan)", "Compare Music Tags",
                           "E-mails (Maildir, IMAP)",   "Similar Pictures"};
    // The mode captions follow ModeButtons and TCompareMode order.
    for (std::size_t i = 0; i < ModeButtons.size(); ++i)
        t.AddText(ModeButtons[i], QString::fromLatin1(modes[i]));
    t.Add(u"CompareModeGroup.Caption"_s, u"Compare Mode"_s,
          [this](const QString& s) { findChild<QGroupBox*>(u"CompareModeGroup"_s)->setTitle(s); });
    t.Add(u"FileScanOptions.Caption"_s, u"File Scan Options"_s,
          [this](const QString& s) { static_cast<QGroupBox*>(FileScanOptions)->setTitle(s); });
    t.AddText(chkIncludeFilename, u"Include Filename"_s);
    t.AddText(chkIncludeExtension, u"Include Extension"_s);
    t.AddText(chkIncludeFileSize, u"Include File Size"_s);
    t.AddText(chkIncludeExif, u"Include EXIF tags (JPEG files)"_s);
    t.AddText(lblSimilarity, u"Similarity"_s);
    t.AddText(lblSimilarityRange, u"(1 strict … 10 loose)"_s);
    t.AddText(chkSkipTempFiles, u"Skip Temporary Files"_s);
    t.AddText(chkProtectSysFiles, u"Protect Other System Files"_s);
    t.Add(u"chkProtectSysFiles.Hint"_s, u"Protect Other System Files (*.dll;*.sys;*.ocx;*.drv;*.dat;*.com)"_s,
          [this](const QString& s) { chkProtectSysFiles->setToolTip(s); });
    t.AddText(chkSkipSysFolders, u"Skip system and program folders"_s);
    t.Add(u"chkSkipSysFolders.Hint"_s, u"Skip system and program folders (/usr, /etc, /opt, …)"_s,
          [this](const QString& s) { chkSkipSysFolders->setToolTip(s); });
    t.AddText(chkSkipCompressed, u"Skip Compressed Files"_s);
    t.AddText(chkSkipZero, u"Skip Zero-Size Files"_s);
    t.AddText(chkScanSubdirectories, u"Scan subdirectories"_s);
    t.AddText(chkAvoidRecycleBin, u"Do NOT scan Trash"_s);
    t.AddText(chkIncludeHidden, u"Include Hidden Objects"_s);
    t.AddText(chkRemoveEmpty, u"Remove Empty Folders"_s);
    t.AddText(chkUseChecksumCache, u"Keep checksums of unchanged files for the next search"_s);
    t.AddText(chkMasterSelectMode, u"Master Select Mode"_s);

    t.AddText(chkSaveState, u"Save program's state when exit / Restore all settings when start"_s);
    t.AddText(chkCheckForUpdates, u"Check for Updates on Startup"_s);
    t.AddText(chkMaximize, u"Maximize GUI on Startup"_s);
    t.AddText(chkShowQuickTips, u"Show Quick Tips after Startup"_s);
    t.AddText(chkDisableWildcardWarning, u"Disable Warning Message for Wildcard Searches"_s);
    t.AddText(chkLaunchWizard, u"Launch KSX Wizard on Startup"_s);
    t.AddText(chkLimitFileNameLen, u"File name: number of characters to match (ex. 2, 20, etc.):"_s);
    t.AddText(lblLanguage, u"Lan&guage"_s); // "&L" is the Logging page
    t.AddText(lblUpdateHost, u"&Update server:"_s);
    // The hint shows only while the field is empty.
    t.Add(u"edtUpdateHost.TextHint"_s, u"host name; empty: Kestrix never asks for updates"_s,
          [this](const QString& s) { edtUpdateHost->setPlaceholderText(s); });

    t.AddText(chkEnableLogging, u"Enable Logging"_s);
    t.Add(u"LogDirectoryGroup.Caption"_s, u" Log Directory "_s,
          [this](const QString& s) { findChild<QGroupBox*>(u"LogDirectoryGroup"_s)->setTitle(s); });
    t.AddText(chkAutoDelete, u"Automatically delete log files older than"_s);
    // lblDays exists only as a child, so it is looked up by name.
    t.AddText(findChild<QLabel*>(u"lblDays"_s), u"days"_s);
    t.Add(u"LogEventsGroup.Caption"_s, u" Log Events "_s,
          [this](const QString& s) { findChild<QGroupBox*>(u"LogEventsGroup"_s)->setTitle(s); });
    // The captions follow the order of LogEventBoxes.
    const char* events[] = {"File Found",   "File Skipped", "Folder Scanned", "Folder Skipped",
                            "File Renamed", "File Moved",   "File Deleted"};
    for (std::size_t i = 0; i < LogEventBoxes.size(); ++i)
        t.AddText(LogEventBoxes[i], QString::fromLatin1(events[i]));

    t.AddText(
        findChild<QLabel*>(u"lblMusicTagsInfo"_s),
        u"Most digital audio have small bits of information contained in them called \"Tags\". These tags "
        "describe the various characteristics of an audio file. You can use these tags as the means of "
        "comparing audio files.<br/><br/>Note: by default the results report will change to show tag info "
        "only."_s);
    const char* tags[] = {"Title", "Artist", "Album", "Track", "Year", "Genre", "Duration", "Bit rate"};
    for (std::size_t i = 0; i < MusicTagBoxes.size(); ++i)
        t.AddText(MusicTagBoxes[i], QString::fromLatin1(tags[i]));

    const char* fields[] = {"From",      "To",      "Subject",    "Received Date",
                            "Body Size", "Content", "Subfolders", "Case Sensitive"};
    for (std::size_t i = 0; i < EmailBoxes.size(); ++i)
        t.AddText(EmailBoxes[i], QString::fromLatin1(fields[i]));
    t.AddText(findChild<QLabel*>(u"lblImapTimeout"_s),
              u"Give up on an IMAP server that does not answer after"_s);
    t.AddText(findChild<QLabel*>(u"lblImapTimeoutSeconds"_s), u"seconds"_s);
    t.AddText(lblEmailNotBuilt,
              u"The e-mail scan is not part of this version yet; its options are kept as they "
              "are stored."_s);

    t.AddText(findChild<QLabel*>(u"lblToolsInfo"_s),
              u"These tools help you to diagnose  file composition and other activities"_s);
    t.AddText(btnCRCCalculator, u"CRC Calculator"_s);
    t.AddText(findChild<QLabel*>(u"lblCRCInfo"_s), u"Use this utility to display file checksum values"_s);

    t.AddText(btnRestoreDefaults, u"Restore Defaults"_s);
    t.AddText(OKButton, u"OK"_s);
    t.AddText(CancelButton, u"Cancel"_s);
}

void TSettingsForm::FillLanguages() {
    // Each entry shows the language's name and carries its language ID as item data, which Values
    // and SetValues use.
    const TLanguageManager& languages = LanguageManager();
    for (int i = 0; i < languages.LanguageCount(); ++i)
        cbLanguage->addItem(languages.LanguageName(i), languages.LanguageID(i));
    // With fewer than two languages there is nothing to choose, so the label and the list are
    // hidden.
    const bool choice = languages.LanguageCount() >= 2;
    lblLanguage->setVisible(choice);
    cbLanguage->setVisible(choice);
}

// Finds the check box whose object name equals the box's Control name.
QCheckBox* TSettingsForm::BoxOf(const TSettingsBox& box) const {
    return findChild<QCheckBox*>(QLatin1StringView(box.Control));
}

TSettingsFormValues TSettingsForm::Values() const {
    TSettingsFormValues v;
    // The mode is the checked button's index; if none is checked, CompareMode keeps the default of
    // TSettingsFormValues.
    for (std::size_t i = 0; i < ModeButtons.size(); ++i)
        if (ModeButtons[i]->isChecked())
            v.CompareMode = static_cast<TCompareMode>(i);
    // Each TSettingsBox pairs a control name with a bool member of TSettingsFormValues, and the
    // check box state goes into that member through the member pointer.
    for (const TSettingsBox& box : SettingsFormBoxes())
        v.*box.Value = BoxOf(box)->isChecked();
    v.PictureSimilarity = seSimilarity->value();
    v.LimitFileNameLen = chkLimitFileNameLen->isChecked();
    v.FileNameLenText = edtFileNameLen->text();
    // Surrounding blanks are dropped, so a host of only spaces is stored empty.
    v.UpdateHost = edtUpdateHost->text().trimmed();
    // An empty language list has no current index (−1), so the stored LangID is kept.
    v.LangID = cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toInt() : FSettings.LangID;
    v.LogDirectory = edtLogDirectory->text();
    v.DaysToKeepLogFiles = seDaysToKeep->value();
    for (std::size_t i = 0; i < LogEventBoxes.size(); ++i)
        v.LogEvents[i] = LogEventBoxes[i]->isChecked();
    for (std::size_t i = 0; i < MusicTagBoxes.size(); ++i)
        v.MusicTags[i] = MusicTagBoxes[i]->isChecked();
    for (std::size_t i = 0; i < EmailBoxes.size(); ++i)
        v.EmailFields[i] = EmailBoxes[i]->isChecked();
    v.ImapTimeoutSeconds = seImapTimeout->value();
    return v;
}

// Fills every widget from v; none of these calls writes to FSettings.
void TSettingsForm::SetValues(const TSettingsFormValues& v) {
    const auto mode = static_cast<std::size_t>(v.CompareMode);
    // A mode outside the six buttons leaves the radio buttons as they are.
    if (mode < ModeButtons.size())
        ModeButtons[mode]->setChecked(true);
    for (const TSettingsBox& box : SettingsFormBoxes())
        BoxOf(box)->setChecked(v.*box.Value);
    seSimilarity->setValue(v.PictureSimilarity);
    chkLimitFileNameLen->setChecked(v.LimitFileNameLen);
    edtFileNameLen->setText(v.FileNameLenText);
    edtUpdateHost->setText(v.UpdateHost);
    // A LangID not in the list leaves the current selection of the list unchanged.
    if (const int index = cbLanguage->findData(v.LangID); index >= 0)
        cbLanguage->setCurrentIndex(index);
    edtLogDirectory->setText(v.LogDirectory);
    seDaysToKeep->setValue(v.DaysToKeepLogFiles);
    for (std::size_t i = 0; i < LogEventBoxes.size(); ++i)
        LogEventBoxes[i]->setChecked(v.LogEvents[i]);
    for (std::size_t i = 0; i < MusicTagBoxes.size(); ++i)
        MusicTagBoxes[i]->setChecked(v.MusicTags[i]);
    for (std::size_t i = 0; i < EmailBoxes.size(); ++i)
        EmailBoxes[i]->setChecked(v.EmailFields[i]);
    // Clamped to 1 through MaxImapTimeoutSeconds like any QSpinBox value.
    seImapTimeout->setValue(v.ImapTimeoutSeconds);
    // setChecked sends no clicked signal, so the enabling state has to be recomputed here.
    UpdateControls();
}

void TSettingsForm::UpdateControls() {
    // Reads the widgets' current values, not FSettings, so the enabling follows unsaved changes.
    const TSettingsFormEnabling e = SettingsFormEnabling(Values(), FContext);
    chkIncludeFilename->setEnabled(e.IncludeFilename);
    chkIncludeExif->setEnabled(e.IncludeExifTags);
    chkIncludeExtension->setEnabled(e.IncludeExtension);
    chkIncludeFileSize->setEnabled(e.IncludeFileSize);
    for (QWidget* w : {static_cast<QWidget*>(lblSimilarity), static_cast<QWidget*>(seSimilarity),
                       static_cast<QWidget*>(lblSimilarityRange)})
        w->setEnabled(e.PictureSimilarity);
    chkLimitFileNameLen->setEnabled(e.LimitFileNameLen);
    edtFileNameLen->setEnabled(e.FileNameLenEdit);
    for (QCheckBox* b : LogEventBoxes)
        b->setEnabled(e.LogEvents);
    // The log folder and its browse button follow the same flag as the event boxes.
    edtLogDirectory->setEnabled(e.LogEvents);
    btnLogDirectory->setEnabled(e.LogEvents);
    chkAutoDelete->setEnabled(e.AutoDeleteLogFiles);
    seDaysToKeep->setEnabled(e.DaysToKeep);
    // Whole modes can be disabled by the context, for example the e-mail mode.
    ModeButtons[static_cast<std::size_t>(TCompareMode::cmMusicTags)]->setEnabled(e.MusicTagsMode);
    ModeButtons[static_cast<std::size_t>(TCompareMode::cmOutlook)]->setEnabled(e.EmailMode);
    MusicTagsPage->setEnabled(e.MusicTagsPage);
    EmailPage->setEnabled(e.EmailPage);
    // The note depends only on the context, not on the mode or on the enabling result.
    lblEmailNotBuilt->setVisible(!FContext.MailStoreAvailable);
    FileScanOptions->setEnabled(e.FileScanOptions);
}

void TSettingsForm::chkEnableLoggingClick() {
    // The warning appears only when logging is switched on and the user has not turned it off
    // before.
    if (chkEnableLogging->isChecked() && !FSettings.LoggingDisableWarning) {
        bool dontWarn = false;
        MessageDlgCheck(this, LocalText("LoggingPerformance"), LocalText("DontWarnMeAgain"), dontWarn,
                        QMessageBox::Warning, QMessageBox::Ok);
        // FSettings is the caller's object, so this flag stays even if the settings form is then
        // cancelled.
        FSettings.LoggingDisableWarning = dontWarn; // kept even when the dialog is cancelled
    }
    UpdateControls();
}

void TSettingsForm::cbLanguageChange() {
    // Switches the program's language at once; ShowSettings keeps it on OK and takes it back
    // otherwise.
    LanguageManager().SetCurrentLanguageID(cbLanguage->currentData().toInt());
}

void TSettingsForm::RestoreDefaultsClick() {
    // The defaults are built from the current values and only shown; nothing is stored until OK.
    SetValues(RestoreDefaultValues(Values()));
}

void TSettingsForm::OKButtonClick() {
    const TSettingsFormValues values = Values();
    // On the first error, the dialog turns to that error's page, shows the message and stays open
    // with nothing stored.
    if (const auto error = ValidateSettingsForm(values)) {
        PageControl->setCurrentIndex(static_cast<int>(error->Page));
        // A Preferences error puts the cursor in the file-name length field.
        if (error->Page == TSettingsPage::spPreferences)
            edtFileNameLen->setFocus();
        ShowMessage(this, QMessageBox::Critical, error->Message);
        return;
    }
    // ShowsMusicModeNotice compares the new values with the stored settings to decide whether to
    // show the notice.
    if (ShowsMusicModeNotice(values, FSettings)) {
        bool dontShow = false;
        MessageDlgCheck(this, LocalText("MusicTagsFeature"), LocalText("DontShowThisMessage"), dontShow,
                        QMessageBox::Information, QMessageBox::Ok);
        FSettings.DisableMusicModeWarning = dontShow;
    }
    // Written only after validation has passed, and only then is the dialog accepted.
    StoreSettingsFormValues(values, FSettings);
    accept();
}

void TSettingsForm::CRCCalculatorClick() {
    // The callback is optional and runs while the form is still open; the form then closes as
    // cancelled, without storing its values.
    if (OpenCRCCalculator)
        OpenCRCCalculator();
    reject();
}

void TSettingsForm::BrowseLogDirectory() {
    // getExistingDirectory returns an empty string when the user cancels, and the field then keeps
    // its text.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), edtLogDirectory->text());
    if (!folder.isEmpty())
        edtLogDirectory->setText(WithTrailingSlash(folder));
}

// Returns the dialog's result code; apart from the "don't show again" flags, settings change only
// when the result is Accepted.
int ShowSettings(TKestrixSettings& settings, const TSettingsFormContext& context, QWidget* parent,
                 std::function<void()> openCRCCalculator) {
    TSettingsForm form(settings, context, parent);
    form.OpenCRCCalculator = std::move(openCRCCalculator);
    const int result = form.exec();
    // A language picked in the list is kept only on OK; Cancel, Escape and the CRC Calculator
    // button take it back.
    if (result == QDialog::Accepted)
        LanguageManager().ConfirmLanguage();
    else
        LanguageManager().RevertLanguage();
    return result;
}

} // namespace kestrix::gui
