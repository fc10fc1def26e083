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

// What one preview shows: a picture, and in picture mode its group's reference beside it.
struct TPreviewRequest {
    QString Path;
    QString ReferencePath; // empty: the picture alone
    int Distance = -1;     // from the reference; -1 when the search measured none
};

// The pictures of a preview as read on the worker.
struct TPreviewPictures {
    TDecodedPicture Picture;
    TDecodedPicture Reference;
};

// The picture preview window: created once, shown modally for each picture. The pictures are
// decoded on a worker so a large file never freezes the program.
class TPicturePreviewForm : public QDialog {
    Q_OBJECT

public:
    explicit TPicturePreviewForm(QWidget* parent);

    // Clears the picture, shows the window and starts reading the file.
    void Preview(const QString& path);
    // The same with the group's reference picture on the left, each with its size (and the
    // picture with its distance) under it.
    void Preview(const TPreviewRequest& request);

    TPreviewImage* Image1;
    QLabel* InfoLabel;
    TPreviewImage* ReferenceImage; // hidden unless a reference is shown
    QLabel* ReferenceLabel;

Q_SIGNALS:
    // The picture of the latest Preview is shown (or found to be none).
    void PictureShown();

private:
    void DecodeFinished();

    void StartDecode();

    QFutureWatcher<TPreviewPictures> FDecode;
    TLanguageController* FLanguage;
    QWidget* FReferencePane;
    quint64 FRequest = 0; // the latest Preview; results of earlier ones are dropped
    quint64 FDecoding = 0;
    TPreviewRequest FLatest;
};

} // namespace kestrix::gui
