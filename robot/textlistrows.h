#pragma once

#include <QString>
#include <QStringList>

class QListWidget;
class QtListItemWidget;

namespace tessiva {

// The editable text lists of the robot pages (abuse keywords, automatic
// speech): rows that hold their text, cannot be selected, are 36 pixels high
// and carry a QtListItemWidget keyed by the same text. Texts are unique by
// exact, case-sensitive comparison; rows are only ever appended.
namespace textlist {

constexpr int kRowHeight = 36;

// Appends a row for the text, without a duplicate test, and returns its row
// widget so the page can connect the widget's delete signal.
QtListItemWidget *appendRow(QListWidget *list, const QString &text);
// Whether a row holds exactly this text.
bool contains(const QListWidget *list, const QString &text);
// Removes the first row whose text equals the key exactly; false when none.
bool removeRow(QListWidget *list, const QString &key);
// The row texts in row order, empty texts left out.
QStringList texts(const QListWidget *list);

} // namespace textlist
} // namespace tessiva
