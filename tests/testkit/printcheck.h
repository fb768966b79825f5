#pragma once

// Print checks: the text of a PDF file's pages as pdftotext reads them back, and a
// driver for modal windows that opens one after the other.

#include <QApplication>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testkit {

inline QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page, its lines trimmed, empty lines left out.
inline QList<QStringList> pdfPages(const QString &pdf)
{
    QList<QStringList> pages;
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QStringList chunks = text.split(QLatin1Char('\f'));
    if (!chunks.isEmpty() && chunks.last().trimmed().isEmpty())
        chunks.removeLast();
    for (const QString &chunk : chunks) {
        QStringList lines;
        for (const QString &l : chunk.split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.trimmed();
        pages << lines;
    }
    return pages;
}

// Runs each step on the next modal window that is not the one of the step before.
class ModalSteps
{
public:
    QList<std::function<void(QWidget *)>> steps;
    QStringList seen; // the objectNames of the windows met
    ModalSteps()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    }
    void start() { m_timer.start(); }

private:
    QTimer m_timer;
    QWidget *m_last = nullptr;
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        m_last = modal;
        seen << modal->objectName();
        auto step = steps.takeFirst();
        if (steps.isEmpty())
            m_timer.stop();
        QTimer::singleShot(0, modal, [step, modal] { step(modal); });
    }
};

} // namespace testkit
