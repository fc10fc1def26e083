#pragma once

#include "gui/results/picturedecode.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QImage>

class QLabel;

namespace kestrix::gui {

class TLanguageController;

// The picture as large as the area allows without distortion, centred; a click on it closes the
// window that holds it.
class TPreviewImage : public QWidget {
    Q_OBJECT

public:
    explicit TPreviewImage(QWidget* parent);

    void SetPicture(const QImage& image, const QString& message = {});
    const QImage& Picture() const { return FImage; }
    // Where the picture is drawn now; empty without a picture.
    QRect PaintedRect() const;

Q_SIGNALS:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FImage;
    QString FMessage;
    mutable QImage FScaled; // the last size drawn, so repaints do not scale again
};

// The picture preview window: created once, shown modally for each picture. The picture is
// decoded on a worker so a large file never freezes the program.
class TPicturePreviewForm : public QDialog {
    Q_OBJECT

public:
    explicit TPicturePreviewForm(QWidget* parent);

    // Clears the picture, shows the window and starts reading the file.
    void Preview(const QString& path);

    TPreviewImage* Image1;
    QLabel* InfoLabel;

Q_SIGNALS:
    // The picture of the latest Preview is shown (or found to be none).
    void PictureShown();

private:
    void DecodeFinished();

    QFutureWatcher<TDecodedPicture> FDecode;
    TLanguageController* FLanguage;
    quint64 FRequest = 0; // the latest Preview; results of earlier ones are dropped
    quint64 FDecoding = 0;
    QString FPendingPath;
};

} // namespace kestrix::gui
