#pragma once

#include <QByteArray>
#include <QString>

// Text of a file as UTF-8 (a byte-order mark is skipped), else as Shift-JIS (CP932),
// the encoding of files written by older installations. Qt Core only.
QString decodeTextBytes(const QByteArray &bytes);
