// The option names of the built-in brush kinds in the interface language, laid over the names
// their option tables store; shared by the brush control panel and the brush editor.
#pragma once

class QLabel;

namespace neet {
class CBrushInfo;
}

// Sets the first labels, in order, to the kind's texts (and the two tooltips of the kinds that
// have them); kinds without a row, script brushes among them, keep the names of their table.
// Labels beyond count, and null labels, are left alone.
void setOptionLabels(const neet::CBrushInfo* brush, QLabel* const* labels, int count);
