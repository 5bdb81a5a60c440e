/*
 * Keeps a settings section's text only when it is a JSON object.
 */
#include "robotsection.h"

#include "qjsonassist.h"

namespace tessiva {

bool RobotSection::setText(const QString &text)
{
    if (!QJsonAssist::isJsonObject(text))
        return false;
    m_text = text;
    return true;
}

} // namespace tessiva
