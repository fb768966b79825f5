#pragma once

// One user-defined command file: a "VUZED" document whose "USERCMD" element holds
// every value as an attribute, so the files stay editable by hand.

#include <QString>

struct UserCommand
{
    QString name; // the file name without extension; the file's "NAME" is only written
    int seq = 0;
    int shortcut = 0; // shortcut code (virtual key and modifier bits), 0 for none
    bool dialog = false;
    bool sqlWindow = false;
    bool ignoreErrors = false;
    QString sql;
};

class UserCommandFile
{
public:
    enum class Status { Ok, Unreadable, NotXml, TooNew };
    static constexpr int kVersion = 2;

    // "<folder>/<name>.cmd"
    static QString pathOf(const QString &folder, const QString &name);

    // Reads the file of a command; on Ok, command holds its values with the name given.
    static Status load(const QString &folder, const QString &name, UserCommand *command);
    // What a failed load tells the user (without the command's name).
    static QString statusMessage(Status status);

    // Why a name cannot name a command file (it would leave the folder, hide the file,
    // or exceed what file systems take); empty when it can.
    static QString nameProblem(const QString &name);

    // Writes the command's file through a temporary file, creating the folder; the old
    // file stays as it was when anything fails. Empty on success, else the reason.
    static QString save(const QString &folder, const UserCommand &command);
};
