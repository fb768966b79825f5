#include "app/vxsub.h"

#include "app/editorprops.h"
#include "app/fmain.h"
#include "app/settings.h"
#include "ui/vxeditor.h"
#include "ui/vxgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextEdit>

#include <climits>

// ---------------------------------------------------------------------------------
// Quoting

namespace {

// The words Oracle SQL reserves: a bare one is read as the keyword, so a table or column
// of that name only works quoted. PUBLIC is left out on purpose: it is also the grantee
// group and the owner of public objects, which statements name bare.
const QSet<QString> &sqlReservedWords()
{
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "ACCESS",     "ADD",        "ALL",       "ALTER",     "AND",        "ANY",
            "AS",         "ASC",        "AUDIT",     "BETWEEN",   "BY",         "CHAR",
            "CHECK",      "CLUSTER",    "COLUMN",    "COMMENT",   "COMPRESS",   "CONNECT",
            "CREATE",     "CURRENT",    "DATE",      "DECIMAL",   "DEFAULT",    "DELETE",
            "DESC",       "DISTINCT",   "DROP",      "ELSE",      "EXCLUSIVE",  "EXISTS",
            "FILE",       "FLOAT",      "FOR",       "FROM",      "GRANT",      "GROUP",
            "HAVING",     "IDENTIFIED", "IMMEDIATE", "IN",        "INCREMENT",  "INDEX",
            "INITIAL",    "INSERT",     "INTEGER",   "INTERSECT", "INTO",       "IS",
            "LEVEL",      "LIKE",       "LOCK",      "LONG",      "MAXEXTENTS", "MINUS",
            "MLSLABEL",   "MODE",       "MODIFY",    "NOAUDIT",   "NOCOMPRESS", "NOT",
            "NOWAIT",     "NULL",       "NUMBER",    "OF",        "OFFLINE",    "ON",
            "ONLINE",     "OPTION",     "OR",        "ORDER",     "PCTFREE",    "PRIOR",
            "PRIVILEGES", "RAW",        "RENAME",    "RESOURCE",  "REVOKE",     "ROW",
            "ROWID",      "ROWNUM",     "ROWS",      "SELECT",    "SESSION",    "SET",
            "SHARE",      "SIZE",       "SMALLINT",  "START",     "SUCCESSFUL", "SYNONYM",
            "SYSDATE",    "TABLE",      "THEN",      "TO",        "TRIGGER",    "UID",
            "UNION",      "UNIQUE",     "UPDATE",    "USER",      "VALIDATE",   "VALUES",
            "VARCHAR",    "VARCHAR2",   "VIEW",      "WHENEVER",  "WHERE",      "WITH",
        };
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

// Letter first, then letters, digits, "_", "$", "#"; no lower-case letter anywhere.
// Letters of other scripts count, as they do in an Oracle multi-byte character set.
bool isPlainUpperIdentifier(const QString &name)
{
    if (name.isEmpty() || !name.at(0).isLetter())
        return false;
    for (const QChar c : name) {
        if (c.isLetterOrNumber()) {
            if (c.isLower())
                return false;
        } else if (c != u'_' && c != u'$' && c != u'#') {
            return false;
        }
    }
    return true;
}

} // namespace

bool isSqlReservedWord(const QString &upperWord)
{
    return sqlReservedWords().contains(upperWord);
}

QString QuoteName(const QString &name)
{
    return QuoteName(name, Settings::instance().UserLowerName);
}

QString QuoteName(const QString &name, bool lowerCaseNames)
{
    if (name.isEmpty())
        return name;
    const bool quote = lowerCaseNames || name.trimmed() != name.toUpper() ||
                       !isPlainUpperIdentifier(name) || isSqlReservedWord(name);
    if (!quote)
        return name;
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString QuoteStr(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// ---------------------------------------------------------------------------------
// Input

void CommitFocusedInput()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    // A cell editor is a child of an item view's viewport: the view writes it back and
    // keeps it open, so the user can go on typing.
    for (QWidget *w = focus; w && w->parentWidget(); w = w->parentWidget()) {
        QWidget *viewport = w->parentWidget();
        auto *view = qobject_cast<QAbstractItemView *>(viewport->parentWidget());
        if (view && view->viewport() == viewport) {
            QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection,
                                      Q_ARG(QWidget *, w));
            return;
        }
    }
    // Any other control runs its focus-out handling (editingFinished and the like);
    // the focus-in that follows restores its caret, since the focus never moved.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(focus, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(focus, &in);
}

// ---------------------------------------------------------------------------------
// Text helpers

namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
} // namespace

QString TrimBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 1 && isBlank(text.at(end - 1)))
        --end;
    qsizetype begin = 0;
    while (end - begin > 1 && isBlank(text.at(begin)))
        ++begin;
    return text.mid(begin, end - begin);
}

QString CopyRange(const QString &text, int from, int to)
{
    const qsizetype first = qMax(from, 1);
    if (to < first)
        return {};
    return text.mid(first - 1, qsizetype(to) - first + 1);
}

int PosFrom(const QString &sub, const QString &text, int start)
{
    if (sub.isEmpty() || start > text.size())
        return 0;
    const qsizetype index = text.indexOf(sub, qMax(start, 1) - 1);
    return index < 0 ? 0 : int(index + 1);
}

bool InList(const QString &text, const QStringList &list)
{
    return list.contains(text, Qt::CaseSensitive);
}

QString HexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString HexText(const QString &text)
{
    return HexText(text.toUtf8());
}

void RemoveEmptyLines(QStringList &lines)
{
    RemoveEmptyLines(lines, Settings::instance().TextOut.NullLine);
}

void RemoveEmptyLines(QStringList &lines, bool removeEmpty)
{
    if (!removeEmpty)
        return;
    lines.removeIf([](const QString &line) { return line.isEmpty(); });
}

TvxSizeParts splitSizeParts(const QString &bytes)
{
    const QString text = bytes.trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return {text, QStringLiteral("B")};
    constexpr qint64 mb = 1048576;
    constexpr qint64 kb = 1024;
    if (value % mb == 0)
        return {QString::number(value / mb), QStringLiteral("MB")};
    if (value % kb == 0)
        return {QString::number(value / kb), QStringLiteral("KB")};
    return {QString::number(value), QStringLiteral("B")};
}

void SplitSize(const QString &bytes, QLineEdit *number, QComboBox *unit)
{
    const TvxSizeParts parts = splitSizeParts(bytes);
    if (number)
        number->setText(parts.number);
    if (!unit)
        return;
    const int index = parts.unit.isEmpty() ? -1 : unit->findText(parts.unit);
    unit->setCurrentIndex(index);
    if (unit->isEditable())
        unit->setEditText(parts.unit);
}

QString ColumnLengthText(const QString &dataType, const QString &dataLength,
                         const QString &precision, const QString &scale, const QString &charLength)
{
    const QString type = dataType.trimmed().toUpper();
    const QString length = dataLength.trimmed();
    const QString prec = precision.trimmed();
    const QString sc = scale.trimmed();
    if (type == u"CHAR" || type == u"VARCHAR2" || type == u"NCHAR" || type == u"NVARCHAR2") {
        bool ok = false;
        const qint64 chars = charLength.trimmed().toLongLong(&ok);
        return ok && chars >= 1 ? QString::number(chars) : length;
    }
    const bool number = type == u"FLOAT" || type == u"NUMBER";
    if (!number && type != u"RAW")
        return {};
    if (!prec.isEmpty() && !sc.isEmpty())
        return prec + u',' + sc;
    if (!prec.isEmpty())
        return prec;
    return number ? QString() : length;
}

// ---------------------------------------------------------------------------------
// Files

namespace {
bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink(); // a dangling link is taken too
}
} // namespace

QString UniqueFileName(const QString &file)
{
    if (!pathTaken(file))
        return file;
    const qsizetype slash = file.lastIndexOf(u'/');
    const qsizetype dot = file.lastIndexOf(u'.');
    // A dot only starts an extension inside the file name and not as its first character.
    const qsizetype split = dot > slash + 1 ? dot : file.size();
    const QString stem = file.left(split);
    const QString extension = file.mid(split);
    for (int n = 1; n < INT_MAX; ++n) {
        const QString candidate =
            stem + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + extension;
        if (!pathTaken(candidate))
            return candidate;
    }
    return file;
}

QString historyFileName(const QString &kind, const QString &key)
{
    const Settings &settings = Settings::instance();
    QString folder = normalizeFolder(settings.TempDir);
    if (folder.isEmpty())
        folder = settings.paths().dataDir;
    return folder + kind + u'.' + key + QStringLiteral(".whe");
}

void LoadHistory(const QString &kind, const QString &key, QStringList &list)
{
    if (key.isEmpty())
        return;
    QFile file(historyFileName(kind, key));
    if (!file.exists())
        return;
    list.clear();
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = TvxEditor::decodeFileText(file.readAll());
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            list.append(line);
    }
}

bool SaveHistory(const QString &kind, const QString &key, QStringList &list)
{
    if (list.size() > HistoryLimit)
        list.resize(HistoryLimit);
    if (key.isEmpty())
        return false;
    const QString path = historyFileName(kind, key);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (QString entry : list) {
        // One entry per line: a line break inside an entry becomes a blank.
        entry.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        entry.replace(u'\n', u' ');
        entry.replace(u'\r', u' ');
        bytes += entry.toUtf8();
        bytes += '\n';
    }
    file.write(bytes);
    return file.commit();
}

void LoadHistory(const QString &kind, const QString &key, QComboBox *combo)
{
    if (!combo)
        return;
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list.append(combo->itemText(i));
    LoadHistory(kind, key, list);
    const QString current = combo->currentText();
    combo->clear();
    combo->addItems(list);
    if (combo->isEditable())
        combo->setEditText(current);
}

bool SaveHistory(const QString &kind, const QString &key, QComboBox *combo)
{
    if (!combo)
        return false;
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list.append(combo->itemText(i));
    const bool saved = SaveHistory(kind, key, list);
    while (combo->count() > list.size())
        combo->removeItem(combo->count() - 1);
    return saved;
}

QString ShortPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    QString full = info.absoluteFilePath();
    if (!full.endsWith(u'/'))
        full += u'/';
    return full;
}

// ---------------------------------------------------------------------------------
// External programs

namespace {

class WaitCursor
{
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~WaitCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_set = false;
};

void appendToEditor(QWidget *editor, const QString &line)
{
    if (auto *ed = qobject_cast<QsciScintilla *>(editor)) {
        // Looks at the last character only: copying the whole text per line would make
        // a long log quadratic.
        const int length = ed->length();
        if (length > 0) {
            const char last = char(ed->SendScintilla(QsciScintilla::SCI_GETCHARAT, length - 1));
            if (last != '\n' && last != '\r')
                ed->append(QStringLiteral("\n"));
        }
        ed->append(line);
        const int lastLine = qMax(0, ed->lines() - 1);
        ed->setCursorPosition(lastLine, 0);
        ed->ensureLineVisible(lastLine);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        plain->appendPlainText(line);
        plain->moveCursor(QTextCursor::End);
        plain->ensureCursorVisible();
    } else if (auto *rich = qobject_cast<QTextEdit *>(editor)) {
        QTextCursor cursor(rich->document());
        cursor.movePosition(QTextCursor::End);
        if (!rich->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(line);
        rich->setTextCursor(cursor);
        rich->ensureCursorVisible();
    } else {
        return;
    }
    editor->repaint();
}

} // namespace

bool RunCaptured(const QString &program, const QStringList &arguments,
                 const std::function<void(const QString &line)> &line)
{
    if (program.isEmpty())
        return false;
    WaitCursor wait;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return false;
    // The tools get no input: a prompt ends at end of file instead of waiting forever.
    process.closeWriteChannel();

    QStringDecoder decoder(QStringDecoder::System);
    QString pending;
    auto drain = [&] {
        const QByteArray bytes = process.readAll();
        if (bytes.isEmpty())
            return;
        pending += decoder.decode(bytes);
        qsizetype start = 0;
        for (qsizetype nl = pending.indexOf(u'\n'); nl >= 0; nl = pending.indexOf(u'\n', start)) {
            qsizetype end = nl;
            if (end > start && pending.at(end - 1) == u'\r')
                --end;
            if (line)
                line(pending.mid(start, end - start));
            start = nl + 1;
        }
        pending.remove(0, start);
    };
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        drain();
    }
    drain();
    if (pending.endsWith(u'\r'))
        pending.chop(1);
    if (!pending.isEmpty() && line)
        line(pending);
    return true;
}

bool RunCaptured(const QString &program, const QStringList &arguments, QWidget *editor)
{
    QPointer<QWidget> target(editor);
    return RunCaptured(program, arguments, [target](const QString &text) {
        if (target)
            appendToEditor(target, text);
    });
}

bool RunCaptured(const QString &commandLine, QWidget *editor)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return RunCaptured(program, words, editor);
}

// ---------------------------------------------------------------------------------
// Settings application

TvxKeyMacro *sharedKeyMacro()
{
    if (TfrmMain *main = TfrmMain::instance())
        return main->keyMacro();
    static QPointer<TvxKeyMacro> macro;
    if (!macro)
        macro = new TvxKeyMacro(QCoreApplication::instance());
    return macro;
}

void ApplyEditorSettings(QWidget *control)
{
    TfrmMain *main = TfrmMain::instance();
    if (auto *editor = qobject_cast<TvxEditor *>(control)) {
        if (main) {
            main->prepareEditor(editor);
        } else {
            editor->applyProperties(editorPropertiesFromSettings(Settings::instance()));
            editor->setKeyMacro(sharedKeyMacro());
        }
    } else if (qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QTextEdit *>(control)) {
        control->setFont(main ? main->editorProperties().font()
                              : editorPropertiesFromSettings(Settings::instance()).font());
    }
}

void ApplyGridSettings(QWidget *grid)
{
    const Settings &s = Settings::instance();
    if (auto *strings = qobject_cast<TvxStringGrid *>(grid)) {
        strings->applyGridFont(s.FontGrid, s.FontGridSize);
    } else if (auto *data = qobject_cast<TvxDBGrid *>(grid)) {
        data->applyGridFont(s.FontGrid, s.FontGridSize);
        if (data->isTransposed())
            data->setDefaultColumnWidth(s.GridColWidth);
    }
}
