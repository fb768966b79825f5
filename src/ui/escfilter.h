#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QEvent;

// Escape polling for long loops on the user-interface thread. An application event
// filter notes every Escape key press. While a loop polls, keyboard and mouse input
// is held back and handed to its receivers once the poll is over, so that a loop is
// never re-entered by a click and every key (the Escape key too) still reaches the
// focused control when the loop has ended. A noted press lasts until the application
// next waits for events, like a key message that stays queued while the loop runs.
class TvxEscFilter : public QObject
{
    Q_OBJECT
public:
    static TvxEscFilter *instance();

    bool pressed() const { return m_pressed; }
    void reset() { m_pressed = false; }
    // Delivers pending events with user input held back; returns pressed().
    bool poll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TvxEscFilter(QObject *parent);

    struct Deferred
    {
        QPointer<QObject> receiver;
        QEvent *event;
    };
    bool m_pressed = false;
    bool m_polling = false;
    QList<Deferred> m_deferred;
};

// Installs the filter (idempotent); the first EscPressed call does it as well.
void installEscFilter();
// Tells whether Escape was pressed since the application last went idle. Nothing is
// taken from the focused control.
bool EscPressed();
// Forgets an Escape press noted so far (a loop that starts fresh).
void EscReset();
