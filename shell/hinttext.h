#pragma once

class QWidget;

namespace tessiva {

// Style sheets paint a line edit's hint (its placeholder text) in the very
// colour of its value, so an empty field looks filled in. This gives every
// line edit under root a hint colour between its value colour and its
// background, and keeps it so when the style sheet changes.
void dimHints(QWidget *root);

} // namespace tessiva
