#pragma once

#include "base/ServiceOutcome.h"
#include "grid/SqlListModel.h"

#include <QString>
#include <QVariantList>

// Operator accounts (table yh): the list's queries and every change, each with its fixed
// messages and log line. Passwords are stored only as Argon2id hashes.
namespace UserService {
struct ListQuery
{
    QString sql;
    QVariantList values;
};

// The list's columns: number, name, pinyin code.
const QList<GridColumn>& columns();
// Every operator, number 1 included (the list as first opened in a run).
ListQuery everyone();
// The searches and "显示全部" leave operator 1 out.
ListQuery byPinyin(const QString& text);
ListQuery byName(const QString& text);
ListQuery allButAdministrator();

void logOpened();

// Adds an operator; on success `newNumber` holds the number the database gave him.
ServiceOutcome add(const QString& name, const QString& password, const QString& confirmation,
                   qint64* newNumber = nullptr);
// Deletes an operator and his grants in one transaction. `listedRows` is how many rows the
// list shows (at least one must remain); operator 1 is never deleted.
ServiceOutcome remove(qint64 number, const QString& name, int listedRows);
// The refusal of the edit dialog, or nothing when number and name may be stored.
ServiceOutcome checkRename(const QString& number, const QString& name);
// Stores the new name and its pinyin code, then logs the edit.
ServiceOutcome rename(qint64 number, const QString& name);
// A listed operator's password changed by the administrator (old one required).
ServiceOutcome changePassword(qint64 number, const QString& name, const QString& oldPassword,
                              const QString& newPassword, const QString& confirmation);
// The logged-in operator's own password.
ServiceOutcome changeOwnPassword(qint64 number, const QString& oldPassword,
                                 const QString& newPassword, const QString& confirmation);
// Sets a password without the old one (quenloctl passwd); writes a log line naming the
// operator. `recoveredBy` names how a forgotten administrator password was recovered without a
// login, and the log line says so.
ServiceOutcome setPassword(qint64 number, const QString& newPassword,
                           const QString& recoveredBy = {});
} // namespace UserService
