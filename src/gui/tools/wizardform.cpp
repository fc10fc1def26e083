/*
 * A three-step start wizard in a borderless, shadowed dialog: choose a file type, choose where to
 * look, then confirm. All steps share one row of picture buttons and one grid of summary labels,
 * and SetWizardStep only switches which of them are visible and rewrites the header. Clicking a
 * type stores it and moves on; clicking a location fills the folder list, asking for folders by
 * hand when none exist, and moves to the ready step. ExecuteWizard runs the dialog modally and
 * copies the chosen type, location and folders out only on acceptance, while the do-not-show box
 * writes through a pointer to the caller's flag during the run.
 */
#include "gui/tools/wizardform.h"

#include "core/base/localtext.h"
#include "core/scan/masksets.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/scan/editmaskform.h"
#include "gui/tools/selectfoldersform.h"
#include "gui/tools/shadower.h"
#include "gui/tools/wizardicons.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// Builds a flat button with a 48-pixel icon and its caption under the icon, at least 110 by 100
// pixels, showing a hand cursor.
QToolButton* PictureButton(const QString& name, const QIcon& icon, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setIconSize(QSize(48, 48));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumSize(110, 100);
    b->setCursor(Qt::PointingHandCursor);
    // The caption is underlined while the mouse is over the button or it has the focus.
    b->setStyleSheet(u"QToolButton { color: #1F3864; } QToolButton:hover, QToolButton:focus "
                     "{ text-decoration: underline; }"_s);
    return b;
}

// A rich-text label whose link works by mouse or keyboard; StrongFocus lets Tab reach it, so the
// link can be activated without a mouse.
QLabel* LinkValue(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setFocusPolicy(Qt::StrongFocus);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

// The href is only a placeholder: the callers use the linkActivated signal, never the target. The
// text is HTML-escaped so that an ampersand or angle bracket in a translation shows as written.
QString Link(const QString& text) {
    return u"<a href=\"#\" style=\"color:#0070C0\">"_s + text.toHtmlEscaped() + u"</a>"_s;
}

} // namespace

TfrmWizard::TfrmWizard(const TDataFolders& folders, QWidget* parent)
    : QDialog(parent), FDataFolders(folders), FLanguage(new TLanguageController(u"WizardForm"_s, this)) {
    setObjectName(u"frmWizard"_s);
    auto* frame = new QFrame(this);
    frame->setObjectName(u"WizardFrame"_s);
    frame->setMinimumSize(600, 370);
    frame->setStyleSheet(u"#WizardFrame { background: white; border: 1px solid #2F5597; }"_s);
    // The shadower makes this dialog frameless and lays the frame out inside the shadow margin; as
    // a child QObject it is owned by the dialog.
    Shadower = new TShadower(this, frame);

    auto* header = new QFrame(frame);
    header->setObjectName(u"WizardHeader"_s);
    header->setStyleSheet(u"#WizardHeader { background: #2F5597; }"_s);
    lblStep = new QLabel(header);
    lblStep->setObjectName(u"lblStep"_s);
    lblStep->setTextFormat(Qt::RichText);
    lblStep->setStyleSheet(u"color: white; font-size: 13pt; font-weight: bold"_s);
    imgClose = new QToolButton(header);
    imgClose->setObjectName(u"imgClose"_s);
    imgClose->setText(u"\u2715"_s);
    imgClose->setAutoRaise(true);
    imgClose->setFocusPolicy(Qt::NoFocus);
    imgClose->setStyleSheet(u"color: white"_s);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->addWidget(lblStep, 1);
    headerRow->addWidget(imgClose, 0, Qt::AlignTop);

    // Office, video, music, photo: a symbol each on the colours of the program.
    const QIcon typeIcons[] = {
        WizardTileIcon(QColor(47, 85, 151), u"\u270E"_s), WizardTileIcon(QColor(192, 80, 77), u"\u25B6"_s),
        WizardTileIcon(QColor(112, 48, 160), u"\u266B"_s), WizardTileIcon(QColor(0, 128, 96), u"\u2600"_s)};
    const char* typeNames[] = {"btnOffice", "btnVideo", "btnMusic", "btnPhoto"};
    // Type buttons and location buttons go into this same row; SetWizardStep hides them all and
    // shows only those of the current step.
    auto* row = new QHBoxLayout;
    row->addStretch();
    // The index i is cast to TFileType, so the order of typeNames and typeIcons must follow the
    // order of that enum.
    for (std::size_t i = 0; i < FileTypeButtons.size(); ++i) {
        FileTypeButtons[i] = PictureButton(QString::fromLatin1(typeNames[i]), typeIcons[i], frame);
        row->addWidget(FileTypeButtons[i]);
        const auto type = static_cast<TFileType>(i);
        connect(FileTypeButtons[i], &QToolButton::clicked, this, [this, type] { FileTypeButtonClick(type); });
    }
    const QColor folder(79, 129, 189);
    const QIcon locationIcons[] = {
        WizardFolderIcon(folder, u"\u270E"_s), WizardFolderIcon(folder, u"\u25B6"_s),
        WizardFolderIcon(folder, u"\u266B"_s), WizardFolderIcon(folder, u"\u2600"_s),
        WizardFolderIcon(QColor(127, 127, 127), u"+"_s)};
    const char* locationNames[] = {"btnMyDocuments", "btnMyVideos", "btnMyMusic", "btnMyPictures",
                                   "btnSpecify"};
    // As for the types, i is cast to TSearchLocation, so locationNames and locationIcons must
    // follow that enum's order, with the specify-folders entry last.
    for (std::size_t i = 0; i < LocationButtons.size(); ++i) {
        LocationButtons[i] = PictureButton(QString::fromLatin1(locationNames[i]), locationIcons[i], frame);
        row->addWidget(LocationButtons[i]);
        const auto location = static_cast<TSearchLocation>(i);
        connect(LocationButtons[i], &QToolButton::clicked, this,
                [this, location] { LocationButtonClick(location); });
    }
    row->addStretch();

    lblSearchingFor = new QLabel(frame);
    lblSearchingFor->setObjectName(u"lblSearchingFor"_s);
    lblSearchingForValue = LinkValue(u"lblSearchingForValue"_s, frame);
    lblSearchingIn = new QLabel(frame);
    lblSearchingIn->setObjectName(u"lblSearchingIn"_s);
    lblSearchingInValue = LinkValue(u"lblSearchingInValue"_s, frame);
    connect(lblSearchingForValue, &QLabel::linkActivated, this, &TfrmWizard::SearchingForClick);
    connect(lblSearchingInValue, &QLabel::linkActivated, this, &TfrmWizard::SearchingInClick);
    btnGetStarted = new QPushButton(frame);
    btnGetStarted->setObjectName(u"btnGetStarted"_s);
    btnGetStarted->setStyleSheet(
        u"QPushButton { color: white; font-weight: bold; background: #2F5597; border: none;"
        " padding: 8px 28px; } QPushButton:focus { background: #3D6BC0; }"_s);
    // Get Started accepts the dialog, which is the only outcome ExecuteWizard treats as success.
    connect(btnGetStarted, &QPushButton::clicked, this, &QDialog::accept);
    auto* ready = new QGridLayout;
    ready->addWidget(lblSearchingFor, 0, 0, Qt::AlignRight);
    ready->addWidget(lblSearchingForValue, 0, 1);
    ready->addWidget(lblSearchingIn, 1, 0, Qt::AlignRight);
    ready->addWidget(lblSearchingInValue, 1, 1);
    ready->addWidget(btnGetStarted, 2, 0, 1, 2, Qt::AlignHCenter);
    ready->setHorizontalSpacing(8);
    ready->setVerticalSpacing(10);
    auto* readyRow = new QHBoxLayout;
    readyRow->addStretch();
    readyRow->addLayout(ready);
    readyRow->addStretch();

    imgBack = new QToolButton(frame);
    imgBack->setObjectName(u"imgBack"_s);
    imgBack->setText(u"\u25C0"_s);
    imgBack->setStyleSheet(u"color: #2F5597; font-size: 16pt"_s);
    imgBack->setAutoRaise(true);
    lblBack = new QLabel(frame);
    lblBack->setObjectName(u"lblBack"_s);
    lblBack->setTextFormat(Qt::RichText);
    lblBack->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Both the back arrow and the Back/Start over link return to the first step; the arrow is
    // visible on the locations step and the link on the ready step.
    connect(imgBack, &QToolButton::clicked, this, [this] { SetWizardStep(TWizardStep::wsFileTypes); });
    connect(lblBack, &QLabel::linkActivated, this, [this] { SetWizardStep(TWizardStep::wsFileTypes); });
    chkDontShow = new QCheckBox(frame);
    chkDontShow->setObjectName(u"chkDontShow"_s);
    // clicked, unlike toggled, fires only on user clicks, so setChecked in ExecuteWizard does not
    // write the flag; the write goes straight to the caller's variable, and only while
    // ExecuteWizard runs.
    connect(chkDontShow, &QCheckBox::clicked, this, [this](bool checked) {
        if (FEnableWizard != nullptr)
            *FEnableWizard = !checked;
    });
    // The close cross rejects, so ExecuteWizard returns false and leaves the type, location and
    // folder outputs untouched; a do-not-show choice made before closing has already been written.
    connect(imgClose, &QToolButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(imgBack);
    bottom->addWidget(lblBack);
    bottom->addStretch();
    bottom->addWidget(chkDontShow);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(16, 8, 16, 12);
    content->addStretch();
    content->addLayout(row);
    content->addLayout(readyRow);
    content->addStretch();
    content->addLayout(bottom);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addLayout(content, 1);

    RegisterTexts();
    SetWizardStep(TWizardStep::wsFileTypes);
}

void TfrmWizard::RegisterTexts() {
    TLanguageController& t = *FLanguage;
    const char* types[] = {"Office Files", "Video Files", "Music Files", "Photo Files"};
    for (std::size_t i = 0; i < FileTypeButtons.size(); ++i)
        t.AddText(FileTypeButtons[i], QString::fromLatin1(types[i]));
    const char* locations[] = {"My Documents", "My Videos", "My Music", "My Pictures", "Specify Folder(s)"};
    for (std::size_t i = 0; i < LocationButtons.size(); ++i)
        t.AddText(LocationButtons[i], QString::fromLatin1(locations[i]));
    t.AddText(lblSearchingFor, u"Searching for:"_s);
    t.AddText(lblSearchingIn, u"Searching in:"_s);
    t.AddText(btnGetStarted, u"Get Started"_s);
    t.AddText(chkDontShow, u"Do not show wizard at startup"_s);
    // The header and the Back link are built from LocalText rather than registered, so after a
    // language change the current step is redrawn to pick up the new language.
    connect(FLanguage, &TLanguageController::LanguageChanged, this, [this] { SetWizardStep(FWizardStep); });
}

// Only shows the given buttons; their places in the row were fixed at construction.
void TfrmWizard::LayoutButtons(const std::vector<QToolButton*>& buttons) {
    for (QToolButton* b : buttons)
        b->setVisible(true);
}

// Hides every picture button, then shows the summary grid only on the ready step, the back arrow
// only on the locations step and the check box only on the first step.
void TfrmWizard::SetWizardStep(TWizardStep step) {
    FWizardStep = step;
    for (QToolButton* b : FileTypeButtons)
        b->setVisible(false);
    for (QToolButton* b : LocationButtons)
        b->setVisible(false);
    for (QWidget* w : {static_cast<QWidget*>(lblSearchingFor), static_cast<QWidget*>(lblSearchingForValue),
                       static_cast<QWidget*>(lblSearchingIn), static_cast<QWidget*>(lblSearchingInValue),
                       static_cast<QWidget*>(btnGetStarted)})
        w->setVisible(step == TWizardStep::wsReady);
    lblBack->setVisible(step == TWizardStep::wsReady);
    imgBack->setVisible(step == TWizardStep::wsFileLocations);
    chkDontShow->setVisible(step == TWizardStep::wsFileTypes);
    const char* numbers[] = {"Step1", "Step2", "Step3"};
    const char* texts[] = {"Step1ChooseType", "Step2ChooseWhere", "Step3Ready"};
    // The step indexes numbers and texts, so wsFileTypes, wsFileLocations and wsReady must have
    // the values 0, 1 and 2 in that order.
    const auto i = static_cast<std::size_t>(step);
    lblStep->setText(u"<font color=\"#DEFF05\">%1</font> %2"_s.arg(LocalText(numbers[i]).toHtmlEscaped(),
                                                                   LocalText(texts[i]).toHtmlEscaped()));
    // On the ready step the link reads Start over, otherwise Back.
    lblBack->setText(Link(LocalText(step == TWizardStep::wsReady ? "StartOver" : "Back")));
    switch (step) {
    case TWizardStep::wsFileTypes:
        LayoutButtons({FileTypeButtons.begin(), FileTypeButtons.end()});
        // Focus goes to the last chosen type, so after Start over the previous choice is
        // preselected.
        FileTypeButtons[static_cast<std::size_t>(FFileType)]->setFocus();
        break;
    case TWizardStep::wsFileLocations: {
        std::vector<QToolButton*> shown;
        // WizardLocations chooses which locations fit the type; front() below requires it to yield
        // at least one for every type.
        for (TSearchLocation l : WizardLocations(FFileType))
            shown.push_back(LocationButtons[static_cast<std::size_t>(l)]);
        LayoutButtons(shown);
        shown.front()->setFocus();
        break;
    }
    case TWizardStep::wsReady:
        btnGetStarted->setFocus();
        break;
    }
}

void TfrmWizard::FileTypeButtonClick(TFileType type) {
    FFileType = type;
    // The summary shows the button's caption as it reads at this moment, translated by the
    // language controller.
    lblSearchingForValue->setText(Link(FileTypeButtons[static_cast<std::size_t>(type)]->text()));
    SetWizardStep(TWizardStep::wsFileLocations);
}

// Works on a copy so that a cancelled folder dialog leaves FFolderList as it was; returns whether
// folders were chosen.
bool TfrmWizard::PickFolders() {
    QStringList folders = FFolderList;
    if (!ExecuteSelectFolders(folders, this))
        return false;
    FFolderList = folders;
    lblSearchingInValue->setText(Link(LocalText("SelectedFolders")));
    return true;
}

void TfrmWizard::LocationButtonClick(TSearchLocation location) {
    FSearchLocation = location;
    // For Specify Folder(s) the list is cleared first, so the folder dialog opens empty; if it is
    // cancelled the wizard stays on the locations step.
    if (location == TSearchLocation::soFolderList) {
        FFolderList.clear();
        if (PickFolders())
            SetWizardStep(TWizardStep::wsReady);
        return;
    }
    // Only folders that exist are kept; an empty list means none of the location's folders was
    // found.
    FFolderList = ExistingLocationFolders(FolderSource(location));
    lblSearchingInValue->setText(Link(LocationButtons[static_cast<std::size_t>(location)]->text()));
    if (!FFolderList.isEmpty()) {
        SetWizardStep(TWizardStep::wsReady);
        return;
    }
    // OK on the warning switches to picking folders by hand; Cancel leaves the locations step
    // shown, with the location and the empty list already stored.
    if (ShowMessage(this, QMessageBox::Warning, LocalText("FolderWasNotFound"),
                    QMessageBox::Ok | QMessageBox::Cancel, u"Warning"_s) != QMessageBox::Ok)
        return;
    // The location becomes the folder list before asking, so it stays changed even when the folder
    // dialog is cancelled.
    FSearchLocation = TSearchLocation::soFolderList;
    if (PickFolders())
        SetWizardStep(TWizardStep::wsReady);
}

void TfrmWizard::SearchingInClick() {
    // Changes the folders without leaving the ready step; FSearchLocation keeps its value even if
    // it named a standard location.
    PickFolders();
}

// Reads the include-mask file from the data folders, edits the line that belongs to the chosen
// type or offers a new one named after the category, and writes the result to the write path;
// Cancel in the editor saves nothing.
void TfrmWizard::SearchingForClick() {
    QStringList lines =
        LoadMaskList(DataFileReadPath(FDataFolders, QString::fromUtf16(IncludeMasksFileName)));
    const std::optional<qsizetype> index = WizardMaskLineIndex(FFileType, lines);
    const QString line = index ? lines[*index] : WizardCategoryName(FFileType);
    const std::optional<QString> edited = EditMaskLine(this, line, TEditMaskMode::mskEdit);
    if (!edited)
        return;
    if (index)
        lines[*index] = *edited;
    else
        lines << *edited;
    // A failed save only warns; the wizard's own choices are not affected.
    QString error;
    if (!SaveMaskList(DataFileWritePath(FDataFolders, QString::fromUtf16(IncludeMasksFileName)), lines,
                      &error))
        ShowMessage(this, QMessageBox::Warning, error);
}

// The check box shows the inverse of enableWizard; FEnableWizard is reset after exec so the
// pointer is never used outside the caller's run.
bool TfrmWizard::ExecuteWizard(TFileType& fileType, TSearchLocation& location, QStringList& folderList,
                               bool& enableWizard) {
    chkDontShow->setChecked(!enableWizard);
    FEnableWizard = &enableWizard;
    const bool ok = exec() == QDialog::Accepted;
    FEnableWizard = nullptr;
    if (!ok)
        return false;
    fileType = FFileType;
    location = FSearchLocation;
    folderList = FFolderList;
    return true;
}

// Each show restarts at the first step with the shadow on, so reopening the same dialog does not
// resume where it stopped.
void TfrmWizard::showEvent(QShowEvent* event) {
    Shadower->SetEnabled(true);
    SetWizardStep(TWizardStep::wsFileTypes);
    QDialog::showEvent(event);
}

// The shadow is switched off as the dialog closes, before QDialog hides it; showEvent switches it
// back on.
void TfrmWizard::done(int result) {
    Shadower->SetEnabled(false);
    QDialog::done(result);
}

} // namespace kestrix::gui
