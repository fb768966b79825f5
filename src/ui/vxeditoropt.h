#pragma once

#include "ui/vxeditor.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QFontComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The editor options dialog: edits a copy of the shared editor property set, with a
// sample editor that shows every change at once.
class TvxEditorOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TvxEditorOptionsDialog(QWidget *parent = nullptr);

    void setProperties(const TvxEditorProperties &properties);
    // The edited set (valid after accept, and at any time before).
    TvxEditorProperties properties() const;
    TvxEditor *sampleEditor() const { return m_sample; }

    // Opens the dialog on the set; writes it back and returns true on OK.
    static bool edit(TvxEditorProperties &properties, QWidget *parent = nullptr);

private:
    struct ColorRow
    {
        quint32 TvxEditorProperties::*member;
        quint32 resetValue; // "none", or the system colour for text and background
        QPushButton *button = nullptr;
        QCheckBox *reset = nullptr;
        quint32 value = 0;
    };

    QWidget *createDisplayPage();
    QWidget *createEditPage();
    QWidget *createWordsPage();
    void showColor(ColorRow &row);
    void updateSample();
    // The set as the controls show it.
    TvxEditorProperties shownProperties() const;

    TvxEditorProperties m_base;
    // What the controls showed right after loading: properties() keeps the stored
    // value of every control the user left alone.
    TvxEditorProperties m_untouched;
    QFontComboBox *m_font;
    QSpinBox *m_fontSize;
    QList<ColorRow> m_colors;
    QHash<QString, QCheckBox *> m_flags;
    QSpinBox *m_tabSize;
    QSpinBox *m_rulerSize;
    QSpinBox *m_wrapColumn;
    QPlainTextEdit *m_words;
    TvxEditor *m_sample;
    bool m_loading = false;
};
