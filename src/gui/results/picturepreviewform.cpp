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
    FScaled = QImage();
    update();
}

QRect TPreviewImage::PaintedRect() const {
    if (FImage.isNull())
        return {};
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
    if (FScaled.size() != target.size())
        FScaled = FImage.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(target.topLeft(), FScaled);
}

void TPreviewImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Clicked();
}

TPicturePreviewForm::TPicturePreviewForm(QWidget* parent)
    : QDialog(parent), Image1(new TPreviewImage(this)), InfoLabel(new QLabel(this)),
      FLanguage(new TLanguageController(u"PicturePreviewForm"_s, this)) {
    setObjectName(u"PicturePreviewForm"_s);
    FLanguage->Add(u"PicturePreviewForm.Caption"_s, u"Picture Preview"_s,
                   [this](const QString& text) { setWindowTitle(text); });
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    InfoLabel->setObjectName(u"InfoLabel"_s);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(37);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(8, 0, 8, 0);
    stripLayout->addWidget(InfoLabel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Image1, 1);
    layout->addWidget(strip);
    resize(482, 383);
    connect(Image1, &TPreviewImage::Clicked, this, &QDialog::accept);
    connect(&FDecode, &QFutureWatcher<TDecodedPicture>::finished, this, &TPicturePreviewForm::DecodeFinished);
}

void TPicturePreviewForm::Preview(const QString& path) {
    Image1->SetPicture({});
    Image1->setCursor(Qt::BusyCursor); // a large picture takes a moment; the window stays usable
    InfoLabel->clear();
    ++FRequest;
    // A decode still running finishes unseen; the newest request starts when it is done.
    if (FDecode.isRunning()) {
        FPendingPath = path;
    } else {
        FDecoding = FRequest;
        FDecode.setFuture(QtConcurrent::run(DecodePicture, path));
    }
    show();
    raise();
    activateWindow();
}

void TPicturePreviewForm::DecodeFinished() {
    if (FDecoding != FRequest) {
        FDecoding = FRequest;
        FDecode.setFuture(QtConcurrent::run(DecodePicture, FPendingPath));
        return;
    }
    const TDecodedPicture picture = FDecode.result();
    Image1->unsetCursor();
    Image1->SetPicture(picture.Image, picture.Error);
    InfoLabel->setText(FormatText(LocalText("WidthAndHeight"), {QString::number(picture.FullSize.width()),
                                                                QString::number(picture.FullSize.height())}));
    Q_EMIT PictureShown();
}

} // namespace kestrix::gui
