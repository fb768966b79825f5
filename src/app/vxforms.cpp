#include "app/vxforms.h"

#include "app/connlist.h"
#include "app/vxerror.h"
#include "app/vxhost.h"
#include "app/vxsub.h"
#include "core/dbconnection.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/settingsmessage.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "oracle/ociintf.h"
#include "oracle/ociquery.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The settings store's messages appear as message boxes wherever windows exist; the
// store itself (a core library) shows none.
void showSettingsMessage(const QString &text, int flags)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("%s", qPrintable(text));
        return;
    }
    MsgBox(text, flags);
}
const bool kSettingsMessagesShown = (setSettingsMessagePresenter(&showSettingsMessage), true);

} // namespace

namespace {

const QString kWindowState = QStringLiteral("WindowState");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

} // namespace

TvxForm::TvxForm(QWidget *owner) : m_owner(owner), m_lowerNames(Settings::instance().UserLowerName)
{
    // A child window is freed whenever it closes.
    setAttribute(Qt::WA_DeleteOnClose);

    VxConnection *connection = nullptr;
    VxMainHost *host = VxMainHost::instance();
    const bool main = host && owner && owner == host->hostWindow();
    if (auto *browser = dynamic_cast<VxConnection *>(owner))
        connection = heldConnection(browser);
    else if (main)
        connection = host->currentConnection();
    else if (auto *form = qobject_cast<TvxForm *>(owner))
        connection = form->connection();
    setConnection(connection);

    // The main window frees its children itself; any other owner takes its windows along.
    if (owner && !main)
        connect(owner, &QObject::destroyed, this, &TvxForm::ownerDestroyed);
}

TvxForm::~TvxForm()
{
    // Freed without its frame (an owner that went, a failed construction): the empty
    // frame goes too, once whatever is deleting us has finished.
    if (m_subWindow) {
        QPointer<QMdiSubWindow> frame = m_subWindow;
        QTimer::singleShot(0, qApp, [frame] {
            if (frame && !frame->widget())
                frame->deleteLater();
        });
    }
}

// ---------------------------------------------------------------------------------
// Construction

void TvxForm::rebindQueries(VxConnection *connection)
{
    const QString alias = connection ? connection->mainAlias() : QString();
    for (QObject *child : findChildren<QObject *>()) {
        if (auto *query = dynamic_cast<TOCIDataSet *>(child)) {
            // A prepared statement keeps the query attached to its old connection.
            query->releaseConnection();
            query->SetDatabaseName(alias);
        }
    }
}

void TvxForm::closeQueries()
{
    // Queries close before their connection can go.
    for (QObject *child : findChildren<QObject *>())
        if (auto *query = dynamic_cast<TOCIDataSet *>(child))
            query->Close();
}

void TvxForm::finishCreate()
{
    if (m_created)
        return;
    applySettingsToControls();

    VxMainHost *main = VxMainHost::instance();
    if (main && !parentWidget()) {
        m_subWindow = main->addChildWindow(this);
        // The frame's close button must ask this window first (see closeEvent).
        m_subWindow->installEventFilter(this);
        if (m_typeCode != 0)
            m_subWindow->setWindowIcon(windowIcon());
    }

    m_selector = findChild<QComboBox *>(QStringLiteral("cmbDBName"));
    if (m_selector) {
        m_selectorList = std::make_unique<TvxConnectionList>(m_selector);
        fillSelector();
        // Only the user's choice counts; refilling the list is no change of connection.
        connect(m_selector, &QComboBox::activated, this,
                [this] { RunReported([this] { cmbDBNameChange(); }); });
    }

    m_created = true;
    rebindQueries(connection());
    updateCaption();
    LoadPlacement();
    if (m_subWindow && !m_subWindow->isVisible())
        m_subWindow->show();
}

void TvxForm::applySettingsToControls()
{
    const QList<QWidget *> controls = findChildren<QWidget *>();
    for (QWidget *control : controls) {
        ApplyEditorSettings(control);
        ApplyGridSettings(control);
        if (!m_lowerNames)
            continue;
        // Lower-case names must be typeable where names are entered.
        if (auto *edit = qobject_cast<TvxStrEdit *>(control))
            edit->setForceUpper(false);
        else if (auto *combo = qobject_cast<TvxComboBox *>(control))
            combo->setForceUpper(false);
    }
}

void TvxForm::connectionClosing()
{
    setModified(false);
    ownerDestroyed();
}

void TvxForm::ownerDestroyed()
{
    m_owner = nullptr;
    hide();
    if (m_subWindow) {
        m_subWindow->hide();
        m_subWindow->deleteLater();
    } else {
        deleteLater();
    }
}

// ---------------------------------------------------------------------------------
// Connection

VxConnection *TvxForm::connection() const
{
    if (m_hasConnectionWindow && !m_connectionWindow)
        return nullptr;
    return m_connection;
}

void TvxForm::setConnection(VxConnection *connection)
{
    if (connection == this->connection() && connection == m_connection)
        return;
    m_connection = connection;
    m_connectionWindow = connection ? connection->connectionWindow() : nullptr;
    m_hasConnectionWindow = !m_connectionWindow.isNull();
    QObject::disconnect(m_closingWatch);
    // A window on a connection goes when it closes; the connection's own window (its
    // browser) closes it.
    if (DbConnection *db = connection ? connection->services() : nullptr;
        db && m_connectionWindow != this)
        m_closingWatch = connect(db, &DbConnection::closing, this, &TvxForm::connectionClosing);
    if (m_created)
        rebindQueries(connection);
}

void TvxForm::fillSelector()
{
    if (!m_selectorList)
        return;
    {
        const QSignalBlocker blocker(m_selector);
        m_selector->clear();
    }
    if (VxMainHost *main = VxMainHost::instance())
        for (VxBrowserView *listed : main->connections())
            m_selectorList->add(listed);
    m_selectorList->select(connection());
}

QWidget *TvxForm::createConnectionSelector(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("pnlDBName"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new QLabel(QStringLiteral(" データベース"), panel));
    auto *combo = new QComboBox(panel);
    combo->setObjectName(QStringLiteral("cmbDBName"));
    combo->setMinimumWidth(180);
    row->addWidget(combo);
    return panel;
}

void TvxForm::cmbDBNameChange()
{
    VxConnection *chosen = m_selectorList ? m_selectorList->current() : nullptr;
    setConnection(chosen);
    updateCaption();
    // The active window's connection is the current one of the main window.
    VxMainHost *main = VxMainHost::instance();
    if (main && chosen && m_subWindow && main->mdiArea()->activeSubWindow() == m_subWindow)
        main->selectConnection(chosen);
    Reload(m_selector);
}

void TvxForm::DBChange(QObject *sender)
{
    (void)sender;
    if (!m_selectorList)
        return;
    fillSelector();
    VxConnection *current = connection();
    if (current && m_selectorList->indexOf(current) >= 0)
        return;
    // The connection was logged off: the window goes with it.
    setConnection(nullptr);
    closeForm();
}

// ---------------------------------------------------------------------------------
// Flags

void TvxForm::setTypeCode(int code)
{
    if (code == m_typeCode)
        return;
    m_typeCode = code;
    setWindowIcon(typeIcon(code));
    // The frame shows its own icon and does not follow the form's.
    if (m_subWindow)
        m_subWindow->setWindowIcon(windowIcon());
}

void TvxForm::setNewObject(bool on)
{
    m_newObject = on;
    ChangedIsNew();
}

// ---------------------------------------------------------------------------------
// Owner prefix

QString TvxForm::ownerPrefix(const QString &owner) const
{
    return ownerPrefix(owner, owner);
}

QString TvxForm::ownerPrefix(const QString &owner, const QString &referenceOwner) const
{
    const VxConnection *current = connection();
    return OwnerPrefix(owner, referenceOwner, false, 0, current ? current->userName() : QString(),
                       m_lowerNames);
}

// ---------------------------------------------------------------------------------
// Captions and the one-window rule

QString TvxForm::captionOf(const QString &title, const VxConnection *connection)
{
    if (!connection)
        return title;
    return title + QStringLiteral(" - ") + connection->displayName();
}

void TvxForm::setFormTitle(const QString &title)
{
    m_title = title;
    updateCaption();
}

void TvxForm::updateCaption()
{
    if (!m_title.isEmpty())
        setWindowTitle(captionOf(m_title, connection()));
}

void TvxForm::ensureSingleWindow(const char *className, const QString &caption)
{
    VxMainHost *main = VxMainHost::instance();
    if (main && main->findChildForm(className, caption, true))
        Abort();
}

// ---------------------------------------------------------------------------------
// Closing

namespace {
// The window's caption on a line of its own: with several windows open the question
// must say which one it is about.
int askCompile(const QString &caption)
{
    return MsgBox(QStringLiteral("情報が変更されています。コンパイルしますか？\n") + caption,
                  VxMb::YesNoCancel | VxMb::IconQuestion);
}
} // namespace

bool TvxForm::mayLeavePage(QObject *sender)
{
    if (!m_modified)
        return true;
    const int answer = askCompile(windowTitle());
    if (answer == VxMb::IdYes)
        RunReported([this, sender] { Compile(sender); });
    else if (answer == VxMb::IdNo)
        m_modified = false;
    return !m_modified;
}

void TvxForm::setupForm(const char *objectName, VxConnection *connection, int typeCode,
                        const char *placementKey)
{
    setObjectName(QLatin1String(objectName));
    if (connection)
        setConnection(connection);
    setTypeCode(typeCode);
    setPlacementKey(QString::fromLatin1(placementKey));
}

bool TvxForm::confirmDiscard()
{
    return MsgBox(QStringLiteral("全ての変更を取り消しますか？"),
                  VxMb::YesNo | VxMb::IconQuestion) == VxMb::IdYes;
}

QString TvxForm::ownerOrUser(const QString &owner) const
{
    if (!owner.isEmpty())
        return owner;
    const VxConnection *c = connection();
    return c ? c->userName() : QString();
}

bool TvxForm::CloseQuery()
{
    bool canClose = true;
    if (m_modified) {
        const int answer = askCompile(windowTitle());
        if (answer == VxMb::IdYes) {
            runCompileForClose();
            // A compile that failed or was abandoned leaves the window modified.
            canClose = !m_modified;
        } else if (answer != VxMb::IdNo) {
            canClose = false;
        }
    }
    if (canClose)
        SavePlacement();
    return canClose;
}

void TvxForm::runCompileForClose()
{
    RunReported([this] { Compile(this); });
}

bool TvxForm::closeForm()
{
    if (m_subWindow)
        return m_subWindow->close();
    return close();
}

void TvxForm::closeEvent(QCloseEvent *event)
{
    const bool fromFrame = std::exchange(m_containerClosing, false);
    if (m_closeAccepted) {
        event->accept();
        return;
    }
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    m_closeAccepted = true;
    closeQueries();
    event->accept();
    // Closed directly rather than through its frame: the frame closes as well.
    if (!fromFrame && m_subWindow)
        m_subWindow->close();
}

bool TvxForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_subWindow && event->type() == QEvent::Close)
        m_containerClosing = true;
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------
// Placement

QString TvxForm::placementPath(const QString &key)
{
    return QString::fromLatin1(Settings::kMainKey) + QStringLiteral("\\GUI\\") + key;
}

QSize TvxForm::sizeHint() const
{
    return m_designSize.isValid() ? m_designSize : QWidget::sizeHint();
}

QSize TvxForm::designSize() const
{
    return frameWidget()->sizeHint();
}

QWidget *TvxForm::frameWidget() const
{
    if (m_subWindow)
        return m_subWindow;
    return const_cast<TvxForm *>(this);
}

int TvxForm::windowStateCode() const
{
    const QWidget *frame = frameWidget();
    if (frame->isMinimized())
        return 1;
    if (frame->isMaximized())
        return 2;
    return 0;
}

int TvxForm::readPaneSize(const Registry &reg, const QString &name, int clientSize, int minimum)
{
    return std::max(reg.readInteger(name, clientSize / 2), minimum);
}

void TvxForm::LoadPlacement()
{
    if (m_placementKey.isEmpty())
        return;
    Registry reg;
    if (!reg.openKey(placementPath(m_placementKey), true))
        return;
    // A minimised window comes back normal.
    int state = reg.readInteger(kWindowState, 0) == 2 ? 2 : 0;
    // The stored size is the normal size even for a maximised window, which returns to
    // it when restored (its size is not written while it is maximised).
    const QSize design = designSize();
    QSize size(reg.readInteger(kWidth, design.width()), reg.readInteger(kHeight, design.height()));
    if (size.width() <= 0 || size.height() <= 0)
        size = design;

    QWidget *frame = frameWidget();
    QMdiArea *area = m_subWindow ? m_subWindow->mdiArea() : nullptr;
    if (area) {
        // Inside the visible area, title bar and all: a window out of reach is lost.
        const QSize visible = area->viewport()->size();
        if (visible.width() > 0 && visible.height() > 0) {
            size = size.boundedTo(visible);
            const QPoint at = m_subWindow->pos();
            m_subWindow->move(qBound(0, at.x(), qMax(0, visible.width() - size.width())),
                              qBound(0, at.y(), qMax(0, visible.height() - size.height())));
        }
        // Among maximised windows a new one opens maximised, as the others stay.
        if (QMdiSubWindow *active = area->activeSubWindow();
            active && active != m_subWindow && active->isMaximized())
            state = 2;
    }
    frame->resize(size);
    if (state == 2) {
        if (m_subWindow)
            m_subWindow->showMaximized();
        else
            setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TvxForm::SavePlacement()
{
    if (m_placementKey.isEmpty())
        return;
    Registry reg;
    if (!reg.openKey(placementPath(m_placementKey), true))
        return;
    const int state = windowStateCode();
    reg.writeInteger(kWindowState, state);
    if (state == 0) {
        const QWidget *frame = frameWidget();
        reg.writeInteger(kWidth, frame->width());
        reg.writeInteger(kHeight, frame->height());
    }
}
