/*
 * Parses and checks resident ID numbers. ParseIdNumber normalises the text, then checks length,
 * characters, birth date and, for 18 characters, the check character, in that order, and stops at
 * the first problem. Only a number that passes every check gets its birth date and sex.
 * IdNumberCheckCharacter serves both that check and upgraded(), which turns a valid 15-digit
 * number into its 18-character form.
 */
#include "base/IdNumber.h"

namespace {
bool allDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

QChar IdNumberCheckCharacter(QStringView first17)
{
    static const int Weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char Characters[] = "10X98765432";
    int sum = 0;
    // Stops at the view's end for shorter input; digits are not checked here, as ParseIdNumber has
    // already done so.
    for (int i = 0; i < 17 && i < first17.size(); ++i)
        sum += (first17.at(i).unicode() - '0') * Weights[i];
    // For example, a weighted sum of 90 gives 90 % 11 = 2, which selects the character 'X'.
    return QLatin1Char(Characters[sum % 11]);
}

IdNumber ParseIdNumber(const QString& text, const QDate& today)
{
    IdNumber id;
    id.number = text.trimmed();
    if (id.number.endsWith(QLatin1Char('x')))
        id.number.back() = QLatin1Char('X');
    const QString& n = id.number;
    if (n.isEmpty())
        return id;
    id.old = n.size() == 15;
    if (n.size() != 15 && n.size() != 18) {
        id.problem = IdNumber::Problem::Length;
        return id;
    }
    const bool digits =
        id.old ? allDigits(n)
               : allDigits(QStringView(n).left(17)) &&
                     (allDigits(QStringView(n).right(1)) || n.back() == QLatin1Char('X'));
    if (!digits) {
        id.problem = IdNumber::Problem::NotDigits;
        return id;
    }
    const QString birth = id.old ? QStringLiteral("19") + n.mid(6, 6) : n.mid(6, 8);
    const QDate born = QDate::fromString(birth, QStringLiteral("yyyyMMdd"));
    if (!born.isValid() || born > today || born < QDate(1900, 1, 1)) {
        id.problem = IdNumber::Problem::BirthDate;
        return id;
    }
    // This check comes after the birth date, so a number with both faults reports BirthDate.
    if (!id.old && IdNumberCheckCharacter(QStringView(n).left(17)) != n.at(17)) {
        id.problem = IdNumber::Problem::CheckDigit;
        return id;
    }
    id.problem = IdNumber::Problem::None;
    id.birth = born;
    // The sex digit is the 15th of 15 or the 17th of 18 characters; odd gives 男, even gives 女.
    const int sexDigit = n.at(id.old ? 14 : 16).unicode() - '0';
    id.sex = sexDigit % 2 == 1 ? QStringLiteral("男") : QStringLiteral("女");
    return id;
}

QString IdNumber::upgraded() const
{
    if (!old || !valid())
        return number;
    const QString first17 = number.left(6) + QStringLiteral("19") + number.mid(6);
    return first17 + IdNumberCheckCharacter(first17);
}

QString IdNumber::problemText() const
{
    switch (problem) {
    case Problem::None:
    case Problem::Empty:
        return {};
    case Problem::Length:
        return QStringLiteral("位数不正确（应为18位，或15位旧号码）");
    case Problem::NotDigits:
        return QStringLiteral("含有数字以外的字符");
    case Problem::BirthDate:
        return QStringLiteral("中的出生日期不正确");
    case Problem::CheckDigit:
        return QStringLiteral("校验位不正确");
    }
    return {};
}
