#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// A resident ID number: 18 characters, the 7th to 14th the birth date (yyyyMMdd), the 17th
// odd for a man and even for a woman, the 18th the ISO 7064 MOD 11-2 check character over the
// first 17 ('X' for 10). The old 15-digit form has the birth date without its century (yyMMdd,
// always 19yy) and no check character; its last digit gives the sex.
struct IdNumber
{
    enum class Problem
    {
        None,
        Empty,
        Length,     // neither 15 nor 18 characters
        NotDigits,  // a character other than a digit (but for the final X of 18)
        BirthDate,  // no date, or one in the future or before 1900
        CheckDigit, // the 18th character is not the check character of the first 17
    };
    QString number; // trimmed, with a lowercase x made capital
    Problem problem = Problem::Empty;
    QDate birth;      // the birth date, when it is a valid one
    QString sex;      // "男" or "女", when the number is valid
    bool old = false; // 15 digits

    bool valid() const { return problem == Problem::None; }
    // The 18-character form of a valid 15-digit number: "19" after the 6th digit and the check
    // character appended. Any other number as it is.
    QString upgraded() const;
    // What is wrong, following the number: "校验位不正确", "中的出生日期不正确" ...; empty when
    // nothing is.
    QString problemText() const;
};

// Parses and checks an ID number; `today` is the latest birth date it may hold.
IdNumber ParseIdNumber(const QString& text, const QDate& today);
// The check character of the first 17 digits of an 18-character number.
QChar IdNumberCheckCharacter(QStringView first17);
