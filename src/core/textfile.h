#pragma once

#include <QByteArray>
#include <QString>

// Text of a file as UTF-8 (a byte-order mark is skipped), else as Shift-JIS (CP932),
// the encoding of files written by older installations. Lenient: bytes neither reads
// come out as replacement characters, which suits settings and menus. Qt Core only.
QString decodeTextBytes(const QByteArray &bytes);

// The same reading for text a user edits or runs, where nothing may be cut or replaced:
// bytes with a NUL, or that neither UTF-8 nor CP932 reads, are refused. On refusal
// badOffset is the offset in bytes of the first bad byte (of the encoding that read
// further) and nul tells whether it is a NUL.
bool decodeTextStrict(const QByteArray &bytes, QString &text, qsizetype *badOffset = nullptr,
                      bool *nul = nullptr);

// Reads a file strictly. False with a message naming the file and the offset of the
// first bad byte (or why it could not be opened).
bool readTextFileChecked(const QString &path, QString &text, QString &error);
