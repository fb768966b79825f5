#pragma once

// The report definition editor "レポート定義": one tab per definition file, the
// definition's fields and its header and detail grids. The work is
// XlsDefinitionEditor's; the window shows a form and reads it back.

#include "output/xlsdefedit.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QTabBar;
class QTableWidget;
class QToolButton;

class TfrmXLSSetup : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "XLSSETUP";
    explicit TfrmXLSSetup(const QString &folder, QWidget *parent = nullptr);

    XlsDefinitionEditor &editor() { return m_editor; }
    bool isChanged() const { return m_changed; }
    // The form as the controls hold it, and back.
    XlsDefinitionForm form() const;
    void showForm(const XlsDefinitionForm &form);

    // The commands (the toolbar's actions call these).
    bool registerDefinition();
    void addDefinition();
    void deleteDefinition();
    void revert();
    // Rebuilds the tabs from the files and shows the first.
    void rebuildTabs();
    // The type chosen: grids cleared, a default name when there is none.
    void typeChanged(int type);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // "GUI\\XLSSETUP": position, size and the grids' column widths (HEADER0-2, BODY0-2).
    void loadPlacement();
    void savePlacement() const;
    QTableWidget *grid(const char *name, const QString &caption);
    void fillGrid(QTableWidget *grid, const QList<XlsDefinitionForm::Row> &rows);
    QList<XlsDefinitionForm::Row> rowsOf(const QTableWidget *grid) const;
    void ensureTrailingRow(QTableWidget *grid);
    void showTab(int index);
    bool tabChanging(int index);
    // Unsaved changes: Yes registers, No discards, Cancel stays (false).
    bool askToSave();
    void markChanged();
    void updateButtons();
    void focusIssue(const XlsFormIssue &issue);

    XlsDefinitionEditor m_editor;
    QTabBar *m_tabs;
    QLineEdit *m_name, *m_form, *m_bodyTop, *m_bodyCount;
    QComboBox *m_type;
    QTableWidget *m_header, *m_body;
    QAction *m_register, *m_add, *m_delete, *m_revert, *m_exit;
    QString m_loadedName;
    bool m_changed = false;
    bool m_filling = false;
    int m_shown = -1;
};

// Registers the output windows ("TfrmXLSSetup", "TfrmPrint") with the window factories.
void registerOutputWindows();
