#pragma once

// The registration dialog of user-defined commands: one command file shown at a time,
// saved over, added under a new name, deleted or reverted.

#include "core/usermenu.h"

#include <QDialog>
#include <QList>

class HotKeyEdit;
class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class TvxEditor;

class TfrmUserCommand : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHelpContext = 50400;

    explicit TfrmUserCommand(QWidget *parent = nullptr);

    // The window factory of the kind "TfrmUserCommand": the dialog, shown modally.
    static void registerWindow();

    QAction *action(const char *name) const;
    QListWidget *commandList() const { return m_lstCommand; }
    QLineEdit *nameEdit() const { return m_txtName; }
    QLineEdit *seqEdit() const { return m_txtSeq; }
    HotKeyEdit *hotKey() const { return m_hotCommand; }
    QCheckBox *dialogCheck() const { return m_chkDialog; }
    QCheckBox *errorCheck() const { return m_chkError; }
    QCheckBox *sqlWindowCheck() const { return m_chkSQLWindow; }
    TvxEditor *sqlEditor() const { return m_txtSQL; }
    bool isModified() const { return m_modified; }

    // The commands of the dialog (their actions call these).
    bool save();   // over the shown command
    bool add();    // under the name in the field
    void remove(); // the selected command, after the question
    void revert(); // the shown command again, after the question

    // Asks about unsaved changes first: Cancel, or a failed save, keeps the dialog.
    void reject() override;

private:
    void buildControls();
    void listCommands();
    void fillList(const QString &select);
    void showCommand(int row);
    void selectionChanged();
    // Validates and writes the fields; false when nothing was written.
    bool store();
    // The question before the shown command is left; false: stay.
    bool leaveModified();
    void setModified();
    void updateActions();

    QListWidget *m_lstCommand = nullptr;
    QLineEdit *m_txtName = nullptr;
    HotKeyEdit *m_hotCommand = nullptr;
    QLineEdit *m_txtSeq = nullptr;
    QCheckBox *m_chkDialog = nullptr;
    QCheckBox *m_chkError = nullptr;
    QCheckBox *m_chkSQLWindow = nullptr;
    TvxEditor *m_txtSQL = nullptr;

    QList<UserMenuEntry> m_entries; // the list's commands in menu order
    int m_shown = -1;               // row of the command shown
    QString m_shownName;
    bool m_modified = false;
    bool m_loading = false;
};
