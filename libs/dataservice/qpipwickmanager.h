#pragma once

#include <QObject>
#include <QString>

namespace brennick {

class QAesCipher;

// Starts and stops the popularity companion "Pipwick", an executable in the
// companion folder (the program's own folder unless the COMPANION_DIR setting
// names another). It is started with two protected arguments and stopped by
// its executable name. One process-wide object.
class QPipwickManager : public QObject
{
    Q_OBJECT
public:
    static QPipwickManager *getInstance();

    // Executable file name of the companion.
    static QString executableName();
    // Full path where the companion is looked for, read at every call.
    static QString executablePath();

    // When the companion file exists: stops every running companion, then
    // starts it with the protected forms of the two texts, in this order.
    // Its output is discarded; the process object is freed when it ends.
    // When the file is missing nothing happens.
    void startExe(const QString &first, const QString &second);
    // Ends every companion of this user, waiting until they are gone.
    void stopExe();

private:
    QPipwickManager();

    QAesCipher *m_cipher;
};

} // namespace brennick
