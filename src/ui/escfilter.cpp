/*
 * Provides one application-wide event filter for Escape polling. eventFilter notes Escape presses
 * on widgets and, while poll() runs processEvents, keeps copies of keyboard and mouse events and
 * swallows shortcut overrides. poll then posts the kept events back to their receivers. The noted
 * press is cleared by reset, which instance also connects to the event dispatcher's aboutToBlock
 * signal, so a press lasts only until the application next goes idle.
 */
#include "ui/escfilter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QKeyEvent>

TvxEscFilter::TvxEscFilter(QObject *parent) : QObject(parent) {}

TvxEscFilter *TvxEscFilter::instance()
{
    // A QPointer, so a filter destroyed along with the application is recreated on the next call;
    // without an application the result is null.
    static QPointer<TvxEscFilter> filter;
    QCoreApplication *app = QCoreApplication::instance();
    if (!filter && app) {
        filter = new TvxEscFilter(app);
        app->installEventFilter(filter);
        if (QAbstractEventDispatcher *dispatcher =
                QAbstractEventDispatcher::instance(app->thread())) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, filter,
                    [] { filter->reset(); });
        }
    }
    return filter;
}

bool TvxEscFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Non-widget receivers are never held back.
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            m_pressed = true;
        // The Escape key press itself is held back too, so it still reaches the focused control
        // after the poll.
        [[fallthrough]];
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (m_polling) {
            // A clone is kept because the original event is deleted once dispatch returns; the
            // true return stops delivery now.
            m_deferred.append(Deferred{watched, event->clone()});
            return true;
        }
        return false;
    case QEvent::ShortcutOverride:
        // Accepting the override keeps action shortcuts from firing inside a poll;
        // the key itself arrives as a key press and is held back with the rest.
        if (m_polling) {
            event->accept();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TvxEscFilter::poll()
{
    // A nested poll only reports the state, avoiding a nested processEvents.
    if (m_polling)
        return m_pressed;
    m_polling = true;
    QCoreApplication::processEvents();
    m_polling = false;
    // The list is emptied before posting, so events arriving during the next poll start a fresh
    // list.
    const QList<Deferred> deferred = std::exchange(m_deferred, {});
    for (const Deferred &d : deferred) {
        // A receiver destroyed during the poll gets nothing, and its clone is freed here.
        if (d.receiver)
            QCoreApplication::postEvent(d.receiver, d.event);
        else
            delete d.event;
    }
    return m_pressed;
}

void installEscFilter()
{
    TvxEscFilter::instance();
}

bool EscPressed()
{
    TvxEscFilter *filter = TvxEscFilter::instance();
    return filter ? filter->poll() : false;
}

void EscReset()
{
    if (TvxEscFilter *filter = TvxEscFilter::instance())
        filter->reset();
}
