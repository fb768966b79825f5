/*
 * Provides message, check, input and file dialogs, each with two paths. When a TvxDialogScript is
 * current, the request is recorded and answered from the script with no window shown; otherwise a
 * Qt dialog runs modally. The button set comes from the type bits of the flags via buttonsOf, and
 * the default button from the DefMask bits. Each button carries its Id result in the "vxResult"
 * property, which maps the clicked button back to a result. Scripts form a stack through g_script:
 * construction pushes and destruction pops to the previous one, so they must end in reverse order
 * of creation.
 */
#include "ui/msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace VxMb {

QList<int> buttonsOf(int flags)
{
    // Any type value not listed gives a single OK button.
    switch (flags & TypeMask) {
    case OkCancel:
        return {IdOk, IdCancel};
    case AbortRetryIgnore:
        return {IdAbort, IdRetry, IdIgnore};
    case YesNoCancel:
        return {IdYes, IdNo, IdCancel};
    case YesNo:
        return {IdYes, IdNo};
    case RetryCancel:
        return {IdRetry, IdCancel};
    case CancelTryContinue:
        return {IdCancel, IdTryAgain, IdContinue};
    default:
        return {IdOk};
    }
}

static int defaultIndexOf(int flags, int buttonCount)
{
    // The default bits are shifted down to a button index; index 2 with a two-button set falls
    // back to 0.
    const int index = (flags & DefMask) >> 8;
    // A default beyond the last button falls back to the first, as the system does.
    return index < buttonCount ? index : 0;
}

int defaultResultOf(int flags)
{
    const QList<int> buttons = buttonsOf(flags);
    // Used when a scripted answer gives no result, so the script behaves as if the default button
    // was pressed.
    return buttons.at(defaultIndexOf(flags, int(buttons.size())));
}

// The result for a box closed without a button: cancel where there is one.
static int closeResultOf(int flags)
{
    // Cancel when present, else the only button, else IdClose: a YesNo box closed from its frame
    // gives IdClose, and an OK box gives IdOk.
    const QList<int> buttons = buttonsOf(flags);
    if (buttons.contains(IdCancel))
        return IdCancel;
    if (buttons.size() == 1)
        return buttons.first();
    return IdClose;
}

} // namespace VxMb

using namespace VxMb;

namespace {

QMessageBox::Icon iconOf(int flags)
{
    switch (flags & IconMask) {
    case IconError:
        return QMessageBox::Critical;
    case IconQuestion:
        return QMessageBox::Question;
    case IconWarning:
        return QMessageBox::Warning;
    case IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// IdTryAgain and IdContinue have no standard button here, so they get NoButton and fall through to
// custom captions.
QMessageBox::StandardButton standardButtonOf(int result)
{
    switch (result) {
    case IdOk:
        return QMessageBox::Ok;
    case IdCancel:
        return QMessageBox::Cancel;
    case IdAbort:
        return QMessageBox::Abort;
    case IdRetry:
        return QMessageBox::Retry;
    case IdIgnore:
        return QMessageBox::Ignore;
    case IdYes:
        return QMessageBox::Yes;
    case IdNo:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

QString customCaptionOf(int result)
{
    // Every custom button other than try-again is captioned as continue.
    return result == IdTryAgain ? QStringLiteral("再実行(&T)") : QStringLiteral("続行(&C)");
}

QWidget *dialogParent()
{
    // The active modal dialog is preferred, so a box opened from a dialog stacks above it;
    // otherwise the active window, which may be null.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

void flushPendingPaints()
{
    // A half-painted window behind the box gets redrawn first.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Top of the script stack; null when no script is active.
TvxDialogScript *g_script = nullptr;

} // namespace

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    // The fixed title is used when no display name is set.
    return title.isEmpty() ? QStringLiteral("Vexilo") : title;
}

QMessageBox *createMessageBox(const QString &text, int flags, QWidget *parent)
{
    // Allocated with new and returned to the caller, who owns and deletes it.
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(applicationTitle());
    box->setText(text);
    box->setIcon(iconOf(flags));
    const QList<int> buttons = buttonsOf(flags);
    QList<QAbstractButton *> created;
    for (int result : buttons) {
        QAbstractButton *button = nullptr;
        const QMessageBox::StandardButton sb = standardButtonOf(result);
        if (sb != QMessageBox::NoButton)
            button = box->addButton(sb);
        else
            button = box->addButton(customCaptionOf(result), QMessageBox::AcceptRole);
        // The result Id goes on the button so the clicked button can be mapped back, whatever its
        // caption.
        button->setProperty("vxResult", result);
        created.append(button);
    }
    // addButton creates push buttons, so the cast yields the button at the default index.
    auto *def = qobject_cast<QPushButton *>(created.at(defaultIndexOf(flags, int(created.size()))));
    box->setDefaultButton(def);
    return box;
}

int MsgBox(const QString &text, int flags)
{
    return MsgBoxButtons(text, flags, {});
}

int MsgBoxButtons(const QString &text, int flags, const QStringList &buttonCaptions)
{
    if (TvxDialogScript *script = TvxDialogScript::current()) {
        TvxDialogScript::Request request;
        request.kind = TvxDialogScript::Message;
        request.caption = applicationTitle();
        request.text = text;
        request.flags = flags;
        request.buttonCaptions = buttonCaptions;
        const TvxDialogScript::Answer answer = script->take(request);
        // A zero result in the answer stands for the default button.
        return answer.result ? answer.result : defaultResultOf(flags);
    }
    flushPendingPaints();
    QMessageBox *box = createMessageBox(text, flags, dialogParent());
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        // Captions are matched by position in buttonsOf order: YesNoCancel with {"Save",
        // "Discard"} renames Yes and No, Cancel keeps its caption, and extra captions are ignored.
        const int index = int(buttonsOf(flags).indexOf(button->property("vxResult").toInt()));
        if (index >= 0 && index < buttonCaptions.size())
            button->setText(buttonCaptions.at(index));
    }
    box->exec();
    QAbstractButton *clicked = box->clickedButton();
    // Closing with Escape or the frame leaves no clicked button, giving 0 and then closeResultOf.
    const int result = clicked ? clicked->property("vxResult").toInt() : 0;
    delete box;
    return result ? result : VxMb::closeResultOf(flags);
}

// Formats a printf-like subset: optional "-", a width, an optional ".precision", then s, d, u, x,
// f or g in either case. Width only pads, never cuts, and always with spaces. "%-5s|%4d" with "ab"
// and 42 gives "ab   |  42".
QString VxFormat(const QString &format, const QVariantList &args)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A '%' as the final character is copied as is.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (format.at(j) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            // "%%" yields one '%' and uses no argument.
            i = j;
            continue;
        }
        bool leftAlign = false;
        if (format.at(j) == QLatin1Char('-')) {
            leftAlign = true;
            ++j;
        }
        int width = 0;
        while (j < format.size() && format.at(j).isDigit())
            width = width * 10 + format.at(j++).digitValue();
        int precision = -1;
        if (j < format.size() && format.at(j) == QLatin1Char('.')) {
            precision = 0;
            ++j;
            while (j < format.size() && format.at(j).isDigit())
                precision = precision * 10 + format.at(j++).digitValue();
        }
        // A spec cut off by the end of the string is copied verbatim and formatting stops.
        if (j >= format.size()) {
            out += format.mid(i);
            break;
        }
        const QChar conv = format.at(j).toLower();
        // A missing argument is an empty QVariant: "" for %s, 0 for the numbers.
        const QVariant arg = next < args.size() ? args.at(next) : QVariant();
        QString piece;
        switch (conv.unicode()) {
        case 's':
            piece = arg.toString();
            if (precision >= 0)
                piece.truncate(precision);
            break;
        case 'd':
            piece = QString::number(arg.toLongLong());
            break;
        case 'u':
            piece = QString::number(arg.toULongLong());
            break;
        case 'x':
            // Hex digits come out upper case.
            piece = QString::number(arg.toULongLong(), 16).toUpper();
            break;
        case 'f':
            // Without a precision, %f gives 2 decimals and %g 15 significant digits.
            piece = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
            break;
        case 'g':
            piece = QString::number(arg.toDouble(), 'g', precision < 0 ? 15 : precision);
            break;
        default:
            // Unknown conversions stay as written rather than eating an argument.
            out += format.mid(i, j - i + 1);
            i = j;
            continue;
        }
        // Only a consumed conversion moves to the next argument.
        ++next;
        if (piece.size() < width)
            piece = leftAlign ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        i = j;
    }
    return out;
}

int MsgBoxFmt(const QString &format, const QVariantList &args, int flags)
{
    return MsgBox(VxFormat(format, args), flags);
}

int CheckMsgBox(const QString &text, int flags, QList<TvxCheckItem> &items)
{
    if (TvxDialogScript *script = TvxDialogScript::current()) {
        TvxDialogScript::Request request;
        request.kind = TvxDialogScript::CheckMessage;
        request.caption = applicationTitle();
        request.text = text;
        request.flags = flags;
        for (const TvxCheckItem &item : items)
            request.checkCaptions.append(item.caption);
        const TvxDialogScript::Answer answer = script->take(request);
        // Scripted check states are applied by position; answers beyond the item count are
        // ignored, and missing ones leave items unchanged.
        for (int i = 0; i < items.size() && i < answer.checks.size(); ++i)
            items[i].checked = answer.checks.at(i);
        return answer.result ? answer.result : defaultResultOf(flags);
    }
    flushPendingPaints();
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(applicationTitle());
    auto *layout = new QVBoxLayout(&dialog);
    auto *top = new QHBoxLayout;
    QMessageBox::Icon icon = iconOf(flags);
    if (icon == QMessageBox::NoIcon)
        icon = QMessageBox::Information; // the check dialog always shows a type
    auto *iconLabel = new QLabel(&dialog);
    iconLabel->setObjectName(QStringLiteral("Image"));
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
    if (icon == QMessageBox::Critical)
        pixmap = QStyle::SP_MessageBoxCritical;
    else if (icon == QMessageBox::Question)
        pixmap = QStyle::SP_MessageBoxQuestion;
    else if (icon == QMessageBox::Warning)
        pixmap = QStyle::SP_MessageBoxWarning;
    const int iconSize = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    iconLabel->setPixmap(dialog.style()->standardIcon(pixmap).pixmap(iconSize, iconSize));
    // The icon type is also stored on the label as a property.
    iconLabel->setProperty("vxIcon", int(icon));
    iconLabel->setAlignment(Qt::AlignTop);
    top->addWidget(iconLabel);
    auto *textLabel = new QLabel(text, &dialog);
    textLabel->setObjectName(QStringLiteral("Message"));
    textLabel->setWordWrap(true);
    top->addWidget(textLabel, 1);
    layout->addLayout(top);
    QList<QCheckBox *> boxes;
    for (int i = 0; i < items.size(); ++i) {
        auto *check = new QCheckBox(items.at(i).caption, &dialog);
        check->setObjectName(QStringLiteral("Check%1").arg(i));
        check->setChecked(items.at(i).checked);
        layout->addWidget(check);
        boxes.append(check);
    }
    auto *buttonBox = new QDialogButtonBox(&dialog);
    const QList<int> results = buttonsOf(flags);
    const int defIndex = defaultIndexOf(flags, int(results.size()));
    int chosen = 0;
    for (int i = 0; i < results.size(); ++i) {
        const int result = results.at(i);
        const QMessageBox::StandardButton sb = standardButtonOf(result);
        QPushButton *button =
            sb != QMessageBox::NoButton
                ? buttonBox->addButton(QDialogButtonBox::StandardButton(int(sb)))
                : buttonBox->addButton(customCaptionOf(result), QDialogButtonBox::AcceptRole);
        button->setProperty("vxResult", result);
        // Buttons before the default cannot be reached with Tab, only by clicking.
        if (i < defIndex)
            button->setFocusPolicy(Qt::ClickFocus);
        if (i == defIndex) {
            button->setDefault(true);
            button->setFocus();
        }
        // The lambda holds references to stack objects, which is sound because exec() returns
        // before this function ends.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &chosen, result] {
            chosen = result;
            dialog.done(QDialog::Accepted);
        });
    }
    layout->addWidget(buttonBox);
    // Centred on the primary screen's available area, not on the parent.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        dialog.adjustSize();
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    }
    dialog.exec();
    // Check states are copied back however the dialog closed, including Cancel or closing the
    // window.
    for (int i = 0; i < items.size(); ++i)
        items[i].checked = boxes.at(i)->isChecked();
    if (chosen)
        return chosen;
    // With no button clicked, the result is Cancel when offered, else IdClose. Unlike
    // closeResultOf, an OK-only dialog gives IdClose here.
    return results.contains(IdCancel) ? int(IdCancel) : int(IdClose);
}

bool InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    if (TvxDialogScript *script = TvxDialogScript::current()) {
        TvxDialogScript::Request request;
        request.kind = TvxDialogScript::Input;
        request.caption = caption;
        request.text = prompt;
        request.defaultValue = value;
        const TvxDialogScript::Answer answer = script->take(request);
        // A rejected scripted answer leaves value untouched; an accepted one with no values keeps
        // the current value.
        if (!answer.accepted)
            return false;
        if (!answer.values.isEmpty())
            value = answer.values.first();
        return true;
    }
    bool ok = false;
    const QString text =
        QInputDialog::getText(dialogParent(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue)
{
    QString value = defaultValue;
    // On cancel the default is returned, whatever was typed.
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

namespace {

QStringList scriptedPaths(TvxDialogScript *script, TvxDialogScript::Kind kind,
                          const QString &caption, const QString &dir, const QString &filter)
{
    TvxDialogScript::Request request;
    request.kind = kind;
    request.caption = caption;
    request.defaultValue = dir;
    request.filter = filter;
    const TvxDialogScript::Answer answer = script->take(request);
    // A rejected answer gives an empty list, so the single-path callers get "" from value(0).
    return answer.accepted ? answer.values : QStringList();
}

} // namespace

QString vxGetOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter)
{
    if (TvxDialogScript *script = TvxDialogScript::current())
        return scriptedPaths(script, TvxDialogScript::OpenFile, caption, dir, filter).value(0);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList vxGetOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                               const QString &filter)
{
    if (TvxDialogScript *script = TvxDialogScript::current())
        return scriptedPaths(script, TvxDialogScript::OpenFiles, caption, dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString vxGetSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter)
{
    if (TvxDialogScript *script = TvxDialogScript::current())
        return scriptedPaths(script, TvxDialogScript::SaveFile, caption, dir, filter).value(0);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString vxGetExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (TvxDialogScript *script = TvxDialogScript::current())
        return scriptedPaths(script, TvxDialogScript::Folder, caption, dir, {}).value(0);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

TvxDialogScript::TvxDialogScript() : m_previous(g_script)
{
    // The new script becomes current, and the previous one is remembered for the destructor.
    g_script = this;
}

TvxDialogScript::~TvxDialogScript()
{
    g_script = m_previous;
}

TvxDialogScript *TvxDialogScript::current()
{
    return g_script;
}

QStringList TvxDialogScript::messages() const
{
    QStringList texts;
    // Only message and check-message texts are listed; input and file requests are left out.
    for (const Request &request : m_requests) {
        if (request.kind == Message || request.kind == CheckMessage)
            texts.append(request.text);
    }
    return texts;
}

TvxDialogScript::Answer TvxDialogScript::take(const Request &request)
{
    // Every request is recorded, however it ends up being answered.
    m_requests.append(request);
    // Queued answers are used first, in order; then the answerer callback; and finally a default
    // Answer.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (m_answerer)
        return m_answerer(request);
    Answer fallback;
    if (request.kind != Message && request.kind != CheckMessage)
        fallback.accepted = false;
    return fallback;
}
