#pragma once

#include <QStatusBar>

class QLabel;

// The main window's status bar: panel 0 right-aligned (100 px), panel 1 centred
// (20 px) and panel 2, the message panel, which also takes the long part of action
// hints while the pointer rests on a menu entry or button.
class TvxStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit TvxStatusBar(QWidget *parent = nullptr);

    static constexpr int PanelCount = 3;
    static constexpr int MessagePanel = 2;

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);
    QLabel *panel(int panel) const;
    // A further panel at the right end, sized to its text, for a state the main window
    // shows beside the numbered panels.
    QLabel *addSidePanel(const QString &objectName);

    // Writes the progress message into the message panel and repaints at once.
    void showProgress(int count, int total);
    static QString progressText(int count, int total);

private:
    void takeHint(const QString &hint);
    QLabel *newPanel(const QString &objectName);

    QLabel *m_panels[PanelCount];
    bool m_takingHint = false;
};

// The long part of an action hint "short|long" (the whole text when there is no "|").
QString longHint(const QString &hint);
// The short part, used as the tool tip.
QString shortHint(const QString &hint);
