#pragma once

// Values of bind variables typed by the user beside the SQL editor. The values mirror
// the parameter list the query component found; the user is asked (the run stops)
// whenever the list differs from what the grid shows, so a value is never bound to a
// name it was not typed for.

#include "ui/vxgrid.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TOciParams;

class TvxBindValues : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        QString name;
        QString value;
    };
    enum Outcome {
        NoBinds, // the statement has no bind variables; the grid is hidden
        MustAsk, // the grid shows the names; the run stops until values are typed
        Bound,   // every parameter has its value
    };
    // Shown in the main window's message panel when the run stops for values.
    static QString prompt();

    explicit TvxBindValues(QObject *parent = nullptr) : QObject(parent) {}

    bool isVisible() const { return m_visible; }
    void hide();
    const QList<Row> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    QString name(int row) const { return m_rows.value(row).name; }
    QString value(int row) const { return m_rows.value(row).value; }
    void setValue(int row, const QString &value);

    // Run after the statement text is set and before it is prepared. With values for
    // the same names in the same order, binds each parameter as an in/out string of
    // max(255, bytes + 1); otherwise shows the names (clearing values of rows whose
    // name changed) and asks.
    Outcome collect(TOciParams &params);
    // After a statement other than a query: the values a PL/SQL block assigned.
    void readBack(const TOciParams &params);

signals:
    void changed();
    // The grid was hidden and is shown now: the view takes its starting width.
    void shown();

private:
    QList<Row> m_rows;
    bool m_visible = false;
};

// The grid of names and values: column 0 the names (read-only), column 1 the values.
class TvxBindGrid : public TvxStringGrid
{
    Q_OBJECT
public:
    explicit TvxBindGrid(TvxBindValues *values, QWidget *parent = nullptr);
    TvxBindValues *values() const { return m_values; }

private:
    void syncFromValues();
    void takeStartingWidth();
    void cellEdited(QTableWidgetItem *item);

    QPointer<TvxBindValues> m_values;
    bool m_syncing = false;
};
