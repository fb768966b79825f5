#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class Settings;

// A titled group of radio buttons with one selected index (-1 when none).
class OptionRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    OptionRadioGroup(const QString &title, const QStringList &items, QWidget *parent = nullptr,
                     Qt::Orientation orientation = Qt::Vertical);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton *button(int index) const { return m_buttons.value(index); }

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};

// Hot-key control: takes one key with its modifiers as the 16-bit shortcut code.
// Backspace or Delete alone clears it; Tab keeps moving the focus.
class HotKeyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit HotKeyEdit(QWidget *parent = nullptr);
    quint16 shortcut() const { return m_code; }
    void setShortcut(quint16 code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    quint16 m_code = 0;
};

// The options dialog (actToolOption): edits the settings record; nothing changes
// until "OK".
class TfrmOption : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHelpContext = 50100;

    explicit TfrmOption(Settings &settings, QWidget *parent = nullptr);

    // Shows the dialog modally on the process-wide record.
    static int execute(QWidget *parent);

    // Hooks for what lives elsewhere: file and folder choosers (tests answer them),
    // the help viewer and the script name table window.
    enum class PathKind { Folder, OpenFile, SaveFile };
    using PathPrompt = std::function<QString(PathKind kind, const QString &caption,
                                             const QString &filter, const QString &current)>;
    static void setPathPrompt(PathPrompt prompt);
    static void setHelpHandler(std::function<void(int context)> handler);
    static void setNameTableHandler(std::function<void(QWidget *parent)> handler);

    QTabWidget *pages() const { return m_pages; }

public slots:
    void accept() override;

private:
    void buildObjectPage();
    void buildDefinitionPage();
    void buildKeyPage();
    void buildSqlPage();
    void buildScriptPage();
    void buildExcelPage();
    void buildDetailPage();
    void loadFromSettings();
    bool checkShortcuts();
    bool checkNumbers();
    void storeToSettings(Settings &s) const;
    void updateEnabling();
    void applySampleSize();
    void chooseFolder(QLineEdit *edit, const QString &prompt);
    void chooseFile(QLineEdit *edit, const QString &filter, bool save);

    QCheckBox *check(const char *name, const QString &text);
    QLineEdit *edit(const char *name);
    QLineEdit *numberEdit(const char *name, int maxDigits);
    QPushButton *browseButton(const char *name);

    Settings &m_settings;
    QTabWidget *m_pages;
    QWidget *m_keyPage = nullptr;
    QList<HotKeyEdit *> m_hotKeys; // in catalogue order
    QList<QToolButton *> m_typeButtons;
    QList<std::pair<QLineEdit *, QString>> m_numbers; // edit and its label, for checks
    int m_sampleSize = 10;
    // What the controls as loaded would store: OK writes only the values that differ
    // from it, so that a value the user did not touch is never rewritten (a font that
    // is not installed, a folder spelt another way, a number out of range).
    std::unique_ptr<Settings> m_untouched;
};
