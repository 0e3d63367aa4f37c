/*
 * Reads and writes the XML form of a report template and answers lookups on a loaded one. A
 * file-local Parser walks the XML with a stream reader, fills a fresh template and stops at the
 * first error it records; fromXml copies that template into this one only on success. toXml writes
 * only what differs from a default-constructed page, band and object. The parser falls back to the
 * same defaults for absent attributes, so a written file reads back to an equal template.
 * expressionProblem bounds the bracketed expressions of each text while parsing.
 */
#include "report/ReportTemplate.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <optional>

namespace {
struct BandName
{
    ReportBandType type;
    const char* name;
};
// One table serves both directions: bandType looks up a name, bandTypeName looks up a type.
constexpr BandName BandNames[] = {
    {ReportBandType::PageHeader, "pageHeader"}, {ReportBandType::MasterHeader, "masterHeader"},
    {ReportBandType::Master, "master"},         {ReportBandType::DetailHeader, "detailHeader"},
    {ReportBandType::Detail, "detail"},         {ReportBandType::PageFooter, "pageFooter"},
    {ReportBandType::Summary, "summary"},
};

std::optional<ReportBandType> bandType(QStringView name)
{
    for (const auto& b : BandNames)
        if (name == QLatin1String(b.name))
            return b.type;
    return std::nullopt;
}

// Text breaks out of the switch and shares the final return.
const char* kindName(ReportObjectKind k)
{
    switch (k) {
    case ReportObjectKind::Line:
        return "line";
    case ReportObjectKind::Rect:
        return "rect";
    case ReportObjectKind::Text:
        break;
    }
    return "text";
}

QString number(double v)
{
    // Eight significant digits keep the file short: 12.3456789 is written as 12.345679.
    return QString::number(v, 'g', 8);
}

// Lists the set sides as letters in the order l, t, r, b, or writes all when every side is set;
// FrameNone gives an empty string, which toXml never writes.
QString frameText(int frame)
{
    if (frame == FrameAll)
        return QStringLiteral("all");
    QString s;
    if (frame & FrameLeft)
        s += QLatin1Char('l');
    if (frame & FrameTop)
        s += QLatin1Char('t');
    if (frame & FrameRight)
        s += QLatin1Char('r');
    if (frame & FrameBottom)
        s += QLatin1Char('b');
    return s;
}

// Undoes frameText: an empty string gives FrameNone, letters may come in any order or repeat ("tb"
// and "btt" both give 10), and any other character makes the whole value invalid.
std::optional<int> parseFrame(const QString& s)
{
    if (s == QLatin1String("all"))
        return int(FrameAll);
    int f = FrameNone;
    for (QChar c : s) {
        switch (c.unicode()) {
        case 'l':
            f |= FrameLeft;
            break;
        case 't':
            f |= FrameTop;
            break;
        case 'r':
            f |= FrameRight;
            break;
        case 'b':
            f |= FrameBottom;
            break;
        default:
            return std::nullopt;
        }
    }
    return f;
}

class Parser
{
public:
    explicit Parser(const QByteArray& xml) : r(xml) {}

    // Needs <report> as the root with an integer version from 1 to FormatVersion, then reads
    // <page> and <band> children in order until one of them sets m_error. A reader error is
    // reported only if no error of the parser's own came first, and both kinds are prefixed with
    // the reader's current line.
    bool parse(ReportTemplate* t, QString* error)
    {
        if (!r.readNextStartElement() || r.name() != QLatin1String("report"))
            return fail(error, QStringLiteral("the root element is not <report>"));
        bool ok = false;
        const int version = r.attributes().value(QLatin1String("version")).toInt(&ok);
        if (!ok || version < 1 || version > ReportTemplate::FormatVersion)
            return fail(error, QStringLiteral("unsupported template version \"%1\"")
                                   .arg(r.attributes().value(QLatin1String("version"))));
        // A second <page> starts from the values the first one set, because readPage falls back to
        // the current setup; each <band> appends.
        while (m_error.isEmpty() && r.readNextStartElement()) {
            if (r.name() == QLatin1String("page"))
                readPage(&t->page);
            else if (r.name() == QLatin1String("band"))
                readBand(t);
            else
                m_error = QStringLiteral("unknown element <%1>").arg(r.name());
        }
        if (m_error.isEmpty() && r.hasError())
            m_error = r.errorString();
        if (!m_error.isEmpty())
            return fail(error, QStringLiteral("line %1: %2").arg(r.lineNumber()).arg(m_error));
        return true;
    }

private:
    static bool fail(QString* error, const QString& text)
    {
        if (error)
            *error = text;
        return false;
    }

    // An absent attribute gives fallback without error; one that is present but not a finite
    // number records the first such error and also returns fallback, so reading goes on until the
    // loop checks m_error.
    double num(const char* attr, double fallback)
    {
        const auto v = r.attributes().value(QLatin1String(attr));
        if (v.isNull())
            return fallback;
        bool ok = false;
        double d = v.toDouble(&ok);
        ok = ok && std::isfinite(d);
        if (!ok && m_error.isEmpty())
            m_error =
                QStringLiteral("attribute %1 is not a number: \"%2\"").arg(QLatin1String(attr), v);
        return ok ? d : fallback;
    }

    // An attribute that is present but empty returns empty, not fallback.
    QString str(const char* attr, const QString& fallback = QString())
    {
        const auto v = r.attributes().value(QLatin1String(attr));
        return v.isNull() ? fallback : v.toString();
    }

    // Absent attributes keep the current values; the checks run only after all six are read and
    // the element is skipped.
    void readPage(ReportPageSetup* p)
    {
        p->width = num("width", p->width);
        p->height = num("height", p->height);
        p->left = num("left", p->left);
        p->top = num("top", p->top);
        p->right = num("right", p->right);
        p->bottom = num("bottom", p->bottom);
        r.skipCurrentElement();
        if (!m_error.isEmpty())
            return;
        // The negated test also refuses a NaN side. Margins must leave room: on a 210 mm wide
        // page, left 100 and right 110 add up to 210 and are refused.
        if (!(p->width >= 1 && p->width <= ReportTemplate::MaxPageSide && p->height >= 1 &&
              p->height <= ReportTemplate::MaxPageSide))
            m_error = QStringLiteral("page size %1 x %2 mm is not usable (each side from 1 to "
                                     "%3 mm)")
                          .arg(p->width)
                          .arg(p->height)
                          .arg(ReportTemplate::MaxPageSide);
        else if (p->left < 0 || p->top < 0 || p->right < 0 || p->bottom < 0 ||
                 p->left + p->right >= p->width || p->top + p->bottom >= p->height)
            m_error = QStringLiteral("page margins leave no room on a %1 x %2 mm page")
                          .arg(p->width)
                          .arg(p->height);
    }

    // An unknown type returns without reading the element, and the m_error it sets ends the parse
    // loop. Objects are read until the band ends or an error is set; the band is appended either
    // way, and a failed parse discards the whole template.
    void readBand(ReportTemplate* t)
    {
        ReportBand b;
        const auto type = bandType(r.attributes().value(QLatin1String("type")));
        if (!type) {
            m_error = QStringLiteral("unknown band type \"%1\"")
                          .arg(r.attributes().value(QLatin1String("type")));
            return;
        }
        b.type = *type;
        b.height = num("height", b.height);
        b.dataset = str("dataset");
        while (m_error.isEmpty() && r.readNextStartElement())
            readObject(&b);
        t->bands.append(b);
    }

    // Any element other than line, rect or text is refused and not appended; text is the default
    // kind, so it needs no assignment.
    void readObject(ReportBand* b)
    {
        ReportObject o;
        const auto n = r.name();
        if (n == QLatin1String("line"))
            o.kind = ReportObjectKind::Line;
        else if (n == QLatin1String("rect"))
            o.kind = ReportObjectKind::Rect;
        else if (n != QLatin1String("text")) {
            m_error = QStringLiteral("unknown object <%1>").arg(n);
            return;
        }
        o.name = str("name");
        o.rect = QRectF(num("x", 0), num("y", 0), num("w", 0), num("h", 0));
        o.font.family = str("font", o.font.family);
        o.font.size = num("size", o.font.size);
        o.font.bold = str("bold") == QLatin1String("1");
        // A missing align reads as left; any value other than left, center or right is an error.
        const QString align = str("align", QStringLiteral("left"));
        if (align == QLatin1String("center"))
            o.align = ReportHAlign::Center;
        else if (align == QLatin1String("right"))
            o.align = ReportHAlign::Right;
        else if (align != QLatin1String("left"))
            m_error = QStringLiteral("unknown alignment \"%1\"").arg(align);
        // A missing frame reads as empty and parses to FrameNone.
        const auto frame = parseFrame(str("frame"));
        if (!frame)
            m_error = QStringLiteral("unknown frame \"%1\"").arg(str("frame"));
        else
            o.frame = *frame;
        o.lineWidth = num("lineWidth", o.lineWidth);
        o.format = str("format");
        // This must come after every attribute read, because it moves the reader to the end
        // element. A child element inside an object becomes a reader error, which parse reports
        // through hasError.
        o.text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        const QString bad = ReportTemplate::expressionProblem(o.text);
        if (!bad.isEmpty() && m_error.isEmpty())
            m_error = QStringLiteral("object \"%1\": %2").arg(o.name, bad);
        b->objects.append(o);
    }

    QXmlStreamReader r;
    QString m_error;
};
} // namespace

QString ReportFont::defaultFamily()
{
    return QStringLiteral("WenQuanYi Zen Hei");
}

ReportObject* ReportTemplate::findObject(const QString& name)
{
    for (auto& b : bands)
        for (auto& o : b.objects)
            if (o.name == name)
                return &o;
    return nullptr;
}

// Reuses the non-const search, which only reads, so casting away const leaves the template
// unchanged.
const ReportObject* ReportTemplate::findObject(const QString& name) const
{
    return const_cast<ReportTemplate*>(this)->findObject(name);
}

const ReportBand* ReportTemplate::band(ReportBandType type) const
{
    for (const auto& b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

QString ReportTemplate::bandTypeName(ReportBandType type)
{
    for (const auto& b : BandNames)
        if (b.type == type)
            return QLatin1String(b.name);
    return {};
}

QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QString::number(FormatVersion));
    const ReportPageSetup dp;
    // The page element is left out when the setup is all defaults, and inside it each attribute is
    // written only when it differs: a 210 × 297 page with left 15 writes only left="15".
    if (!(page == dp)) {
        w.writeEmptyElement(QStringLiteral("page"));
        auto attr = [&](const char* name, double v, double def) {
            if (v != def)
                w.writeAttribute(QLatin1String(name), number(v));
        };
        attr("width", page.width, dp.width);
        attr("height", page.height, dp.height);
        attr("left", page.left, dp.left);
        attr("top", page.top, dp.top);
        attr("right", page.right, dp.right);
        attr("bottom", page.bottom, dp.bottom);
    }
    const ReportBand db;
    const ReportObject dobj;
    for (const auto& b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        if (b.height != db.height)
            w.writeAttribute(QStringLiteral("height"), number(b.height));
        if (!b.dataset.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        for (const auto& o : b.objects) {
            w.writeStartElement(QLatin1String(kindName(o.kind)));
            if (!o.name.isEmpty())
                w.writeAttribute(QStringLiteral("name"), o.name);
            // Position and size are always written, even when they are zero.
            w.writeAttribute(QStringLiteral("x"), number(o.rect.x()));
            w.writeAttribute(QStringLiteral("y"), number(o.rect.y()));
            w.writeAttribute(QStringLiteral("w"), number(o.rect.width()));
            w.writeAttribute(QStringLiteral("h"), number(o.rect.height()));
            if (o.font.family != dobj.font.family)
                w.writeAttribute(QStringLiteral("font"), o.font.family);
            if (o.font.size != dobj.font.size)
                w.writeAttribute(QStringLiteral("size"), number(o.font.size));
            // bold and align are written only when they differ from the defaults (false, left),
            // matching what the parser assumes when they are absent.
            if (o.font.bold)
                w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
            if (o.align == ReportHAlign::Center)
                w.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
            else if (o.align == ReportHAlign::Right)
                w.writeAttribute(QStringLiteral("align"), QStringLiteral("right"));
            if (o.frame != FrameNone)
                w.writeAttribute(QStringLiteral("frame"), frameText(o.frame));
            if (o.lineWidth != dobj.lineWidth)
                w.writeAttribute(QStringLiteral("lineWidth"), number(o.lineWidth));
            if (!o.format.isEmpty())
                w.writeAttribute(QStringLiteral("format"), o.format);
            if (!o.text.isEmpty())
                w.writeCharacters(o.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Scans the text once. '[' raises the bracket depth, and the outermost one marks where the
// expression starts. Parentheses are counted only inside brackets and are reset when the outermost
// bracket closes. A ']' with no open bracket is ignored, and text outside brackets never counts
// toward a limit.
QString ReportTemplate::expressionProblem(const QString& text)
{
    int brackets = 0;
    int parentheses = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            if (brackets++ == 0)
                start = i;
        } else if (c == QLatin1Char(']') && brackets > 0) {
            if (--brackets == 0)
                parentheses = 0;
        } else if (brackets > 0 && c == QLatin1Char('(')) {
            // Seventeen nested '(' inside one bracket are refused; sixteen are accepted.
            if (++parentheses > MaxExpressionDepth)
                return QStringLiteral("an expression nests more than %1 levels deep")
                    .arg(MaxExpressionDepth);
        } else if (brackets > 0 && c == QLatin1Char(')')) {
            --parentheses;
        }
        if (brackets > MaxExpressionDepth)
            return QStringLiteral("an expression nests more than %1 levels deep")
                .arg(MaxExpressionDepth);
        // Length counts from the outermost '[' through the current character, so "[a(b)]" is 6 and
        // an unclosed '[' is measured to the end of the text.
        if (brackets > 0 && i - start + 1 > MaxExpressionLength)
            return QStringLiteral("an expression is longer than %1 characters")
                .arg(MaxExpressionLength);
    }
    return {};
}

bool ReportTemplate::fromXml(const QByteArray& xml, QString* error)
{
    // Parses into a fresh template, so a failed read leaves this one unchanged; every field starts
    // from its default, not from this template's current values.
    ReportTemplate t;
    if (!Parser(xml).parse(&t, error))
        return false;
    *this = t;
    return true;
}
