// The brush-script editor's eight sample scripts and the default script it starts with.
#pragma once

#include <QString>

// Sample numbers 0..7 in menu order; kDefaultScript is the script of a first start.
constexpr int kBrushScriptSampleCount = 8;
constexpr int kDefaultBrushScript = 999;

// The script text of sample n, or the default script for kDefaultBrushScript; empty for any
// other number.
QString brushScriptSample(int n);
// The text id of sample n's menu entry and question; 0 for any other number.
int brushScriptSampleTextId(int n);
