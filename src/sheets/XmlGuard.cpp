/*
 * Stands between a source device and the XML parser, passing bytes through a small state machine
 * that tracks whether each one lies in text, a tag or markup. Over-long texts are cut and marked.
 * An over-long tag or markup run, too deep nesting or too many elements refuse the stream; after
 * that every read returns -1, and failure() keeps the first reason.
 */
#include "sheets/XmlGuard.h"

#include "sheets/SheetReader.h"

#include <cstring>

XmlGuard::XmlGuard(QIODevice* source, qint64 maxElements)
    : m_source(source), m_maxElements(maxElements)
{
    QIODevice::open(QIODevice::ReadOnly);
}

void XmlGuard::refuse(const QString& why)
{
    if (m_failure.isEmpty())
        m_failure = why;
}

qint64 XmlGuard::readData(char* data, qint64 maxSize)
{
    if (!m_failure.isEmpty())
        return -1;
    qint64 out = 0;
    while (out < maxSize && m_failure.isEmpty()) {
        if (m_markLeft > 0) {
            // the mark of a cut text: enough characters to make its cell too long to store
            const qint64 n = qMin(m_markLeft, maxSize - out);
            memset(data + out, '~', size_t(n));
            out += n;
            m_markLeft -= n;
            continue;
        }
        if (m_inPos >= m_in.size()) {
            // A new chunk is fetched only when nothing is gathered yet, so a call returns what it
            // already has instead of waiting on the source again.
            if (out > 0)
                break;
            m_in = m_source->read(1 << 16);
            m_inPos = 0;
            if (m_in.isEmpty())
                return 0; // the end, or a damaged source that its reader reports
        }
        const char c = m_in.at(m_inPos++);
        switch (m_state) {
        case State::Text:
            if (c == '<') {
                m_state = State::TagStart;
                m_run = 1;
                m_dropping = false;
                m_entity = false;
                break;
            }
            if (m_dropping)
                continue;
            // Example: with TextCap at 524288, the text's first 524288 bytes pass, and the cut
            // falls on the next byte that is neither a UTF-8 continuation byte nor inside an &...;
            // entity.
            if (++m_run > TextCap && !m_entity && (uchar(c) & 0xC0) != 0x80) {
                // cut at a character that starts neither a UTF-8 continuation nor an entity
                m_dropping = true;
                // The cut byte and everything up to the next '<' are dropped, and MaxCellText plus
                // one '~' characters stand in for them.
                m_markLeft = SheetLimits::MaxCellText + 1;
                continue;
            }
            if (c == '&')
                m_entity = true;
            else if (c == ';')
                m_entity = false;
            break;
        case State::TagStart:
            m_closing = c == '/';
            m_quote = 0;
            m_state = (c == '!' || c == '?') ? State::Markup : State::Tag;
            ++m_run;
            break;
        case State::Tag:
            if (++m_run > TagCap) {
                refuse(QStringLiteral("XML 标记超过 %1 字节").arg(TagCap));
                break;
            }
            if (m_quote) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '>') {
                // An opening tag adds depth, one ending in '/>' does not, and a closing tag only
                // lowers it. Opening and self-closing tags count toward m_maxElements, and a
                // negative limit leaves the count unchecked.
                if (m_closing)
                    --m_depth;
                else if (m_previous != '/' && ++m_depth > MaxDepth)
                    refuse(QStringLiteral("元素嵌套超过 %1 层").arg(MaxDepth));
                else if (!m_closing && m_maxElements >= 0 && ++m_elements > m_maxElements)
                    refuse(QStringLiteral(
                               "元素多于其压缩大小所能容纳的（%1 个），文件已损坏或是压缩炸弹")
                               .arg(m_maxElements));
                m_state = State::Text;
                m_run = 0;
            }
            break;
        case State::Markup:
            if (++m_run > TagCap) {
                refuse(QStringLiteral("XML 声明或注释超过 %1 字节").arg(TagCap));
                break;
            }
            if (c == '>') {
                m_state = State::Text;
                m_run = 0;
            }
            break;
        }
        if (!m_failure.isEmpty())
            break; // what came before the fault is handed on, then the reading fails
        m_previous = c;
        data[out++] = c;
    }
    return out > 0 ? out : (m_failure.isEmpty() ? 0 : -1);
}
