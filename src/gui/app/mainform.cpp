/*
 * Builds the main window and routes user input to the scan, the folder lists and the parts that
 * carry out result commands, file actions and e-mail mode. The constructor creates the controls
 * first, then the parts that take the form or its controls, and only then wires signals, because
 * the wiring needs those parts. ApplyLanguage rebuilds every caption and then re-measures the
 * status bar and the minimum window size, since translated texts change widths. Closing is refused
 * while file actions run and is asked about while scanning; a search that ends meanwhile is held
 * in FHeldFinish until the answer. The event filter adds F5 in the tree, clicks on the mask edits
 * and clicks on the status bar.
 */
#include "gui/app/mainform.h"

#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "core/base/verinfo.h"
#include "core/scan/folderentries.h"
#include "core/search/windowtexts.h"
#include "gui/actions/fileactions.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/languagecontroller.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/app/programicon.h"
#include "gui/app/qttranslations.h"
#include "gui/app/sizeedit.h"
#include "gui/email/emailmode.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultmenu.h"
#include "gui/results/resultview.h"
#include "gui/scan/maskform.h"
#include "gui/scan/searchrun.h"
#include "gui/scan/summaryform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// The step labels: the step in bold, its text and, for the first, the "Browse" link.
// A disabled label is dimmed: its colours are written into the text, so the palette cannot.
QString StepHtml(const char* step, const char* text, const char* link = nullptr, bool enabled = true) {
    // The colour is written into the markup, so the palette cannot dim a disabled label; the text
    // has to be rebuilt, as ShowStep1Label does with the label's current enabled state.
    const QString colour = enabled ? u"#FFFFFF"_s : u"#9FB0CF"_s;
    // The localised texts are HTML-escaped so that a translation containing "<" or "&" cannot
    // break the markup; the four non-breaking spaces indent each step label.
    QString html = u"&nbsp;&nbsp;&nbsp;&nbsp;<span style=\"color:%1; font-size:10pt\"><b>"_s.arg(colour) +
                   LocalText(step).toHtmlEscaped() + u"</b>&nbsp;"_s + LocalText(text).toHtmlEscaped();
    // Only step 1 passes a link, and its href "#browse" is the exact anchor that
    // HTMLabel1AnchorClick checks for.
    if (link != nullptr)
        html += u" <a href=\"#browse\" style=\"color:%1\">"_s.arg(colour) + LocalText(link).toHtmlEscaped() +
                u"</a>"_s;
    return html + u"</span>"_s;
}

QString FileVersion() {
    // If the version info throws, the version is empty rather than failing the constructor; panel
    // 0 is then built from an empty string.
    try {
        return AppVerInfo().FileVersion();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

TMainForm::TMainForm(TMainFormOptions options, QWidget* parent)
    : QMainWindow(parent), FFolders(std::move(options.Folders)), FWelcome(options.Welcome),
      FTagLibrary(options.TagLibrary), FVersion(FileVersion()) {
    setObjectName(u"MainForm"_s);
    setMinimumSize(MinimumWidth, MinimumHeight);
    setWindowIcon(ProgramIcon());
    // The controls must exist before the parts below: TResultMenu is built on AdvListView1.
    CreateControls();
    FLanguage = new TLanguageController(u"MainForm"_s, this);
    FQtTranslations = new TQtTranslations(this);
    RegisterTexts();
    FResultCommands = new TResultCommands(*this, new TResultMenu(AdvListView1));
    FFileActions = new TFileActions(*this, FFolders.UserDataFolder + u"actions.jsonl"_s);
    FEmailMode = new TEmailMode(*this);
    connect(FLanguage, &TLanguageController::LanguageChanged, this, &TMainForm::ApplyLanguage);
    // This runs after FFileActions exists, because ConnectControls connects its UndoAvailable
    // signal to the undo button.
    ConnectControls();

    // Language files are registered before ApplyLanguage below reads the texts.
    for (const QString& folder : LanguageFolders(FFolders))
        LanguageManager().RegisterLanguageFiles(folder);
    ApplyMasterSelectMode();
    AdvPageControl1->setCurrentIndex(0);
    FState.StopRequested = true;
    OpenIniFile();
    setAcceptDrops(true);
    const TFolderArguments arguments = FolderArguments(options.Arguments);
    if (!arguments.Folders.isEmpty())
        DirectoriesListBox->SetEntries(arguments.Folders);
    // ApplyLanguage sets the status panel to the waiting text, so missing folders are reported
    // after it; the other order would overwrite the report.
    ApplyLanguage();
    SayFoldersMissing(arguments.Missing);
    // The interval is set and the timeout connected, but the timer is not started here.
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
}

TMainForm::~TMainForm() {
    // The stop flag is set before the run is destroyed; as in closeEvent, the worker notices it at
    // its next entry.
    FState.StopRequested = true;
    FSearch.reset();
    // The list's children outlive the tables they show; they must not paint them any more.
    AdvListView1->Model()->SetRowCount(0);
}

void TMainForm::ConnectControls() {
    connect(StartButton, &QPushButton::clicked, this, &TMainForm::StartButtonClick);
    connect(SettingsButton, &QPushButton::clicked, this, &TMainForm::SettingsButtonClick);
    connect(HelpButton, &QPushButton::clicked, this, &TMainForm::HelpButtonClick);
    connect(AboutButton, &QPushButton::clicked, this, &TMainForm::AboutButtonClick);
    connect(btnWizard, &QPushButton::clicked, this, &TMainForm::RunWizard);
    connect(ClearResultsButton, &QPushButton::clicked, this, &TMainForm::ClearResultsButtonClick);
    connect(UpdateButton, &QPushButton::clicked, this, &TMainForm::UpdateButtonClick);
    connect(AddDirButton, &QPushButton::clicked, this, &TMainForm::AddDirButtonClick);
    connect(RemoveDirButton, &QPushButton::clicked, this, &TMainForm::RemoveDirButtonClick);
    connect(RemoveAllButton, &QPushButton::clicked, this, &TMainForm::RemoveAllButtonClick);
    connect(edtFolder, &QLineEdit::returnPressed, this, &TMainForm::edtFolderKeyDown);
    connect(HTMLabel1, &QLabel::linkActivated, this, &TMainForm::HTMLabel1AnchorClick);
    // Both lists send drops and Delete to the same handlers, which act on ActiveList, the list of
    // the shown tab.
    for (TFolderListBox* list : {DirectoriesListBox, ExcludeDirectoriesListBox}) {
        connect(list, &TFolderListBox::TreeDropped, this, &TMainForm::AddDirButtonClick);
        connect(list, &TFolderListBox::PathsDropped, this, &TMainForm::DropItems);
        connect(list, &TFolderListBox::DeletePressed, this, &TMainForm::RemoveDirButtonClick);
    }
    connect(MinSizeCheck, &QCheckBox::toggled, this, &TMainForm::MinSizeCheckClick);
    connect(MaxSizeCheck, &QCheckBox::toggled, this, &TMainForm::MaxSizeCheckClick);
    // The lambdas pass the exclude flag: false for the include masks, true for the exclude masks.
    connect(DefineMasksButton, &QPushButton::clicked, this, [this] { DefineMasksButtonClick(false); });
    connect(DefineExcludeMasksButton, &QPushButton::clicked, this, [this] { DefineMasksButtonClick(true); });
    // DeselectAllButton is connected twice. The view deselects directly, and DeselectAllRequested
    // is also emitted.
    connect(DeselectAllButton, &QPushButton::clicked, AdvListView1, &TResultView::DeselectAll);
    connect(AdvListView1, &TResultView::SelectionChanged, this, &TMainForm::CountSelected);
    // What the parts carry out
    connect(DeleteSelectedButton, &QPushButton::clicked, this, &TMainForm::DeleteSelectedRequested);
    connect(MoveSelectedButton, &QPushButton::clicked, this, &TMainForm::MoveSelectedRequested);
    connect(RenameSelectedButton, &QPushButton::clicked, this, &TMainForm::RenameSelectedRequested);
    connect(LinkSelectedButton, &QPushButton::clicked, this, &TMainForm::LinkSelectedRequested);
    connect(UndoLastActionButton, &QPushButton::clicked, this, &TMainForm::UndoLastActionRequested);
    connect(DeselectAllButton, &QPushButton::clicked, this, &TMainForm::DeselectAllRequested);
    connect(AutoSelectButton, &QPushButton::clicked, this, &TMainForm::AutoSelectRequested);
    connect(AdvListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu position is mapped from viewport coordinates to global ones, because the signal
        // carries a global point.
        Q_EMIT ResultMenuRequested(AdvListView1->viewport()->mapToGlobal(pos));
    });
    connect(AdvListView1, &TResultView::CommandKey, this, &TMainForm::ResultCommandKey);
    connect(FFileActions, &TFileActions::UndoAvailable, UndoLastActionButton, &QPushButton::setEnabled);
}

QString TMainForm::StatusPanelText(int panel) const {
    // at() checks the index: panel -1 becomes a huge size_t and throws std::out_of_range, whereas
    // SetStatus indexes panel 2 without a check.
    return StatusPanels.at(static_cast<std::size_t>(panel))->text();
}

void TMainForm::SetStatus(const QString& text) {
    StatusPanels[2]->setText(text);
}

// Runs once from the constructor and again on every LanguageChanged signal; it also resets panel 2
// to the waiting text.
void TMainForm::ApplyLanguage() {
    ShowStep1Label();
    HTMLabel4->setText(StepHtml("Step2", "BeginScan"));
    HTMLabel3->setText(StepHtml("Step3", "ResolveDuplicates"));
    StatusPanels[0]->setText(VersionPanelText(FVersion));
    SetStatus(kestrix::StatusPanelText("StatusWaiting"));
    StatusPanels[3]->setText(MusicModePanelText(FColCompareMode));
    // The button caption follows FState.Idle, so it reads Stop while a search runs.
    StartButton->setText(LocalText(FState.Idle ? "Start" : "Stop"));
    const TFolderTabCaptions tabs = FolderTabCaptions(FSourceTargetMode);
    AdvPageControl1->setTabText(0, tabs.First);
    AdvPageControl1->setTabText(1, tabs.Second);
    AdvListView1->Model()->RetranslateHeaders();
    LayoutStatusBar();
    FitMinimumSize();
}

void TMainForm::ShowStep1Label() {
    HTMLabel1->setText(StepHtml("Step1", "SelectFoldersOr", "Browse", HTMLabel1->isEnabled()));
}

// The smallest window keeps every caption whole: 780 × 482, or what the bands need in a language
// with longer texts; but never more than the screen offers (the bands scroll then).
void TMainForm::FitMinimumSize() {
    // The cast relies on the central widget being a QScrollArea.
    const QSize content = static_cast<QScrollArea*>(centralWidget())->widget()->minimumSizeHint();
    // Example: content 700×450 with a 22-pixel status bar gives max(780, 700) = 780 by max(482,
    // 472) = 482.
    QSize wanted(std::max(MinimumWidth, content.width()),
                 std::max(MinimumHeight, content.height() + statusBar()->minimumSizeHint().height()));
    if (const QScreen* shown = screen()) {
        const QSize frame = frameGeometry().size() - geometry().size(); // title bar and borders
        // Example: an available screen of 1366×728 with a 16×39 frame bounds the minimum to
        // 1350×689.
        wanted = wanted.boundedTo(shown->availableSize() - frame);
    }
    setMinimumSize(wanted);
}

void TMainForm::LayoutStatusBar() {
    const QFontMetrics metrics = StatusPanels[0]->fontMetrics();
    // Panel 0 is 100 pixels unless the version needs more; panel 3 as wide as its text + 20;
    // panel 2 takes the rest.
    StatusPanels[0]->setFixedWidth(std::max(100, metrics.horizontalAdvance(StatusPanels[0]->text()) + 12));
    StatusPanels[3]->setFixedWidth(metrics.horizontalAdvance(StatusPanels[3]->text()) + 20);
}

void TMainForm::StatusBarClick(int x) {
    const int textWidth = StatusPanels[3]->fontMetrics().horizontalAdvance(StatusPanels[3]->text());
    // The hit test mirrors the width of panel 3 from LayoutStatusBar and assumes that panel sits
    // at the right end. Example: bar 800 wide, text 60 gives x ≥ 720.
    if (x >= statusBar()->width() - textWidth - 20)
        SettingsButton->click();
}

void TMainForm::AddFoldersFromInstance(const QStringList& arguments) {
    if (isMinimized()) // back to what it was before: a maximised window stays maximised
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    // Shows the include tab, the list the folders below are always added to.
    AdvPageControl1->setCurrentIndex(0);
    DirectoriesListBox->setFocus();
    const TFolderArguments found = FolderArguments(arguments);
    for (const QString& folder : found.Folders)
        AddFolderToList(DirectoriesListBox, folder);
    SayFoldersMissing(found.Missing);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Checked before anything else, so a close during file actions neither asks a question nor
    // stops a scan.
    if (FFileActions->Running()) { // files are changing: the action ends first
        event->ignore();
        return;
    }
    if (!FState.Idle) {
        FCloseQuestionOpen = true;
        const bool close = ShowMessage(this, QMessageBox::Question, LocalText("ConfirmCloseWhileScanning"),
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        FCloseQuestionOpen = false;
        if (!close) {
            event->ignore();
            // A search that ended meanwhile is published now, with its summary.
            if (std::optional<TFinishedSearch> held = std::exchange(FHeldFinish, std::nullopt))
                SearchFinished(held->Outcome, held->Error);
            return;
        }
        FHeldFinish.reset(); // the results are dropped with the window
    }
    // In e-mail mode the rows come from the scanner, so an empty file list alone does not skip the
    // question.
    const bool emailRows = FColCompareMode == TCompareMode::cmOutlook && FEmailMode->Scanner().Count() > 0;
    if ((AdvListView1->Model()->rowCount() > 0 || emailRows) &&
        ShowMessage(this, QMessageBox::Question, LocalText("ConfirmCloseApplication"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // The email scan is cancelled and the worker is joined before EndSearch writes to the log and
    // the settings are saved.
    FState.StopRequested = true;
    FEmailMode->Scanner().CancelScan();
    if (FSearch) {
        FSearch->Wait(); // the worker notices the stop at its next entry
        FSearch.reset();
        EndSearch(FState, &FLog);
    }
    Timer1.stop();
    // As in the destructor, the list shows no rows before the tables behind it go away.
    AdvListView1->Model()->SetRowCount(0);
    SaveIniFile();
    event->accept();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    LayoutStatusBar();
    FitMinimumSize(); // now on its screen
    // std::exchange clears the flag, so the welcome sequence runs on the first showing only.
    if (std::exchange(FWelcome, false))
        // The window is painted and settled before the first of the welcome windows opens.
        QTimer::singleShot(500, this, &TMainForm::WelcomeSequence);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutStatusBar();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // A null source means the drag came from outside the application; drags from the program's own
    // widgets are not taken by the window.
    if (event->source() == nullptr && !DroppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    // DropItems reports the dropped paths that are not folders in the status line.
    DropItems(DroppedPaths(event->mimeData()));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ShellTreeView1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain F5 is taken and swallowed; other keys reach the tree.
        if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
            RefreshShellTree();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A left-button release on an enabled mask edit opens the mask dialog, with the exclude
        // masks for ExcludeTypesEdit, and the event is consumed.
        if ((watched == FileTypesEdit || watched == ExcludeTypesEdit) && mouse->button() == Qt::LeftButton &&
            static_cast<QWidget*>(watched)->isEnabled()) {
            DefineMasksButtonClick(watched == ExcludeTypesEdit);
            return true;
        }
        // A status bar click is not consumed; the base filter still sees it.
        if (watched == statusBar())
            StatusBarClick(mouse->position().toPoint().x());
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kestrix::gui
