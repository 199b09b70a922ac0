/*
 * Turns two parallel strings into a lookup table from a UTF-16 code unit to its folded form, which
 * GetSimp reads for single characters. The strings are paired purely by position, so a character
 * added to or removed from one needs the same change in the other, or the pairs after it shift.
 */
#include "account/bridge/char_conver.h"

#include <utf8.h>

namespace Tovel::Extensions {

// Traditional characters and, at the same position, their simplified forms. A character that
// appears twice folds to its later partner.
const char* const CharConver::traditional =
    "錒皚藹國語說們這來時會對開關學體點個後發經現長問實愛東車馬鳥魚龍門見貝風飛書電話"
    "頭號錢鐵銀難題買賣讀寫聽歡樂氣雲區醫紅綠藍黃鬥殺戰勝敗罵髒壞豬貓雞鴨獎專業萬與無"
    "為從眾傳億兒黨幾義習爺媽嗎劍槍彈強盡擊戲遊邊過還進運達遠選種稱線級紙細終結給網總"
    "編練繼續變讓認識請謝誰調議論證護賽輸贏轉輪軟際陽陰隊隨險雙雜靈韓頁順須顧領顏飯館"
    "驗驚髮魯鮮麗齊齒龜廣慶應張彎徑憶懷戀據擇擔擁擴攝敵數斷晝曉暫條極樓標樣橋機歐歲歷"
    "殘漢濕灣燈爐牆獨獅環瑪畫當療盤確禮禍窮競筆節範簡籃糧緊罰羅聖聲職腦臉興舊艦藝蘭處"
    "蟲術衛裝補製複覺觀計記討訓許設評試詩該詳誤課豐貨質購趕跡踐軍載辦農鄉鄰醜針鐘鏡閃"
    "閱陳階陸離霧靜響頂預類飽養騎驅鬧鳳鹽麥齡統圖團員園場壓島廳墊滾絳僥濫壟寧謔墊滾絳"
    "僥濫壟寧謔";
const char* const CharConver::simplify =
    "锕皑蔼国语说们这来时会对开关学体点个后发经现长问实爱东车马鸟鱼龙门见贝风飞书电话"
    "头号钱铁银难题买卖读写听欢乐气云区医红绿蓝黄斗杀战胜败骂脏坏猪猫鸡鸭奖专业万与无"
    "为从众传亿儿党几义习爷妈吗剑枪弹强尽击戏游边过还进运达远选种称线级纸细终结给网总"
    "编练继续变让认识请谢谁调议论证护赛输赢转轮软际阳阴队随险双杂灵韩页顺须顾领颜饭馆"
    "验惊发鲁鲜丽齐齿龟广庆应张弯径忆怀恋据择担拥扩摄敌数断昼晓暂条极楼标样桥机欧岁历"
    "残汉湿湾灯炉墙独狮环玛画当疗盘确礼祸穷竞笔节范简篮粮紧罚罗圣声职脑脸兴旧舰艺兰处"
    "虫术卫装补制复觉观计记讨训许设评试诗该详误课丰货质购赶迹践军载办农乡邻丑针钟镜闪"
    "阅陈阶陆离雾静响顶预类饱养骑驱闹凤盐麦龄统图团员园场压岛厅垫滚绛侥滥垄宁谑埝磙绦"
    "徼漤垅甯嚯";

namespace {

std::u16string Utf16(const char* s) {
  std::u16string out;
  const std::string text(s);
  utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

}  // namespace

const std::array<char16_t, 65536>& CharConver::TradToSimp() {
  // Built on the first call and kept for the life of the program. With 65536 entries every
  // char16_t is a valid index, so GetSimp needs no bounds check.
  static const std::array<char16_t, 65536> table = [] {
    std::array<char16_t, 65536> t{};
    const std::u16string from = Utf16(traditional), to = Utf16(simplify);
    // Going forward lets a later pair overwrite an earlier one: 墊 is first set to 垫 and ends as 埝.
    for (size_t i = 0; i < std::min(from.size(), to.size()); ++i) t[from[i]] = to[i];
    return t;
  }();
  return table;
}

}  // namespace Tovel::Extensions
