#pragma once

#include <QComboBox>
#include <QStringList>

#include <functional>

// An editable drop-down that fills its list just before it opens (lists read from the
// server, which may have changed since the window opened).
class TvxFillingComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void setFiller(std::function<QStringList()> filler) { m_filler = std::move(filler); }
    void showPopup() override;

private:
    std::function<QStringList()> m_filler;
};
