#pragma once

#include <QTimer>
#include <QWidget>

namespace kestrix::gui {

// The waiting animation that stands in the result view's place while folders are walked.
class TWaitAnimation : public QWidget {
    Q_OBJECT

public:
    explicit TWaitAnimation(QWidget* parent = nullptr);

    void SetAnimate(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer FTimer;
    int FStep = 0;
};

} // namespace kestrix::gui
