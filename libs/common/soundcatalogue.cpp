/*
 * Holds a fixed catalogue of five sound categories, each a lower-case name with its list of
 * entries. The catalogue is built once, on the first call to soundCatalogue(), and is returned by
 * reference after that. soundCatalogueSize() walks the same catalogue and adds up the entries of
 * every category.
 */
#include "soundcatalogue.h"

namespace tessiva {

const QVector<SoundCategory> &soundCatalogue()
{
    // A function-local static is initialised once, on first use, and C++11 makes that
    // initialisation thread-safe. Callers see the categories, and the entries within each one, in
    // the order written here.
    static const QVector<SoundCategory> catalogue = {
        {QStringLiteral("background"),
         {QStringLiteral("轻松钢琴"), QStringLiteral("欢快节拍"), QStringLiteral("温馨吉他"),
          QStringLiteral("深夜电台"), QStringLiteral("雨声"), QStringLiteral("海浪"),
          QStringLiteral("森林鸟鸣"), QStringLiteral("紧张悬疑"), QStringLiteral("动感电子"),
          QStringLiteral("古风琵琶")}},
        {QStringLiteral("cheer"),
         {QStringLiteral("热烈掌声"), QStringLiteral("欢呼声"), QStringLiteral("口哨喝彩"),
          QStringLiteral("观众尖叫"), QStringLiteral("胜利号角"), QStringLiteral("礼炮齐鸣"),
          QStringLiteral("加油助威"), QStringLiteral("全场起立"), QStringLiteral("鼓声阵阵"),
          QStringLiteral("喝彩叫好")}},
        {QStringLiteral("funny"),
         {QStringLiteral("哈哈大笑"), QStringLiteral("尴尬乌鸦"), QStringLiteral("滑稽音效"),
          QStringLiteral("惊讶哇哦"), QStringLiteral("失败长号"), QStringLiteral("弹簧跳跳"),
          QStringLiteral("咕咚落水"), QStringLiteral("打嗝"), QStringLiteral("放屁"),
          QStringLiteral("啾咪"), QStringLiteral("叮咚答对"), QStringLiteral("错误嗡嗡")}},
        {QStringLiteral("person"),
         {QStringLiteral("欢迎光临"), QStringLiteral("谢谢老板"), QStringLiteral("老板大气"),
          QStringLiteral("关注主播"), QStringLiteral("点个关注"), QStringLiteral("感谢礼物"),
          QStringLiteral("么么哒"), QStringLiteral("晚上好"), QStringLiteral("早上好"),
          QStringLiteral("再见了"), QStringLiteral("我来了"), QStringLiteral("好厉害"),
          QStringLiteral("太棒了"), QStringLiteral("真的吗"), QStringLiteral("不要啊"),
          QStringLiteral("救命啊"), QStringLiteral("别走呀"), QStringLiteral("来互动"),
          QStringLiteral("刷起来"), QStringLiteral("冲冲冲"), QStringLiteral("稳住"),
          QStringLiteral("安排上"), QStringLiteral("没问题"), QStringLiteral("爱你哟"),
          QStringLiteral("笑死我了"), QStringLiteral("下次一定")}},
        {QStringLiteral("prop"),
         {QStringLiteral("金币掉落"), QStringLiteral("开宝箱"), QStringLiteral("升级提示"),
          QStringLiteral("魔法闪光"), QStringLiteral("爆炸"), QStringLiteral("枪声"),
          QStringLiteral("刀剑碰撞"), QStringLiteral("敲锣"), QStringLiteral("铃铛"),
          QStringLiteral("门铃"), QStringLiteral("电话铃"), QStringLiteral("闹钟"),
          QStringLiteral("汽车喇叭"), QStringLiteral("火车汽笛"), QStringLiteral("飞机起飞"),
          QStringLiteral("心跳"), QStringLiteral("脚步声"), QStringLiteral("关门声"),
          QStringLiteral("玻璃破碎"), QStringLiteral("水滴"), QStringLiteral("雷声"),
          QStringLiteral("风声"), QStringLiteral("烟花"), QStringLiteral("倒计时")}},
    };
    // The reference stays valid until the program ends, because the vector is never rebuilt.
    return catalogue;
}

int soundCatalogueSize()
{
    // Counted again on each call; for this table it gives 10 + 10 + 12 + 26 + 24 = 82.
    int count = 0;
    for (const SoundCategory &category : soundCatalogue())
        count += category.files.size();
    return count;
}

} // namespace tessiva
