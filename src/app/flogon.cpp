#include "app/flogon.h"

#include "app/vxerror.h"

#include "core/vxabort.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxlist.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QStringList kModes = {QStringLiteral("NORMAL"), QStringLiteral("SYSDBA"),
                            QStringLiteral("SYSOPER")};

TvxStrEdit *upperEdit(QWidget *parent, const char *name)
{
    auto *e = new TvxStrEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setForceUpper(true);
    e->setMaxLength(255);
    return e;
}

} // namespace

TfrmLogon::TfrmLogon(const QStringList &serviceNames, QWidget *parent)
    : QDialog(parent), m_list(new TvxListView(this)), m_user(upperEdit(this, "txtUserID")),
      m_password(upperEdit(this, "txtPassword")), m_database(new TvxComboBox(this)),
      m_mode(new QComboBox(this)),
      m_save(new QCheckBox(QStringLiteral("接続先リストに登録する"), this)),
      m_actOk(new QAction(QStringLiteral("接続"), this)),
      m_actDel(new QAction(QStringLiteral("削除"), this))
{
    setObjectName(QStringLiteral("frmLogon"));
    setWindowTitle(QStringLiteral("ログオン"));
    setProperty("helpContext", 200);
    m_actOk->setObjectName(QStringLiteral("actOk"));
    m_actDel->setObjectName(QStringLiteral("actDel"));
    auto *actCancel = new QAction(QStringLiteral("キャンセル"), this);
    actCancel->setObjectName(QStringLiteral("actCancel"));

    m_list->setObjectName(QStringLiteral("lstUserID"));
    m_list->listModel()->setColumns({QStringLiteral("ユーザーID"), QStringLiteral("データベース")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setColumnWidth(0, 120);
    m_list->header()->setStretchLastSection(true);
    m_list->installEventFilter(this);

    // Kept as typed: current servers compare passwords exactly.
    m_password->setForceUpper(false);
    m_password->setEchoMode(QLineEdit::Password);
    m_database->setObjectName(QStringLiteral("cmbDatabase"));
    m_database->setEditable(true);
    m_database->setForceUpper(true);
    m_database->setMaxVisibleItems(20);
    m_database->addItems(serviceNames);
    m_database->setEditText(QString());
    if (m_database->lineEdit())
        m_database->lineEdit()->setMaxLength(255);
    m_mode->setObjectName(QStringLiteral("cmbMode"));
    m_mode->addItems(kModes);
    m_save->setObjectName(QStringLiteral("chkSave"));

    auto *btnDel = new QPushButton(m_actDel->text(), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    auto *btnOk = new QPushButton(m_actOk->text(), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(actCancel->text(), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ユーザーＩＤ"), this), 0, 0);
    grid->addWidget(m_user, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("パスワード"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("データベース"), this), 2, 0);
    grid->addWidget(m_database, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("接続モード"), this), 3, 0);
    grid->addWidget(m_mode, 3, 1);
    grid->addWidget(m_save, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *listHead = new QHBoxLayout;
    listHead->addWidget(new QLabel(QStringLiteral("接続先リスト"), this));
    listHead->addStretch();
    listHead->addWidget(btnDel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(listHead);
    layout->addWidget(m_list);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(420, 420);

    connect(m_actOk, &QAction::triggered, this, &TfrmLogon::connectClicked);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    connect(m_actDel, &QAction::triggered, this, &TfrmLogon::deleteSelected);
    connect(btnOk, &QPushButton::clicked, m_actOk, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    connect(btnDel, &QPushButton::clicked, m_actDel, &QAction::trigger);
    connect(m_actOk, &QAction::changed, btnOk,
            [this, btnOk] { btnOk->setEnabled(m_actOk->isEnabled()); });
    connect(m_actDel, &QAction::changed, btnDel,
            [this, btnDel] { btnDel->setEnabled(m_actDel->isEnabled()); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmLogon::rowSelected);
    // Double-click and Enter in the list connect without the button's condition.
    connect(m_list, &QAbstractItemView::doubleClicked, this, &TfrmLogon::connectClicked);
    connect(m_user, &QLineEdit::textChanged, this, &TfrmLogon::updateActions);
    connect(m_password, &QLineEdit::textChanged, this, &TfrmLogon::updateActions);
    updateActions();
}

void TfrmLogon::prepare(const LogonRequest &request)
{
    if (!request.user.isEmpty()) {
        m_user->setText(request.user);
        m_password->setText(request.password);
        m_database->setText(request.database);
        m_mode->setCurrentIndex(qBound(0, request.mode, 2));
    } else {
        QString user, database;
        if (LogonStore::lastLogon(user, database)) {
            m_user->setText(user);
            m_database->setText(database);
        }
    }
    fillList();
    applyMatchingEntry();
}

void TfrmLogon::fillList()
{
    m_entries = LogonStore::entries();
    QList<TvxListItem> items;
    for (int i = 0; i < m_entries.size(); ++i) {
        TvxListItem item;
        item.texts = {m_entries[i].user, m_entries[i].database};
        item.data = i;
        items.append(item);
    }
    // Sorted by user with the locale's comparison.
    std::stable_sort(items.begin(), items.end(), [](const TvxListItem &a, const TvxListItem &b) {
        return QString::localeAwareCompare(a.texts.value(0), b.texts.value(0)) < 0;
    });
    m_list->listModel()->setItems(items);
    updateActions();
}

void TfrmLogon::applyMatchingEntry()
{
    for (const LogonEntry &e : m_entries)
        if (LogonStore::samePair(e.user, e.database, m_user->text(), m_database->text())) {
            m_password->setText(e.password);
            m_passwordFromStore = true;
            m_mode->setCurrentIndex(qBound(0, e.mode, 2));
        }
}

LogonRequest TfrmLogon::values() const
{
    LogonRequest r;
    r.user = m_user->text().trimmed();
    r.password = m_password->text().trimmed();
    r.database = m_database->text().trimmed();
    r.mode = m_mode->currentIndex();
    return r;
}

bool TfrmLogon::saveRequested() const
{
    return m_save->isChecked();
}

void TfrmLogon::connectClicked()
{
    m_user->setText(m_user->text().trimmed());
    m_password->setText(m_password->text().trimmed());
    m_database->setText(m_database->text().trimmed());
    if (m_user->text().isEmpty()) {
        MsgBoxFmt(QStringLiteral("%sを入力して下さい。"), {QStringLiteral("ユーザー名")},
                  VxMb::IconWarning);
        m_user->setFocus();
        return;
    }
    if (m_database->text().isEmpty()) {
        MsgBoxFmt(QStringLiteral("%sを入力して下さい。"), {QStringLiteral("データベース")},
                  VxMb::IconWarning);
        m_database->setFocus();
        return;
    }
    accept();
}

void TfrmLogon::rowSelected()
{
    const QList<int> rows = m_list->selectedRows();
    if (!rows.isEmpty()) {
        const LogonEntry &e = m_entries.at(m_list->listModel()->item(rows.first()).data.toInt());
        m_user->setText(e.user);
        m_database->setText(e.database);
        m_password->setText(e.password);
        m_mode->setCurrentIndex(qBound(0, e.mode, 2));
    }
    updateActions();
}

void TfrmLogon::deleteSelected()
{
    const QList<int> rows = m_list->selectedRows();
    if (rows.isEmpty())
        return;
    const int index = m_list->listModel()->item(rows.first()).data.toInt();
    LogonStore::remove(m_entries.at(index).key);
    m_list->listModel()->removeRows(rows.first(), 1);
    updateActions();
}

void TfrmLogon::updateActions()
{
    m_actOk->setEnabled(!m_user->text().isEmpty() && !m_password->text().isEmpty());
    m_actDel->setEnabled(!m_list->selectedRows().isEmpty());
}

bool TfrmLogon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            connectClicked();
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (m_actDel->isEnabled())
                m_actDel->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool runLogon(QWidget *parent, LogonRequest request, const QStringList &serviceNames,
              const LogonConnector &connect)
{
    for (;;) {
        TfrmLogon dialog(serviceNames, parent);
        dialog.prepare(request);
        if (request.automatic) {
            // The passed mode wins over a stored entry's in automatic mode.
            dialog.findChild<QComboBox *>(QStringLiteral("cmbMode"))
                ->setCurrentIndex(qBound(0, request.mode, 2));
        } else if (dialog.exec() != QDialog::Accepted) {
            return false;
        }
        LogonRequest values = dialog.values();
        // A password handed over by the command line travels as written.
        if (request.automatic && !dialog.passwordFromStore())
            values.password = request.password.trimmed();
        try {
            connect(values);
            LogonStore::setLastLogon(values.user, values.database);
            if (dialog.saveRequested())
                LogonStore::save({values.user, values.database, values.password, values.mode, {}},
                                 dialog.entries());
            return true;
        } catch (const EAbort &) {
            return false;
        } catch (const std::exception &e) {
            ShowException(e);
            request = values;
            request.automatic = false;
        }
    }
}
