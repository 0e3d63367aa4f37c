#pragma once

#include "base/ServiceOutcome.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// Personnel changes of one person in grxx: stopping and resuming reimbursement, moving to
// another unit, changing the category. Vouchers and accumulators are not touched.
namespace PersonnelService {
// Field names a refusal puts the focus on.
inline const QString NumberField = QStringLiteral("idbh");
inline const QString NameField = QStringLiteral("xm");
inline const QString IdCardField = QStringLiteral("gmsfhm");
inline const QString ReasonField = QStringLiteral("zfyy");
inline const QString OldUnitField = QStringLiteral("olddw");
inline const QString NewUnitField = QStringLiteral("newdw");
inline const QString PersonField = QStringLiteral("person");

// A list statement with its bound values, or the refusal of an empty search.
struct Search
{
    ServiceOutcome refusal;
    QString sql;
    QVariantList values;
};

enum class SearchMode
{
    Number = 1,
    Name = 2,
    IdCard = 3
};
// The persons the stop screen lists (idbh, xm, dwid, xb, gmsfhm, rylb, sfzf, zfyy), found by
// exact number, name or ID number.
Search stopSearch(SearchMode mode, const QString& text);

// Only "是" stops claims; anything else (also an empty value) is not stopped.
bool isStopped(const QString& sfzf);
// Stops the person's reimbursement with the reason; refused without a person or a reason, and
// failed when the person is gone or already stopped. Logs "人员止付　个人编号：" + number.
ServiceOutcome stop(qint64 person, const QString& reason);
// Resumes a stopped person and clears the reason. Logs "人员取消止付　个人编号：" + number.
ServiceOutcome resume(qint64 person);

struct Choice
{
    qint64 key = 0;
    QString text;  // what the list shows: a unit's short name, a person's name
    QString extra; // the unit's full name, the person's number
};
// Every unit (key idbh, text dwjc, extra dwmc), in number order. Database failures throw.
QList<Choice> units();
// The persons of a unit (key and extra idbh, text xm), in number order.
QList<Choice> unitPersons(qint64 unit);

struct Transfer
{
    std::optional<Choice> oldUnit;
    std::optional<Choice> newUnit;
    std::optional<Choice> person;
};
inline const QString TransferQuestion = QStringLiteral("是否要对指定的人员进行单位调动？");
// The checks before the question, in order: old unit, new unit, person, the same unit twice.
ServiceOutcome checkTransfer(const Transfer& t);
// Moves the person from the old unit to the new one; failed (nothing changed) when the person
// is no longer in the old unit. Logs "人员：" + name + " 人员调动：老单位：" + old + "  新单位：" +
// new.
ServiceOutcome transfer(const Transfer& t);

// The persons the category screen lists (idbh, xm, dwmc, rylb) by exact number or name; an
// empty text finds nobody.
Search categorySearch(SearchMode mode, const QString& text);
// Every person category, in the order they were entered. Database failures throw.
QStringList categories();
// Sets the person's category. Logs "修改人员类别：人员编号：" + number + " 姓名：" + name +
// " 人员类别修改为：" + category.
ServiceOutcome changeCategory(qint64 person, const QString& name, const QString& category);
} // namespace PersonnelService
