#pragma once

#include "base/ServiceOutcome.h"
#include "grid/ListPrint.h"
#include "grid/SqlListModel.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// One designated hospital (table ddyljg).
struct Hospital
{
    qint64 bh = 0;
    QString mc, yylx;
    QString bxdj; // the grade, a whole number as typed
    QString khyh, yhzh, tel, lxr;
    QString sfyy = QStringLiteral("是");
    QString sfzx = QStringLiteral("否");
};

// The designated hospitals and their changes, each with its message and log line.
namespace HospitalService {
struct ListQuery
{
    QString sql;
    QVariantList values;
};

// Number with "合计", name with the row count, then the other fields.
const QList<GridColumn>& columns();
ListQuery all();
// How the list prints and keeps its layout, for the screen and quenloctl alike: its section
// of Grid.ini and the title style.
inline const QString LayoutSection = QStringLiteral("ddyljg");
ListPrintJob printJob(const QString& organizationName, const QString& operatorName,
                      const QDate& today);
// Hospitals whose name contains the text (every hospital for an empty text).
ListQuery byName(const QString& text);

std::optional<Hospital> load(qint64 bh);
// The hospital types for the editor's lookup: number and type.
QList<QPair<qint64, QString>> hospitalTypes();

// The refusal of the editor (the field named gets the focus), or done.
ServiceOutcome check(const Hospital& h);
ServiceOutcome add(const Hospital& h, qint64* newNumber = nullptr);
ServiceOutcome modify(const Hospital& h);
ServiceOutcome remove(qint64 bh);
} // namespace HospitalService
