#include "frames/fillcombo.h"

void TvxFillingComboBox::showPopup()
{
    if (m_filler) {
        // The typed text stays whatever the list holds.
        const QString text = currentText();
        const QStringList items = m_filler();
        clear();
        addItems(items);
        setCurrentText(text);
    }
    QComboBox::showPopup();
}
