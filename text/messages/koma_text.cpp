#include "text/messages/koma_text.h"

#include <iterator>

#include "text/language/text_table.h"

namespace {

// Columns: English, Japanese, Simplified Chinese, Traditional Chinese, Korean, Portuguese,
// Spanish, German, French, Russian. French keeps the English word for "Position".
const TTextRow kKomaRows[] = {
    {0,
     {"Divide Comic Panel", "コマを分割", "分割漫画分格", "分割漫畫分格", "컷 분할",
      "Dividir quadro", "Dividir viñeta", "Comic-Panel teilen", "Diviser la case",
      "Разделить кадр"}},
    {1,
     {"Number of vertical divisions", "縦の分割数", "纵向分割数", "縱向分割數", "세로 분할 수",
      "Número de divisões verticais", "Número de divisiones verticales",
      "Anzahl senkrechter Teilungen", "Nombre de divisions verticales",
      "Число делений по вертикали"}},
    {2,
     {"Number of horizontal divisions", "横の分割数", "横向分割数", "橫向分割數", "가로 분할 수",
      "Número de divisões horizontais", "Número de divisiones horizontales",
      "Anzahl waagerechter Teilungen", "Nombre de divisions horizontales",
      "Число делений по горизонтали"}},
    {1300,
     {"Comic Panel Property", "コマのプロパティ", "分格属性", "分格屬性", "컷 속성",
      "Propriedades do quadro", "Propiedades de la viñeta", "Panel-Eigenschaften",
      "Propriétés de la case", "Свойства кадра"}},
    {1301,
     {"Line Width", "線の幅", "线宽", "線寬", "선 폭", "Largura da linha", "Ancho de línea",
      "Linienbreite", "Épaisseur du trait", "Толщина линии"}},
    {1302,
     {"Border Color", "枠線の色", "边框颜色", "邊框顏色", "테두리 색", "Cor da borda",
      "Color del borde", "Rahmenfarbe", "Couleur du bord", "Цвет рамки"}},
    {1303, {"Black", "黒", "黑色", "黑色", "검정", "Preto", "Negro", "Schwarz", "Noir", "Чёрный"}},
    {1304,
     {"Foreground Color", "描画色", "前景色", "前景色", "전경색", "Cor principal",
      "Color principal", "Vordergrundfarbe", "Couleur de premier plan", "Основной цвет"}},
    {1305,
     {"Position", "位置", "位置", "位置", "위치", "Posição", "Posición", "Position", nullptr,
      "Положение"}},
    {1306,
     {"Unspecified", "指定なし", "不指定", "不指定", "지정 안 함", "Não especificado",
      "Sin especificar", "Nicht festgelegt", "Non spécifié", "Не задано"}},
    {1307,
     {"Safe Line", "内枠（セーフライン）", "安全线", "安全線", "안전선", "Linha de segurança",
      "Línea de seguridad", "Sicherheitslinie", "Ligne de sécurité", "Безопасная линия"}},
    {1308,
     {"Finish Line", "仕上がり線", "成品线", "成品線", "재단선", "Linha de acabamento",
      "Línea de acabado", "Endformatlinie", "Ligne de coupe", "Линия обреза"}},
};

// French leaves "Position" to English; every other language covers the whole table.
const TIdRange kFrenchEnglish[] = {{1305, 1305}};
const TTextCoverage kKomaCoverage[kTextColumns] = {
    {false, nullptr, 0}, {true, nullptr, 0}, {true, nullptr, 0},
    {true, nullptr, 0},  {true, nullptr, 0}, {true, nullptr, 0},
    {true, nullptr, 0},  {true, nullptr, 0}, {true, kFrenchEnglish, std::size(kFrenchEnglish)},
    {true, nullptr, 0},
};

}  // namespace

QString uiTextKoma(int id) {
    return lookUpText(kKomaRows, id);
}

bool komaTextTranslated(int language, int id) {
    return hasOwnText(kKomaCoverage, kKomaRows, std::size(kKomaRows), language, id);
}
