/*
 * Turns file bytes into text by trying UTF-8 first and CP932 second, after skipping a leading
 * byte-order mark. decodeTextBytes lets the decoders replace what they cannot read.
 * decodeTextStrict refuses NUL bytes and anything that neither encoding reads fully, and reports
 * the first bad offset counted from the file's first byte. readTextFileChecked reads a file
 * through the strict path and turns a refusal into a message for the user.
 */
#include "core/textfile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

// Offset of the first byte that does not belong to well-formed UTF-8; -1 when all do.
qsizetype firstBadUtf8(QByteArrayView v)
{
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n;) {
        const auto b = quint8(v[i]);
        int more = 0;
        quint32 cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2, cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3, cp = b & 0x07;
        } else {
            return i;
        }
        for (int k = 1; k <= more; ++k) {
            // A sequence cut off by the end of the data is reported at its lead byte.
            if (i + k >= n)
                return i;
            const auto c = quint8(v[i + k]);
            if ((c & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        // Example: E3 81 82 gives more 2 and cp 0x3042, which passes every range check, so i
        // advances three bytes.
        i += more + 1;
    }
    return -1;
}

// Offset of the first byte that breaks the shape of CP932 (a lead byte without its
// trail byte, or a byte no table defines); -1 when the shape holds.
qsizetype firstBadCp932(QByteArrayView v)
{
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = quint8(v[i]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (!lead) {
            if (b == 0x80 || b == 0xA0 || b >= 0xFD)
                return i;
            continue;
        }
        if (i + 1 >= n)
            return i;
        const auto t = quint8(v[i + 1]);
        // Only the range of the trail byte is checked, so a pair that no table maps passes here
        // and is caught by the decoder.
        if (t < 0x40 || t == 0x7F || t > 0xFC)
            return i;
        ++i;
    }
    return -1;
}

} // namespace

QString decodeTextBytes(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    QStringDecoder sjis("CP932");
    if (sjis.isValid()) {
        text = sjis.decode(view);
        if (!sjis.hasError())
            return text;
    }
    return QString::fromUtf8(view); // unreadable either way: keep what UTF-8 gives
}

bool decodeTextStrict(const QByteArray &bytes, QString &text, qsizetype *badOffset, bool *nul)
{
    if (nul)
        *nul = false;
    // A NUL stops the check before any decoding; its offset is taken on the whole bytes, so it
    // needs no BOM shift.
    if (const qsizetype at = bytes.indexOf('\0'); at >= 0) {
        if (badOffset)
            *badOffset = at;
        if (nul)
            *nul = true;
        return false;
    }
    QByteArrayView view(bytes);
    const qsizetype bom = view.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    view = view.sliced(bom);
    const qsizetype utf8Bad = firstBadUtf8(view);
    if (utf8Bad < 0) {
        text = QString::fromUtf8(view);
        return true;
    }
    QStringDecoder sjis("CP932");
    qsizetype sjisBad = firstBadCp932(view);
    if (sjis.isValid() && sjisBad < 0) {
        text = sjis.decode(view);
        if (!sjis.hasError())
            return true;
        // A well-shaped pair that no table maps: the shortest head that fails to decode
        // ends inside it.
        qsizetype good = 0, bad = view.size();
        // Binary search keeps good as a head length that decodes cleanly and bad as one that errs,
        // until the two lengths differ by one.
        while (bad - good > 1) {
            const qsizetype mid = (good + bad) / 2;
            QStringDecoder probe("CP932");
            probe.decode(view.first(mid));
            (probe.hasError() ? bad : good) = mid;
        }
        // This walks whole characters (single bytes or lead-and-trail pairs), so sjisBad lands on
        // the start of the character that holds byte bad-1, never on a trail byte.
        sjisBad = 0;
        for (qsizetype i = 0; i < bad; ++i) {
            sjisBad = i;
            const auto b = quint8(view[i]);
            if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
                ++i;
        }
    }
    if (badOffset)
        *badOffset = bom + std::max(utf8Bad, sjisBad);
    return false;
}

bool readTextFileChecked(const QString &path, QString &text, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QDir::toNativeSeparators(path) + QStringLiteral(" を開けません。\r\n") +
                file.errorString();
        return false;
    }
    qsizetype at = -1;
    bool nul = false;
    if (decodeTextStrict(file.readAll(), text, &at, &nul))
        return true;
    // The failed CP932 attempt above may already have filled text, so it is cleared to leave the
    // caller no partial content.
    text.clear();
    error = QDir::toNativeSeparators(path) +
            (nul ? QStringLiteral(" は読み込めません。オフセット %1 に NUL バイトがあります。")
                 : QStringLiteral(" は読み込めません。オフセット %1 のバイトは UTF-8 としても "
                                  "シフトJIS としても読めません。"))
                .arg(at);
    return false;
}
