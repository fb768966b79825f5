#pragma once

// The script name table of a connection's database: the table chosen by owner and
// name, shown and edited in the result frame, registered (created when missing) as the
// database's name table, and filled with initial rows.

#include "app/vxforms.h"
#include "frames/nametable.h"

class QPushButton;
class QToolButton;
class TfraData;
class TvxFillingComboBox;
class VxConnection;

class TfrmNameTable : public TvxForm
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "NAMETABLE";

    // Shows the window modally for the connection; nothing happens without one.
    static void ShowNameTable(VxConnection *connection, QWidget *parent = nullptr);
    // Lets the options dialog and the script output dialog open it.
    static void registerOpeners();

    // Not shown yet: ShowNameTable shows it, tests drive it as it is.
    TfrmNameTable(VxConnection *connection, QWidget *parent);
    ~TfrmNameTable() override;

    TfraData *fraData() const { return m_fraData; }
    const VxNameTable::Editor &editor() const { return m_editor; }

    // The buttons' work.
    void registerTable();
    void insertInitialData();

    void Reload(QObject *sender) override;
    void updateCaption() override;

protected:
    void cmbDBNameChange() override;
    void rebindQueries(VxConnection *connection) override;
    void closeQueries() override;

private:
    void applyConnection();
    void partEdited();
    void updateButtons();

    TfraData *m_fraData;
    QPushButton *m_btnCommit, *m_btnExit;
    QToolButton *m_btnInstData;
    TvxFillingComboBox *m_cmbSchema, *m_cmbName;
    VxNameTable::Editor m_editor;
    bool m_filling = false;
    bool m_switching = false;
};
