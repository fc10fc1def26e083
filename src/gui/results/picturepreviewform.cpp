/*
 * Shows one picture, or a picture beside its group's reference, decoded off the GUI thread.
 * TPreviewImage holds an image and draws it scaled to fit and centred, caching the scaled copy
 * until the drawn size changes; with no image it draws the message instead.
 * TPicturePreviewForm::Preview clears both panes, stores the request and starts a decode through
 * QtConcurrent unless one is already running. DecodeFinished either restarts for a newer request
 * or fills the panes and labels and emits PictureShown. At most one decode runs at a time, and the
 * FRequest counter lets a stale result be replaced.
 */
#include "gui/results/picturepreviewform.h"

#include "core/base/localtext.h"
#include "gui/app/languagecontroller.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) {
    setObjectName(u"Image1"_s);
    setMinimumSize(32, 32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPreviewImage::SetPicture(const QImage& image, const QString& message) {
    FImage = image;
    FMessage = message;
    // Dropping the cached scaled copy makes paintEvent rescale from the new image even when the
    // drawn size stays the same.
    FScaled = QImage();
    update();
}

QRect TPreviewImage::PaintedRect() const {
    if (FImage.isNull())
        return {};
    // A 3000 × 2000 image in a 600 × 600 widget scales to 600 × 400 and is placed at (0, 100).
    const QSize size = FImage.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void TPreviewImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (FImage.isNull()) {
        if (!FMessage.isEmpty())
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, FMessage);
        return;
    }
    const QRect target = PaintedRect();
    // The image is rescaled only when the target size changed, for example after a resize;
    // otherwise the copy from the previous paint is drawn.
    if (FScaled.size() != target.size())
        FScaled = FImage.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(target.topLeft(), FScaled);
}

void TPreviewImage::mouseReleaseEvent(QMouseEvent* event) {
    // Acting on release, and only inside the widget, lets a press that is dragged off the picture
    // cancel the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Clicked();
}

namespace {

QString SizeText(const TDecodedPicture& picture) {
    return FormatText(LocalText("WidthAndHeight"), {QString::number(picture.FullSize.width()),
                                                    QString::number(picture.FullSize.height())});
}

TPreviewPictures DecodePictures(const TPreviewRequest& request) {
    TPreviewPictures pictures;
    pictures.Picture = DecodePicture(request.Path);
    // Without a reference path the Reference member keeps its defaults: a null image and a 0 × 0
    // size.
    if (!request.ReferencePath.isEmpty())
        pictures.Reference = DecodePicture(request.ReferencePath);
    return pictures;
}

// A picture over its strip of text.
QWidget* Pane(QWidget* parent, TPreviewImage* image, QLabel* label) {
    auto* pane = new QWidget(parent);
    auto* strip = new QWidget(pane);
    strip->setFixedHeight(37);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(8, 0, 8, 0);
    stripLayout->addWidget(label);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(image, 1);
    layout->addWidget(strip);
    return pane;
}

} // namespace

TPicturePreviewForm::TPicturePreviewForm(QWidget* parent)
    : QDialog(parent), Image1(new TPreviewImage(this)), InfoLabel(new QLabel(this)),
      ReferenceImage(new TPreviewImage(this)), ReferenceLabel(new QLabel(this)),
      FLanguage(new TLanguageController(u"PicturePreviewForm"_s, this)) {
    setObjectName(u"PicturePreviewForm"_s);
    FLanguage->Add(u"PicturePreviewForm.Caption"_s, u"Picture Preview"_s,
                   [this](const QString& text) { setWindowTitle(text); });
    // Application modal, so the rest of the program takes no input while it is shown, although it
    // is opened with show() rather than exec().
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    InfoLabel->setObjectName(u"InfoLabel"_s);
    ReferenceImage->setObjectName(u"ReferenceImage"_s);
    ReferenceLabel->setObjectName(u"ReferenceLabel"_s);
    FReferencePane = Pane(this, ReferenceImage, ReferenceLabel);
    FReferencePane->setVisible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(FReferencePane, 1);
    layout->addWidget(Pane(this, Image1, InfoLabel), 1);
    resize(482, 383);
    // A click on either picture accepts the dialog and so closes the window.
    connect(Image1, &TPreviewImage::Clicked, this, &QDialog::accept);
    connect(ReferenceImage, &TPreviewImage::Clicked, this, &QDialog::accept);
    connect(&FDecode, &QFutureWatcher<TPreviewPictures>::finished, this,
            &TPicturePreviewForm::DecodeFinished);
}

void TPicturePreviewForm::Preview(const QString& path) {
    Preview(TPreviewRequest{path, {}, -1});
}

void TPicturePreviewForm::Preview(const TPreviewRequest& request) {
    const bool pair = !request.ReferencePath.isEmpty();
    if (pair == FReferencePane->isHidden()) { // not isVisible: the closed window hides it too
        // Two pictures side by side want about twice the width of one.
        FReferencePane->setVisible(pair);
        if (!isVisible())
            resize(pair ? 900 : 482, 383);
    }
    for (TPreviewImage* image : {Image1, ReferenceImage}) {
        image->SetPicture({});
        image->setCursor(Qt::BusyCursor); // a large picture takes a moment; the window stays usable
    }
    InfoLabel->clear();
    ReferenceLabel->clear();
    // Which file is which: the whole path on each picture.
    Image1->setToolTip(request.Path);
    ReferenceImage->setToolTip(request.ReferencePath);
    // The counter tags this request; DecodeFinished compares it with FDecoding to tell whether its
    // result is still the latest.
    ++FRequest;
    FLatest = request;
    // A decode still running finishes unseen; the newest request starts when it is done.
    if (!FDecode.isRunning())
        StartDecode();
    show();
    raise();
    activateWindow();
}

void TPicturePreviewForm::StartDecode() {
    // QtConcurrent::run copies FLatest for the worker, so a later Preview may overwrite FLatest
    // while this decode runs.
    FDecoding = FRequest;
    FDecode.setFuture(QtConcurrent::run(DecodePictures, FLatest));
}

void TPicturePreviewForm::DecodeFinished() {
    // A newer Preview arrived while this decode ran. Its result is discarded and the newest
    // request is decoded instead, so several requests made during one decode collapse into a
    // single further decode.
    if (FDecoding != FRequest) {
        StartDecode();
        return;
    }
    // The result is read only after finished has been signalled, so this call does not block.
    const TPreviewPictures pictures = FDecode.result();
    for (TPreviewImage* image : {Image1, ReferenceImage})
        image->unsetCursor();
    Image1->SetPicture(pictures.Picture.Image, pictures.Picture.Error);
    QString info = SizeText(pictures.Picture);
    // A distance of 5 appends the localized PictureDistance text with 5 after a semicolon; -1
    // appends nothing.
    if (FLatest.Distance >= 0)
        info += u";  "_s + FormatText(LocalText("PictureDistance"), {QString::number(FLatest.Distance)});
    InfoLabel->setText(info);
    // Without a reference the reference pane stays as cleared, with no image and no message; it is
    // hidden in that case.
    if (!FLatest.ReferencePath.isEmpty()) {
        ReferenceImage->SetPicture(pictures.Reference.Image, pictures.Reference.Error);
        ReferenceLabel->setText(LocalText("ReferencePicture") + u":  "_s + SizeText(pictures.Reference));
    }
    // The signal is emitted also when the file turned out to be no picture and only its error
    // message is shown.
    Q_EMIT PictureShown();
}

} // namespace kestrix::gui
