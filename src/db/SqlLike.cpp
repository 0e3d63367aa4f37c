#include "db/SqlLike.h"

namespace {
// Not a backslash: its meaning in a string literal depends on the server's settings.
const QChar Escape = QLatin1Char('!');
} // namespace

QString SqlLike::containsClause(const QString& column)
{
    return column + QStringLiteral(" like ? escape '") + Escape + QLatin1Char('\'');
}

QString SqlLike::containsValue(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() + 2);
    pattern += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == Escape || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += Escape;
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}
