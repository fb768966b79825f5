#pragma once

// The constraint definition window: a check, unique key, primary key or foreign key of a
// table, read from the dictionary; unique and primary keys carry the storage frame for
// their index. A compile drops and adds the constraint again (TvxConstraintScript writes
// the ADD CONSTRAINT script), except that a key other tables' foreign keys refer to has
// physical changes applied to its index instead.

#include "app/vxforms.h"
#include "ddl/constscript.h"
#include "objects/defwindow.h"

class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QTextStream;
class QToolBar;
class QToolButton;
class TfraStorage;
class TvxCheckBox;
class TvxKeyColumnPicker;
class TvxComboBox;
class TvxStrEdit;
class TvxStringGrid;
struct TvxWindowRequest;

class TfrmConst : public TvxDefinitionForm, public TvxDefinitionChrome
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "CONST";
    enum Type { TypeCheck = 0, TypeUnique, TypePrimary, TypeForeign };

    // An empty name is a new constraint on `tableName` of the owner.
    TfrmConst(QWidget *owner, VxConnection *connection, const QString &tableName,
              const QString &name, const QString &objectOwner);
    // The factory of the kind "TfrmConst"; args "tableName" names the table of a new one.
    static QWidget *open(const TvxWindowRequest &request);
    static QString captionFor(const QString &owner, const QString &table, const QString &name,
                              const VxConnection *connection);

    void ChangedIsNew() override;
    void Compile(QObject *sender) override;
    void Reload(QObject *sender) override;
    void updateCaption() override;
    void Delete();

    // The script a compile would run now (validation aside). `refused` is set, with the
    // script empty, when the change cannot be made.
    QStringList compileScript(QString *refused = nullptr);
    const TvxConstraintDefinition &loaded() const { return m_snapshot; }

    QToolButton *btnStorage = nullptr;
    QWidget *pnlDefine = nullptr, *pnlObj = nullptr;
    TvxCheckBox *chkEnabled = nullptr;
    TvxComboBox *cmbTableName = nullptr, *cmbConstType = nullptr;
    QStackedWidget *pagType = nullptr;
    QWidget *tabCheck = nullptr, *tabUnique = nullptr, *tabPrimary = nullptr, *tabForeign = nullptr;
    QPlainTextEdit *txtCheck = nullptr;
    QWidget *pnlColumns = nullptr; // the column editor, on the unique or primary page
    TvxKeyColumnPicker *pnlKeyColumns = nullptr;
    QListWidget *lstIdxCol = nullptr, *lstTabCol = nullptr;
    QToolButton *btnInsAll = nullptr, *btnIns = nullptr, *btnDel = nullptr, *btnDelAll = nullptr;
    TfraStorage *fraStorage = nullptr;
    TvxComboBox *cmbRefSchema = nullptr, *cmbRefTable = nullptr, *cmbRefIndex = nullptr;
    TvxCheckBox *chkCascade = nullptr;
    TvxStringGrid *grdForeign = nullptr;

    // The referenced key changed: the grid lists its columns, the own columns emptied.
    void referencedKeyChanged();

protected:
    void reloadDefinition() override { loadDefinition(); }

private:
    void buildControls();
    QWidget *buildColumnEditor();
    void loadDefinition();
    void typeChanged(int type, bool reloadLists);
    void loadTableColumns();
    void tableLeft();
    void fillForeignGrid(const QStringList &referenced, const QStringList &own);
    void pullDefinition(TvxConstraintDefinition &d) const;
    VxConnection *requireConnection() const;

    TvxConstraintScript m_script;
    TvxConstraintDefinition m_snapshot;
    QString m_tableName;
    QString m_columnsFor;
    QString m_refKeyFor;
};
