#pragma once

#include "textcodec.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace startupkit {

// Runs the application's event loop, as main does, with the action as its
// first event, and returns the loop's result once something quits it. A
// guard ends the loop with 1 if nothing does, so a test never hangs. The
// program's exit may take about 15 s when its companions ignore SIGTERM; the
// guard leaves a busy machine room beyond that.
inline int runUntilQuit(const std::function<void()> &action, int guardMs = 60000)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(guardMs);
    QTimer::singleShot(0, action);
    return QCoreApplication::exec();
}

// The texts of the info-log lines in the GBK bytes, without time and source.
inline QStringList logTexts(const QByteArray &bytes)
{
    QStringList texts;
    const QString all = tessiva::fromLocal8Bit(bytes);
    for (const QString &line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        texts << line.section(QLatin1Char('\t'), 3);
    return texts;
}

} // namespace startupkit
