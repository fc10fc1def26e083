/*
 * Shows one quick tip at a time in a modal dialog. FIndex is a reference to the caller's counter,
 * so each step writes straight back into it and the position stays after the dialog closes.
 * Left/Right keys and the Previous/Next labels call Step, and ShowCurrentTip passes the index
 * through CorrectTipIndex before it uses it. The labels act as links because NavigationLabel
 * installs the dialog as their event filter, and eventFilter turns hover into an underline and a
 * mouse release into a step. ExecuteQuickTips advances the counter before the dialog opens.
 */
#include "gui/tools/quicktipsform.h"

#include "core/tools/quicktips.h"
#include "gui/tools/shadower.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// Builds a bold, black, hand-cursor label whose clicks and hovers are handled by the window's
// eventFilter, not by the label.
QLabel* NavigationLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setStyleSheet(u"color: black"_s);
    // The parent is the frame, which already sits in the dialog, so window() is the TfrmQTips
    // whose eventFilter reacts to these labels.
    label->installEventFilter(parent->window());
    return label;
}

} // namespace

// FIndex binds to quickTipIndex, so that int must outlive the dialog; every correction and step
// changes the caller's value.
TfrmQTips::TfrmQTips(QStringList tips, int& quickTipIndex, QWidget* parent)
    : QDialog(parent), FTips(std::move(tips)), FIndex(quickTipIndex),
      FLanguage(new TLanguageController(u"QuickTipsForm"_s, this)) {
    setObjectName(u"frmQTips"_s);
    auto* frame = new QFrame(this);
    frame->setObjectName(u"QuickTipsFrame"_s);
    frame->setFixedSize(560, 268);
    QPalette white = frame->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    frame->setPalette(white);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(u"#QuickTipsFrame { background: white; border: 1px solid #2F5597; }"_s);
    Shadower = new TShadower(this, frame);

    auto* title = new QLabel(frame);
    title->setObjectName(u"lblTitle"_s);
    title->setStyleSheet(u"color: #2F5597; font-size: 15pt; font-weight: bold"_s);
    imgClose = new QToolButton(frame);
    imgClose->setObjectName(u"imgClose"_s);
    imgClose->setText(u"\u2715"_s);
    imgClose->setAutoRaise(true);
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setFocusPolicy(Qt::NoFocus);
    lblText = new QLabel(frame);
    lblText->setObjectName(u"lblText"_s);
    lblText->setTextFormat(Qt::RichText);
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnContinue = new QPushButton(frame);
    btnContinue->setObjectName(u"btnContinue"_s);
    btnContinue->setCursor(Qt::PointingHandCursor);
    btnContinue->setStyleSheet(
        u"QPushButton { color: white; font-weight: bold; background: #2F5597; border: none;"
        " padding: 6px 24px; } QPushButton:hover { background: #3D6BC0; }"_s);
    btnContinue->setFocusPolicy(Qt::NoFocus); // the window takes every key
    lblBack = NavigationLabel(u"lblBack"_s, frame);
    lblNext = NavigationLabel(u"lblNext"_s, frame);

    auto* top = new QHBoxLayout;
    top->addWidget(title, 1);
    top->addWidget(imgClose, 0, Qt::AlignTop);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblBack);
    bottom->addStretch();
    bottom->addWidget(btnContinue);
    bottom->addStretch();
    bottom->addWidget(lblNext);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 12, 12, 14);
    layout->addLayout(top);
    layout->addWidget(lblText, 1);
    layout->addLayout(bottom);

    // Each Add pairs a language key and a default text with a setter that applies the text to the
    // widget.
    FLanguage->Add(u"lblTitle.Caption"_s, u"Quick Tips"_s, [title](const QString& t) { title->setText(t); });
    FLanguage->AddText(btnContinue, u"Get Started"_s);
    // The arrows are added in code, so a translated caption carries only the word.
    FLanguage->Add(u"lblBack.Caption"_s, u"Previous"_s,
                   [this](const QString& t) { lblBack->setText(u"\u25C0 "_s + t); });
    FLanguage->Add(u"lblNext.Caption"_s, u"Next"_s,
                   [this](const QString& t) { lblNext->setText(t + u" \u25B6"_s); });
    connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(imgClose, &QToolButton::clicked, this, &QDialog::reject);
    // Shows the first tip, which also corrects an index the caller may have left out of range.
    ShowCurrentTip();
}

void TfrmQTips::ShowCurrentTip() {
    // With no tips the text label stays empty and FIndex is not touched.
    if (FTips.isEmpty())
        return;
    // The corrected index is stored back through the reference, so the caller sees the position
    // that was actually shown.
    FIndex = CorrectTipIndex(FIndex, static_cast<int>(FTips.size()));
    lblText->setText(FTips[FIndex]);
}

void TfrmQTips::Step(int by) {
    if (FTips.isEmpty())
        return;
    // FIndex may leave the range here, for example 0 − 1 = −1; ShowCurrentTip passes it through
    // CorrectTipIndex before it indexes FTips.
    FIndex += by;
    ShowCurrentTip();
}

void TfrmQTips::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Enter and Space act like Get Started, since no button takes focus to handle them.
    case Qt::Key_Space:
        accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Left:
        Step(-1);
        return;
    case Qt::Key_Right:
        Step(1);
        return;
    default:
        // Any other key gets QDialog's usual handling.
        QDialog::keyPressEvent(event);
    }
}

bool TfrmQTips::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    // Only the two navigation labels are handled; every other watched object goes straight to
    // QDialog.
    if (label != nullptr && (label == lblBack || label == lblNext)) {
        QFont font = label->font();
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            // The underline is set on Enter and taken off on Leave.
            font.setUnderline(event->type() == QEvent::Enter);
            label->setFont(font);
            break;
        case QEvent::MouseButtonRelease:
            Step(label == lblBack ? -1 : 1);
            // The release is consumed, so the label gets no further handling of the click.
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns the dialog's result code, Accepted or Rejected.
int ExecuteQuickTips(int& quickTipIndex, QWidget* parent) {
    const QStringList tips = LoadQuickTips();
    // Without tips no dialog is built and the counter stays as it is.
    if (tips.isEmpty())
        return QDialog::Rejected;
    // Advanced before the dialog is built, so each run starts one tip further than the last.
    ++quickTipIndex;
    TfrmQTips form(tips, quickTipIndex, parent);
    return form.exec();
}

} // namespace kestrix::gui
