/*
 * Builds the main window's status bar from three sunken label panels made by newPanel; the last
 * one stretches and receives messages. The constructor routes QStatusBar's temporary messages,
 * such as status tips, into that message panel through takeHint, which stores the long part of the
 * hint and clears the temporary message so the panels stay visible. Panel lookups return null, and
 * writes do nothing, for indices outside 0 to 2.
 */
#include "ui/statusbar.h"

#include <QLabel>

TvxStatusBar::TvxStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("stsMain"));
    // Every width is a minimum, and it is fixed only for the panels before the message panel:
    // panel 0 is exactly 100 px and panel 1 exactly 20 px. Panel 2 is at least 50 px, and its
    // stretch factor of 1 gives it the remaining room.
    static const int widths[PanelCount] = {100, 20, 50};
    static const Qt::Alignment alignments[PanelCount] = {Qt::AlignRight, Qt::AlignHCenter,
                                                         Qt::AlignLeft};
    for (int i = 0; i < PanelCount; ++i) {
        QLabel *label = newPanel(QStringLiteral("pnl%1").arg(i));
        label->setAlignment(alignments[i] | Qt::AlignVCenter);
        label->setMinimumWidth(widths[i]);
        if (i < MessagePanel)
            label->setFixedWidth(widths[i]);
        addWidget(label, i == MessagePanel ? 1 : 0);
        m_panels[i] = label;
    }
    // Status tips arrive as temporary messages; they belong in the message panel, and
    // the temporary message would hide the panels.
    connect(this, &QStatusBar::messageChanged, this, &TvxStatusBar::takeHint);
}

QLabel *TvxStatusBar::newPanel(const QString &objectName)
{
    auto *label = new QLabel(this);
    label->setObjectName(objectName);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

QLabel *TvxStatusBar::addSidePanel(const QString &objectName)
{
    QLabel *label = newPanel(objectName);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    addPermanentWidget(label);
    return label;
}

void TvxStatusBar::takeHint(const QString &hint)
{
    // clearMessage emits messageChanged with an empty text, which calls takeHint again; the flag
    // stops that nested call from blanking the panel that was just written.
    if (m_takingHint)
        return;
    m_takingHint = true;
    setPanelText(MessagePanel, longHint(hint));
    if (!currentMessage().isEmpty())
        clearMessage();
    m_takingHint = false;
}

QLabel *TvxStatusBar::panel(int index) const
{
    return index >= 0 && index < PanelCount ? m_panels[index] : nullptr;
}

QString TvxStatusBar::panelText(int index) const
{
    const QLabel *label = panel(index);
    return label ? label->text() : QString();
}

void TvxStatusBar::setPanelText(int index, const QString &text)
{
    if (QLabel *label = panel(index))
        label->setText(text);
}

QString TvxStatusBar::progressText(int count, int total)
{
    const QString esc = QStringLiteral(" [ESC]キーを押すと処理を中断します。");
    // Three forms: (0, 0) gives only the ESC hint, (5, 0) gives "5" with the in-progress words and
    // the hint, and (5, 20) gives "5 / 20" and the hint.
    if (count == 0 && total == 0)
        return esc;
    if (total == 0)
        return QString::number(count) + QStringLiteral("件処理中...") + esc;
    return QString::number(count) + QStringLiteral(" / ") + QString::number(total) + esc;
}

void TvxStatusBar::showProgress(int count, int total)
{
    setPanelText(MessagePanel, progressText(count, total));
    // repaint draws at once instead of scheduling an update, so the text appears even while a long
    // loop keeps the event loop from running.
    m_panels[MessagePanel]->repaint();
}

QString longHint(const QString &hint)
{
    // Only the first bar splits: "Open|Opens a file" gives "Opens a file", and "a|b|c" gives
    // "b|c".
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString shortHint(const QString &hint)
{
    // "a|b|c" gives "a"; a hint without a bar is returned whole.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}
