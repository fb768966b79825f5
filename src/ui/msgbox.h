#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QMessageBox;
class QWidget;

// Message-box flags and results keep their Windows integer values (stored settings and
// the scripted answers of tests rely on them); call sites name them.
namespace VxMb {
enum Flag : int {
    Ok = 0x0,
    OkCancel = 0x1,
    AbortRetryIgnore = 0x2,
    YesNoCancel = 0x3,
    YesNo = 0x4,
    RetryCancel = 0x5,
    CancelTryContinue = 0x6,
    TypeMask = 0xF,
    IconError = 0x10,
    IconQuestion = 0x20,
    IconWarning = 0x30,
    IconInformation = 0x40,
    IconMask = 0xF0,
    DefButton1 = 0x000,
    DefButton2 = 0x100,
    DefButton3 = 0x200,
    DefButton4 = 0x300,
    DefMask = 0xF00,
    // The combinations the program asks with.
    Question = YesNo | IconQuestion,                         // 36
    QuestionCancel = YesNoCancel | IconQuestion,             // 35
    DestructiveQuestion = YesNo | IconQuestion | DefButton2, // 292: "No" is the default
};
enum Result : int {
    IdOk = 1,
    IdCancel = 2,
    IdAbort = 3,
    IdRetry = 4,
    IdIgnore = 5,
    IdYes = 6,
    IdNo = 7,
    IdClose = 8,
    IdTryAgain = 10,
    IdContinue = 11,
};
// The result codes of the buttons a flag word shows, in their on-screen order.
QList<int> buttonsOf(int flags);
// The result that the default button of a flag word gives.
int defaultResultOf(int flags);
} // namespace VxMb

struct TvxCheckItem
{
    QString caption;
    bool checked = false;
};

// Shows the standard message box (caption: the application title) and returns the
// Windows result code of the pressed button.
int MsgBox(const QString &text, int flags = 0);
// MsgBox whose buttons, in their on-screen order, carry the given captions instead of
// the standard ones; the result codes stay those of the flag word's buttons.
int MsgBoxButtons(const QString &text, int flags, const QStringList &buttonCaptions);
// Formats like the classic format function (%s %d %u %x %f %.Nf %%), then MsgBox.
int MsgBoxFmt(const QString &format, const QVariantList &args, int flags = 0);
// A message with check boxes ("Check0", "Check1", ...) below the text; every item's
// state is written back. Returns the result code, 8 when no button applies.
int CheckMsgBox(const QString &text, int flags, QList<TvxCheckItem> &items);

// Builds (without showing) the box MsgBox would show, so that its buttons, icon and
// default button can be inspected.
QMessageBox *createMessageBox(const QString &text, int flags, QWidget *parent = nullptr);
QString VxFormat(const QString &format, const QVariantList &args);
// The caption of every box: the application title.
QString applicationTitle();

// Input boxes and file dialogs; all of them go through the dialog script when one is
// installed.
bool InputQuery(const QString &caption, const QString &prompt, QString &value);
QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue);
QString vxGetOpenFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                          const QString &filter = {});
QStringList vxGetOpenFileNames(QWidget *parent, const QString &caption, const QString &dir = {},
                               const QString &filter = {});
QString vxGetSaveFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                          const QString &filter = {});
QString vxGetExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = {});

// Test hook: while an instance lives, no modal box or dialog is shown. Every request is
// recorded and answered from the script in order; an empty script answers with the
// default button, a cancelled input box or a cancelled file dialog.
class TvxDialogScript
{
public:
    enum Kind { Message, CheckMessage, Input, OpenFile, OpenFiles, SaveFile, Folder };
    struct Request
    {
        Kind kind = Message;
        QString caption;
        QString text;  // message text or prompt
        int flags = 0; // message boxes
        QStringList checkCaptions;
        QStringList buttonCaptions; // boxes whose buttons carry the program's own words
        QString defaultValue;       // input boxes, start folder of file dialogs
        QString filter;
    };
    struct Answer
    {
        int result = 0;       // message boxes; 0 = the default button
        QList<bool> checks;   // check message boxes: new check states, if any
        bool accepted = true; // input boxes and file dialogs
        QStringList values;   // input text or chosen paths
    };

    TvxDialogScript();
    ~TvxDialogScript();
    TvxDialogScript(const TvxDialogScript &) = delete;
    TvxDialogScript &operator=(const TvxDialogScript &) = delete;

    static TvxDialogScript *current();

    void answer(int result) { m_answers.append(Answer{result, {}, true, {}}); }
    void answerChecks(int result, const QList<bool> &checks)
    {
        m_answers.append(Answer{result, checks, true, {}});
    }
    void answerText(const QString &text) { m_answers.append(Answer{0, {}, true, {text}}); }
    void answerPaths(const QStringList &paths) { m_answers.append(Answer{0, {}, true, paths}); }
    void answerCancel() { m_answers.append(Answer{0, {}, false, {}}); }
    // Computes answers instead of the queue (the queue goes first while it lasts).
    void setAnswerer(std::function<Answer(const Request &)> answerer)
    {
        m_answerer = std::move(answerer);
    }

    const QList<Request> &requests() const { return m_requests; }
    QStringList messages() const;
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear()
    {
        m_requests.clear();
        m_answers.clear();
    }

    // Used by the dialog functions.
    Answer take(const Request &request);

private:
    TvxDialogScript *m_previous;
    QList<Request> m_requests;
    QList<Answer> m_answers;
    std::function<Answer(const Request &)> m_answerer;
};
