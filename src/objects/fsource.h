#pragma once

// The stored program source window: one editor for procedures, functions, packages,
// package bodies, types, type bodies and Java sources. It loads the stored text as a
// CREATE OR REPLACE statement, compiles the edited text directly, lists the compile
// errors and jumps to them, and hands executable units to procedure execution. The
// logic is in SourceDef (objects/sourcedef.h).

#include "objects/defwindow.h"

class QListWidget;
class QListWidgetItem;
class QSplitter;
class QToolBar;
class QToolButton;
class TvxComboBox;
class TvxEditor;
class TvxStrEdit;
struct TvxWindowRequest;

class TfrmSource : public TvxDefinitionForm
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "SOURCE";

    // An empty name is a new unit of the owner.
    TfrmSource(QWidget *owner, VxConnection *connection, int typeCode, const QString &name,
               const QString &objectOwner);
    // The factory of the kind "TfrmSource": brings an open window of the same unit to
    // the front (silent abort) or creates one.
    static QWidget *open(const TvxWindowRequest &request);
    static QString captionFor(int typeCode, const QString &owner, const QString &name,
                              const VxConnection *connection);

    void ChangedIsNew() override;
    void Compile(QObject *sender) override;
    void Reload(QObject *sender) override;
    void updateCaption() override;

    void Exec();
    void Delete();
    // Loads the error list; true when errors are listed.
    bool loadErrors();
    // Moves the caret to the place an error item names.
    void gotoError(QListWidgetItem *item);
    // Updates the enabled state of the actions.
    void updateActions() override;

    QString unitName() const { return m_name; }

    QToolBar *tolCmd = nullptr;
    QToolButton *btnCompile = nullptr, *btnExec = nullptr, *btnRollback = nullptr,
                *btnDelete = nullptr, *btnExit = nullptr, *btnGrant = nullptr, *btnCross = nullptr,
                *btnPrint = nullptr;
    QWidget *pnlName = nullptr;
    TvxComboBox *cmbSchema = nullptr;
    TvxStrEdit *txtName = nullptr;
    QSplitter *spl1 = nullptr;
    TvxEditor *txtSource = nullptr;
    QListWidget *lstError = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

protected:
    void reloadDefinition() override { loadSource(); }

private:
    void buildControls();
    void loadSource();
    void layoutErrors();
    void ownerLeft();
    void nameLeft();

    ;
    // The owner and name the editor text was last written with (new units).
    QString m_textOwner, m_textName;
};
