/*
 * Edits the script name table in a window of its own, built on TvxForm. ShowNameTable opens it
 * application-modal and runs a local event loop until the window object is destroyed, so the call
 * blocks while the window is open. The table work is done by m_editor. The two functions it is
 * given at construction point the TfraData grid at a SQL text and requery it, or close the grid's
 * result. Editing owner or name feeds m_editor and closes it. m_filling and m_switching keep
 * handlers quiet while the code itself changes the combos or the connection.
 */
#include "frames/fnametbl.h"

#include "app/foption.h"
#include "app/vxerror.h"
#include "app/vxhost.h"
#include "core/dbconnection.h"
#include "core/vxconnection.h"
#include "frames/fillcombo.h"
#include "frames/foutscr.h"
#include "frames/rdata.h"
#include "oracle/ociquery.h"

#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("スクリプト名テーブル");

// Puts a caption and a control on one margin-free row, with the control taking the spare width.
QWidget *labelled(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(caption, panel));
    row->addWidget(control, 1);
    return panel;
}
} // namespace

void TfrmNameTable::ShowNameTable(VxConnection *connection, QWidget *parent)
{
    if (!connection)
        return;
    // Over the main window rather than in its document area: the window is modal.
    if (!parent)
        if (VxMainHost *main = VxMainHost::instance())
            parent = main->hostWindow();
    // The QPointer becomes null if the window is destroyed while it is being shown.
    QPointer<TfrmNameTable> window = new TfrmNameTable(connection, parent);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    QEventLoop loop;
    // The window's destruction is what ends the wait below.
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // If the window were already gone, destroyed would never reach the loop and exec() would never
    // return, so the loop runs only while the window still exists.
    if (window)
        loop.exec();
}

void TfrmNameTable::registerOpeners()
{
    // Opened from the options window, the table uses whatever connection the main host has
    // current; with no host, nothing opens.
    TfrmOption::setNameTableHandler([](QWidget *parent) {
        if (VxMainHost *main = VxMainHost::instance())
            ShowNameTable(main->currentConnection(), parent);
    });
    TfrmOutputScript::setNameTableOpener(
        [](VxConnection *connection, QWidget *parent) { ShowNameTable(connection, parent); });
}

// The base is first parented to the connection's window; setParent below replaces that parent.
// m_editor starts without a connection until applyConnection gives it one.
TfrmNameTable::TfrmNameTable(VxConnection *connection, QWidget *parent)
    : TvxForm(connection ? connection->connectionWindow() : nullptr), m_fraData(new TfraData(this)),
      m_btnCommit(new QPushButton(QStringLiteral("登録(&C)"), this)),
      m_btnExit(new QPushButton(QStringLiteral("終了(&X)"), this)),
      m_btnInstData(new QToolButton(this)), m_cmbSchema(new TvxFillingComboBox(this)),
      m_cmbName(new TvxFillingComboBox(this)),
      m_editor(nullptr, {[this](const QString &sql) {
                             m_fraData->SetBaseSQL(sql);
                             m_fraData->Requery();
                         },
                         [this] { m_fraData->CloseResult(); }})
{
    setObjectName(QStringLiteral("frmNameTable"));
    // A window of its own over the main window, not a page of the document area.
    setParent(parent, Qt::Window);
    setConnection(connection);
    setFormTitle(kTitle);
    setPlacementKey(QLatin1String(kPlacementKey));
    setDesignSize(QSize(640, 440));

    m_fraData->setObjectName(QStringLiteral("fraData"));
    m_btnCommit->setObjectName(QStringLiteral("btnCommit"));
    m_btnExit->setObjectName(QStringLiteral("btnExit"));
    m_btnInstData->setObjectName(QStringLiteral("btnInstData"));
    m_btnInstData->setText(QStringLiteral("初期データ"));
    m_btnInstData->setToolTip(QStringLiteral("初期データを登録する"));
    m_btnInstData->setEnabled(false);
    auto *selector = new QComboBox(this);
    selector->setObjectName(QStringLiteral("cmbDBName"));
    m_cmbSchema->setObjectName(QStringLiteral("cmbSchema"));
    m_cmbName->setObjectName(QStringLiteral("cmbName"));
    // Both combos accept typed text and are wide enough for 16 characters.
    for (QComboBox *box :
         {static_cast<QComboBox *>(m_cmbSchema), static_cast<QComboBox *>(m_cmbName)}) {
        box->setEditable(true);
        box->setMinimumContentsLength(16);
    }

    auto *commands = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_btnCommit), static_cast<QWidget *>(m_btnExit),
                       static_cast<QWidget *>(m_btnInstData)}) {
        w->setMinimumWidth(78);
        commands->addWidget(w);
    }
    commands->addWidget(labelled(QStringLiteral("DataBase"), selector, this), 1);
    auto *names = new QHBoxLayout;
    names->addWidget(labelled(QStringLiteral("Owner"), m_cmbSchema, this), 1);
    names->addWidget(labelled(QStringLiteral("Name"), m_cmbName, this), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(commands);
    layout->addLayout(names);
    layout->addWidget(m_fraData, 1);

    // The owner list is read from the server each time it opens, through RunReported. With no
    // connection the list is empty.
    m_cmbSchema->setFiller([this] {
        QStringList users;
        if (DbConnection *db = m_editor.connection())
            RunReported([&] { db->GetUserList(users, true); });
        return users;
    });
    // Table names come from the owner currently typed in the schema box, so changing the owner
    // changes what this list offers.
    m_cmbName->setFiller([this] {
        QStringList tables;
        if (DbConnection *db = m_editor.connection())
            RunReported([&] {
                db->GetObjectNameList(tables, m_cmbSchema->currentText(), QStringLiteral("TABLE"));
            });
        return tables;
    });
    // Any typed change to owner or name, as well as a choice from the list, reaches partEdited.
    connect(m_cmbSchema, &QComboBox::editTextChanged, this, &TfrmNameTable::partEdited);
    connect(m_cmbName, &QComboBox::editTextChanged, this, &TfrmNameTable::partEdited);
    connect(m_btnCommit, &QPushButton::clicked, this, &TfrmNameTable::registerTable);
    connect(m_btnExit, &QPushButton::clicked, this, &TfrmNameTable::closeForm);
    connect(m_btnInstData, &QToolButton::clicked, this, &TfrmNameTable::insertInitialData);
    // The initial-data button follows whether the grid's query is active.
    connect(m_fraData, &TfraData::resultChanged, this, &TfrmNameTable::updateButtons);

    finishCreate();
    // The first load goes through RunReported, like the other server work in this window.
    RunReported([this] { applyConnection(); });
}

TfrmNameTable::~TfrmNameTable() = default;

// Does nothing without a connection. Otherwise it binds the editor and the grid to the connection,
// loads the saved owner and name, shows them, and reloads.
void TfrmNameTable::applyConnection()
{
    VxConnection *current = connection();
    if (!current)
        return;
    m_editor.setConnection(current->services());
    rebindQueries(current);
    m_editor.loadSetting();
    {
        // The combos are filled with m_filling set, so partEdited does not take the loaded text
        // back and close the editor.
        m_filling = true;
        m_cmbSchema->setEditText(m_editor.owner);
        m_cmbName->setEditText(m_editor.name);
        m_filling = false;
    }
    updateCaption();
    Reload(this);
}

void TfrmNameTable::cmbDBNameChange()
{
    // The base reloads with the old table; the new connection's own line comes first.
    m_switching = true;
    // While m_switching is set, Reload returns at once, so the grid loads only in applyConnection,
    // after the new connection's owner and name are in.
    TvxForm::cmbDBNameChange();
    m_switching = false;
    applyConnection();
}

void TfrmNameTable::updateCaption()
{
    VxConnection *current = connection();
    if (!current) {
        setWindowTitle(kTitle);
        return;
    }
    // The title shows owner.name @ connect string, taken from the editor and not from the combos.
    setWindowTitle(QStringLiteral("スクリプト名テーブル編集 - ") + m_editor.owner + u'.' +
                   m_editor.name + QStringLiteral(" @ ") + current->connectString());
}

void TfrmNameTable::Reload(QObject *sender)
{
    (void)sender;
    if (m_switching)
        return;
    m_editor.reload();
    updateButtons();
}

// Typed owner and name replace the editor's and close it, so the grid no longer shows rows of the
// previous table until it is registered or reloaded.
void TfrmNameTable::partEdited()
{
    if (m_filling)
        return;
    m_editor.owner = m_cmbSchema->currentText();
    m_editor.name = m_cmbName->currentText();
    m_editor.close();
    updateButtons();
}

void TfrmNameTable::updateButtons()
{
    // Initial data can be added only while the grid's query is open.
    m_btnInstData->setEnabled(m_fraData->qryData()->Active());
}

// Registration errors go through RunReported. A missing name or owner moves the focus to the box
// that needs filling.
void TfrmNameTable::registerTable()
{
    RunReported([this] {
        using R = VxNameTable::Editor::Register;
        const R result = m_editor.registerTable();
        if (result == R::NameMissing)
            m_cmbName->setFocus();
        else if (result == R::OwnerMissing)
            m_cmbSchema->setFocus();
        updateCaption();
    });
    // Runs after RunReported as well, so the button state follows even a failed registration.
    updateButtons();
}

void TfrmNameTable::insertInitialData()
{
    RunReported([this] { m_editor.insertInitialData(); });
    updateButtons();
}

void TfrmNameTable::rebindQueries(VxConnection *connection)
{
    // The editor is closed and the grid's query unprepared before the database alias changes, so
    // nothing stays prepared against the old connection.
    m_editor.close();
    m_fraData->qryData()->Unprepare();
    if (connection)
        m_fraData->qryData()->SetDatabaseName(connection->mainAlias());
}

void TfrmNameTable::closeQueries()
{
    // The grids let go of the rows before the window goes.
    m_fraData->CloseResult();
}
