// Every message table whose rows come from text/data, by its data folder's name, with its lookup
// and its highest id: for checks and measurements that go over all tables alike.
#pragma once

#include <QString>
#include <vector>

struct TTextTableEntry {
    const char* name;  // the folder under text/data
    QString (*lookUp)(int id);
    int last;  // the highest id with an English text (the brush editor's reaches into the
               // unified brush's range)
};

const std::vector<TTextTableEntry>& textTables();
