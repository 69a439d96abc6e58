#include "text/hints/canvas_hint.h"

#include <QString>

#include "text/language/text_table.h"
#include "text/language/ui_language.h"

namespace {

// The shape words (6 to 10, 12) are the same in every language.
#define HINT_EN(id, en)                                                                         \
    {                                                                                           \
        id, {                                                                                   \
            en, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr \
        }                                                                                       \
    }

// Columns: English, Japanese, simplified Chinese, traditional Chinese, Korean, Portuguese,
// Spanish, German, French, Russian.
const TTextRow kRows[] = {
    {0,
     {"Layer", "レイヤー", "图层", "圖層", "레이어", "Camada", "Capa", "Ebene", "Calque", "Слой"}},
    {1,
     {"Paste", "貼り付け", "粘贴", "貼上", "붙여넣기", "Colar", "Pegar", "Einfügen", "Coller",
      "Вставка"}},
    // Portuguese, German and French keep the English word.
    {2,
     {"Folder", "フォルダ", "文件夹", "資料夾", "폴더", nullptr, "Carpeta", nullptr, nullptr,
      "Папка"}},
    {3,
     {"Frame", "フレーム", "帧", "影格", "프레임", "Quadro", "Fotograma", "Einzelbild", "Image",
      "Кадр"}},
    {4,
     {"Mask", "マスク", "蒙版", "遮色片", "마스크", "Máscara", "Máscara", "Maske", "Masque",
      "Маска"}},
    {5,
     {"Stencil", "ステンシル", "模板", "模板", "스텐실", "Estêncil", "Plantilla", "Schablone",
      "Pochoir", "Трафарет"}},
    HINT_EN(6, "Rect"),
    HINT_EN(7, "Ellipse"),
    HINT_EN(8, "Polygon"),
    HINT_EN(9, "Line"),
    HINT_EN(10, "Frame"),
    HINT_EN(12, "Stroke"),
    {13,
     {"Draw a straight line by holding down Shift, Change a brush size by holding down Ctrl+Alt "
      "and dragging, A+click to activate layer",
      "Shiftを押しながらで直線、Ctrl+Altを押しながらドラッグでブラシサイズ変更、A+"
      "クリックでレイヤーを選択",
      "按住Shift绘制直线，按住Ctrl+Alt拖动更改笔刷大小，A+单击激活图层",
      "按住Shift繪製直線，按住Ctrl+Alt拖曳變更筆刷大小，A+點擊啟用圖層",
      "Shift를 누른 채 직선 그리기, Ctrl+Alt를 누른 채 드래그하여 브러시 크기 변경, A+클릭으로 "
      "레이어 활성화",
      "Segure Shift para desenhar uma linha reta, segure Ctrl+Alt e arraste para mudar o tamanho "
      "do pincel, A+clique para ativar a camada",
      "Mantén Shift para trazar una línea recta, mantén Ctrl+Alt y arrastra para cambiar el "
      "tamaño del pincel, A+clic para activar la capa",
      "Mit gedrückter Umschalttaste eine gerade Linie zeichnen, mit Strg+Alt und Ziehen die "
      "Pinselgröße ändern, A+Klick aktiviert die Ebene",
      "Maintenez Maj pour tracer une ligne droite, maintenez Ctrl+Alt et faites glisser pour "
      "changer la taille du pinceau, A+clic pour activer le calque",
      "Удерживайте Shift, чтобы провести прямую линию, Ctrl+Alt и перетаскивание — изменить "
      "размер кисти, A+щелчок — выбрать слой"}},
    {14,
     {"Drawing Layer is Hidden", "描画レイヤーが非表示です", "绘图图层已隐藏", "繪圖圖層已隱藏",
      "그리기 레이어가 숨겨져 있습니다", "A camada de desenho está oculta",
      "La capa de dibujo está oculta", "Die Zeichenebene ist ausgeblendet",
      "Le calque de dessin est masqué", "Слой рисования скрыт"}},
    {15,
     {"Drawing Layer is Locked", "描画レイヤーがロックされています", "绘图图层已锁定",
      "繪圖圖層已鎖定", "그리기 레이어가 잠겨 있습니다", "A camada de desenho está bloqueada",
      "La capa de dibujo está bloqueada", "Die Zeichenebene ist gesperrt",
      "Le calque de dessin est verrouillé", "Слой рисования заблокирован"}},
    {16,
     {"Drawing Layer is being Processed", "描画レイヤーは処理中です", "绘图图层正在处理中",
      "繪圖圖層正在處理中", "그리기 레이어를 처리하는 중입니다",
      "A camada de desenho está sendo processada", "La capa de dibujo se está procesando",
      "Die Zeichenebene wird gerade verarbeitet", "Le calque de dessin est en cours de traitement",
      "Слой рисования обрабатывается"}},
    {17,
     {"Brush Type not Compatible with Destination Layer",
      "ブラシの種類が描画先レイヤーに対応していません", "笔刷类型与目标图层不兼容",
      "筆刷類型與目標圖層不相容", "브러시 종류가 대상 레이어와 호환되지 않습니다",
      "O tipo de pincel não é compatível com a camada de destino",
      "El tipo de pincel no es compatible con la capa de destino",
      "Der Pinseltyp passt nicht zur Zielebene",
      "Le type de pinceau n'est pas compatible avec le calque de destination",
      "Тип кисти несовместим с целевым слоем"}},
    {18,
     {"[Edge Pen] Draw without overlapping by holding down the Ctrl key",
      "[エッジペン] Ctrlキーを押しながらで重ならないように描画", "[边缘笔] 按住Ctrl键绘制时不重叠",
      "[邊緣筆] 按住Ctrl鍵繪製時不重疊", "[엣지 펜] Ctrl 키를 누른 채 겹치지 않게 그리기",
      "[Caneta de borda] Segure Ctrl para desenhar sem sobreposição",
      "[Pluma de borde] Mantén Ctrl para dibujar sin superposición",
      "[Randstift] Mit gedrückter Strg-Taste ohne Überlappung zeichnen",
      "[Stylo à bord] Maintenez Ctrl pour dessiner sans chevauchement",
      "[Перо с краем] Удерживайте Ctrl, чтобы рисовать без наложения"}},
    {19,
     {"[Edge Pen] An opaque brush that enables you to draw with an edge",
      "[エッジペン] 縁取りをつけて描ける不透明なブラシです",
      "[边缘笔] 可绘制带边缘线条的不透明笔刷", "[邊緣筆] 可繪製帶邊緣線條的不透明筆刷",
      "[엣지 펜] 테두리를 넣어 그릴 수 있는 불투명 브러시",
      "[Caneta de borda] Um pincel opaco que desenha com uma borda",
      "[Pluma de borde] Un pincel opaco que dibuja con un borde",
      "[Randstift] Ein deckender Pinsel, der mit einem Rand zeichnet",
      "[Stylo à bord] Un pinceau opaque qui dessine avec un bord",
      "[Перо с краем] Непрозрачная кисть, рисующая с обводкой"}},
    {20,
     {"Add by holding down Shift. Delete by holding down Ctrl.",
      "Shiftを押しながらで追加、Ctrlを押しながらで削除します。", "按住Shift添加，按住Ctrl删除。",
      "按住Shift新增，按住Ctrl刪除。", "Shift를 누른 채 추가, Ctrl을 누른 채 삭제합니다.",
      "Segure Shift para adicionar. Segure Ctrl para remover.",
      "Mantén Shift para añadir. Mantén Ctrl para quitar.",
      "Mit Umschalt hinzufügen. Mit Strg entfernen.",
      "Maintenez Maj pour ajouter. Maintenez Ctrl pour retirer.",
      "Удерживайте Shift, чтобы добавить. Удерживайте Ctrl, чтобы удалить."}},
    {21,
     {"Add by holding down Shift. Delete by holding down Alt.",
      "Shiftを押しながらで追加、Altを押しながらで削除します。", "按住Shift添加，按住Alt删除。",
      "按住Shift新增，按住Alt刪除。", "Shift를 누른 채 추가, Alt를 누른 채 삭제합니다.",
      "Segure Shift para adicionar. Segure Alt para remover.",
      "Mantén Shift para añadir. Mantén Alt para quitar.",
      "Mit Umschalt hinzufügen. Mit Alt entfernen.",
      "Maintenez Maj pour ajouter. Maintenez Alt pour retirer.",
      "Удерживайте Shift, чтобы добавить. Удерживайте Alt, чтобы удалить."}},
    {22,
     {"Cannot be edited because the layer is locked",
      "レイヤーがロックされているため編集できません", "图层已锁定，无法编辑",
      "圖層已鎖定，無法編輯", "레이어가 잠겨 있어 편집할 수 없습니다",
      "Não é possível editar porque a camada está bloqueada",
      "No se puede editar porque la capa está bloqueada",
      "Bearbeiten nicht möglich, da die Ebene gesperrt ist",
      "Modification impossible, car le calque est verrouillé",
      "Редактирование невозможно: слой заблокирован"}},
    {23,
     {"Rotate 15 degrees by holding down Ctrl", "Ctrlを押しながらで15度ずつ回転",
      "按住Ctrl以15度为单位旋转", "按住Ctrl以15度為單位旋轉", "Ctrl을 누른 채 15도씩 회전",
      "Segure Ctrl para girar em passos de 15 graus",
      "Mantén Ctrl para girar en pasos de 15 grados",
      "Mit gedrückter Strg-Taste in 15-Grad-Schritten drehen",
      "Maintenez Ctrl pour pivoter par pas de 15 degrés",
      "Удерживайте Ctrl для поворота с шагом 15 градусов"}},
    {24,
     {"Move Horizontally/Perpendicularly by holding down Shift",
      "Shiftを押しながらで水平・垂直に移動", "按住Shift水平/垂直移动", "按住Shift水平/垂直移動",
      "Shift를 누른 채 수평/수직으로 이동", "Segure Shift para mover na horizontal/vertical",
      "Mantén Shift para mover en horizontal/vertical",
      "Mit gedrückter Umschalttaste waagerecht/senkrecht bewegen",
      "Maintenez Maj pour déplacer horizontalement/verticalement",
      "Удерживайте Shift для перемещения по горизонтали/вертикали"}},
    // 25 and 26 end with a blank: the drag hint follows them as a second sentence.
    {25,
     {"Zoom In by Clicking. ", "クリックで拡大します。 ", "单击放大。 ", "點擊放大。 ",
      "클릭하여 확대합니다. ", "Clique para ampliar. ", "Haz clic para acercar. ",
      "Zum Vergrößern klicken. ", "Cliquez pour zoomer. ", "Щелчок — увеличить. "}},
    {26,
     {"Zoom Out by Clicking. ", "クリックで縮小します。 ", "单击缩小。 ", "點擊縮小。 ",
      "클릭하여 축소합니다. ", "Clique para reduzir. ", "Haz clic para alejar. ",
      "Zum Verkleinern klicken. ", "Cliquez pour dézoomer. ", "Щелчок — уменьшить. "}},
    {27,
     {"Zoom In and Out by dragging up and down.", "上下にドラッグで拡大・縮小します。",
      "上下拖动可放大和缩小。", "上下拖曳可放大和縮小。", "위아래로 드래그하여 확대/축소합니다.",
      "Arraste para cima e para baixo para ampliar e reduzir.",
      "Arrastra arriba y abajo para acercar y alejar.", "Zum Zoomen nach oben und unten ziehen.",
      "Faites glisser vers le haut et le bas pour zoomer.",
      "Перетаскивайте вверх и вниз для масштабирования."}},
    {28,
     {"Zoom In and Out by dragging left and right.", "左右にドラッグで拡大・縮小します。",
      "左右拖动可放大和缩小。", "左右拖曳可放大和縮小。", "좌우로 드래그하여 확대/축소합니다.",
      "Arraste para a esquerda e a direita para ampliar e reduzir.",
      "Arrastra a izquierda y derecha para acercar y alejar.",
      "Zum Zoomen nach links und rechts ziehen.",
      "Faites glisser vers la gauche et la droite pour zoomer.",
      "Перетаскивайте влево и вправо для масштабирования."}},
    {29,
     {"Determine a vanishing point with 4 clicks.", "4回クリックして消失点を決めます。",
      "单击4次确定消失点。", "點擊4次確定消失點。", "4번 클릭하여 소실점을 정합니다.",
      "Defina um ponto de fuga com 4 cliques.", "Define un punto de fuga con 4 clics.",
      "Mit 4 Klicks einen Fluchtpunkt festlegen.", "Définissez un point de fuite en 4 clics.",
      "Задайте точку схода четырьмя щелчками."}},
    {30,
     {"Move snap vertex by Ctrl + drag", "Ctrl+ドラッグでスナップの頂点を移動",
      "Ctrl+拖动可移动吸附顶点", "Ctrl+拖曳可移動吸附頂點", "Ctrl+드래그로 스냅 꼭짓점 이동",
      "Ctrl + arrastar move o vértice do encaixe", "Ctrl + arrastrar mueve el vértice del ajuste",
      "Fangpunkt mit Strg + Ziehen verschieben", "Ctrl + glisser déplace le sommet d'accroche",
      "Ctrl + перетаскивание — переместить вершину привязки"}},
    {31,
     {"Create ellipse snap by Ctrl + drag", "Ctrl+ドラッグで楕円スナップを作成",
      "Ctrl+拖动可创建椭圆吸附", "Ctrl+拖曳可建立橢圓吸附", "Ctrl+드래그로 타원 스냅 만들기",
      "Ctrl + arrastar cria um encaixe de elipse", "Ctrl + arrastrar crea un ajuste de elipse",
      "Ellipsenfang mit Strg + Ziehen erstellen", "Ctrl + glisser crée une accroche d'ellipse",
      "Ctrl + перетаскивание — создать эллиптическую привязку"}},
    {32,
     {"Divide horizontally and vertically by dragging, divide on angles by holding Shift",
      "ドラッグで水平・垂直に分割、Shiftを押しながらで斜めに分割",
      "拖动可水平和垂直分割，按住Shift可按角度分割", "拖曳可水平和垂直分割，按住Shift可依角度分割",
      "드래그하여 가로/세로로 분할, Shift를 누른 채 비스듬히 분할",
      "Arraste para dividir na horizontal e na vertical, segure Shift para dividir em ângulo",
      "Arrastra para dividir en horizontal y vertical, mantén Shift para dividir en ángulo",
      "Durch Ziehen waagerecht und senkrecht teilen, mit Umschalt schräg teilen",
      "Faites glisser pour diviser horizontalement et verticalement, maintenez Maj pour diviser "
      "en biais",
      "Перетаскивайте, чтобы делить по горизонтали и вертикали, с Shift — под углом"}},
    {33,
     {"Specify the base point by Ctrl+Click (Canvas)", "Ctrl+クリックで基準点を指定(キャンバス)",
      "Ctrl+单击指定基准点（画布）", "Ctrl+點擊指定基準點（畫布）",
      "Ctrl+클릭으로 기준점 지정(캔버스)", "Defina o ponto base com Ctrl+clique (tela)",
      "Indica el punto base con Ctrl+clic (lienzo)",
      "Bezugspunkt mit Strg+Klick festlegen (Leinwand)",
      "Définissez le point de base par Ctrl+clic (toile)",
      "Задайте опорную точку щелчком с Ctrl (холст)"}},
    {34,
     {"Clicking Ctrl and dragging will allow for length to be preserved",
      "Ctrlを押しながらドラッグで長さを保ちます", "按住Ctrl拖动可保持长度",
      "按住Ctrl拖曳可保持長度", "Ctrl을 누른 채 드래그하면 길이가 유지됩니다",
      "Segure Ctrl e arraste para manter o comprimento",
      "Mantén Ctrl y arrastra para conservar la longitud",
      "Mit Strg und Ziehen bleibt die Länge erhalten",
      "Maintenez Ctrl et faites glisser pour conserver la longueur",
      "Перетаскивание с Ctrl сохраняет длину"}},
    {35,
     {"Get canvas color with +Shift", "+Shiftでキャンバスの色を取得", "+Shift获取画布颜色",
      "+Shift取得畫布顏色", "+Shift로 캔버스 색 가져오기", "+Shift obtém a cor da tela",
      "+Shift toma el color del lienzo", "+Umschalt nimmt die Farbe der Leinwand",
      "+Maj prend la couleur de la toile", "+Shift — взять цвет холста"}},
    {36,
     {"Get active layer color with +Shift", "+Shiftで作業中レイヤーの色を取得",
      "+Shift获取当前图层颜色", "+Shift取得目前圖層顏色", "+Shift로 활성 레이어 색 가져오기",
      "+Shift obtém a cor da camada ativa", "+Shift toma el color de la capa activa",
      "+Umschalt nimmt die Farbe der aktiven Ebene", "+Maj prend la couleur du calque actif",
      "+Shift — взять цвет активного слоя"}},
    {37,
     {"Click to select the top layer, drag to select layers within range",
      "クリックで最前面のレイヤーを選択、ドラッグで範囲内のレイヤーを選択",
      "单击选择最上层图层，拖动选择范围内的图层", "點擊選擇最上層圖層，拖曳選擇範圍內的圖層",
      "클릭하여 맨 위 레이어 선택, 드래그하여 범위 안의 레이어 선택",
      "Clique para selecionar a camada superior, arraste para selecionar as camadas na área",
      "Haz clic para seleccionar la capa superior, arrastra para seleccionar las capas del área",
      "Klicken wählt die oberste Ebene, Ziehen wählt die Ebenen im Bereich",
      "Cliquez pour sélectionner le calque du dessus, faites glisser pour sélectionner les "
      "calques de la zone",
      "Щелчок — выбрать верхний слой, перетаскивание — выбрать слои в области"}},
};

#undef HINT_EN

constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

}  // namespace

std::wstring uiTextCanvasHint(int id) {
    // The language's text first, the English one only while nothing was found.
    QString result;
    const int language = UILanguage::instance()->textLanguage();
    if (language != kLangEnglish) {
        if (const char* own = selectText(kRows, kRowCount, id, language)) {
            result = translatedText(own);
        }
    }
    if (result.isEmpty()) {
        if (const char* english = selectText(kRows, kRowCount, id, kLangEnglish)) {
            result = translatedText(english);
        }
    }
    return result.toStdWString();
}

namespace neet {

std::wstring MessageString(int id) {
    return uiTextCanvasHint(id);
}

}  // namespace neet
