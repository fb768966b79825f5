#pragma once

#include "app/vxchild.h"
#include "core/vxabort.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class Registry;
class TvxConnectionList;

// The base of every child window except the schema browser: ties the window to one
// connection, gives its controls the program-wide settings, keeps its placement under
// "GUI\<key>", asks before a modified definition is thrown away, and receives the main
// window's two broadcasts.
//
// Construction has two steps, because the controls of a derived window exist only
// after this constructor: the derived constructor builds its controls (and may call
// setConnection, setFormTitle, setPlacementKey, setDesignSize), then calls
// finishCreate(), which applies the settings to every control, places the window in the
// main window's document area, binds the queries and runs LoadPlacement. Call it from
// the most derived constructor, so that its overrides of LoadPlacement and the hooks run.
//
// A window that exists once per connection checks first, before it is created:
//
//     TvxForm::ensureSingleWindow<TfrmSession>(TvxForm::captionOf(title, connection));
//
// which brings an open one to the front and raises the silent abort (EAbort).
class TvxForm : public QWidget, public VxChildWindow
{
    Q_OBJECT
public:
    // The connection comes from the owner: a browser is the connection itself, the main
    // window gives its current connection, another TvxForm passes its own on. A window
    // is freed together with an owner that is not the main window.
    explicit TvxForm(QWidget *owner);
    ~TvxForm() override;

    QWidget *ownerWindow() const { return m_owner; }

    // ---- Connection --------------------------------------------------------------------
    // Null when none was given or the browser behind it is gone.
    VxConnection *connection() const;
    // When different: stores it and (once created) rebinds the window's queries.
    void setConnection(VxConnection *connection);
    VxConnection *childConnection() const override { return connection(); }

    // ---- Flags -------------------------------------------------------------------------
    int typeCode() const { return m_typeCode; }
    // "Set icon": when different, stores the code and takes the window icon from the
    // shared image list at that index.
    void setTypeCode(int code);
    bool isNewObject() const { return m_newObject; }
    // Stores the flag, then calls ChangedIsNew.
    void setNewObject(bool on);
    bool isModified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }
    // A copy of the setting UserLowerName taken at creation.
    bool lowerCaseNames() const { return m_lowerNames; }
    // What a window sets before it builds its controls: its object name, connection,
    // type code (and icon) and placement key.
    void setupForm(const char *objectName, VxConnection *connection, int typeCode,
                   const char *placementKey);

    // ---- Owner prefix of generated DDL -------------------------------------------------
    // The quoted owner and "." or an empty text: a window always writes the prefix of a
    // non-blank owner (scripts written without a window follow the TEXTOUT setting
    // Schema, see OwnerPrefix). The one-argument form uses the owner as its own
    // reference owner.
    QString ownerPrefix(const QString &owner) const;
    QString ownerPrefix(const QString &owner, const QString &referenceOwner) const;

    // ---- Captions and the one-window rule ----------------------------------------------
    // title + " - " + user + " @ " + connect string; the title alone without connection.
    static QString captionOf(const QString &title, const VxConnection *connection);
    QString formTitle() const { return m_title; }
    // Sets the fixed title and updates the caption.
    void setFormTitle(const QString &title);
    // Builds the caption from the title and the connection; windows that show one
    // object build theirs differently.
    virtual void updateCaption();
    // When the main window holds a window of the class with exactly this caption, it
    // comes to the front and the silent abort is raised; otherwise returns.
    static void ensureSingleWindow(const char *className, const QString &caption);
    template <class Window> static void ensureSingleWindow(const QString &caption)
    {
        ensureSingleWindow(Window::staticMetaObject.className(), caption);
    }

    // ---- Closing -------------------------------------------------------------------------
    // A modified window asks whether to compile (Yes/No/Cancel); Cancel, or Yes with the
    // window still modified afterwards, refuses. A window that may close has saved its
    // placement.
    bool CloseQuery() override;
    // Leaving a page of a modified window asks the same question: Yes compiles (with
    // `sender`), No discards the changes. True when the page may change: the window is
    // no longer modified.
    bool mayLeavePage(QObject *sender);
    // Reverting asks "discard all changes?"; true on Yes.
    static bool confirmDiscard();
    // The owner given, else the connected user.
    QString ownerOrUser(const QString &owner) const;
    // Closes the window and its frame in the document area (the frame's close button
    // does the same): asked first, freed when allowed. False when it refused.
    bool closeForm();

    // ---- The six operations, in their order ----------------------------------------------
    void ChangedIsNew() override {}
    void Compile(QObject *sender) override { (void)sender; }
    void Reload(QObject *sender) override { (void)sender; }
    // With a connection selector: copies the main window's list again and keeps the
    // window's connection selected; closes the window when it is no longer listed.
    void DBChange(QObject *sender) override;
    // The standard placement under GUI\<placement key>; nothing without a key.
    void LoadPlacement() override;
    void SavePlacement() override;

    // ---- Placement -----------------------------------------------------------------------
    QString placementKey() const { return m_placementKey; }
    void setPlacementKey(const QString &key) { m_placementKey = key; }
    // "\Software\Corvane\RU8Z\GUI\" + key.
    static QString placementPath(const QString &key);
    // Outer size used when no size is stored; the size hint of the form when unset.
    QSize designSize() const;
    void setDesignSize(const QSize &size) { m_designSize = size; }
    // 0 normal, 1 minimised, 2 maximised: the frame's state.
    int windowStateCode() const;
    // A splitter pane stored as its size: default half the client size, never below the
    // splitter's minimum.
    static int readPaneSize(const Registry &reg, const QString &name, int clientSize, int minimum);
    // The frame in the document area; null before finishCreate or in text output.
    QMdiSubWindow *subWindow() const { return m_subWindow; }
    // The widget whose state and size are the window's: the frame, else the form.
    QWidget *frameWidget() const;

    QSize sizeHint() const override;

protected:
    void finishCreate();
    // Where the window's query components are pointed at the connection's main alias
    // (closed, prepared statement released, alias set). Called by setConnection once
    // the window is created, and by finishCreate.
    virtual void rebindQueries(VxConnection *connection);
    // Where they are closed before the window is freed; called when closing is allowed.
    virtual void closeQueries();
    // The connection selector's change handler: binds the chosen connection, updates
    // the caption and reloads.
    virtual void cmbDBNameChange();
    QComboBox *connectionSelector() const { return m_selector; }
    // The panel " データベース" with the connection selector cmbDBName, which
    // finishCreate finds by its name and binds.
    static QWidget *createConnectionSelector(QWidget *parent);

    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySettingsToControls();
    void fillSelector();
    void ownerDestroyed();
    // The window's connection announced its closing: the window goes with it, unasked
    // (the logoff asked already).
    void connectionClosing();
    void runCompileForClose();

    QPointer<QWidget> m_owner;
    VxConnection *m_connection = nullptr;
    // The browser behind the connection: once it is gone the connection is too.
    QPointer<QWidget> m_connectionWindow;
    bool m_hasConnectionWindow = false;
    QMetaObject::Connection m_closingWatch;

    int m_typeCode = 0;
    bool m_newObject = false;
    bool m_modified = false;
    bool m_lowerNames = false;
    bool m_created = false;

    QString m_title;
    QString m_placementKey;
    QSize m_designSize;

    QPointer<QMdiSubWindow> m_subWindow;
    QPointer<QComboBox> m_selector;
    std::unique_ptr<TvxConnectionList> m_selectorList;
    bool m_containerClosing = false;
    bool m_closeAccepted = false;
};
