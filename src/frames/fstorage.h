#pragma once

// The storage frame: the physical attributes, partitions, cluster and temporary-table
// duration of the object of a definition window. The controls mirror a
// TvxStorageClause, which reads the dictionary and writes the DDL text; the frame never
// runs a statement that changes anything.

#include "ddl/storageclause.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class TvxCheckBox;
class TvxComboBox;
class TvxNumEdit;
class TvxRadioButton;
class TvxStrEdit;
class TvxStringGrid;
class VxConnection;

class TfraStorage : public QWidget
{
    Q_OBJECT
public:
    explicit TfraStorage(QWidget *parent = nullptr);

    // The owner's type, version and flags; the first SetObject builds the type list and
    // the control visibility from them.
    void setContext(const StorageContext &context);
    void setConnection(VxConnection *connection) { m_connection = connection; }
    // The table of an index or constraint, for local partitions.
    void setTableSource(const QString &owner, const QString &name);
    // For a table: ALL_TABLES' TEMPORARY flag and the kind of table.
    void setTableFlags(bool temporary, StorageTableKind kind);

    void SetObject(const QString &owner, const QString &name);
    void setPartitionQueryName(const QString &name);
    // btnField: the partition key's columns through the column picker.
    void pickPartitionKey();
    void LoadStorage();
    void LoadClusterColumns();
    void LoadTablePartitions();
    // Shows the fault's message, focuses its field and throws the silent abort.
    void ValidateStorage();
    void SaveBaseline();
    bool NeedsRecreate();
    void GetCreateClause(QStringList &lines);
    void GetAlterClause(QStringList &lines);
    void GetPartitionAlterScript(QStringList &lines);

    // The model after the controls' values are taken over.
    TvxStorageClause &clause();
    // The controls' values into the model (generation does it itself).
    void pull();
    // The model's values into the controls.
    void push();

    // Standard-page controls, filled by the owner from its own dictionary query.
    TvxComboBox *cmbStorageType = nullptr;
    TvxCheckBox *chkCache = nullptr, *chkLogging = nullptr;
    TvxNumEdit *txtPctFree = nullptr, *txtPctUsed = nullptr, *txtTrnInit = nullptr,
               *txtTrnMax = nullptr;
    TvxComboBox *cmbTBS = nullptr;
    TvxNumEdit *txtInit = nullptr, *txtNext = nullptr;
    TvxComboBox *cmbInit = nullptr, *cmbNext = nullptr;
    TvxNumEdit *txtPctInc = nullptr, *txtMin = nullptr, *txtMax = nullptr, *txtList = nullptr,
               *txtListG = nullptr;
    TvxComboBox *cmbBufPool = nullptr;
    TvxStrEdit *txtPartItem = nullptr;
    QToolButton *btnField = nullptr, *btnPartIns = nullptr, *btnPartDel = nullptr;
    TvxStringGrid *grdPartition = nullptr;
    TvxComboBox *cmbCluster = nullptr;
    QTreeWidget *lstColumn = nullptr;
    TvxRadioButton *rdoTransaction = nullptr, *rdoSession = nullptr;

signals:
    // Any change of a control; the owner sets its Modified flag.
    void changed();

private:
    void buildTypeList();
    void applyVisibility();
    void storageTypeChanged();
    void gridEdited(int row, int column);
    void insertPartition();
    void deletePartition();
    void fillClusterList();
    void fillTablespaceList();
    int rowTag(int row) const;
    void setRowTag(int row, int tag);
    void ensureEntryRow();

    TvxStorageClause m_clause;
    VxConnection *m_connection = nullptr;
    QString m_tableOwner, m_tableName;
    bool m_typeSet = false;
    bool m_filling = false;
    QWidget *pnlType = nullptr;
    QStackedWidget *pagStorage = nullptr;
    QWidget *tabDefault = nullptr, *tabPartition = nullptr, *tabCluster = nullptr,
            *tabTemporary = nullptr;
    QLabel *lblKind = nullptr;
    QList<QWidget *> m_pctUsed, m_freeLists, m_bufferPool;
};
