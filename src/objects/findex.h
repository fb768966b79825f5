#pragma once

// The index definition window: the indexed table or cluster, the kind, uniqueness or
// bitmap, the key columns or expressions and the storage frame, read from the
// dictionary; the source page shows the CREATE script. A compile alters the physical
// attributes in place and drops and re-creates the index for anything else. The logic
// is in TvxIndexModel and TvxIndexDDL.

#include "app/vxforms.h"
#include "ddl/indexdef.h"
#include "objects/defwindow.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTextStream;
class QToolBar;
class QToolButton;
class TfraStorage;
class TvxCheckBox;
class TvxKeyColumnPicker;
class TvxComboBox;
class TvxStrEdit;
struct TvxWindowRequest;

class TfrmIndex : public TvxDefinitionForm, public TvxDefinitionChrome
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "INDEX";

    // openMode 0 and 2 show the definition page, 1 the source page. An empty name is a
    // new index of the owner on `tableName`.
    TfrmIndex(QWidget *owner, VxConnection *connection, const QString &tableName,
              const QString &name, const QString &objectOwner, int openMode);
    // The factory of the kind "TfrmIndex"; args "tableName" names the table of a new index.
    static QWidget *open(const TvxWindowRequest &request);
    static QString captionFor(const QString &owner, const QString &name,
                              const VxConnection *connection);

    void ChangedIsNew() override;
    void Compile(QObject *sender) override;
    // Asks, then drops the index and closes the window.
    void Delete();

    const TvxIndexModel &model() const { return m_model; }
    // The script a compile would run now (validation aside).
    QStringList compileScript();

    QToolButton *btnStorage = nullptr, *btnPrint = nullptr;
    QTabWidget *pagObject = nullptr;
    QWidget *tabDefine = nullptr, *tabSource = nullptr;
    QLabel *lblTable = nullptr;
    TvxComboBox *cmbTableOwner = nullptr, *cmbTableName = nullptr, *cmbIndexType = nullptr;
    TvxCheckBox *chkUnique = nullptr, *chkBitmap = nullptr;
    QStackedWidget *pagKind = nullptr;
    QWidget *tabNormal = nullptr, *tabCluster = nullptr, *tabFunc = nullptr, *tabDomain = nullptr;
    TvxKeyColumnPicker *pnlKeyColumns = nullptr;
    QListWidget *lstIdxCol = nullptr, *lstTabCol = nullptr;
    QToolButton *btnIns = nullptr, *btnDel = nullptr;
    QPlainTextEdit *txtFunc = nullptr;
    TfraStorage *fraStorage = nullptr;
    QPlainTextEdit *txtSource = nullptr;

protected:
    QString captionType() const override { return QStringLiteral("INDEX"); }
    void reloadDefinition() override { loadDefinition(); }

private:
    void buildControls();
    void loadDefinition();
    void loadTableColumns();
    void tableLeft();
    void kindChanged(int kind);
    void regenerateSource();
    void pullDefinition();
    TvxIndexDDLOptions ddlOptions() const;

    TvxIndexModel m_model;
    QString m_tableName;
    QString m_columnsFor; // owner + "." + table of the loaded table columns
};
