#pragma once

#include <QObject>
#include <QString>

// The remember-me file: "config/kvset.ini" in the program's folder, in INI
// format, holding the flag "kn1"/"kn0" and, while the flag is "kn1", the
// account and the password. Every value is stored as the Base64 text of its
// local 8-bit (GBK) bytes. The file is readable by its owner only.
//
// When the program's folder cannot hold the file (an installed program's
// folder is usually read-only), the file is written under the configuration
// location instead: <configuration location>/config/kvset.ini. Reading takes
// the file where writing goes when there is one there, else the file in the
// other place: one left in a read-only program folder is still read.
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

    // The file this object writes, and the one it reads.
    QString filePath() const { return m_filePath; }
    QString readPath() const { return m_readPath; }

    // Whether the program's folder may take the file: as the system says, or
    // never (tests: a run as root may write wherever the permissions say no).
    enum class FolderAccess { Detect, ReadOnly };

    // The folder that stands for the program's folder (tests point it at a
    // temporary folder); an empty text restores the program's own folder.
    static void setProgramFolder(const QString &folder, FolderAccess access = FolderAccess::Detect);

private:
    QString m_filePath;
    QString m_readPath;
};
