#pragma once

#include "core/results/resultmenu.h"

#include <array>
#include <QMenu>

namespace kestrix::gui {

class TLanguageController;

// The context menu of the result list (PopupMenu1): every item in its place, captions in the
// current language. It knows nothing of the commands: the window connects the items and sets
// their states each time the menu opens.
class TResultMenu : public QMenu {
    Q_OBJECT

public:
    explicit TResultMenu(QWidget* parent);

    QAction* Item(TResultMenuItem item) const { return FItems[static_cast<std::size_t>(item)]; }
    QMenu* ColumnsMenu() const { return FColumns; }

    // Enabled and shown states and caption details as they apply now.
    void ApplyStates(const TResultMenuStates& states);
    // Shows a detail after an item's caption, or the caption alone when the detail is empty.
    void SetMenuCaptionDetail(TResultMenuItem item, const QString& detail);
    // Items of features still to come stay disabled whatever the rules say.
    void SetUnavailable(std::initializer_list<TResultMenuItem> items);

private:
    QAction* Add(QMenu* menu, TResultMenuItem item, const char* name, const char* english);
    QMenu* AddSubmenu(TResultMenuItem item, const char* name, const char* english);

    std::array<QAction*, ResultMenuItemCount> FItems{};
    std::array<bool, ResultMenuItemCount> FUnavailable{};
    QAction* FInvertSeparator = nullptr;
    QMenu* FColumns = nullptr;
    TLanguageController* FLanguage = nullptr;
};

} // namespace kestrix::gui
