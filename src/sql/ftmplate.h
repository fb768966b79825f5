#pragma once

// The SQL template window: the templates of one version as a tree of groups, and the
// chosen template with every template it refers to, to copy from. Read-only.

#include "sql/tmplfile.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TvxEditor;

class TfrmTemplate : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "TEMPLATE";

    // Opens a new window over the owner with the search text; throws when no version
    // can be read (the window is not shown then).
    static TfrmTemplate *open(QWidget *owner, const QString &searchText);

    explicit TfrmTemplate(QWidget *owner);

    // Reads the selected version and builds the tree. Throws when the file cannot be
    // read (the tree is left empty).
    void loadVersion();
    void buildTree();
    const TvxTemplateFile &file() const { return m_file; }

    QComboBox *cmbVersion;
    QLineEdit *txtFind;
    QTreeWidget *lstTemplate;
    TvxEditor *txtSQL;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showSelected();
    void fillVersions();

    TvxTemplateFile m_file;
    QList<TvxTemplateVersion> m_versions;
    QTimer *m_showDelay;
    QString m_builtFilter;
};
