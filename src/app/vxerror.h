#pragma once

#include <QApplication>

#include <exception>

// The one display of errors: a message box with the error's text (server texts exactly
// as the server sent them), nothing for the silent abort, and the warning icon for
// warnings the server sends with a successful call (the grace period of a password).
void ShowException(const std::exception &error);
// The same for the exception being handled; call it inside a catch block.
void ShowCurrentException();

// Runs the function and shows what it throws; false when it threw.
template <class Function> bool RunReported(Function &&function)
{
    try {
        function();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

// The application object: an exception that reaches the event loop from any handler is
// shown by ShowException instead of ending the program. It speaks Japanese in Qt's own
// dialogs and buttons as well.
class TvxApplication : public QApplication
{
    Q_OBJECT
public:
    TvxApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Installs Qt's Japanese translations (file dialogs, the buttons of message boxes
    // and button boxes) from Qt's translations folder; false when they are not there.
    static bool installQtTranslations();
};
