/*
 * Implements the kit's baseline-tracking controls: each editor copies its current value into a
 * baseline in recordBaseline and compares against it in isModified. recordBaselines and
 * anyModified walk a QObject tree depth-first to apply this to every control of a window, so the
 * baseline has to be recorded after the window is filled, or every loaded value counts as
 * modified. Line edits and editable combo boxes can force upper case through a shared helper that
 * rewrites the text while restoring the caret and the selection. The number edit rebuilds its
 * validator whenever its sign or decimal setting changes.
 */
#include "ui/vxedit.h"

#include <QRegularExpressionValidator>
#include <QToolButton>

bool isBlankText(const QString &text)
{
    // Only space, tab, CR and LF count as blank, so other whitespace counts as content; an empty
    // string is blank.
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\n'))
            return false;
    }
    return true;
}

void recordBaselines(QObject *root)
{
    if (!root)
        return;
    // dynamic_cast is used because TvxBaselineControl is not a QObject, so qobject_cast cannot
    // reach it.
    if (auto *control = dynamic_cast<TvxBaselineControl *>(root))
        control->recordBaseline();
    for (QObject *child : root->children())
        recordBaselines(child);
}

bool anyModified(const QObject *root)
{
    if (!root)
        return false;
    // The search stops at the first modified control it meets.
    if (auto *control = dynamic_cast<const TvxBaselineControl *>(root);
        control && control->isModified())
        return true;
    for (const QObject *child : root->children()) {
        if (anyModified(child))
            return true;
    }
    return false;
}

namespace {

// Upper-cases a line edit's text while keeping the caret and the selection where the
// user left them (case mapping keeps the length of the texts typed here).
void upperCaseLineEdit(QLineEdit *edit)
{
    const QString text = edit->text();
    const QString upper = text.toUpper();
    if (upper == text)
        return;
    // These values are read before setText, which resets the caret, the selection and the modified
    // flag.
    const int cursor = edit->cursorPosition();
    const int selStart = edit->selectionStart();
    const int selLength = edit->selectedText().size();
    const bool wasModified = edit->isModified();
    edit->setText(upper);
    edit->setModified(wasModified);
    if (selStart >= 0 && selLength > 0) {
        // A caret at the selection start means the selection was made backwards. A negative length
        // anchors it at its end so the caret stays put: start 2, length 3 and caret 2 give
        // setSelection(5, -3).
        if (cursor == selStart)
            edit->setSelection(selStart + selLength, -selLength);
        else
            edit->setSelection(selStart, selLength);
    } else {
        // Clamped to the new length in case the upper-case text is shorter.
        edit->setCursorPosition(qMin(cursor, int(upper.size())));
    }
}

} // namespace

TvxStrEdit::TvxStrEdit(QWidget *parent) : QLineEdit(parent)
{
    // The setText inside the helper fires textChanged again, but the text is then already upper
    // case, so the helper returns early and the recursion ends.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_forceUpper)
            upperCaseText();
    });
}

void TvxStrEdit::recordBaseline()
{
    m_baseline = text();
}

bool TvxStrEdit::isModified() const
{
    // Typing a change and then undoing it by hand counts as unmodified, unlike QLineEdit's own
    // flag.
    return text() != m_baseline;
}

bool TvxStrEdit::isEmpty() const
{
    return isBlankText(text());
}

void TvxStrEdit::setForceUpper(bool on)
{
    m_forceUpper = on;
    // Turning the option on converts the existing text; turning it off leaves the text as it is.
    if (on)
        upperCaseText();
}

void TvxStrEdit::upperCaseText()
{
    upperCaseLineEdit(this);
}

TvxStrEdit *upperCaseEdit(QWidget *parent)
{
    auto *edit = new TvxStrEdit(parent);
    edit->setForceUpper(true);
    return edit;
}

TvxNumEdit::TvxNumEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
}

void TvxNumEdit::recordBaseline()
{
    m_baseline = text();
}

bool TvxNumEdit::isModified() const
{
    return text() != m_baseline;
}

bool TvxNumEdit::isEmpty() const
{
    return isBlankText(text());
}

void TvxNumEdit::setAllowNegative(bool on)
{
    m_allowNegative = on;
    updateValidator();
}

void TvxNumEdit::setDecimals(int decimals)
{
    // Negative counts are clamped to 0, which means integers only.
    m_decimals = qMax(0, decimals);
    updateValidator();
}

void TvxNumEdit::updateValidator()
{
    // With negatives allowed and 2 decimals the pattern is "-?\d*(\.\d{0,2})?", which accepts
    // "-12.5" but rejects "1.234".
    QString pattern = m_allowNegative ? QStringLiteral("-?\\d*") : QStringLiteral("\\d*");
    if (m_decimals > 0)
        pattern += QStringLiteral("(\\.\\d{0,%1})?").arg(m_decimals);
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
}

qint64 TvxNumEdit::intValue(bool *ok) const
{
    // Empty text and text with a decimal point such as "1.5" both fail, giving 0 with ok false.
    return text().trimmed().toLongLong(ok);
}

double TvxNumEdit::value(bool *ok) const
{
    const QString t = text().trimmed();
    if (t.isEmpty()) {
        if (ok)
            *ok = false;
        return 0;
    }
    return t.toDouble(ok);
}

void TvxNumEdit::setIntValue(qint64 value)
{
    setText(QString::number(value));
}

void TvxNumEdit::setValue(double value)
{
    // With 0 decimals the value is truncated toward zero: 3.9 gives "3" and -3.9 gives "-3". With
    // 2 decimals, 3.456 gives "3.46".
    setText(m_decimals > 0 ? QString::number(value, 'f', m_decimals)
                           : QString::number(qint64(value)));
}

TvxComboBox::TvxComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (m_forceUpper)
            upperCaseText();
    });
}

void TvxComboBox::recordBaseline()
{
    m_baseline = currentText();
}

bool TvxComboBox::isModified() const
{
    return currentText() != m_baseline;
}

bool TvxComboBox::isEmpty() const
{
    return isBlankText(currentText());
}

void TvxComboBox::setText(const QString &text)
{
    // A non-editable box without a match gets index -1 and shows no item, instead of keeping the
    // previous selection.
    const int index = findText(text, Qt::MatchExactly);
    if (index >= 0)
        setCurrentIndex(index);
    else if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(-1);
}

void TvxComboBox::setForceUpper(bool on)
{
    m_forceUpper = on;
    if (on)
        upperCaseText();
}

void TvxComboBox::upperCaseText()
{
    // A non-editable box has no line edit, so forcing upper case does nothing there.
    if (QLineEdit *edit = lineEdit())
        upperCaseLineEdit(edit);
}

TvxCheckBox::TvxCheckBox(QWidget *parent) : QCheckBox(parent) {}

TvxCheckBox::TvxCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {}

void TvxCheckBox::recordBaseline()
{
    m_baseline = checkState();
}

bool TvxCheckBox::isModified() const
{
    return checkState() != m_baseline;
}

bool TvxCheckBox::isEmpty() const
{
    // A partially checked box counts as not empty.
    return checkState() == Qt::Unchecked;
}

TvxRadioButton::TvxRadioButton(QWidget *parent) : QRadioButton(parent) {}

TvxRadioButton::TvxRadioButton(const QString &text, QWidget *parent) : QRadioButton(text, parent) {}

void TvxRadioButton::recordBaseline()
{
    m_baseline = isChecked();
}

bool TvxRadioButton::isModified() const
{
    return isChecked() != m_baseline;
}

bool TvxRadioButton::isEmpty() const
{
    return !isChecked();
}

QToolButton *textToolButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    // The tip repeats the text so that it can still be read when the button is too narrow to show
    // it.
    b->setToolTip(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}
