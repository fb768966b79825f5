#include "core/textfile.h"

#include <QStringDecoder>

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
