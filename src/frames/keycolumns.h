#pragma once

// The key columns of an index or a key constraint picked from the table's columns: the
// key list ("インデックスの列") on the left, the buttons, the table's columns ("テーブルの列")
// on the right. Double click, Enter and Delete move columns as the buttons do.

#include <QStringList>
#include <QWidget>

class QListWidget;
class QToolButton;

class TvxKeyColumnPicker : public QWidget
{
    Q_OBJECT
public:
    // allButtons: "全て追加" and "全て削除" besides "追加" and "削除".
    TvxKeyColumnPicker(QWidget *parent, bool allButtons);

    QStringList keyColumns() const;
    void setKeyColumns(const QStringList &columns);
    QStringList tableColumns() const;
    void setTableColumns(const QStringList &columns);
    void clear();

    // Adds the selected (or every) table column not yet in the key; removes the
    // selected (or every) key column.
    void add(bool all);
    void remove(bool all);

    QListWidget *lstIdxCol = nullptr, *lstTabCol = nullptr;
    QToolButton *btnInsAll = nullptr, *btnIns = nullptr, *btnDel = nullptr, *btnDelAll = nullptr;

signals:
    // The key changed through the picker (not through setKeyColumns).
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
