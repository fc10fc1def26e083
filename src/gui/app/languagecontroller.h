#pragma once

#include <functional>
#include <QObject>
#include <QString>
#include <vector>

namespace kestrix::gui {

// Translates the properties of one window (captions, labels, hints) whenever the language
// changes: each property shows the text of the current language for "<section>" and its path, or
// its English text when the language has none. Texts the code builds are not registered here.
class TLanguageController : public QObject {
    Q_OBJECT

public:
    using Setter = std::function<void(const QString&)>;

    TLanguageController(const QString& section, QObject* parent);

    // Registers a property and shows its text at once.
    void Add(const QString& propertyPath, const QString& english, Setter setter);
    // Shortcuts for the usual "text" property of buttons, labels and check boxes.
    template <class W> void AddText(W* widget, const QString& english) {
        Add(widget->objectName() + QStringLiteral(".Caption"), english,
            [widget](const QString& text) { widget->setText(text); });
    }

    // The text a property shows now.
    QString Text(const QString& propertyPath, const QString& english) const;
    void Translate();

Q_SIGNALS:
    // After the window's properties were translated: the window rebuilds what its code sets.
    void LanguageChanged();

private:
    struct Entry {
        QString Path;
        QString English;
        Setter Apply;
    };
    QString FSection;
    std::vector<Entry> FEntries;
};

} // namespace kestrix::gui
