/*
 * The window that runs a stored procedure, function or package member and shows its arguments as
 * an editable tree. On creation it lists the object's members when it has any, loads the chosen
 * member's arguments into an ExecProc::ArgumentTree, and mirrors the tree in lstParam, where each
 * item carries its node index. One line editor floats over the value column of the current item
 * and writes into the tree. Execute enables DBMS_OUTPUT, sets the generated block on qryExec,
 * binds, runs, and writes the parameter values and output lines into txtOutput.
 */
#include "plsql/fexecprc.h"

#include "app/mainicons.h"
#include "app/vxerror.h"
#include "app/vxhost.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/dbmsoutput.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "oracle/ociquery.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text)
{
    // Kept so that every button of the toolbar is made in one place.
    return textToolButton(parent, name, text);
}

// Items store their node index under this role in ColName and the node's image in ColType.
constexpr int kNodeRole = Qt::UserRole + 1;

// The node image: the argument's direction.
QIcon directionIcon(int image)
{
    switch (image) {
    case ExecProc::ImageResult:
        return glyphIcon(QStringLiteral("R"), QColor(0x80, 0x40, 0xc0));
    case ExecProc::ImageOut:
        return glyphIcon(QStringLiteral("O"), QColor(0xc0, 0x60, 0x20));
    case ExecProc::ImageInOut:
        return glyphIcon(QStringLiteral("IO"), QColor(0x20, 0x90, 0x60));
    default:
        return glyphIcon(QStringLiteral("I"), QColor(0x20, 0x60, 0xc0));
    }
}

} // namespace

TfrmExecProc::TfrmExecProc(QWidget *owner, VxConnection *connection, int typeCode,
                           const QString &schema, const QString &name)
    : TvxForm(owner), m_schema(schema), m_name(name)
{
    // setupForm receives the type code that buildControls then reads through hasMembers.
    setupForm("frmExecProc", connection, typeCode, kPlacementKey);
    buildControls();
    finishCreate();
    updateCaption();
    // Members come before the arguments because loadArguments reads cmbObj's current entry.
    if (hasMembers())
        fillMembers();
    loadArguments();
}

QString TfrmExecProc::captionFor(const QString &schema, const QString &name,
                                 const VxConnection *connection)
{
    // Also built by open before the window exists; the connect string is empty without a
    // connection.
    return QStringLiteral("ストアドプログラム実行 - ") + schema + QLatin1Char('.') + name +
           QStringLiteral(" @ ") + (connection ? connection->connectString() : QString());
}

QWidget *TfrmExecProc::open(const TvxWindowRequest &request)
{
    VxConnection *connection = request.connection;
    // The connection comes from the request, else from the owner itself, else from the owner's
    // child connection; it may still be null.
    if (!connection)
        connection = dynamic_cast<VxConnection *>(request.owner);
    if (!connection)
        if (auto *child = dynamic_cast<VxChildWindow *>(request.owner))
            connection = child->childConnection();
    const QString schema =
        request.objectOwner.isEmpty() && connection ? connection->userName() : request.objectOwner;
    ensureSingleWindow<TfrmExecProc>(captionFor(schema, request.objectName, connection));
    return new TfrmExecProc(request.owner, connection, request.typeCode, schema,
                            request.objectName);
}

void TfrmExecProc::updateCaption()
{
    setWindowTitle(captionFor(m_schema, m_name, connection()));
}

bool TfrmExecProc::hasMembers() const
{
    // Everything other than a stand-alone procedure or function is treated as having members to
    // choose from.
    return typeCode() != VxType::Procedure && typeCode() != VxType::Function;
}

void TfrmExecProc::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    tolCmd = new QToolBar(this);
    tolCmd->setObjectName(QStringLiteral("tolCmd"));
    btnExec = toolButton(tolCmd, "btnExec", QStringLiteral("実行(&E)"));
    btnDebug = toolButton(tolCmd, "btnDebug", QStringLiteral("&DEBUG"));
    btnExit = toolButton(tolCmd, "btnExit", QStringLiteral("終了(&X)"));
    // The debugger comes later.
    btnDebug->setEnabled(false);
    for (QToolButton *b : {btnExec, btnDebug, btnExit})
        tolCmd->addWidget(b);
    root->addWidget(tolCmd);

    pnlName = new QWidget(this);
    pnlName->setObjectName(QStringLiteral("pnlName"));
    auto *nameRow = new QHBoxLayout(pnlName);
    nameRow->setContentsMargins(4, 2, 4, 2);
    nameRow->addWidget(new QLabel(QStringLiteral("Owner"), pnlName));
    cmbSchema = new TvxComboBox(pnlName);
    cmbSchema->setObjectName(QStringLiteral("cmbSchema"));
    cmbSchema->setEditable(true);
    // Owner and name are shown only; this window cannot change them.
    cmbSchema->setEditText(m_schema);
    cmbSchema->setEnabled(false);
    nameRow->addWidget(cmbSchema, 1);
    nameRow->addWidget(new QLabel(QStringLiteral("Name"), pnlName));
    txtName = new TvxStrEdit(pnlName);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setText(m_name);
    txtName->setReadOnly(true);
    nameRow->addWidget(txtName, 2);
    root->addWidget(pnlName);

    pnlObj = new QWidget(this);
    pnlObj->setObjectName(QStringLiteral("pnlObj"));
    auto *objRow = new QHBoxLayout(pnlObj);
    objRow->setContentsMargins(4, 2, 4, 2);
    objRow->addWidget(new QLabel(QStringLiteral("Object"), pnlObj));
    cmbObj = new QComboBox(pnlObj);
    cmbObj->setObjectName(QStringLiteral("cmbObj"));
    objRow->addWidget(cmbObj, 1);
    root->addWidget(pnlObj);
    // The member row is hidden for stand-alone programs.
    pnlObj->setVisible(hasMembers());

    splOutput = new QSplitter(Qt::Vertical, this);
    splOutput->setObjectName(QStringLiteral("splOutput"));
    lstParam = new QTreeWidget(splOutput);
    lstParam->setObjectName(QStringLiteral("lstParam"));
    lstParam->setHeaderLabels({QStringLiteral("引数"), QStringLiteral("データ型"),
                               QStringLiteral("値"), QStringLiteral("宣言")});
    lstParam->setRootIsDecorated(true);
    lstParam->header()->setSectionResizeMode(QHeaderView::Interactive);
    // As a child of the viewport the editor uses the same coordinates that visualItemRect returns;
    // the event filter handles its Return, Escape and focus-out.
    txtParam = new QLineEdit(lstParam->viewport());
    txtParam->setObjectName(QStringLiteral("txtParam"));
    txtParam->hide();
    txtParam->installEventFilter(this);
    txtOutput = new QPlainTextEdit(splOutput);
    txtOutput->setObjectName(QStringLiteral("txtOutput"));
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    splOutput->addWidget(lstParam);
    splOutput->addWidget(txtOutput);
    root->addWidget(splOutput, 1);

    qryExec = new TvxOraQuery(this);
    qryExec->setObjectName(QStringLiteral("qryExec"));

    // Running and reloading both go through RunReported, so what they throw is reported there.
    connect(btnExec, &QToolButton::clicked, this, [this] { RunReported([this] { Execute(); }); });
    connect(btnExit, &QToolButton::clicked, this, [this] { closeForm(); });
    connect(cmbObj, &QComboBox::currentIndexChanged, this,
            [this] { RunReported([this] { loadArguments(); }); });
    connect(lstParam, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { editNode(current); });
    // Column resizes and expanding or collapsing items move rows, so the editor is put back over
    // its cell.
    connect(lstParam->header(), &QHeaderView::sectionResized, this, [this] { placeEditor(); });
    connect(lstParam, &QTreeWidget::itemExpanded, this, [this] { placeEditor(); });
    connect(lstParam, &QTreeWidget::itemCollapsed, this, [this] { placeEditor(); });
}

void TfrmExecProc::fillMembers()
{
    VxConnection *c = connection();
    if (!c)
        return;
    m_members = ExecProc::membersFromRows(
        c->queryRows(QString::fromLatin1(ExecProc::memberSql()),
                     {{QStringLiteral("OWNER"), m_schema}, {QStringLiteral("NAME"), m_name}}));
    // Blocking signals keeps clearing and refilling the combo from reloading the arguments on each
    // change; the caller loads them once afterwards.
    const QSignalBlocker block(cmbObj);
    cmbObj->clear();
    for (const ExecProc::Member &m : m_members)
        cmbObj->addItem(m.name, m.overload);
    // The first member is chosen, or none when the object has no members.
    cmbObj->setCurrentIndex(m_members.isEmpty() ? -1 : 0);
}

QString TfrmExecProc::chosenOverload() const
{
    const int i = cmbObj->currentIndex();
    // The combo is filled from m_members in the same order, so its index addresses the same entry.
    return hasMembers() && i >= 0 && i < m_members.size() ? m_members[i].overload : QString();
}

void TfrmExecProc::loadArguments()
{
    VxConnection *c = connection();
    if (!c)
        return;
    const WaitCursor wait;
    const bool member = hasMembers();
    // A package without members has nothing to run.
    btnExec->setEnabled(!member || cmbObj->currentIndex() >= 0);
    if (member && cmbObj->currentIndex() < 0) {
        m_tree.clear();
        fillTree();
        return;
    }
    // Each entry keeps the OVERLOAD value it was listed with.
    const QString overload = chosenOverload();
    QList<std::pair<QString, QString>> binds{{QStringLiteral("OWNER"), m_schema},
                                             {QStringLiteral("NAME"), m_name}};
    if (member) {
        binds << std::pair{QStringLiteral("SUBNAME"), cmbObj->currentText()};
        // Without an overload neither the :OVERLOAD bind nor its condition is used.
        if (!overload.isEmpty())
            binds << std::pair{QStringLiteral("OVERLOAD"), overload};
    }
    const QList<QStringList> rows =
        c->queryRows(ExecProc::argumentSql(c->serverVersion(), member, !overload.isEmpty()), binds);
    m_tree.load(rows, c->userName());
    fillTree();
}

void TfrmExecProc::fillTree()
{
    // clear deletes the items, so the edited item and the editor are dropped first.
    m_editing = nullptr;
    txtParam->hide();
    lstParam->clear();
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < m_tree.count(); ++i) {
        const ExecProc::ArgNode &n = m_tree.node(i);
        QTreeWidgetItem *item =
            n.parent >= 0 ? new QTreeWidgetItem(items[n.parent]) : new QTreeWidgetItem(lstParam);
        item->setText(ColName, n.text());
        item->setText(ColType, n.dataType);
        item->setText(ColValue, n.value);
        item->setText(ColDeclared, n.declaredType);
        item->setData(ColName, kNodeRole, i);
        item->setData(ColType, kNodeRole, n.image);
        item->setIcon(ColName, directionIcon(n.image));
        items << item;
    }
    lstParam->expandAll();
    for (int c = 0; c < 4; ++c)
        lstParam->resizeColumnToContents(c);
    // The value column is at least 160 pixels wide so there is room to type.
    lstParam->setColumnWidth(ColValue, qMax(lstParam->columnWidth(ColValue), 160));
}

void TfrmExecProc::setValue(int node, const QString &value)
{
    if (node < 0 || node >= m_tree.count())
        return;
    m_tree.node(node).value = value;
    QTreeWidgetItemIterator it(lstParam);
    // A full scan over all items, since item order and node index need not line up.
    for (; *it; ++it)
        if ((*it)->data(ColName, kNodeRole).toInt() == node)
            (*it)->setText(ColValue, value);
}

void TfrmExecProc::storeEdit()
{
    if (!m_editing)
        return;
    // Nothing happens when no item is being edited.
    setValue(m_editing->data(ColName, kNodeRole).toInt(), txtParam->text());
}

void TfrmExecProc::editNode(QTreeWidgetItem *item)
{
    // The text typed for the previous item is stored before moving on, so switching items keeps
    // it.
    storeEdit();
    m_editing = nullptr;
    txtParam->hide();
    if (!item)
        return;
    const int node = item->data(ColName, kNodeRole).toInt();
    // Records and tables take their values in their fields.
    if (m_tree.node(node).isComposite())
        return;
    m_editing = item;
    txtParam->setText(m_tree.node(node).value);
    placeEditor();
    txtParam->show();
    txtParam->selectAll();
    txtParam->setFocus();
    // A mouse click gives the focus to the tree after this: take it back then.
    QTimer::singleShot(0, txtParam, [this] {
        if (txtParam->isVisible())
            txtParam->setFocus();
    });
}

void TfrmExecProc::placeEditor()
{
    if (!m_editing)
        return;
    QRect r = lstParam->visualItemRect(m_editing);
    // The rectangle is the item's row, narrowed to the value column's current place and width.
    r.setLeft(lstParam->header()->sectionViewportPosition(ColValue));
    r.setWidth(lstParam->columnWidth(ColValue));
    txtParam->setGeometry(r);
}

bool TfrmExecProc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtParam && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return stores the text and moves to the item below, whose editNode then opens the editor
        // there; the key is consumed either way.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            storeEdit();
            if (QTreeWidgetItem *below = lstParam->itemBelow(m_editing))
                lstParam->setCurrentItem(below);
            return true;
        }
        if (key->key() == Qt::Key_Escape && m_editing) {
            // Escape restores the node's stored value and keeps editing.
            txtParam->setText(m_tree.node(m_editing->data(ColName, kNodeRole).toInt()).value);
            return true;
        }
    }
    // Leaving the editor stores its text as well, so a click elsewhere keeps what was typed.
    if (watched == txtParam && event->type() == QEvent::FocusOut)
        storeEdit();
    return TvxForm::eventFilter(watched, event);
}

QStringList TfrmExecProc::readOutput()
{
    QStringList lines;
    // The call as this window has always sent it.
    static const QStringList call{QStringLiteral("BEGIN"),
                                  QStringLiteral("  DBMS_OUTPUT.GET_LINE(:LINE, :STATUS);"),
                                  QStringLiteral("END;")};
    // What was read before the server refused is still shown.
    try {
        // The session the call ran on.
        DbmsOutput::readLines(qryExec->DatabaseName(), lines, call);
    } catch (const EOCIErrorBase &) {
    }
    return lines;
}

void TfrmExecProc::Execute()
{
    VxConnection *c = connection();
    // A disabled run button means a package without members, so there is nothing to call.
    if (!c || !c->services() || !btnExec->isEnabled())
        return;
    // The value still in the editor is stored first so the run uses it.
    storeEdit();
    const WaitCursor wait;
    // DBMS_OUTPUT is enabled with the configured buffer size on the connection's services before
    // the block runs.
    c->services()->ExecStatement(QStringLiteral("BEGIN DBMS_OUTPUT.ENABLE(") +
                                 QString::number(Settings::instance().OutputBuf) +
                                 QStringLiteral("); END;"));
    const QString member = hasMembers() ? cmbObj->currentText() : QString();
    qryExec->Close();
    // Each run binds afresh: a parameter of the same name may now be another argument.
    qryExec->SetSQL(QStringList());
    qryExec->Params().Clear();
    // Positional binds of text cannot tell overloads apart: the chosen one is called by
    // its argument names.
    qryExec->SetSQL(m_tree.block(ExecProc::programName(m_schema, m_name, member, c->userName()),
                                 false, !chosenOverload().isEmpty()));
    // Binding comes after SetSQL so the block's parameters can be found; a bad date thrown here
    // ends Execute before the run, with nothing written to txtOutput.
    const QList<int> bound = m_tree.bind(*qryExec);
    bool failed = false;
    {
        // The status says what runs while it runs, and goes however the run ends.
        struct RunningStatus
        {
            RunningStatus() { show(QStringLiteral("ストアドプログラム実行中...")); }
            ~RunningStatus() { show(QString()); }
            static void show(const QString &text)
            {
                if (VxMainHost *host = VxMainHost::instance())
                    host->showStatus(text);
            }
        };
        try {
            const RunningStatus running;
            qryExec->ExecSQL();
            m_runState = Succeeded;
        } catch (const std::exception &e) {
            m_runState = Failed;
            failed = true;
            ShowException(e);
        }
    }
    txtOutput->setPlainText(
        ExecProc::resultsText(m_tree.parameterLines(*qryExec, bound), readOutput())
            .join(QLatin1Char('\n')));
    // Only after a successful run is DBMS_OUTPUT disabled and the message shown.
    if (!failed) {
        c->services()->ExecStatement(QStringLiteral("BEGIN DBMS_OUTPUT.DISABLE; END;"));
        MsgBox(QStringLiteral("プログラムを実行しました。"), VxMb::IconInformation);
    }
}

void TfrmExecProc::LoadPlacement()
{
    TvxForm::LoadPlacement();
    Registry reg;
    if (reg.openKey(placementPath(placementKey()), true)) {
        // The output pane's saved height, at least 40; the tree gets the rest of the window, also
        // at least 40.
        const int h = readPaneSize(reg, QStringLiteral("OutputHeight"), height(), 40);
        splOutput->setSizes({qMax(40, height() - h), h});
    }
}

void TfrmExecProc::SavePlacement()
{
    TvxForm::SavePlacement();
    Registry reg;
    // Stores the output pane's current height, which LoadPlacement reads back.
    if (reg.openKey(placementPath(placementKey()), true))
        reg.writeInteger(QStringLiteral("OutputHeight"), txtOutput->height());
}

void registerPlsqlWindows()
{
    // Windows of this class are created through open under the name "TfrmExecProc".
    TvxWindowFactories::instance().registerFactory(QStringLiteral("TfrmExecProc"),
                                                   &TfrmExecProc::open);
}
