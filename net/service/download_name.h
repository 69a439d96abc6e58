// Names of downloaded files: the name the service puts in "Content-Disposition", and the safe
// form of it that may become part of a file name in the data folder.
#pragma once

#include <QByteArray>
#include <QString>

namespace neet {

// The text between the first and the last double quote of the header (all after a lone quote),
// "NONAME" without one. For a brush the last "." and what follows go.
QString NameFromContentDisposition(const QByteArray& header, bool isBrush);

// A name that cannot leave a folder nor mislead where it is shown (a file name, a downloaded
// brush's name): the part after the last slash or backslash, without control characters (NUL and
// C1 included), line separators or format characters (bidirectional overrides among them) and
// without leading dots, at most kMaxSafeNameLength characters;
// "NONAME" when nothing is left. The server's name never becomes a path by itself.
QString SafeFileName(const QString& name);
constexpr int kMaxSafeNameLength = 80;

}  // namespace neet
