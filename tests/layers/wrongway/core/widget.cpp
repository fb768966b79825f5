// A widget in the widget-free core.
#include <QWidget>
