/*
 * Stores projects as keys of the settings store and edits one in a modal dialog. Each Projects
 * function opens a Registry on the path that keyPath builds and reads or writes the single
 * "Schema" value, whose lines are the member schemas. TfrmProject lists the given users and checks
 * those that schemas() returns for the name it was opened with. It accepts only when validate
 * passes, and the caller then uses saveProject to write the trimmed name now in the field together
 * with the checked schemas.
 */
#include "browser/fproject.h"

#include "core/registry.h"
#include "core/settings.h"
#include "ui/msgbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace Projects {

// With an empty name the path stops at the connect string's key, the parent whose subkeys names()
// lists. For example, connect string "X" and name "P" give the main key + "\PROJECT\X\P".
QString keyPath(const QString &connectString, const QString &name)
{
    QString path =
        QString::fromLatin1(Settings::kMainKey) + QStringLiteral("\\PROJECT\\") + connectString;
    if (!name.isEmpty())
        path += QLatin1Char('\\') + name;
    return path;
}

QStringList names(const QString &connectString)
{
    Registry reg;
    // An empty connect string yields no names instead of opening the PROJECT key itself. Unlike
    // save, this passes false, and a key that does not open gives an empty list.
    if (connectString.isEmpty() || !reg.openKey(keyPath(connectString), false))
        return {};
    return reg.keyNames();
}

QStringList schemas(const QString &connectString, const QString &name)
{
    Registry reg;
    // An empty name returns nothing, because keyPath would otherwise point at the connect string's
    // key instead of a project.
    if (name.isEmpty() || !reg.openKey(keyPath(connectString, name), false))
        return {};
    QString text = reg.readString(QStringLiteral("Schema"));
    // Turns CR LF, the separator save writes, into LF before splitting. Removing empty strings
    // then drops blank lines and the lone empty entry that an empty value splits into.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

bool save(const QString &connectString, const QString &name, const QStringList &schemas)
{
    Registry reg;
    if (!reg.openKey(keyPath(connectString, name), true))
        return false;
    // Joining with CR LF is the counterpart of the split in schemas(). An empty list writes an
    // empty value.
    return reg.writeString(QStringLiteral("Schema"), schemas.join(QStringLiteral("\r\n")));
}

bool remove(const QString &connectString, const QString &name)
{
    Registry reg;
    // No key is opened first; the result is whatever deleteKey reports for the project's path.
    return reg.deleteKey(keyPath(connectString, name));
}

} // namespace Projects

namespace {

// Typed names are upper case, as every name of the dictionary is.
class UpperCaseEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // The base class inserts the key first, and then the whole text is upper-cased. setText moves
    // the cursor to the end, so the position is saved and restored; for characters whose upper
    // case keeps the length, it still points at the same place.
    void keyPressEvent(QKeyEvent *event) override
    {
        QLineEdit::keyPressEvent(event);
        const QString upper = text().toUpper();
        if (upper != text()) {
            const int pos = cursorPosition();
            setText(upper);
            setCursorPosition(pos);
        }
    }
};

} // namespace

// Builds the widgets, loads the existing members for name and wires OK through validate. The
// dialog itself writes nothing to the store.
TfrmProject::TfrmProject(QWidget *parent, const QString &connectString, const QStringList &userList,
                         const QString &name)
    : QDialog(parent), m_connectString(connectString)
{
    setObjectName(QStringLiteral("frmProject"));
    setWindowTitle(QStringLiteral("プロジェクト"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setProperty("helpContext", 21300);
    setModal(true);

    m_name = new UpperCaseEdit(this);
    m_name->setObjectName(QStringLiteral("txtProject"));
    m_name->setText(name);
    // "\\" separates keys of the settings store: it cannot be part of a project's name.
    m_name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\]*")), m_name));
    m_users = new QListWidget(this);
    m_users->setObjectName(QStringLiteral("chkUserList"));
    for (const QString &user : userList) {
        auto *item = new QListWidgetItem(user, m_users);
        // Items can be checked but start unchecked; the loop below checks the current members.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Schemas that are no longer users find no entry and drop out when saved.
    const QStringList members = Projects::schemas(connectString, name);
    // Matching is exact and case-sensitive on the item text. For an empty name schemas() returns
    // nothing, so a new project starts with no schema checked.
    for (int i = 0; i < m_users->count(); ++i)
        if (members.contains(m_users->item(i)->text()))
            m_users->item(i)->setCheckState(Qt::Checked);

    auto *ok = new QPushButton(QStringLiteral("登録"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // OK does not close the dialog by itself: accept runs only when validate passes.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (validate())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("プロジェクト名"), this));
    layout->addWidget(m_name);
    layout->addWidget(new QLabel(QStringLiteral("所属スキーマ"), this));
    layout->addWidget(m_users);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setFixedSize(300, 360);
}

QString TfrmProject::projectName() const
{
    // Trimmed, so a name of only spaces counts as empty in validate and surrounding spaces never
    // reach the key path.
    return m_name->text().trimmed();
}

QStringList TfrmProject::checkedSchemas() const
{
    // Keeps list order, which is the order of userList.
    QStringList checked;
    for (int i = 0; i < m_users->count(); ++i)
        if (m_users->item(i)->checkState() == Qt::Checked)
            checked << m_users->item(i)->text();
    return checked;
}

bool TfrmProject::validate()
{
    // The name is checked before the schemas. Each failure shows a warning and moves focus to the
    // widget at fault.
    if (projectName().isEmpty()) {
        MsgBox(QStringLiteral("プロジェクト名を入力して下さい。"), VxMb::IconWarning);
        m_name->setFocus();
        return false;
    }
    if (checkedSchemas().isEmpty()) {
        MsgBox(QStringLiteral("所属するスキーマを最低一つは選択して下さい。"), VxMb::IconWarning);
        m_users->setFocus();
        return false;
    }
    return true;
}

bool TfrmProject::saveProject() const
{
    // Uses the name now in the field. If the user changed it from the name the dialog opened with,
    // a new key is written and the old key stays in place.
    return Projects::save(m_connectString, projectName(), checkedSchemas());
}
