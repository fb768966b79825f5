#pragma once

// What every definition window builds alike: the command tool bar with the four
// standard actions and the name panel (owner and name, enabled for a new object), its
// caption, and the connection and owner a window request stands for.

#include <QString>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TvxComboBox;
class TvxForm;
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
