#pragma once

#include <QString>

class QWidget;

namespace tessiva {

// Gives a page without content of its own yet a finished look: a heading
// with the accent bar under it and one line on what the page is for.
// The page must have no layout yet.
void buildPageIntro(QWidget *page, const QString &heading, const QString &summary);

} // namespace tessiva
