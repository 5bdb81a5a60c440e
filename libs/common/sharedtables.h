#pragma once

#include <QString>
#include <QStringList>

// Tables shared by the program and the libraries. Each deliverable compiles
// its own copy in; none of them is exported.
namespace tessiva {

// Names of the platform's rich levels, index = level (0 to 34).
inline const QStringList RichLevelNameList = {
        QStringLiteral("平民"),     QStringLiteral("1富"),      QStringLiteral("2富"),
        QStringLiteral("3富"),      QStringLiteral("4富"),      QStringLiteral("5富"),
        QStringLiteral("6富"),      QStringLiteral("7富"),      QStringLiteral("8富"),
        QStringLiteral("9富"),      QStringLiteral("10富"),     QStringLiteral("男爵"),
        QStringLiteral("子爵"),     QStringLiteral("伯爵"),     QStringLiteral("侯爵"),
        QStringLiteral("公爵"),     QStringLiteral("郡公"),     QStringLiteral("国公"),
        QStringLiteral("王爵"),     QStringLiteral("藩王"),     QStringLiteral("郡王"),
        QStringLiteral("亲王"),     QStringLiteral("国王"),     QStringLiteral("皇帝"),
        QStringLiteral("大帝"),     QStringLiteral("天君"),     QStringLiteral("神"),
        QStringLiteral("上神"),     QStringLiteral("神皇"),     QStringLiteral("神尊"),
        QStringLiteral("诸神之神"), QStringLiteral("创世神"),   QStringLiteral("未来神"),
        QStringLiteral("神之始祖"), QStringLiteral("自定义神"),
};

// Name of a rich level; "未知" for a level outside the table.
inline QString richLevelName(int level)
{
    if (level < 0 || level >= RichLevelNameList.size())
        return QStringLiteral("未知");
    return RichLevelNameList.at(level);
}

// Folders of the picture cache, below the configuration location
// (Settings::configDir()); a picture's path is location + folder + file name.
inline const QString RichLevelImgDir = QStringLiteral("/live_control/zhiboimg/richlevel/");
inline const QString StarIconImgDir = QStringLiteral("/live_control/zhiboimg/starIcon/");
inline const QString UserLogoImgDir = QStringLiteral("/live_control/zhiboimg/userlogo/");

} // namespace tessiva
