/*
 * Keeps a tree view on a target folder while a file-system model lists and sorts the folders above
 * it. A shared watch holds the unlisted ancestors and both connections. Each listing or re-sort
 * calls show, which selects and centres the target, until the user picks another folder, the view
 * is gone, or five seconds pass.
 */
#include "gui/app/foldertree.h"

#include <memory>
#include <QDir>
#include <QFileSystemModel>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

namespace kestrix::gui {

void OpenTreeAt(QTreeView* tree, QFileSystemModel* model, const QString& target) {
    struct TTargetWatch {
        QMetaObject::Connection Listed;
        QMetaObject::Connection Sorted;
        QStringList Waiting; // the folders above the target not listed yet
        bool Shown = false;
    };
    auto watch = std::make_shared<TTargetWatch>();
    // For /home/u this collects /home, then /, and stops at the root.
    for (QDir up(target); up.cdUp();) {
        watch->Waiting << up.absolutePath();
        if (up.isRoot())
            break;
    }
    const auto stop = [watch] {
        QObject::disconnect(watch->Listed);
        QObject::disconnect(watch->Sorted);
    };
    QPointer<QTreeView> view(tree);
    const auto show = [view, model, target, watch, stop] {
        if (view == nullptr)
            return stop();
        const QModelIndex index = model->index(target);
        if (watch->Shown && view->currentIndex() != index)
            return stop(); // the user chose another folder meanwhile
        if (!index.isValid())
            return;
        view->setCurrentIndex(index);
        view->scrollTo(index, QAbstractItemView::PositionAtCenter);
        watch->Shown = true;
    };
    watch->Listed =
        QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, [watch, show](const QString& path) {
            if (watch->Waiting.removeAll(path) > 0)
                show();
        });
    watch->Sorted = QObject::connect(model, &QAbstractItemModel::layoutChanged, tree, [watch, show] {
        // A re-sort before all ancestors are listed is ignored unless the target was already
        // shown.
        if (watch->Shown || watch->Waiting.isEmpty())
            show();
    });
    show(); // already listed: a model that was in use before
    QTimer::singleShot(5000, tree, stop);
}

} // namespace kestrix::gui
