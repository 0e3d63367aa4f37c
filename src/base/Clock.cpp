/*
 * Routes every time query through an optionally installed Clock, held in a function-local owning
 * pointer, and uses system time when none is installed. setFixed installs a private clock that
 * keeps returning one moment. The text helpers format now() and today() in the stored date forms.
 */
#include "base/Clock.h"

#include <memory>

namespace {
std::unique_ptr<Clock>& installed()
{
    static std::unique_ptr<Clock> clock;
    return clock;
}

class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime t) : m_t(std::move(t)) {}
    QDateTime currentDateTime() const override { return m_t; }

private:
    QDateTime m_t;
};
} // namespace

QDateTime Clock::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

QDateTime Clock::now()
{
    const auto& c = installed();
    // An empty pointer falls back to system time, so install(nullptr) restores it.
    return c ? c->currentDateTime() : QDateTime::currentDateTime();
}

QDate Clock::today()
{
    return now().date();
}

QString Clock::nowText()
{
    return DateText::fromDateTime(now());
}

QString Clock::todayText()
{
    return DateText::fromDate(today());
}

void Clock::install(Clock* clock)
{
    installed().reset(clock);
}

void Clock::setFixed(const QDateTime& moment)
{
    install(new FixedClock(moment));
}

QString DateText::fromDate(const QDate& d)
{
    return d.toString(QLatin1String(DateFormat));
}

QString DateText::fromDateTime(const QDateTime& dt)
{
    return dt.toString(QLatin1String(DateTimeFormat));
}
