#pragma once

class QToolButton;

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

// Every editable control of the kit remembers a baseline value. Definition windows
// compare against it to decide what a compile has to change.
class TvxBaselineControl
{
public:
    virtual ~TvxBaselineControl() = default;
    // Takes the current value as the baseline.
    virtual void recordBaseline() = 0;
    // The current value differs from the baseline.
    virtual bool isModified() const = 0;
    // The text trimmed of blanks is empty (check boxes: unchecked).
    virtual bool isEmpty() const = 0;
};

// Walks the children of a window: records every baseline, or tells whether any
// control differs from its baseline.
void recordBaselines(QObject *root);
bool anyModified(const QObject *root);

// Trim of blanks, tabs and line ends, used by every emptiness test.
bool isBlankText(const QString &text);

class TvxStrEdit : public QLineEdit, public TvxBaselineControl
{
    Q_OBJECT
    Q_PROPERTY(bool forceUpper READ forceUpper WRITE setForceUpper)
public:
    explicit TvxStrEdit(QWidget *parent = nullptr);

    void recordBaseline() override;
    // Hides QLineEdit::isModified on purpose: the baseline is what counts here.
    bool isModified() const override;
    bool isEmpty() const override;
    QString baseline() const { return m_baseline; }

    bool forceUpper() const { return m_forceUpper; }
    void setForceUpper(bool on);

private:
    void upperCaseText();

    QString m_baseline;
    bool m_forceUpper = false;
};

// A line edit whose typed letters become upper case, as dictionary names are stored.
TvxStrEdit *upperCaseEdit(QWidget *parent);

// A line edit for numbers: digits, optionally a sign and a decimal point.
class TvxNumEdit : public QLineEdit, public TvxBaselineControl
{
    Q_OBJECT
public:
    explicit TvxNumEdit(QWidget *parent = nullptr);

    void recordBaseline() override;
    bool isModified() const override;
    bool isEmpty() const override;
    QString baseline() const { return m_baseline; }

    void setAllowNegative(bool on);
    void setDecimals(int decimals); // 0 = integers only
    bool allowNegative() const { return m_allowNegative; }
    int decimals() const { return m_decimals; }

    // The value; ok is false for an empty or unreadable text.
    qint64 intValue(bool *ok = nullptr) const;
    double value(bool *ok = nullptr) const;
    void setIntValue(qint64 value);
    void setValue(double value);

private:
    void updateValidator();

    QString m_baseline;
    bool m_allowNegative = false;
    int m_decimals = 0;
};

class TvxComboBox : public QComboBox, public TvxBaselineControl
{
    Q_OBJECT
    Q_PROPERTY(bool forceUpper READ forceUpper WRITE setForceUpper)
public:
    explicit TvxComboBox(QWidget *parent = nullptr);

    void recordBaseline() override;
    bool isModified() const override;
    bool isEmpty() const override;
    QString baseline() const { return m_baseline; }

    // Sets the text: selects the matching item, or types it into an editable box.
    void setText(const QString &text);
    QString text() const { return currentText(); }

    bool forceUpper() const { return m_forceUpper; }
    void setForceUpper(bool on);

private:
    void upperCaseText();

    QString m_baseline;
    bool m_forceUpper = false;
};

class TvxCheckBox : public QCheckBox, public TvxBaselineControl
{
    Q_OBJECT
public:
    explicit TvxCheckBox(QWidget *parent = nullptr);
    explicit TvxCheckBox(const QString &text, QWidget *parent = nullptr);

    void recordBaseline() override;
    bool isModified() const override;
    bool isEmpty() const override;
    Qt::CheckState baseline() const { return m_baseline; }

private:
    Qt::CheckState m_baseline = Qt::Unchecked;
};

class TvxRadioButton : public QRadioButton, public TvxBaselineControl
{
    Q_OBJECT
public:
    explicit TvxRadioButton(QWidget *parent = nullptr);
    explicit TvxRadioButton(const QString &text, QWidget *parent = nullptr);

    void recordBaseline() override;
    bool isModified() const override;
    bool isEmpty() const override;
    bool baseline() const { return m_baseline; }

private:
    bool m_baseline = false;
};

// A tool button that shows its text (also as its tip); its objectName is `name`.
QToolButton *textToolButton(QWidget *parent, const char *name, const QString &text);
