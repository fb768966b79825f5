// A small query result window: one SELECT typed in a text box, its result in the
// result frame. For trying results on a connection without the SQL window.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class TfraData;

class TfrmQueryResult : public QWidget
{
    Q_OBJECT
public:
    // `databaseName`: the access layer's name of an open connection.
    explicit TfrmQueryResult(const QString &databaseName, QWidget *parent = nullptr);

    void setSQL(const QString &text);
    // Runs the text of the box in the frame; errors are shown.
    void run();
    TfraData *fraData() const { return m_frame; }

private:
    QPlainTextEdit *m_sql;
    QPushButton *m_exec;
    TfraData *m_frame;
};
