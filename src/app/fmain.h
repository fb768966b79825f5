#pragma once

#include <QMainWindow>

class QMdiArea;

// The main window: one multiple-document area that holds every child window.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    QMdiArea *mdiArea() const { return m_mdiArea; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QMdiArea *m_mdiArea;
};
