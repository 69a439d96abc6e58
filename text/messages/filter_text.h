// The Filter menu's texts by filter id: the entry names the "Last Selected Filter" entry shows.
#pragma once

#include <QString>

// The menu text of a filter id (1..24) in the interface language; empty for any other id.
QString filterMenuText(int id);
// "Last Selected Filter", with " -> " and the filter's menu text when an id 1..24 is given.
QString lastFilterMenuText(int id);
