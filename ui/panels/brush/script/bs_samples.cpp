/*
 * Builds the text of the Lua scripts that the brush-script editor offers, anew at each call. Code
 * outside the functions runs when a script loads, which is where the samples set up the globals
 * that carry state from one main call to the next. main then gets each point's position and
 * pressure, and two samples add last for the end of the stroke. Callers pick a script by number
 * through brushScriptSample and its menu text through brushScriptSampleTextId, so both must give a
 * number the same meaning.
 */
#include "ui/panels/brush/script/bs_samples.h"

#include <QStringList>

namespace {

// Each script is a list of lines; joinLines ends every line with "\n".
QString joinLines(const QStringList& lines) {
    QString text;
    // The last line gets its newline too: {"a", "b"} becomes "a\nb\n", and an empty entry becomes
    // a blank line.
    for (const QString& line : lines) text += line + "\n";
    return text;
}

QString simpleMain() {
    return joinLines({
        "-- Sample 1: the simplest brush. main is called at every point of the stroke",
        "-- with its position and pen pressure (0 to 1).",
        "",
        "math.randomseed(bs_count())",
        "",
        "function main(x, y, p)",
        "  local w = bs_width_max()",
        "  local r = math.random(0, 255)",
        "  local g = math.random(0, 255)",
        "  local b = math.random(0, 255)",
        "  bs_ellipse(x, y, w, w, 0, r, g, b, 255)",
        "  return 1",
        "end",
    });
}

// Two round dabs touch when their centres are half the sum of their widths apart: with lastW 10
// and w 20, a point nearer than 15 pixels is skipped. lastX starts as nil, so the first point is
// drawn without a test. The red pixel is set before the test and so marks skipped points as well.
QString interval() {
    return joinLines({
        "-- Sample 2: spacing by hand. Globals set at load time keep the last drawn point.",
        "",
        "lastX = nil",
        "lastY = nil",
        "lastW = 0",
        "",
        "function main(x, y, p)",
        "  bs_pixel_set(x, y, 255, 0, 0, 255)",
        "  local w = bs_width()",
        "  if w < 1 then w = 1 end",
        "  if lastX ~= nil then",
        "    if bs_distance(x - lastX, y - lastY) < (w + lastW) / 2 then",
        "      return 0",
        "    end",
        "  end",
        "",
        "  local r, g, b = bs_fore()",
        "  bs_ellipse(x, y, w, w, 0, r, g, b, 255 * bs_opacity())",
        "  lastX, lastY, lastW = x, y, w",
        "  return 1",
        "end",
    });
}

// The three bs_polygon calls collect corners and bs_fill paints them: a tip ahead along the
// stroke's direction and two base corners on either side along the normal. The width is held at 5
// or more, which also keeps the spacing from shrinking to nothing.
QString triangle() {
    return joinLines({
        "-- Sample 3: polygons along the stroke, one triangle every width.",
        "",
        "lastX = nil",
        "lastY = nil",
        "",
        "function main(x, y, p)",
        "  local w = bs_width()",
        "  if w < 5 then w = 5 end",
        "  if lastX ~= nil and bs_distance(x - lastX, y - lastY) < w then",
        "    return 0",
        "  end",
        "  lastX, lastY = x, y",
        "",
        "  local dx, dy = bs_dir()",
        "  local nx, ny = bs_normal()",
        "  bs_polygon(x + dx * w, y + dy * w)",
        "  bs_polygon(x + nx * w / 2, y + ny * w / 2)",
        "  bs_polygon(x - nx * w / 2, y - ny * w / 2)",
        "",
        "  local r, g, b = bs_fore()",
        "  bs_fill(r, g, b, 255)",
        "  return 1",
        "end",
    });
}

// The spacing is a quarter of the width up to 20, a tenth up to 100 and a fourteenth above: widths
// 20, 50 and 140 give steps of 5, 5 and 10 pixels. The Japanese label is a plain literal that
// QString decodes as UTF-8, so this file must stay in that encoding.
QString pen() {
    return joinLines({
        "-- Sample 4: a complete pen with one option.",
        "",
        "function default_size()",
        "  return 12, 0.1",
        "end",
        "",
        "function param1()",
        "  if bs_lang() == \"ja\" then",
        "    return \"筆圧で不透明度\", 0, 1, 0",
        "  end",
        "  return \"Opacity by Pressure\", 0, 1, 0",
        "end",
        "",
        "lastX = nil",
        "lastY = nil",
        "",
        "function main(x, y, p)",
        "  local w = bs_width()",
        "  -- Wide pens need fewer dabs.",
        "  local step = w / 4",
        "  if w > 100 then",
        "    step = w / 14",
        "  elseif w > 20 then",
        "    step = w / 10",
        "  end",
        "  if lastX ~= nil and bs_distance(x - lastX, y - lastY) < step then",
        "    return 0",
        "  end",
        "  lastX, lastY = x, y",
        "",
        "  local a = 255",
        "  if bs_param1() == 1 then a = 255 * p end",
        "  bs_ellipse(x, y, w, w, 0, 0, 0, 0, a)",
        "  return 1",
        "end",
        "",
        "bs_setmode(1)",
    });
}

// calls is raised before the distance test, so the logged numbers jump by the points skipped
// between two dabs. The spacing is a fixed 8 pixels, whatever the brush width.
QString debugOutput() {
    return joinLines({
        "-- Sample 5: bs_debug_log writes lines to the debug log beside the editor.",
        "-- The log keeps at most 1000 lines: this script writes one line for every",
        "-- dab it draws, with the number of main calls so far.",
        "",
        "bs_debug_log(\"script loaded\")",
        "bs_debug_log(\"language: \" .. bs_lang())",
        "",
        "calls = 0",
        "lastX = nil",
        "lastY = nil",
        "",
        "function main(x, y, p)",
        "  calls = calls + 1",
        "  if lastX ~= nil and bs_distance(x - lastX, y - lastY) < 8 then",
        "    return 0",
        "  end",
        "  lastX, lastY = x, y",
        "  bs_debug_log(calls .. \": \" .. math.floor(x) .. \", \" .. math.floor(y) .. \"  \" ..",
        "               math.floor(p * 1024))",
        "  local w = bs_width()",
        "  bs_ellipse(x, y, w, w, 0, 0, 0, 0, 255)",
        "  return 1",
        "end",
        "",
        "bs_setmode(1)",
    });
}

// main draws nothing and returns 0; it stores the points, and last turns them into one filled
// polygon.
QString lastFunction() {
    return joinLines({
        "-- Sample 6: last is called once when the stroke ends.",
        "",
        "points = {}",
        "",
        "function main(x, y, p)",
        "  table.insert(points, {x, y})",
        "  return 0",
        "end",
        "",
        "function last(x, y, p)",
        "  for i = 1, #points do",
        "    bs_polygon(points[i][1], points[i][2])",
        "  end",
        "  local r, g, b = bs_fore()",
        "  bs_fill(r, g, b, 255)",
        "  return 1",
        "end",
    });
}

QString setInterval() {
    return joinLines({
        "-- Sample 7: bs_setinterval.",
        "-- Without it main is called at an interval that follows the brush size.",
        "-- With it main is called every given number of pixels.",
        "",
        "bs_setinterval(1)",
        "-- bs_setinterval(0.1)",
        "-- bs_setinterval(0.01)",
        "",
        "calls = 0",
        "",
        "function main(x, y, p)",
        "  calls = calls + 1",
        "  bs_pixel_set(x, y, 0, 0, 0, 32)",
        "  return 1",
        "end",
        "",
        "function last(x, y, p)",
        "  bs_debug_log(\"calls: \" .. calls)",
        "  bs_debug_log(\"length: \" .. bs_stroke_length())",
        "  return 0",
        "end",
    });
}

QString others() {
    return joinLines({
        "-- Sample 8: facts about the program.",
        "",
        "bs_debug_log(\"name: \" .. bs_app_name())",
        "bs_debug_log(\"version: \" .. bs_app_version())",
        "",
        "function main(x, y, p)",
        "  return 1",
        "end",
    });
}

QString defaultScript() {
    return joinLines({
        "-- One black pixel at every point of the stroke.",
        "",
        "function main(x, y, p)",
        "  bs_pixel_set(x, y, 0, 0, 0, 255)",
        "  return 1",
        "end",
    });
}

}  // namespace

// n counts from 0 while the titles inside the scripts count from 1, so n = 3 gives "Sample 4". The
// default script's number lies far outside the menu's range, which leaves room for more samples.
QString brushScriptSample(int n) {
    switch (n) {
        case 0:
            return simpleMain();
        case 1:
            return interval();
        case 2:
            return triangle();
        case 3:
            return pen();
        case 4:
            return debugOutput();
        case 5:
            return lastFunction();
        case 6:
            return setInterval();
        case 7:
            return others();
        case kDefaultBrushScript:
            return defaultScript();
        default:
            return QString();
    }
}

// The ids are not consecutive (n = 3 gives 2013, n = 4 gives 2025), hence a table. A new sample
// needs a higher count, an id here, a case in brushScriptSample and a slot in DialogBS's handler
// table.
int brushScriptSampleTextId(int n) {
    static const int ids[kBrushScriptSampleCount] = {2010, 2011, 2012, 2013,
                                                     2025, 2026, 2027, 2028};
    return n >= 0 && n < kBrushScriptSampleCount ? ids[n] : 0;
}
