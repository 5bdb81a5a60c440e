/*
 * Loads Qt's Chinese translation of its own texts from Qt's translations folder and installs it
 * into the running application.
 */
#include "qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tessiva {

bool installQtTranslation()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Parented to the application, so an installed translator lives as long as the application
    // does.
    auto *translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        // A translator that failed to load is deleted here and never installed.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace tessiva
