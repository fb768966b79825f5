#pragma once

// What every definition window builds alike: the command tool bar with the four
// standard actions and the name panel (owner and name, enabled for a new object), its
// caption, the connection and owner a window request stands for, and the compile flow
// (the model's issues, preview, execution, the copies before and after, reload).

#include "app/vxforms.h"
#include "ddl/ddlrun.h"
#include "ddl/defissue.h"
#include "ui/msgbox.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TvxComboBox;
class TvxStrEdit;
class VxConnection;
struct TvxWindowRequest;

struct TvxDefinitionChrome
{
    QToolBar *tolCmd = nullptr;
    QToolButton *btnCompile = nullptr, *btnDelete = nullptr, *btnRollback = nullptr,
                *btnExit = nullptr;
    QWidget *pnlName = nullptr;
    TvxComboBox *cmbSchema = nullptr;
    TvxStrEdit *txtName = nullptr;
};

// A text button of a tool bar; its objectName is `name`.
QToolButton *definitionToolButton(QWidget *parent, const char *name, const QString &text);
// The tool button that shows the storage frame, down as the ShowStorage setting says.
QToolButton *definitionStorageButton(QToolBar *bar);
// The four standard buttons of a window's chrome: Compile, Reload, `remove` and closing,
// each reporting what it throws.
void connectDefinitionChrome(TvxForm *form, const TvxDefinitionChrome &chrome,
                             std::function<void()> remove);
// Adds the tool bar (further buttons go after the four) and the name panel to `root`.
TvxDefinitionChrome buildDefinitionChrome(QWidget *form, QVBoxLayout *root);
// The source page "ソース" (tabSource) with its editor txtSource, added to `pages`.
QPlainTextEdit *addDefinitionSourcePage(QTabWidget *pages, QWidget **tab);
// Prints lines under a title through the print dialog ("TfrmPrint").
void printDefinitionText(QWidget *window, const QString &title, const QStringList &lines);
// The print button of a window with a source page: enabled only while that page is
// shown, so that no empty job starts; it prints the page's lines under `title`.
void connectDefinitionPrint(QWidget *window, QToolButton *button, QTabWidget *pages,
                            QWidget *sourcePage, std::function<QString()> title,
                            std::function<QStringList()> lines);
// A compile's input fault: the warning, the focus on the field (if any), the silent abort.
[[noreturn]] void definitionFault(const QString &text, QWidget *focus);
// The owner a window request names, else the connected user.
QString requestOwner(const TvxWindowRequest &request, const VxConnection *connection);
// The connection a window request stands for: the one it names, else the browser itself
// or the connection of the window that asks.
VxConnection *requestConnection(const TvxWindowRequest &request);
// type + " - " + owner + "." + name + " @ " + connect string; type + " - 新規" for a new one.
QString definitionCaption(const QString &type, const QString &owner, const QString &name,
                          const VxConnection *connection);

// A definition window: one object (owner and name as they stand), and the compile flow
// every such window runs.
class TvxDefinitionForm : public TvxForm
{
    Q_OBJECT
public:
    // An empty name is a new object.
    TvxDefinitionForm(QWidget *owner, const QString &name, const QString &objectOwner);
    // The owner the window was opened for, else the connected user.
    virtual QString objectOwner() const;
    void updateCaption() override;
    // Reload: a modified definition is thrown away only when the user agrees.
    void Reload(QObject *sender) override;

    // The connection and owner a window request stands for; when the window of that
    // object is open already, it comes to the front instead (the silent abort).
    template <class Window>
    static std::pair<VxConnection *, QString> openRequest(const TvxWindowRequest &request)
    {
        VxConnection *connection = requestConnection(request);
        const QString owner = requestOwner(request, connection);
        if (!request.objectName.isEmpty())
            ensureSingleWindow<Window>(Window::captionFor(owner, request.objectName, connection));
        return {connection, owner};
    }

protected:
    // Reads the object again into the controls (for the page shown).
    virtual void reloadDefinition() = 0;
    // The type in the caption ("TABLE"); empty: the window builds its caption itself.
    virtual QString captionType() const { return QString(); }
    // The owner and name of a new object as the name panel holds them, else as opened.
    QString enteredOwner() const;
    QString enteredName() const;

    // After the controls are built: the new-object flag, the settings, the place in the
    // main window, and the first page of `pages` (when the window has pages).
    void finishDefinition(QTabWidget *pages, int page);
    // Another page was clicked: a modified page may be left only when the user agrees;
    // then the window reads its object for the new page.
    void pageChanging(int index);
    // After the page question, whichever way it went (m_page is the page shown).
    virtual void pageSwitched() {}
    // The tool bar's states after a change of page or content.
    virtual void updateActions() {}
    // An edit made by the user (not while the window fills its controls).
    virtual void markModified();
    // The source page's text changed: an edit when that page is the one shown.
    void sourceEdited(int sourcePage);
    // Delete: asks "オブジェクトを削除しますか？" naming owner.name on the next line (with
    // the check boxes given), runs the
    // statement `drop` makes of their answers, says so and closes the window. Nothing
    // for a new object.
    void dropObject(const std::function<QString(const QList<TvxCheckItem> &)> &drop,
                    QList<TvxCheckItem> options = {});
    QTabWidget *m_pages = nullptr;
    int m_page = 0;
    bool m_filling = false; // the controls are being filled: no edit of the user's

    // Shows the first issue (its text, the focus on its control and cell) and ends the
    // compile with the silent abort; returns when there is none.
    void reportIssues(const TvxDefinitionIssues &issues);

    struct CompilePlan
    {
        QString owner, name;             // the object after the compile
        QString beforeOwner, beforeName; // as it stands (its copy before); empty: the same
        QStringList script;
        QSet<int> mustSucceed;
        bool preview = true;        // shown (and editable) in the preview dialog first
        bool unchangedInfo = false; // "no change" with the information icon
        // Called with the script as the preview leaves it (the user may have edited it).
        std::function<void(CompilePlan &)> previewed;
    };
    enum class CompileEnd { Unchanged, Cancelled, Failed, Done };
    // An empty script says "変更箇所が見つかりませんでした。" (Unchanged). Otherwise the
    // preview (Cancelled), the copy before of an existing object, the execution dialog
    // once it is free, and after a run without error the copy after (Done, else Failed).
    CompileEnd runCompile(CompilePlan &plan, TvxDDLResult *result = nullptr);
    // What both flows do first: "no change", the preview, the copy before. A value when
    // the compile ends there.
    std::optional<CompileEnd> beginCompile(CompilePlan &plan);
    // runCompile and the usual end: unchanged, the window reads its object again (a
    // new one as it stands); done, it becomes the object compiled and reads it.
    CompileEnd compileAndReload(CompilePlan &plan, TvxDDLResult *result = nullptr);
    // Stored code (triggers, program units): the script runs on the connection as it
    // stands (after the preview, when asked), `ran` follows, and the server's compile
    // errors decide: `listErrors` shows them and tells whether there were any
    // ("コンパイルエラーが発生しました。", Failed), else "コンパイルは正常に終了しました。" and
    // the copy after (Done).
    CompileEnd runStoredCompile(CompilePlan &plan, const std::function<void()> &ran,
                                const std::function<bool()> &listErrors);
    // The copies of the window's object before and after a change (when the settings ask).
    void saveSourceCopy(bool after, const QString &owner, const QString &name);

    QString m_name, m_owner;
};
