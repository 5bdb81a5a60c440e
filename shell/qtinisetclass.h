#pragma once

#include <QObject>
#include <QString>

// The remember-me file: "config/kvset.ini" in the program's folder, in INI
// format, holding the flag "kn1"/"kn0" and, while the flag is "kn1", the
// account and the password. Every value is stored as the Base64 text of its
// local 8-bit (GBK) bytes. The file is readable by its owner only.
//
// When the program's folder cannot hold the file (an installed program's
// folder is usually read-only), the file lives under the configuration
// location instead: <configuration location>/config/kvset.ini.
//
// Each object serves one read or one write; nothing is cached.
class QtIniSetClass : public QObject
{
    Q_OBJECT
public:
    explicit QtIniSetClass(QObject *parent = nullptr);
    ~QtIniSetClass() override;

    // Stores the flag. With the flag "kn1" the account and the password are
    // stored as given (an empty text removes the stored one); with any other
    // flag both are removed, so nothing remembered outlives an unticked box.
    // Returns whether the file was written.
    bool writeRememberInfo(const QString &remember, const QString &account,
                           const QString &password);

    // Reads the three values; a missing file or value reads as the empty text.
    void readRememberInfo(QString &remember, QString &account, QString &password);

    // Stored form of a value and back.
    static QString encodeValue(const QString &text);
    static QString decodeValue(const QString &stored);

    // The file this object reads and writes.
    QString filePath() const { return m_filePath; }

    // The folder that stands for the program's folder (tests point it at a
    // temporary folder); an empty text restores the program's own folder.
    static void setProgramFolder(const QString &folder);

private:
    QString m_filePath;
};
