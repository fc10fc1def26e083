#pragma once

#include <functional>
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kestrix::gui {

class TLanguageController;

// The Replace with Links dialog: clone (the file system shares the data, nothing else changes)
// or hard link (the name shows the kept copy), and whether a link may replace a file whose owner,
// mode or times differ. Created once and kept, so the choices stay between uses.
class TLinkForm : public QDialog {
    Q_OBJECT

public:
    explicit TLinkForm(QWidget* parent);

    // What the chosen kind would do to the selection (hard link?, forced?), shown before OK, and
    // whether any file can be replaced at all (OK is offered only then).
    struct TPreviewText {
        QString Text;
        bool Any = true;
    };
    using TPreview = std::function<TPreviewText(bool hardLink, bool forceMetadata)>;
    // Shows the dialog for `count` files: 0 cancelled, 1 clone, 2 hard link.
    int ShowFor(int count, TPreview preview = {});
    bool ForceMetadata() const;

    QRadioButton* CloneRadio;
    QRadioButton* HardLinkRadio;
    QCheckBox* ForceMetadataCheck;
    QLabel* CountLabel;
    QLabel* PreviewLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    void UpdatePreview();

    int FChoice = 0;
    TPreview FPreview;
    TLanguageController* FLanguage;
};

} // namespace kestrix::gui
