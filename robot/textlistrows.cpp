/*
 * Builds and reads the rows of a QListWidget whose row text is also the row's key. appendRow adds
 * an unselectable row of kRowHeight with a QtListItemWidget keyed by that text. contains and
 * removeRow find rows by exact, case-sensitive text, and texts reads them back in row order.
 */
#include "textlistrows.h"

#include "qtlistitemwidget.h"

#include <QListWidget>
#include <QListWidgetItem>

namespace tessiva::textlist {

QtListItemWidget *appendRow(QListWidget *list, const QString &text)
{
    auto *item = new QListWidgetItem(text);
    // With no flags the row cannot be selected, edited or even enabled; all interaction goes
    // through the row widget.
    item->setFlags(Qt::NoItemFlags);
    // Only the height is meant; the width of 0 leaves the row as wide as the view lays it out.
    item->setSizeHint(QSize(0, kRowHeight));
    list->addItem(item);
    // Created without a parent; setItemWidget below places it in the list's viewport.
    auto *row = new QtListItemWidget(nullptr);
    row->setKey(text);
    list->setItemWidget(item, row);
    return row;
}

bool contains(const QListWidget *list, const QString &text)
{
    return !list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty();
}

bool removeRow(QListWidget *list, const QString &key)
{
    const QList<QListWidgetItem *> found =
            list->findItems(key, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty())
        return false;
    // Only the first match is removed, so a text appended twice leaves one row behind.
    QListWidgetItem *item = found.first();
    if (QWidget *row = list->itemWidget(item))
        row->deleteLater();
    list->removeItemWidget(item);
    delete item;
    return true;
}

QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i) {
        const QString text = list->item(i)->text();
        // Rows with empty text are skipped, so the result can be shorter than count().
        if (!text.isEmpty())
            result << text;
    }
    return result;
}

} // namespace tessiva::textlist
