#pragma once

#include <QString>

namespace tessiva {

// One page's section of the robot settings document while the page keeps no
// settings of its own yet: the last section text it was given, unchanged, so
// that the settings stored on the server come back as they were saved and a
// save never replaces them with defaults.
class RobotSection
{
public:
    // The text of a page that was never given settings.
    static QString emptySection() { return QStringLiteral("{}"); }

    QString text() const { return m_text; }
    // Takes the text when it is a JSON object; any other text is ignored.
    // Returns whether it was taken.
    bool setText(const QString &text);

private:
    QString m_text = emptySection();
};

} // namespace tessiva
