#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The XML of a sheet as it reaches QXmlStreamReader, which holds a whole text, tag or element
// nesting in memory: a text run longer than TextCap bytes is cut there (and marked, so that
// its cell is read as longer than SheetLimits::MaxCellText and its row refused), a tag longer
// than TagCap bytes or elements nested deeper than MaxDepth fail the reading with a reason.
// So a few kilobytes of zipped XML cannot make the parser hold gigabytes. The elements of a
// zip member are capped by its packed size (a sheet's cells pack into a few bytes each, a
// bomb of empty elements into a fraction of one), so that parsing takes time in proportion
// to the file.
class XmlGuard : public QIODevice
{
public:
    static constexpr qint64 TextCap = 512 * 1024;
    static constexpr qint64 TagCap = 1024 * 1024;
    static constexpr int MaxDepth = 256;

    explicit XmlGuard(QIODevice* source, qint64 maxElements = -1);
    // What a zip member of `packedBytes` may hold.
    static qint64 elementsFor(qint64 packedBytes) { return (1 << 20) + 8 * packedBytes; }
    bool isSequential() const override { return true; }
    // Why the XML was refused; empty while it is not.
    QString failure() const { return m_failure; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class State
    {
        Text,
        TagStart,
        Tag,
        Markup // <!-- -->, <![CDATA[ ]]>, <!DOCTYPE>, <? ?>
    };
    void refuse(const QString& why);

    QIODevice* m_source;
    QByteArray m_in;
    qsizetype m_inPos = 0;
    State m_state = State::Text;
    qint64 m_run = 0;      // bytes of the current text or tag
    bool m_entity = false; // inside &...; of a text
    bool m_dropping = false;
    qint64 m_markLeft = 0; // bytes of the cut mark still to deliver
    bool m_closing = false;
    char m_quote = 0;
    char m_previous = 0;
    int m_depth = 0;
    qint64 m_elements = 0;
    qint64 m_maxElements;
    QString m_failure;
};
