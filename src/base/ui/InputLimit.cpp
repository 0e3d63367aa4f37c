/*
 * Caps a line edit's length and, once per edit, connects a handler that strips unpaired surrogate
 * halves after every text change, keeping the cursor where it was less the dropped units.
 */
#include "base/ui/InputLimit.h"

#include <QLineEdit>
#include <algorithm>

namespace {
// Dynamic property marking an edit whose handler is already connected, so a second call only
// changes the cap.
const char* const Guarded = "quenloWholeCharacters";

// The text without unpaired surrogates.
QString wholeCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate is kept only together with the low one after it.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate()) {
            out += c;
        }
    }
    return out;
}
} // namespace

void LimitInput(QLineEdit* edit, int width)
{
    edit->setMaxLength(width);
    if (edit->property(Guarded).toBool())
        return;
    edit->setProperty(Guarded, true);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString whole = wholeCharacters(text);
        if (whole.size() == text.size())
            return;
        const int cursor = edit->cursorPosition();
        const int dropped = int(text.size() - whole.size());
        edit->setText(whole);
        edit->setCursorPosition(std::max(0, cursor - dropped));
    });
}
