/*
 * Builds the editor options dialog: tabs for font and colours, editing flags and sizes, and the
 * reserved word list, with a read-only sample editor that previews the result. setProperties fills
 * the controls and keeps two snapshots, the input set (m_base) and what the controls then show
 * (m_untouched). properties() starts from m_base and copies over only the members whose shown
 * value differs from that second snapshot. Every control change calls updateSample, which
 * m_loading mutes while the controls are being filled. The flag and colour tables drive building,
 * loading, reading and merging through pointers to members.
 */
#include "ui/vxeditoropt.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One row of kFlags: name is both the checkbox's object name and its key in m_flags, caption is
// its text, and member is the bool it edits.
struct FlagInfo
{
    const char *name;
    const char *caption;
    bool TvxEditorProperties::*member;
};

// Drives the edit page, setProperties, shownProperties and properties(), so a new row here is
// loaded, read and merged with no other change; names must be unique because m_flags is keyed by
// them.
const FlagInfo kFlags[] = {
    {"chkAutoIndent", "オートインデント", &TvxEditorProperties::autoIndent},
    {"chkBackSpaceUnIndent", "BackSpaceでインデントを戻す",
     &TvxEditorProperties::backSpaceUnIndent},
    {"chkFreeCaret", "行末以降にもキャレットを移動する", &TvxEditorProperties::freeCaret},
    {"chkInTab", "タブの途中にキャレットを置く", &TvxEditorProperties::inTab},
    {"chkNextLine", "行末で次の行に移動する", &TvxEditorProperties::nextLine},
    {"chkTabIndent", "Tabキーで選択範囲をインデントする", &TvxEditorProperties::tabIndent},
    {"chkSoftTab", "タブを空白で入力する", &TvxEditorProperties::softTab},
    {"chkSelMove", "選択範囲のドラッグ移動", &TvxEditorProperties::selMove},
    {"chkShowRecNo", "行番号を表示する", &TvxEditorProperties::showRecNo},
    {"chkShowRuler", "ルーラーを表示する", &TvxEditorProperties::showRuler},
    {"chkWordWrap", "折り返す", &TvxEditorProperties::wordWrap},
};

// The preview text holds reserved words, both comment forms and a quoted string, matching the
// colour rows of the display page.
const char kSample[] = "SELECT EMPNO, ENAME /* 社員 */\n"
                       "  FROM EMP -- コメント\n"
                       " WHERE ENAME = 'あいう'\n"
                       "   AND DEPTNO IN (10, 20);\n";

} // namespace

TvxEditorOptionsDialog::TvxEditorOptionsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditorOption"));
    setWindowTitle(QStringLiteral("エディタオプション"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pgcOption"));
    tabs->addTab(createDisplayPage(), QStringLiteral("表示"));
    tabs->addTab(createEditPage(), QStringLiteral("編集"));
    tabs->addTab(createWordsPage(), QStringLiteral("予約語"));
    layout->addWidget(tabs);
    m_sample = new TvxEditor(this);
    m_sample->setObjectName(QStringLiteral("edtSample"));
    m_sample->setText(QString::fromUtf8(kSample));
    m_sample->setReadOnly(true);
    m_sample->setMinimumHeight(110);
    layout->addWidget(m_sample);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("btnBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Loads a default set so m_base and m_untouched are defined even if setProperties is never
    // called again; edit() loads the caller's set over it.
    setProperties(TvxEditorProperties());
}

QWidget *TvxEditorOptionsDialog::createDisplayPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    m_font = new QFontComboBox(page);
    m_font->setObjectName(QStringLiteral("lstFont"));
    // Only fixed-pitch families are listed, but the combo is editable, so any typed name is kept;
    // a blank entry falls back to the stored name in shownProperties.
    m_font->setFontFilters(QFontComboBox::MonospacedFonts);
    m_font->setEditable(true);
    m_fontSize = new QSpinBox(page);
    m_fontSize->setObjectName(QStringLiteral("txtFontSize"));
    // A stored size outside 4 to 72 is clamped on load, yet properties() keeps the stored size
    // unless the user changes this box.
    m_fontSize->setRange(4, 72);
    grid->addWidget(new QLabel(QStringLiteral("フォント"), page), 0, 0);
    grid->addWidget(m_font, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("サイズ"), page), 1, 0);
    grid->addWidget(m_fontSize, 1, 1);
    connect(m_font, &QFontComboBox::currentTextChanged, this,
            &TvxEditorOptionsDialog::updateSample);
    connect(m_fontSize, &QSpinBox::valueChanged, this, &TvxEditorOptionsDialog::updateSample);

    // reset is the value the row's checkbox restores, either VxColorNone or a fixed value for text
    // and background, and it also picks the checkbox caption.
    struct ColorInfo
    {
        const char *name;
        const char *caption;
        quint32 TvxEditorProperties::*member;
        quint32 reset;
    };
    const ColorInfo colors[] = {
        {"FontColor", "文字色", &TvxEditorProperties::fontColor, 0x80000008},
        {"Color", "背景色", &TvxEditorProperties::color, 0x80000005},
        {"ReserveColor", "予約語", &TvxEditorProperties::reserveColor, VxColorNone},
        {"ReserveBkColor", "予約語の背景", &TvxEditorProperties::reserveBkColor, VxColorNone},
        {"CommentColor", "コメント", &TvxEditorProperties::commentColor, VxColorNone},
        {"CommentBkColor", "コメントの背景", &TvxEditorProperties::commentBkColor, VxColorNone},
        {"ConstColor", "文字列", &TvxEditorProperties::constColor, VxColorNone},
        {"ConstBkColor", "文字列の背景", &TvxEditorProperties::constBkColor, VxColorNone},
        {"CRColor", "改行マーク", &TvxEditorProperties::crColor, VxColorNone},
        {"EOFColor", "EOFマーク", &TvxEditorProperties::eofColor, VxColorNone},
        {"ULColor", "カーソル行の下線", &TvxEditorProperties::ulColor, VxColorNone},
    };
    // Rows 0 and 1 hold the font controls; after the loop row is one past the last colour row and
    // takes the stretch.
    int row = 2;
    for (const ColorInfo &info : colors) {
        ColorRow color{info.member, info.reset};
        color.button = new QPushButton(page);
        color.button->setObjectName(QStringLiteral("btn") + QLatin1String(info.name));
        color.button->setMinimumWidth(80);
        color.reset = new QCheckBox(
            info.reset == VxColorNone ? QStringLiteral("なし") : QStringLiteral("既定"), page);
        color.reset->setObjectName(QStringLiteral("chk") + QLatin1String(info.name));
        grid->addWidget(new QLabel(QString::fromUtf8(info.caption), page), row, 0);
        grid->addWidget(color.button, row, 1);
        grid->addWidget(color.reset, row, 2);
        // The handlers capture an index rather than a reference, because later appends may
        // reallocate m_colors and move its rows.
        const int index = int(m_colors.size());
        m_colors.append(color);
        connect(color.button, &QPushButton::clicked, this, [this, index] {
            ColorRow &c = m_colors[index];
            // A value that resolves to no colour, such as none, opens the dialog on black;
            // cancelling returns an invalid colour and leaves the row as it was.
            const QColor initial = vxResolveColor(c.value);
            const QColor chosen =
                QColorDialog::getColor(initial.isValid() ? initial : Qt::black, this);
            if (!chosen.isValid())
                return;
            c.value = vxColorValue(chosen);
            showColor(c);
            updateSample();
        });
        connect(color.reset, &QCheckBox::toggled, this, [this, index](bool on) {
            if (m_loading)
                return;
            ColorRow &c = m_colors[index];
            // Checking stores the reset value; unchecking moves a row still on it to 0, and
            // showColor then syncs button and checkbox.
            if (on)
                c.value = c.resetValue;
            else if (c.value == c.resetValue)
                c.value = 0; // black until a colour is chosen
            showColor(c);
            updateSample();
        });
        ++row;
    }
    grid->setRowStretch(row, 1);
    return page;
}

QWidget *TvxEditorOptionsDialog::createEditPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // The checkbox is found again by its object name in setProperties and shownProperties.
    for (const FlagInfo &info : kFlags) {
        auto *check = new QCheckBox(QString::fromUtf8(info.caption), page);
        check->setObjectName(QLatin1String(info.name));
        m_flags.insert(QLatin1String(info.name), check);
        form->addRow(check);
        connect(check, &QCheckBox::toggled, this, &TvxEditorOptionsDialog::updateSample);
    }
    // The range is set before connecting, so clamping the starting value sends nothing to
    // updateSample.
    auto spin = [&](const char *name, int min, int max) {
        auto *box = new QSpinBox(page);
        box->setObjectName(QLatin1String(name));
        box->setRange(min, max);
        connect(box, &QSpinBox::valueChanged, this, &TvxEditorOptionsDialog::updateSample);
        return box;
    };
    m_tabSize = spin("txtTabSize", 1, 32);
    m_rulerSize = spin("txtRulerSize", 2, 100);
    m_wrapColumn = spin("txtWrapColumn", 10, 1000);
    form->addRow(QStringLiteral("タブ幅"), m_tabSize);
    form->addRow(QStringLiteral("ルーラーの目盛り"), m_rulerSize);
    form->addRow(QStringLiteral("折り返し桁"), m_wrapColumn);
    return page;
}

QWidget *TvxEditorOptionsDialog::createWordsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("予約語 (1行に1語)"), page));
    m_words = new QPlainTextEdit(page);
    m_words->setObjectName(QStringLiteral("memReserve"));
    layout->addWidget(m_words);
    auto *restore = new QPushButton(QStringLiteral("標準に戻す"), page);
    restore->setObjectName(QStringLiteral("btnDefaultReserve"));
    // The restored list refreshes the preview through textChanged; properties() counts it as
    // changed only if its normalised form differs from the loaded one.
    connect(restore, &QPushButton::clicked, this,
            [this] { m_words->setPlainText(defaultReservedWords().join(QLatin1Char('\n'))); });
    layout->addWidget(restore, 0, Qt::AlignLeft);
    connect(m_words, &QPlainTextEdit::textChanged, this, &TvxEditorOptionsDialog::updateSample);
    return page;
}

// A custom colour fills the button, labelled with its upper-case #rrggbb name in white when
// lightness is below 128 and in black otherwise; the reset value, or a value that resolves to no
// colour, leaves the button blank and unstyled.
void TvxEditorOptionsDialog::showColor(ColorRow &row)
{
    const QColor color = vxResolveColor(row.value);
    const bool isReset = row.value == row.resetValue;
    if (color.isValid() && !isReset) {
        row.button->setText(color.name().toUpper());
        row.button->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                      .arg(color.name(), color.lightness() < 128
                                                             ? QStringLiteral("white")
                                                             : QStringLiteral("black")));
    } else {
        row.button->setText(QString());
        row.button->setStyleSheet(QString());
    }
    // The checkbox is set under m_loading so its toggled handler returns at once; the old flag is
    // restored rather than cleared because setProperties calls this mid-load.
    const bool wasLoading = m_loading;
    m_loading = true;
    row.reset->setChecked(isReset);
    m_loading = wasLoading;
}

void TvxEditorOptionsDialog::setProperties(const TvxEditorProperties &p)
{
    m_loading = true;
    m_base = p;
    m_font->setCurrentText(p.fontName);
    m_fontSize->setValue(p.fontSize);
    for (ColorRow &row : m_colors) {
        row.value = p.*(row.member);
        showColor(row);
    }
    for (const FlagInfo &info : kFlags)
        m_flags.value(QLatin1String(info.name))->setChecked(p.*(info.member));
    m_tabSize->setValue(p.tabSize);
    m_rulerSize->setValue(p.rulerSize);
    m_wrapColumn->setValue(p.wrapColumn);
    m_words->setPlainText(p.reservedWords.join(QLatin1Char('\n')));
    // Taken after the controls have clamped and normalised the input, so a value changed only by
    // loading counts as untouched.
    m_untouched = shownProperties();
    m_loading = false;
    updateSample();
}

TvxEditorProperties TvxEditorOptionsDialog::properties() const
{
    // Only what the user changed: a value the controls cannot show as stored (a size
    // out of their range, a word list in another order) stays as it was.
    const TvxEditorProperties shown = shownProperties();
    TvxEditorProperties p = m_base;
    // Generic over the member type, so one helper serves strings, ints, bools, colours and the
    // word list. Example: a stored fontSize of 100 loads as 72, untouched and shown both read 72,
    // and p keeps 100 until the user picks another size.
    const auto take = [&](auto TvxEditorProperties::*member) {
        if (!(shown.*member == m_untouched.*member))
            p.*member = shown.*member;
    };
    take(&TvxEditorProperties::fontName);
    take(&TvxEditorProperties::fontSize);
    for (const ColorRow &row : m_colors)
        take(row.member);
    for (const FlagInfo &info : kFlags)
        take(info.member);
    take(&TvxEditorProperties::tabSize);
    take(&TvxEditorProperties::rulerSize);
    take(&TvxEditorProperties::wrapColumn);
    take(&TvxEditorProperties::reservedWords);
    return p;
}

TvxEditorProperties TvxEditorOptionsDialog::shownProperties() const
{
    TvxEditorProperties p = m_base;
    p.fontName = m_font->currentText().trimmed().isEmpty() ? m_base.fontName
                                                           : m_font->currentText().trimmed();
    p.fontSize = m_fontSize->value();
    for (const ColorRow &row : m_colors)
        p.*(row.member) = row.value;
    for (const FlagInfo &info : kFlags)
        p.*(info.member) = m_flags.value(QLatin1String(info.name))->isChecked();
    p.tabSize = m_tabSize->value();
    p.rulerSize = m_rulerSize->value();
    p.wrapColumn = m_wrapColumn->value();
    // One word per line, upper case, no duplicates, sorted like the stored list.
    QStringList words;
    // Example: the lines " select", "From", "" and "SELECT" give FROM and SELECT, since blank
    // lines are dropped and case is folded before duplicates are removed.
    for (const QString &line : m_words->toPlainText().split(QLatin1Char('\n'))) {
        const QString word = line.trimmed().toUpper();
        if (!word.isEmpty())
            words.append(word);
    }
    words.sort();
    words.removeDuplicates();
    p.reservedWords = words;
    return p;
}

void TvxEditorOptionsDialog::updateSample()
{
    // The preview gets the same merged set that edit() returns.
    if (m_loading || !m_sample)
        return;
    m_sample->applyProperties(properties());
}

bool TvxEditorOptionsDialog::edit(TvxEditorProperties &properties, QWidget *parent)
{
    // On OK the caller's set is replaced by the merged result; on cancel it stays as passed.
    TvxEditorOptionsDialog dialog(parent);
    dialog.setProperties(properties);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    properties = dialog.properties();
    return true;
}
