/*
 * Builds the modal, borderless window shown after a search and draws its status picture.
 * SummaryPicture paints a light grey ring on a transparent square, then adds an "i", a pause sign,
 * a green tick or a coloured arc whose length grows with the index. The constructor places the
 * picture, headline, body and button in a grid and leaves row 3 free; AddOption puts check boxes
 * there, and ticking any of them changes the button text. The key, show and paint handlers close
 * the window from the keyboard, centre it on the owner window and draw the edge that the missing
 * frame would give.
 */
#include "gui/scan/summaryform.h"

#include "core/base/localtext.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

// Every measure is a fraction of `size`, so one drawing fits any square: at 96 pixels the ring is
// inset by 9.6 pixels and the pen is 9.6 wide.
QPixmap SummaryPicture(int index, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(size * 0.1, size * 0.1, size * 0.8, size * 0.8);
    const double pen = size * 0.1;
    p.setPen(QPen(QColor(225, 225, 225), pen, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    // This test comes before the negative-index test, so this constant takes precedence over the
    // pause sign.
    if (index == SummaryPassedOverPicture) { // folders left out: a grey "i", no verdict
        p.setPen(QPen(QColor(140, 140, 140), pen, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(size * 0.5, size * 0.46), QPointF(size * 0.5, size * 0.66));
        p.drawPoint(QPointF(size * 0.5, size * 0.33));
        return pixmap;
    }
    // Any other negative index gets the pause sign.
    if (index < 0) { // a stopped search: a grey pause sign, no verdict
        p.setPen(QPen(QColor(140, 140, 140), pen, Qt::SolidLine, Qt::FlatCap));
        for (const double x : {0.41, 0.59})
            p.drawLine(QPointF(size * x, size * 0.36), QPointF(size * x, size * 0.64));
        return pixmap;
    }
    if (index == 0) {
        p.setPen(QPen(QColor(60, 160, 60), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(size * 0.32, size * 0.52);
        tick.lineTo(size * 0.45, size * 0.65);
        tick.lineTo(size * 0.70, size * 0.37);
        p.drawPath(tick);
        return pixmap;
    }
    // With a count of 5, index 2 gives level 0.5, a hue of 45 - 22.5 truncated to 22 and an arc
    // over half the ring; the last index gives level 1, hue 0 and a full ring.
    const double level = static_cast<double>(index) / (SummaryPictureCount - 1);
    // From amber at the first level to red at the last.
    const QColor colour = QColor::fromHsv(static_cast<int>(45 - 45 * level), 220, 230);
    p.setPen(QPen(colour, pen, Qt::SolidLine, Qt::FlatCap));
    // Qt measures angles in sixteenths of a degree: the start of 90 * 16 is twelve o'clock, and a
    // negative span runs clockwise.
    p.drawArc(ring, 90 * 16, static_cast<int>(-360 * 16 * level));
    return pixmap;
}

TSummaryForm::TSummaryForm(const TSearchSummary& summary, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FPictureIndex(summary.PictureIndex),
      FButtonText(summary.ButtonText), FHeadline(new QLabel(summary.Headline, this)),
      FBody(new QLabel(summary.Body, this)), FPicture(new QLabel(this)),
      FButton(new QPushButton(summary.ButtonText, this)), FCloseMark(new QToolButton(this)) {
    setObjectName(u"SummaryForm"_s);
    // The form deletes itself once it is closed, so a pointer to it does not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    FHeadline->setTextFormat(Qt::RichText);
    FHeadline->setAlignment(Qt::AlignCenter);
    FBody->setTextFormat(Qt::RichText);
    FBody->setWordWrap(true);
    FBody->setMinimumWidth(360);
    FPicture->setPixmap(SummaryPicture(FPictureIndex, 96));
    FPicture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    FButton->setDefault(true);
    FButton->setMinimumWidth(120);
    FCloseMark->setText(u"\u2715"_s);
    FCloseMark->setAutoRaise(true);
    connect(FButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCloseMark, &QToolButton::clicked, this, &QDialog::reject);

    // Row 0 holds the close mark at the right, the picture spans rows 1 and 2 in column 0, text
    // sits in column 1, row 3 is for AddOption's boxes and row 4 for the button.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 8, 8, 20);
    grid->addWidget(FCloseMark, 0, 2, Qt::AlignRight);
    grid->addWidget(FPicture, 1, 0, 2, 1);
    grid->addWidget(FHeadline, 1, 1);
    grid->addWidget(FBody, 2, 1);
    grid->addWidget(FButton, 4, 1, Qt::AlignCenter);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    // The text column takes all spare width, so the picture and the close mark keep their size.
    grid->setColumnStretch(1, 1);
}

// Boxes are named SummaryOption0, SummaryOption1 and so on, from the count before this one is
// added.
QCheckBox* TSummaryForm::AddOption(const QString& caption) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(u"SummaryOption%1"_s.arg(FOptions.size()));
    FOptions.push_back(box);
    // The options layout is created on the first call and found again by name afterwards;
    // findChild searches recursively, so it reaches the layout nested in the grid.
    auto* options = findChild<QVBoxLayout*>(u"SummaryOptions"_s);
    if (options == nullptr) {
        options = new QVBoxLayout;
        options->setObjectName(u"SummaryOptions"_s);
        // The cast relies on the constructor having given the form a QGridLayout.
        static_cast<QGridLayout*>(layout())->addLayout(options, 3, 1);
    }
    options->addWidget(box);
    connect(box, &QCheckBox::toggled, this, &TSummaryForm::OptionToggled);
    return box;
}

bool TSummaryForm::AnyOptionTicked() const {
    return std::any_of(FOptions.begin(), FOptions.end(), [](const QCheckBox* b) { return b->isChecked(); });
}

void TSummaryForm::OptionToggled() {
    // Clearing the last ticked box brings back the summary's own button text.
    FButton->setText(AnyOptionTicked() ? LocalText("SearchAgain") : FButtonText);
}

// Keys that the focused child does not handle arrive here: Space, Return and Enter accept, Escape
// rejects, and every other key goes to QDialog.
void TSummaryForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TSummaryForm::showEvent(QShowEvent* event) {
    // The size is fitted first, so the centring below uses a rect that already includes any option
    // boxes.
    adjustSize();
    if (parentWidget() != nullptr) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        // Centres on the owner's top-level frame: an owner centre of (500, 400) and a 400 by 200
        // form, whose rect centre is (199, 99), give a top-left of (301, 301).
        move(owner.center() - rect().center());
    }
    QDialog::showEvent(event);
    FButton->setFocus(); // Space closes the window unless the user moved to an option box
}

// A borderless window draws its own edge.
void TSummaryForm::paintEvent(QPaintEvent* event) {
    // The base paint runs first so the edge lies on top; the -1 adjustment keeps the right and
    // bottom lines inside the widget.
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(0, 112, 192));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace kestrix::gui
