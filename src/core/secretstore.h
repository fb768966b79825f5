#pragma once

// Where stored passwords rest. Where the desktop offers a secret service, a password is
// kept there and the settings file holds only a reference to it; without one the file
// holds the scrambled form, which anyone who can read the file can undo.

#include <QString>

namespace SecretStore {

// A secret service answered (asked once per run). Always false in a build without
// keychain support.
bool available();
// For the options dialog: where passwords are kept, in a sentence.
QString whereText();

// The text the settings file keeps for a password stored under reference (a path
// unique among stored passwords): the reference in the secret service, or the
// scrambled password when there is none (or the service refused it). An empty password
// is an empty text and leaves nothing in the service.
QString store(const QString &reference, const QString &password);
// The password from what the file kept: read from the service for a reference (empty
// when the service or the entry is gone), unscrambled otherwise.
QString load(const QString &stored);
// Removes the service's entry when stored is a reference.
void forget(const QString &stored);

// Whether stored is a reference rather than a scrambled password.
bool isReference(const QString &stored);

// Tests never touch the user's stored passwords: Absent takes the service as missing,
// OwnService uses the service (when one runs) under a name of the tests' own.
enum class TestMode { Absent, OwnService };
void setTestMode(TestMode mode);

} // namespace SecretStore
