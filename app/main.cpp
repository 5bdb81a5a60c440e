// Start-up of the assistant. The account windows join here as they land; for
// now the program opens its logs and shows its frame.
#include "brennick.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessiva"));

    Brennick::getInstance()->writeLogData(QStringLiteral("main run"), 1);

    QLabel frame(QStringLiteral("Tessiva"));
    frame.setAlignment(Qt::AlignCenter);
    frame.resize(480, 320);
    frame.show();

    const int rc = app.exec();
    Brennick::getInstance()->writeLogData(QStringLiteral("main end\r\n"), 1);
    return rc;
}
