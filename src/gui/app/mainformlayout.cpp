/*
 * Builds the main window's widgets and registers their captions. CreateControls stacks the step-1
 * band, the folder area, the filter band, the step-2 band, a stacked result area, the statistics
 * band and the step-3 band in one vertical layout inside a scroll area, then adds the status bar
 * and creates the child dialogs. The helpers in the anonymous namespace give the bands, value
 * panels, size edits and unit boxes a common look. Each Create... method fills TMainForm fields
 * that the form's other methods read. RegisterTexts looks up widgets made here, so it needs
 * CreateControls to have run first.
 */
#include "core/results/resultselection.h"
#include "core/search/statisticstexts.h"
#include "gui/app/folderedit.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/foldertree.h"
#include "gui/app/languagecontroller.h"
#include "gui/app/mainform.h"
#include "gui/app/named.h"
#include "gui/app/sizeedit.h"
#include "gui/results/resultview.h"
#include "gui/scan/maskform.h"
#include "gui/scan/waitanimation.h"
#include "gui/tools/crc32calcform.h"
#include "gui/tools/wizardform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>

// How the main window is put together: five bands from top to bottom and the status bar.

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// The step bands: white text on the program's blue.
QFrame* Band(const QString& name, QWidget* parent) {
    // Without autoFillBackground the frame would not paint the palette's Window colour, and the
    // white text would sit on the parent's background.
    auto* band = Named(new QFrame(parent), name);
    band->setAutoFillBackground(true);
    QPalette colours = band->palette();
    colours.setColor(QPalette::Window, QColor(47, 85, 151));
    colours.setColor(QPalette::WindowText, Qt::white);
    band->setPalette(colours);
    return band;
}

// Rich text lets the step label carry links, such as the step-1 label's "Browse"; the label's text
// is set elsewhere.
QLabel* StepLabel(const QString& name, QWidget* parent) {
    auto* label = Named(new QLabel(parent), name);
    label->setTextFormat(Qt::RichText);
    return label;
}

// A sunken value panel for the statistics band. The 110 pixel minimum keeps a short value from
// shrinking its column, and mouse selection lets the text be copied but not edited.
QLabel* Panel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = Named(new QLabel(text, parent), name);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(110);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The units are listed from B to GB, so an item's index is its place in that order; index 1 makes
// KB the starting unit. The box starts disabled, like the size edit beside it.
QComboBox* UnitBox(const QString& name, QWidget* parent) {
    auto* box = Named(new QComboBox(parent), name);
    box->addItems({u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s});
    box->setCurrentIndex(1);
    box->setEnabled(false);
    return box;
}

// Starts at 0 and disabled. The 90 pixel maximum leaves the filter grid's spare width to the mask
// edits in column 2, the only stretching column.
TSizeEdit* SizeEdit(const QString& name, QWidget* parent) {
    auto* edit = Named(new TSizeEdit(parent), name);
    edit->setText(u"0"_s);
    edit->setEnabled(false);
    edit->setMaximumWidth(90);
    return edit;
}

} // namespace

// Builds every band once, in the order shown on screen, then the status bar and the child dialogs,
// and finally disables whatever FUnavailable lists.
void TMainForm::CreateControls() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order of the addWidget calls is the order of the bands from top to bottom. Only the
    // folder area (factor 2) and the result area (factor 3) take extra height, split 2:3. For
    // example, 500 spare pixels give 200 to the folders and 300 to the results, while bands with
    // factor 0 keep their size hint.
    layout->addWidget(CreateStep1Band());
    layout->addWidget(CreateFolderArea(), 2);
    layout->addWidget(CreateFilterBand());
    layout->addWidget(CreateStep2Band());
    // The result area is a stack whose page order follows the addWidget calls. Page 0 is the file
    // result list and page 1 is the wait animation shown during a folder search. AddResultList can
    // add further lists later.
    ResultArea = Named(new QStackedWidget(central), u"ResultArea"_s);
    AdvListView1 = new TResultView(FState, ResultArea);
    // With CustomContextMenu the view emits customContextMenuRequested instead of showing a
    // default menu, so the form can build its own.
    AdvListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ImgWait = new TWaitAnimation(ResultArea);
    ResultArea->addWidget(AdvListView1);
    ResultArea->addWidget(ImgWait);
    layout->addWidget(ResultArea, 3);
    layout->addWidget(CreateStatisticsBand());
    layout->addWidget(CreateStep3Band());
    // On a small screen (or at a large scale) the window may be smaller than its bands need:
    // they scroll instead of being squeezed.
    auto* scroll = Named(new QScrollArea(this), u"CentralScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // widgetResizable lets the central widget grow with the viewport. Scroll bars appear only when
    // the viewport is smaller than the layout's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(central);
    setCentralWidget(scroll);
    CreateStatusBar();
    // The dialogs are created once and parented to the window, so Qt deletes them with it.
    // MaskForm and Wizard are both given FFolders.
    MaskForm = new TMaskForm(FFolders, this);
    CRC32Calc = new TfrmCRC32Calc(this);
    Wizard = new TfrmWizard(FFolders, this);
    // Without a help page, the Help button joins FUnavailable. Everything in that list is disabled
    // here. ControlAvailable checks the same list, so SetControlsEnabled and RefreshActionButtons
    // leave those controls off.
    if (HelpPage().isEmpty())
        FUnavailable.push_back(HelpButton);
    for (QWidget* w : FUnavailable)
        w->setEnabled(false);
}

QWidget* TMainForm::CreateStep1Band() {
    QFrame* band = Band(u"PanelStep1"_s, this);
    HTMLabel1 = StepLabel(u"HTMLabel1"_s, band);
    // "Browse" is reached with Tab and followed with Enter, like a button.
    HTMLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // A label takes no focus by default, so the keyboard-link flag alone would not let Tab reach
    // it. StrongFocus puts it in the tab order.
    HTMLabel1->setFocusPolicy(Qt::StrongFocus);
    edtFolder = Named(new QLineEdit(band), u"edtFolder"_s);
    AddFolderCompletion(edtFolder);
    // On the blue band the edit takes the window's colours back, so that disabled looks disabled.
    edtFolder->setPalette(QApplication::palette(edtFolder));
    // Makes the edit paint the restored palette's background over the band's blue instead of
    // letting the blue show through.
    edtFolder->setAutoFillBackground(true);
    HelpButton = Named(new QPushButton(band), u"HelpButton"_s);
    UpdateButton = Named(new QPushButton(band), u"UpdateButton"_s);
    SettingsButton = Named(new QPushButton(band), u"SettingsButton"_s);
    AboutButton = Named(new QPushButton(band), u"AboutButton"_s);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(4, 4, 6, 4);
    row->addWidget(HTMLabel1);
    // Stretch 1 gives the edit all the spare width in the row; the label and the four buttons keep
    // their size hints.
    row->addWidget(edtFolder, 1);
    for (QPushButton* b : {HelpButton, UpdateButton, SettingsButton, AboutButton})
        row->addWidget(b);
    return band;
}

QWidget* TMainForm::CreateFolderArea() {
    auto* area = new QWidget(this);
    ShellTreeView1 = Named(new QTreeView(area), u"ShellTreeView1"_s);
    ShellTreeView1->setHeaderHidden(true);
    // The tree is a read-only drag source: folders can be dragged out of it, but nothing can be
    // edited in it or dropped onto it.
    ShellTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShellTreeView1->setDragEnabled(true);
    ShellTreeView1->setDragDropMode(QAbstractItemView::DragOnly);
    ShellTreeView1->installEventFilter(this); // F5
    // Clearing ShellModel first makes CreateShellModel treat this as the first model. There is no
    // shown folder to keep, so it opens at home, and there is no old model to delete.
    ShellModel = nullptr;
    CreateShellModel();

    AddDirButton = Named(new QPushButton(area), u"AddDirButton"_s);
    RemoveDirButton = Named(new QPushButton(area), u"RemoveDirButton"_s);
    RemoveAllButton = Named(new QPushButton(area), u"RemoveAllButton"_s);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {AddDirButton, RemoveDirButton, RemoveAllButton})
        buttons->addWidget(b);
    // The stretch pushes the three buttons to the top of their column.
    buttons->addStretch();

    AdvPageControl1 = Named(new QTabWidget(area), u"AdvPageControl1"_s);
    DirectoriesListBox = Named(new TFolderListBox(AdvPageControl1), u"DirectoriesListBox"_s);
    ExcludeDirectoriesListBox = Named(new TFolderListBox(AdvPageControl1), u"ExcludeDirectoriesListBox"_s);
    // Both tabs are added with empty titles; no title text is set for them in this file.
    AdvPageControl1->addTab(DirectoriesListBox, QString());
    AdvPageControl1->addTab(ExcludeDirectoriesListBox, QString());
    for (TFolderListBox* list : {DirectoriesListBox, ExcludeDirectoriesListBox})
        list->SetTreeSource(ShellTreeView1);

    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(6, 6, 6, 6);
    // The tree and the tab widget both stretch by 1, so spare width is split evenly between them
    // while the button column keeps its width.
    row->addWidget(ShellTreeView1, 1);
    row->addLayout(buttons);
    row->addWidget(AdvPageControl1, 1);
    return area;
}

void TMainForm::CreateShellModel() {
    // The tree opens at the user's home folder, or keeps the folder it showed, once the model has
    // listed the folders above it.
    const QString shown =
        ShellModel != nullptr ? ShellModel->filePath(ShellTreeView1->currentIndex()) : QString();
    const QString target = shown.isEmpty() ? QDir::homePath() : shown;
    QFileSystemModel* old = ShellModel;
    ShellModel = new QFileSystemModel(this);
    // Lists directories only, without "." and "..". The read-only setting means the model allows
    // no renames or moves.
    ShellModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    ShellModel->setReadOnly(true);
    // Watching from the file system root makes any folder reachable in the tree.
    ShellModel->setRootPath(u"/"_s);
    ShellTreeView1->setModel(ShellModel);
    // QFileSystemModel puts size, type and date columns after the name; hiding every column from 1
    // on leaves only the name.
    for (int column = 1; column < ShellModel->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    // The old model is released only after the view holds the new one. deleteLater defers the
    // deletion to the event loop, so the model is not destroyed while signals from it may still be
    // handled.
    if (old != nullptr)
        old->deleteLater();
    OpenTreeAt(ShellTreeView1, ShellModel, target);
}

QWidget* TMainForm::CreateFilterBand() {
    PanelStep2 = Named(new QFrame(this), u"PanelStep2"_s);
    PanelStep2->setFrameShape(QFrame::StyledPanel);
    btnWizard = Named(new QPushButton(PanelStep2), u"btnWizard"_s);
    IncludeLabel = Named(new QLabel(PanelStep2), u"IncludeLabel"_s);
    FileTypesEdit = Named(new QLineEdit(u"*.*"_s, PanelStep2), u"FileTypesEdit"_s);
    DefineMasksButton = Named(new QPushButton(PanelStep2), u"DefineMasksButton"_s);
    ExcludeLabel = Named(new QLabel(PanelStep2), u"ExcludeLabel"_s);
    ExcludeTypesEdit = Named(new QLineEdit(PanelStep2), u"ExcludeTypesEdit"_s);
    DefineExcludeMasksButton = Named(new QPushButton(PanelStep2), u"DefineExcludeMasksButton"_s);
    // The mask edits are read-only and show a pointing cursor. Their events go through the
    // window's eventFilter first, where clicks on them can be handled.
    for (QLineEdit* edit : {FileTypesEdit, ExcludeTypesEdit}) {
        // A long mask text shows its start, whoever set it (mask dialog, settings, wizard).
        connect(edit, &QLineEdit::textChanged, edit, [edit] { edit->setCursorPosition(0); });
        edit->setReadOnly(true);
        edit->setCursor(Qt::PointingHandCursor);
        edit->installEventFilter(this);
    }
    MinSizeCheck = Named(new QCheckBox(PanelStep2), u"MinSizeCheck"_s);
    MaxSizeCheck = Named(new QCheckBox(PanelStep2), u"MaxSizeCheck"_s);
    MinSizeEdit = SizeEdit(u"MinSizeEdit"_s, PanelStep2);
    MaxSizeEdit = SizeEdit(u"MaxSizeEdit"_s, PanelStep2);
    MinSizeBox = UnitBox(u"MinSizeBox"_s, PanelStep2);
    MaxSizeBox = UnitBox(u"MaxSizeBox"_s, PanelStep2);

    // Grid layout: column 0 holds the wizard button across both rows, then labels, mask edits,
    // mask buttons, size checks, size edits and unit boxes. Row 0 is include and minimum size; row
    // 1 is exclude and maximum size.
    auto* grid = new QGridLayout(PanelStep2);
    grid->setContentsMargins(6, 4, 6, 4);
    // The Expanding vertical policy lets the wizard button fill both rows it spans.
    btnWizard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    grid->addWidget(btnWizard, 0, 0, 2, 1);
    grid->addWidget(IncludeLabel, 0, 1);
    grid->addWidget(FileTypesEdit, 0, 2);
    grid->addWidget(DefineMasksButton, 0, 3);
    grid->addWidget(ExcludeLabel, 1, 1);
    grid->addWidget(ExcludeTypesEdit, 1, 2);
    grid->addWidget(DefineExcludeMasksButton, 1, 3);
    grid->addWidget(MinSizeCheck, 0, 4);
    grid->addWidget(MinSizeEdit, 0, 5);
    grid->addWidget(MinSizeBox, 0, 6);
    grid->addWidget(MaxSizeCheck, 1, 4);
    grid->addWidget(MaxSizeEdit, 1, 5);
    grid->addWidget(MaxSizeBox, 1, 6);
    // Only column 2, the mask edits, takes spare width.
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(4, 20);
    return PanelStep2;
}

QWidget* TMainForm::CreateStep2Band() {
    QFrame* band = Band(u"PanelStep2Band"_s, this);
    HTMLabel4 = StepLabel(u"HTMLabel4"_s, band);
    ProgressBar = Named(new QProgressBar(band), u"ProgressBar"_s);
    // The range 0..100 matches the percentages that ShowStatistics, SearchFinished and SetProgress
    // put into the bar.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    StartButton = Named(new QPushButton(band), u"StartButton"_s);
    StartButton->setMinimumWidth(90);
    StartButton->setDefault(true);
    ClearResultsButton = Named(new QPushButton(band), u"ClearResultsButton"_s);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(4, 4, 6, 4);
    row->addWidget(HTMLabel4);
    row->addWidget(ProgressBar, 1);
    row->addWidget(StartButton);
    row->addWidget(ClearResultsButton);
    return band;
}

QWidget* TMainForm::CreateStatisticsBand() {
    auto* band = Named(new QFrame(this), u"StatisticsBand"_s);
    // The panels start with the texts that StatisticsTexts and SelectedPanelText give for empty
    // statistics and totals, so they already have the form they take during a search.
    const TStatisticsTexts none = StatisticsTexts(TScanStatistics{});
    TotalFilesTextout = Panel(u"TotalFilesTextout"_s, none.TotalFiles, band);
    DuplicateTextout = Panel(u"DuplicateTextout"_s, none.Duplicates, band);
    DiskUsingTextout = Panel(u"DiskUsingTextout"_s, none.DiskUsing, band);
    SelectedTextout = Panel(u"SelectedTextout"_s, SelectedPanelText(TSelectionTotals{}), band);
    ExportListButton = Named(new QPushButton(band), u"ExportListButton"_s);
    auto* grid = new QGridLayout(band);
    grid->setContentsMargins(6, 4, 6, 4);
    int column = 0;
    // Each pass puts a caption in row 0 and its value panel below it in row 1, and stretches that
    // column by 1. After four passes column is 4, so the export button sits beside the last panel
    // in row 1 and does not stretch.
    for (auto [name, panel] :
         {std::pair{u"TotalFilesLabel"_s, TotalFilesTextout},
          std::pair{u"DuplicateLabel"_s, DuplicateTextout}, std::pair{u"DiskUsingLabel"_s, DiskUsingTextout},
          std::pair{u"SelectedLabel"_s, SelectedTextout}}) {
        // The caption labels are kept in no field. RegisterTexts finds them again with findChild
        // by these names, so the two sets of names must match.
        grid->addWidget(Named(new QLabel(band), name), 0, column);
        grid->addWidget(panel, 1, column);
        grid->setColumnStretch(column++, 1);
    }
    grid->addWidget(ExportListButton, 1, column);
    return band;
}

QWidget* TMainForm::CreateStep3Band() {
    QFrame* band = Band(u"PanelStep3"_s, this);
    HTMLabel3 = StepLabel(u"HTMLabel3"_s, band);
    AutoSelectButton = Named(new QPushButton(band), u"AutoSelectButton"_s);
    RenameSelectedButton = Named(new QPushButton(band), u"RenameSelectedButton"_s);
    MoveSelectedButton = Named(new QPushButton(band), u"MoveSelectedButton"_s);
    LinkSelectedButton = Named(new QPushButton(band), u"LinkSelectedButton"_s);
    DeleteSelectedButton = Named(new QPushButton(band), u"DeleteSelectedButton"_s);
    UndoLastActionButton = Named(new QPushButton(band), u"UndoLastActionButton"_s);
    DeselectAllButton = Named(new QPushButton(band), u"DeselectAllButton"_s);
    UndoLastActionButton->setEnabled(false); // until the journal has been read
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(4, 4, 6, 4);
    row->addWidget(HTMLabel3);
    // The stretch after the label pushes the seven buttons to the right edge of the band.
    row->addStretch();
    for (QPushButton* b : {AutoSelectButton, RenameSelectedButton, MoveSelectedButton, LinkSelectedButton,
                           DeleteSelectedButton, UndoLastActionButton, DeselectAllButton})
        row->addWidget(b);
    return band;
}

void TMainForm::CreateStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(u"StatusBar"_s);
    // names has four entries and the loop runs StatusPanels.size() times, so the two must stay the
    // same length.
    const char* names[] = {"StatusPanel0", "StatusPanel1", "StatusPanel2", "StatusPanel3"};
    for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
        StatusPanels[i] = Named(new QLabel(bar), QString::fromLatin1(names[i]));
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
    }
    // Panel 1 is the elapsed-time clock: centred, 80 pixels wide and starting at 00:00:00.
    // Timer1Timer and SearchStart rewrite it.
    StatusPanels[1]->setAlignment(Qt::AlignCenter);
    StatusPanels[1]->setFixedWidth(80);
    StatusPanels[1]->setText(u"00:00:00"_s);
    // A long status is cut at the panel's edge instead of pushing the mode panel off the bar.
    StatusPanels[2]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(StatusPanels[0]);
    bar->addWidget(StatusPanels[1]);
    // Only panel 2 stretches, taking the width left over by panels 0, 1 and 3.
    bar->addWidget(StatusPanels[2], 1);
    bar->addWidget(StatusPanels[3]);
    bar->installEventFilter(this); // clicks on the panels reach the bar
    setStatusBar(bar);
}

// Hands each caption to the language controller with its default text. The Add form also takes a
// setter, for texts that are not a widget's plain text, such as the window title and the folder
// edit's placeholder.
void TMainForm::RegisterTexts() {
    TLanguageController& t = *FLanguage;
    t.Add(u"MainForm.Caption"_s, u"Kestrix"_s, [this](const QString& text) { setWindowTitle(text); });
    t.Add(u"edtFolder.TextHint"_s, u"Type a folder and press Enter"_s,
          [this](const QString& text) { edtFolder->setPlaceholderText(text); });
    t.AddText(HelpButton, u"Help"_s);
    t.AddText(UpdateButton, u"Update"_s);
    t.AddText(SettingsButton, u"Settings"_s);
    t.AddText(AboutButton, u"About"_s);
    t.AddText(AddDirButton, u"Add"_s);
    t.AddText(RemoveDirButton, u"Remove"_s);
    t.AddText(RemoveAllButton, u"Clear"_s);
    t.AddText(btnWizard, u"Wizard"_s);
    t.AddText(IncludeLabel, u"Include:"_s);
    t.AddText(ExcludeLabel, u"Exclude:"_s);
    t.AddText(DefineMasksButton, u"File Types"_s);
    t.AddText(DefineExcludeMasksButton, u"File Types"_s);
    t.AddText(MinSizeCheck, u"Min File Size"_s);
    t.AddText(MaxSizeCheck, u"Max File Size"_s);
    t.AddText(ClearResultsButton, u"Clear Results"_s);
    // findChild returns nullptr if a caption's name in CreateStatisticsBand is changed without
    // changing it here.
    t.AddText(findChild<QLabel*>(u"TotalFilesLabel"_s), u"Files scanned:"_s);
    t.AddText(findChild<QLabel*>(u"DuplicateLabel"_s), u"Original files + duplicates:"_s);
    t.AddText(findChild<QLabel*>(u"DiskUsingLabel"_s), u"Disk space usage:"_s);
    t.AddText(findChild<QLabel*>(u"SelectedLabel"_s), u"Selected:"_s);
    t.AddText(ExportListButton, u"Export List to File"_s);
    t.AddText(AutoSelectButton, u"Auto Select"_s);
    t.AddText(RenameSelectedButton, u"Rename Selected"_s);
    t.AddText(MoveSelectedButton, u"Move to Folder"_s);
    t.AddText(LinkSelectedButton, u"Replace with Links\u2026"_s);
    t.AddText(DeleteSelectedButton, u"Delete Selected"_s);
    t.AddText(UndoLastActionButton, u"Undo Last Action"_s);
    t.AddText(DeselectAllButton, u"Deselect All"_s);
}

} // namespace kestrix::gui
