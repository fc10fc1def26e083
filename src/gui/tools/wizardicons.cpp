/*
 * Builds QIcons whose pictures are drawn on demand by a private icon engine rather than from
 * stored bitmaps; the two public functions differ only in the folder flag they hand to it. Each
 * pixmap request paints a fresh one at the asked size, and Qt gets its own copy of the engine
 * through clone.
 */
#include "gui/tools/wizardicons.h"

#include <QIconEngine>
#include <QPainter>

namespace kestrix::gui {

namespace {

// Paints the picture at whatever size and device pixel ratio it is asked for, so it stays sharp
// at every scale factor.
class TWizardIconEngine : public QIconEngine {
public:
    TWizardIconEngine(QColor colour, QString symbol, bool folder)
        : FColour(colour), FSymbol(std::move(symbol)), FFolder(folder) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Disabled icons are painted in a fixed grey; the state argument is not used, so on and
        // off look the same.
        const QColor colour = mode == QIcon::Disabled ? QColor(160, 160, 160) : FColour;
        // A 6% margin on each side: at 64×64 px that leaves a 56.32 px square, and every later
        // size is a share of it.
        const QRectF r = QRectF(rect).adjusted(rect.width() * 0.06, rect.height() * 0.06,
                                               -rect.width() * 0.06, -rect.height() * 0.06);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        if (FFolder) {
            const qreal tab = r.height() * 0.18;
            painter->drawRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.45, tab * 2), tab * 0.4,
                                     tab * 0.4);
            // The body starts one tab height down and covers the lower half of the tab, so only
            // the tab's rounded top shows above it.
            painter->drawRoundedRect(QRectF(r.left(), r.top() + tab, r.width(), r.height() - tab),
                                     r.width() * 0.08, r.width() * 0.08);
        } else {
            painter->drawRoundedRect(r, r.width() * 0.18, r.width() * 0.18);
        }
        QFont font = painter->font();
        font.setPixelSize(static_cast<int>(r.height() * 0.5));
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(Qt::white);
        // On a folder the symbol is centred on the body below the tab, not on the whole picture.
        const QRectF textArea = FFolder ? r.adjusted(0, r.height() * 0.18, 0, 0) : r;
        painter->drawText(textArea, Qt::AlignCenter, FSymbol);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new TWizardIconEngine(FColour, FSymbol, FFolder); }

private:
    QColor FColour;
    QString FSymbol;
    bool FFolder;
};

} // namespace

QIcon WizardTileIcon(const QColor& colour, const QString& symbol) {
    return QIcon(new TWizardIconEngine(colour, symbol, false));
}

QIcon WizardFolderIcon(const QColor& colour, const QString& symbol) {
    return QIcon(new TWizardIconEngine(colour, symbol, true));
}

} // namespace kestrix::gui
