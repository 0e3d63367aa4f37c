#pragma once

#include "refdata/ImportTypes.h"

#include <QStringList>
#include <QVariantList>

// The import of one table from a spreadsheet, shared by the person and item imports: the
// header row is found, every row is read and checked without writing (each refused row is
// reported with its reason), duplicates of the key are decided in sheet order by the caller,
// and then the accepted rows are written in one transaction.
namespace SheetImport {
struct Field
{
    enum class Kind
    {
        Text,  // trimmed text, at most the column's width
        Date,  // yyyy-MM-dd
        Ratio, // a number from 0 to 1, stored scaled by the column's decimals
        Price  // a number from 0 up to what the column holds, stored scaled
    };
    QString header; // the sheet's column title
    QString column; // the table's column
    Kind kind = Kind::Text;
    bool required = false;
};

struct Definition
{
    QString table;
    QString idColumn;
    QString keyColumn;  // a Text field; rows with an empty key are never duplicates
    QString nameColumn; // named in the failure message of a refused write
    QString logTitle;   // the operation log's name of the import, e.g. "导入人员信息"
    QList<Field> fields;
    // Columns set to the same value on every written row (the person's unit).
    QStringList fixedColumns;
    QVariantList fixedValues;
    // The unit column of the table, when updating a record may move it to fixedValues' unit.
    QString unitColumn;
    // The reasons a row whose cells were all read is refused for, from its values in field
    // order (dates as yyyy-MM-dd, empty when none): the rules between fields and against
    // stored lists. Empty when the row is taken.
    std::function<QStringList(const QStringList& values)> refuse;
    // The remarks on a row that is taken all the same (an ID number whose check digit is wrong),
    // from its values in field order; reported with the row's number.
    std::function<QStringList(const QStringList& values)> remark;
    // Fills, in field order, the values a checked row left empty that follow from the others.
    std::function<void(QStringList& values)> complete;
    // Fills the question, caption and description of a duplicate.
    std::function<void(ImportDuplicate&)> describe;
};

ImportReport run(const QString& path, const Definition& definition, const ImportOptions& options);
} // namespace SheetImport
