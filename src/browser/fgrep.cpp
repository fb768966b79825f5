/*
 * Builds a modal search dialog with a text field, four scope radios and a case check, and hands
 * the chosen values to the caller through accessors after exec(). start() refuses an empty text
 * and otherwise accepts; the search itself is left to the caller.
 */
#include "browser/fgrep.h"

#include "ui/msgbox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmGrep::TfrmGrep(const QString &text, bool hasSelection, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGrep"));
    setWindowTitle(QStringLiteral("GREP"));
    setProperty("helpContext", 21100);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_txtFind = new QLineEdit(text, this);
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    form->addRow(QStringLiteral("検索文字列"), m_txtFind);
    layout->addLayout(form);
    auto *group = new QGroupBox(QStringLiteral(" 対象オブジェクト "), this);
    group->setObjectName(QStringLiteral("rdoTarget"));
    auto *groupLayout = new QVBoxLayout(group);
    // names and captions are parallel arrays in Scope order, so m_rdoScope[i] stands for Scope(i).
    const char *names[] = {"rdoSelected", "rdoListed", "rdoRelisted", "rdoAll"};
    const QString captions[] = {
        QStringLiteral("現在選択中のオブジェクト"),
        QStringLiteral("現在一覧表示されているオブジェクト"),
        QStringLiteral("現在選択中のスキーマ、タイプで再検索したオブジェクト"),
        QStringLiteral("全てのオブジェクト")};
    // The radios share the group box as parent and belong to no button group, so their
    // auto-exclusivity keeps a single one checked.
    for (int i = 0; i < 4; ++i) {
        m_rdoScope[i] = new QRadioButton(captions[i], group);
        m_rdoScope[i]->setObjectName(QString::fromLatin1(names[i]));
        groupLayout->addWidget(m_rdoScope[i]);
    }
    // With a selection the default scope is Selected, otherwise Listed.
    m_rdoScope[hasSelection ? Selected : Listed]->setChecked(true);
    layout->addWidget(group);
    m_chkCase = new QCheckBox(QStringLiteral("大文字小文字を区別する"), this);
    m_chkCase->setObjectName(QStringLiteral("chkCase"));
    layout->addWidget(m_chkCase);
    auto *buttons = new QHBoxLayout;
    m_btnStart = new QPushButton(QStringLiteral("開始"), this);
    m_btnStart->setObjectName(QStringLiteral("btnStart"));
    m_btnStart->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(m_btnStart);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);
    connect(m_btnStart, &QPushButton::clicked, this, &TfrmGrep::start);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmGrep::text() const
{
    return m_txtFind->text();
}

TfrmGrep::Scope TfrmGrep::scope() const
{
    // Returns the index of the first checked radio as a Scope; Listed is returned if none is
    // checked.
    for (int i = 0; i < 4; ++i)
        if (m_rdoScope[i]->isChecked())
            return Scope(i);
    return Listed;
}

bool TfrmGrep::caseSensitive() const
{
    return m_chkCase->isChecked();
}

void TfrmGrep::start()
{
    // Only a fully empty text is refused; a text of spaces passes.
    if (m_txtFind->text().isEmpty()) {
        MsgBox(QStringLiteral("検索する文字列を指定して下さい。"), VxMb::IconWarning);
        m_txtFind->setFocus();
        return;
    }
    // accept() makes exec() return Accepted, after which the caller reads text(), scope() and
    // caseSensitive().
    accept();
}
