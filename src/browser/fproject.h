// Projects: named groups of schemas of one database, kept in the settings store under
// PROJECT\<connect string>\<name> with the schemas one per line in "Schema".
#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace Projects {
// "\Software\Corvane\RU8Z\PROJECT\" + connect string (+ "\" + name).
QString keyPath(const QString &connectString, const QString &name = QString());
// The projects of a connect string, in the store's order.
QStringList names(const QString &connectString);
// The "Schema" lines of a project; empty when it does not exist.
QStringList schemas(const QString &connectString, const QString &name);
// Creates the key when missing and writes "Schema" (lines joined by CR LF).
bool save(const QString &connectString, const QString &name, const QStringList &schemas);
bool remove(const QString &connectString, const QString &name);
} // namespace Projects

// The project dialog: a name and the member schemas checked in the user list.
class TfrmProject : public QDialog
{
    Q_OBJECT
public:
    // userList: the browser's users with "PUBLIC" last; name empty for a new project.
    TfrmProject(QWidget *parent, const QString &connectString, const QStringList &userList,
                const QString &name);

    QString projectName() const;
    QStringList checkedSchemas() const;
    // Validates like the register button; true when the dialog may close with OK.
    bool validate();
    // Writes the project of the name now in the field.
    bool saveProject() const;

private:
    QString m_connectString;
    QLineEdit *m_name;
    QListWidget *m_users;
};
