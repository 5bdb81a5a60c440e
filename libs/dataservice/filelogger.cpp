#include "filelogger.h"

#include "logline.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace brennick {

namespace {

// Created closed when the library is loaded, closed by static destruction.
std::ofstream g_info;
std::ofstream g_warn;
std::ofstream g_error;

std::ofstream &fileFor(int level)
{
    switch (level) {
    case LogInfo:
        return g_info;
    case LogWarn:
        return g_warn;
    default:
        return g_error;
    }
}

std::ostream &streamFor(int level)
{
    std::ofstream &file = fileFor(level);
    if (file.is_open())
        return file;
    return level == LogInfo ? std::cout : std::cerr;
}

// The lines hold mobile numbers and masked tokens: the file is the owner's
// alone, like the remember-me file. A new file is made with that mode, and an
// older one is narrowed to it.
void makeOwnerOnly(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
}

// Makes a folder and each missing folder above it, for the user alone (0700);
// a folder that exists keeps its mode. Whether the folder is there at the end.
bool makeFolder(const QString &folder)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(folder); !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString &dir : qAsConst(missing))
        ::mkdir(QFile::encodeName(dir).constData(), S_IRWXU);
    return QFileInfo(folder).isDir();
}

void openOne(std::ofstream &stream, const QByteArray &path)
{
    if (stream.is_open())
        stream.close();
    stream.clear();
    makeOwnerOnly(path);
    stream.open(path.constData(), std::ios::out | std::ios::app);
}

} // namespace

void FileLogger::openFiles(const QByteArray &infoPath, const QByteArray &warnPath,
                           const QByteArray &errorPath)
{
    openOne(g_info, infoPath);
    openOne(g_warn, warnPath);
    openOne(g_error, errorPath);
}

void FileLogger::closeFiles()
{
    for (std::ofstream *s : {&g_info, &g_warn, &g_error}) {
        if (s->is_open())
            s->close();
        s->clear();
    }
}

bool FileLogger::isOpen(int level)
{
    return fileFor(level).is_open();
}

void FileLogger::writeLine(int level, const char *function, int sourceLine, const QByteArray &text)
{
    std::ostream &out = streamFor(level);
    const QByteArray prefix = tessiva::logLinePrefix(function, sourceLine);
    out.write(prefix.constData(), std::streamsize(prefix.size()));
    out.flush();
    out.write(text.constData(), std::streamsize(qstrnlen(text.constData(), uint(text.size()))));
    out << '\n';
    out.flush();
}

QString FileLogger::logFolder()
{
    return tessiva::logFolder();
}

QString FileLogger::prepareLogPath(const QString &name)
{
    const QString folder = logFolder();
    makeFolder(folder);
    const QString path = folder + name;
    const QFileInfo info(path);
    if (info.exists() && info.size() >= kLogRotateBytes) {
        const QString stamp
                = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        QFile::rename(path, folder + stamp + name);
    }
    return path;
}

} // namespace brennick
